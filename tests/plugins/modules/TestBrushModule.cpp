// A brush plug-in module for the brush check: it registers the method brush "Test Dab" through
// the brush suite and, while the host keeps it locked, paints every run of the dabs pure green
// through a vector procedure of its own. What it is sent and how many runs it painted are kept
// for the check.
#include <cstdint>
#include <cstdio>
#include <string>

#include "brushes/engine/BrushSuite.h"
#include "plugins/host/PluginInterface.h"

namespace {

std::string g_log;
const AIBrushSuite* g_suite = nullptr;
long g_runs = 0;

constexpr uint32_t kGreen = 0x0000FF00;

// Every covered pixel of the run becomes green; its top byte is the picture's own.
void green_vector(VectorBrushMessage* message, BrushStateRec*) {
    ++g_runs;
    for (int16_t i = 0; i < message->count; ++i)
        if (message->coverage[i]) message->dest[i] = (message->dest[i] & 0xFF000000u) | kGreen;
}

AIErr brush_main(const char* selector, void* message) {
    auto* head = static_cast<AIPluginMessage*>(message);
    const std::string s = selector;
    g_log += s + "\n";
    std::printf("test brush: %s\n", selector);
    std::fflush(stdout);
    if (s == ai_selector::kStartup) {
        const void* suite = nullptr;
        if (head->basic->AcquireSuite("ZVT Go Plugin Brush", 2, &suite) != kNoErr || !suite) return kNoErr;
        g_suite = static_cast<const AIBrushSuite*>(suite);
        AddBrushData data{};
        const wchar_t name[] = L"Test Dab";
        for (size_t i = 0; name[i]; ++i) data.name[i] = name[i];
        const char identifier[] = "\x08test.dab";
        for (size_t i = 0; i < sizeof identifier; ++i) data.identifier[i] = static_cast<unsigned char>(identifier[i]);
        data.options = kBrushIsMethod;
        g_suite->add_brush(head->plugin_ref, &data);
    } else if (s == ai_selector::kLock && g_suite) {
        // The plain pen store with its regular runs, the runs painted here.
        g_suite->set_vector_proc(green_vector, 1);
    }
    return kNoErr;
}

AI_Integrated_Plugin registration(brush_main);

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* test_brush_log() {
    static std::string out;
    out = g_log + "runs " + std::to_string(g_runs) + "\n";
    return out.c_str();
}
