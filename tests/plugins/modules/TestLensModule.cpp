// A lens plug-in module for the check and the benchmark: it registers the dynamic-layer kind
// "Test Lens" and, when it is picked, makes a lens layer of the document's size whose pack data
// is "test lens 1". A change below the lens must be rendered again exactly where it changed;
// every render fills what it is asked for with the next shade of blue, so that the layer shows
// which parts were rendered when. Every selector is kept with its rectangles.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The host's memory handles come from the program that loads the module.
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginInterface.h"

namespace {

std::string g_log;
const ZVTPluginFloaterSuite* g_suite = nullptr;
int g_renders = 0;
// Each layer's pixels as the plug-in computed them.
std::map<void*, std::vector<uint32_t>> g_pixels;

std::string text_of(const PFloaterRect& r) {
    return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + ")";
}

void note(const std::string& line) {
    g_log += line + "\n";
    std::printf("test lens: %s\n", line.c_str());
    std::fflush(stdout);
}

AIErr render(void* layer, const PFloaterRect& r) {
    PFloaterRect size{};
    if (!g_suite || g_suite->GetSize(layer, &size) != kNoErr) return kBadParameterErr;
    PFloaterRect global{};
    g_suite->GetGlobalRect(layer, &global);
    const int rows = global.bottom - global.top, columns = global.right - global.left;
    std::vector<uint32_t>& pixels = g_pixels[layer];
    pixels.resize(size_t(rows) * size_t(columns), 0xFF000000u);
    ++g_renders;
    const uint32_t shade = 0x00000080u + uint32_t((g_renders * 40) % 128);
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, rows); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, columns); ++x)
            pixels[size_t(y) * size_t(columns) + size_t(x)] = shade;
    PFloaterPicture picture{1, 0, int16_t(rows), int16_t(columns), pixels.data()};
    return g_suite->Render(layer, &picture);
}

AIErr lens_main(const char* selector, void* message) {
    const std::string s = selector;
    auto* head = static_cast<AIPluginMessage*>(message);
    if (s == "AI Startup Plug-in") {
        note(s);
        const void* suite = nullptr;
        if (head->basic->AcquireSuite("ZVT Plugin Floater Suite", 1, &suite) != kNoErr || !suite) return kNoErr;
        g_suite = static_cast<const ZVTPluginFloaterSuite*>(suite);
        AddFloaterData data{};
        const wchar_t name[] = L"Test Lens";
        for (size_t i = 0; i < sizeof name / sizeof name[0]; ++i) data.name[i] = name[i];
        std::memcpy(data.identifier, "\x09test.lens", 10);
        return g_suite->AddMenuItem(head->plugin_ref, &data, 0);
    }
    if (!g_suite) return kNoErr;
    if (s == ai_selector::kFloaterMenuHit) {
        note(s);
        Handle pack = NewHandle(11);
        if (pack) std::memcpy(*pack, "test lens 1", 11);
        void* layer = nullptr;
        const AIErr made = g_suite->NewFloater(head->plugin_ref, &layer, "Test Lens", kFloaterLens, 0, 0, pack);
        note("made a layer: " + std::to_string(made));
        if (made != kNoErr) return made;
        PFloaterRect whole{};
        g_suite->GetSize(layer, &whole);
        PFloaterRect global{};
        g_suite->GetGlobalRect(layer, &global);
        const PFloaterRect all{0, 0, int16_t(global.bottom - global.top), int16_t(global.right - global.left)};
        return render(layer, all);
    }
    if (s == ai_selector::kFloaterUpdateRect) {
        auto* m = static_cast<PFloaterUpdateMessage*>(message);
        *m->update = *m->changed;
        note(s + " " + text_of(*m->changed));
        return kNoErr;
    }
    if (s == ai_selector::kFloaterRender) {
        auto* m = static_cast<PFloaterRenderMessage*>(message);
        note(s + " " + text_of(*m->rect));
        return render(m->layer, *m->rect);
    }
    note(s);
    return kNoErr;
}

AI_Integrated_Plugin registration(lens_main);

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* test_lens_log() { return g_log.c_str(); }
