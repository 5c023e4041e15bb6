/*
 * Loads the print library on the first request and keeps the outcome, while an atomic flag answers
 * whether it is open without loading anything.
 */
#include "platform/print/PrintModule.h"

#include <atomic>

#include "platform/system/ProgramModule.h"

namespace {

std::atomic<bool> gOpen{false};

}  // namespace

const PrintModule* print_module() {
    // A failed open is kept too: the initialiser runs once, so later calls return the same null.
    static const PrintModule* const module = [] {
        const PrintModule* opened =
            OpenProgramModule<PrintModule>("lumivar-print.so", "lumivar_print_module");
        gOpen.store(opened != nullptr, std::memory_order_release);
        return opened;
    }();
    return module;
}

bool print_module_open() { return gOpen.load(std::memory_order_acquire); }
