#include "platform/print/PrintModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> gOpen{false};

const PrintModule* open_module() {
    // Found beside what holds this code: the program, or the library of the program's code.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&print_module), &self) || !self.dli_fname) return nullptr;
    std::string path = self.dli_fname;
    // The program itself may be named as it was started, relative to a folder left since.
    if (path.empty() || path[0] != '/') {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return nullptr;
        path.assign(exe, size_t(n));
    }
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    for (const std::string& at :
         {folder + "lumivar-print.so", folder + "../lib/lumivar/lumivar-print.so"}) {
        void* module = dlopen(at.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) continue;
        auto entry =
            reinterpret_cast<const PrintModule* (*)()>(dlsym(module, "lumivar_print_module"));
        if (const PrintModule* table = entry ? entry() : nullptr) return table;
        dlclose(module);
    }
    return nullptr;
}

}  // namespace

const PrintModule* print_module() {
    static const PrintModule* const module = [] {
        const PrintModule* opened = open_module();
        gOpen.store(opened != nullptr, std::memory_order_release);
        return opened;
    }();
    return module;
}

bool print_module_open() { return gOpen.load(std::memory_order_acquire); }
