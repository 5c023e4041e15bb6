// A brush plug-in module for the brush check: it registers the method brush "Test Dab" and the
// stroke-type brush "Test Strand" (which has options) through the brush suite and, while the
// host keeps one locked, paints every run of the dabs pure green (Test Dab) or pure red (Test
// Strand) through a vector procedure of its own. What it is sent and how many runs it painted
// are kept for the check.
#include <cstdint>
#include <cstdio>
#include <string>

#include "brushes/engine/BrushSuite.h"
#include "plugins/host/PluginInterface.h"

namespace {

std::string g_log;
const AIBrushSuite* g_suite = nullptr;
long g_runs = 0;

constexpr uint32_t kGreen = 0x0000FF00, kRed = 0x00FF0000;
// The references the two brushes are registered with, which their lock messages carry.
int g_dab_ref = 0, g_strand_ref = 0;

// Every covered pixel of the run becomes the colour; its top byte is the picture's own.
template <uint32_t Colour>
void colour_vector(VectorBrushMessage* message, BrushStateRec*) {
    ++g_runs;
    for (int16_t i = 0; i < message->count; ++i)
        if (message->coverage[i]) message->dest[i] = (message->dest[i] & 0xFF000000u) | Colour;
}

void add(void* ref, const wchar_t* name, const char* identifier, size_t size, int32_t options) {
    AddBrushData data{};
    for (size_t i = 0; name[i]; ++i) data.name[i] = name[i];
    for (size_t i = 0; i < size; ++i) data.identifier[i] = static_cast<unsigned char>(identifier[i]);
    data.options = options;
    g_suite->add_brush(ref, &data);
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
        const char dab[] = "\x08test.dab", strand[] = "\x0btest.strand";
        add(&g_dab_ref, L"Test Dab", dab, sizeof dab, kBrushIsMethod);
        add(&g_strand_ref, L"Test Strand", strand, sizeof strand, kBrushIsStrokeType | kBrushHasOptions);
    } else if (s == ai_selector::kLock && g_suite) {
        // The plain pen store with its regular runs, the runs painted here.
        if (head->plugin_ref == &g_strand_ref)
            g_suite->set_vector_proc(colour_vector<kRed>, 1);
        else
            g_suite->set_vector_proc(colour_vector<kGreen>, 1);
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
