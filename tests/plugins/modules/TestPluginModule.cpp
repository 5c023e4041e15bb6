// A plug-in module for the tests, the check and the benchmark: built as several modules from
// this one source. With TEST_PLUGIN_REGISTERS it registers a reading and writing file format
// "Test Picture" through the File Format suite and the dynamic-layer kinds Glow, Bevel and
// Equalize, in that order; without, nothing. Every selector it is sent is printed and kept, with
// the count of calls it keeps in its globals word.
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugins/host/PluginInterface.h"
#include "plugins/host/PluginRuns.h"

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "test plug-in"
#endif

namespace {

std::string g_log;

void register_entries(AIPluginMessage* head) {
#ifdef TEST_PLUGIN_REGISTERS
    const void* suite = nullptr;
    if (head->basic->AcquireSuite("AI File Format Suite", 4, &suite) == kNoErr && suite) {
        const AIPlatformAddFileFormatData data{uint32_t(ai_code("EPSF"))};
        static_cast<const AIFileFormatSuite*>(suite)->AddFileFormat(
            head, L"Test Picture", &data, kFileFormatRead | kFileFormatWrite, nullptr);
    }
    static int kinds[3];
    add_AIplugin(0, 0, kEntryFloater, L"", L"Glow", reinterpret_cast<const unsigned char*>("\x09test.glow"), 6, 0,
                 &kinds[0], 0);
    add_AIplugin(0, 0, kEntryFloater, L"", L"Bevel", reinterpret_cast<const unsigned char*>("\x0Atest.bevel"), 6, 0,
                 &kinds[1], 0);
    add_AIplugin(0, 0, kEntryFloater, L"", L"Equalize", reinterpret_cast<const unsigned char*>("\x0Dtest.equalize"), 6,
                 0, &kinds[2], 0);
#else
    (void)head;
#endif
}

AIErr plugin_main(const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    const auto calls = reinterpret_cast<uintptr_t>(head->globals);
    head->globals = reinterpret_cast<void*>(calls + 1);
    g_log += std::string(selector) + " #" + std::to_string(calls) + "\n";
    std::printf("%s: %s\n", TEST_PLUGIN_NAME, selector);
    std::fflush(stdout);
    if (std::string(selector) == "AI Startup Plug-in") register_entries(head);
    // Writing: a small file where the host's save dialog said.
    if (std::string(selector) == ai_selector::kGoFileFormat) {
        const auto* m = static_cast<AIFileFormatMessage*>(message);
        if (m->option == 2) {
            std::string path = m->file.parentPath;
            path += "/" + std::string(reinterpret_cast<const char*>(m->file.name + 1), m->file.name[0]);
            if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fputs("test picture\n", f);
                std::fclose(f);
            }
        }
    }
    return kNoErr;
}

AI_Integrated_Plugin registration(plugin_main);

}  // namespace

// What the module was sent, one selector a line with the count of calls before it.
extern "C" __attribute__((visibility("default"))) const char* test_plugin_log() { return g_log.c_str(); }
// Its entry point, as the host's records keep it.
extern "C" __attribute__((visibility("default"))) AIPluginMain test_plugin_entry() { return plugin_main; }
