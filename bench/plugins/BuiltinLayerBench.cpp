// A render of the built-in Brightness and Contrast layer over a 4000 x 3000 document, the whole
// road a painter waits on after a change beneath it: the host's render request to the module,
// the composite beneath read row by row through the picture suite, every row through the table,
// and the rows written into the layer. The peer is OpenCV's cv::LUT with the same table on a
// 4000 x 3000 four-channel picture, on one thread; the floor is a memcpy of the same bytes.
// "ours_over_peer" is ours over cv::LUT; "floor_ns" the memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "core/ToneTables.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/PluginFloater.h"
#include "platform/testing/ProgramResources.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/app/builtin/FakeLayerHost.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#endif

namespace {

constexpr short kWidth = 4000, kHeight = 3000;
constexpr Fixed kBrightness = 30000, kContrast = 20000;

struct Setting {
    canvas* doc = nullptr;
    cruiser_plugin* layer = nullptr;
    bool ready = false;
};

Setting& setting() {
    static Setting* s = [] {
        auto* st = new Setting;
        RIP_init();
        st->doc = make_picture(kHeight, kWidth, TKVStringUTF8("bench"), 0x00808080, false);
        canvas::main_buffer = st->doc;
        std::vector<UInt32> row(static_cast<size_t>(kWidth));
        for (short x = 0; x < kWidth; ++x) row[size_t(x)] = 0xFF000000u | UInt32(x % 256) * 0x010101u;
        for (short y = 0; y < kHeight; ++y) RIP_pb_put(st->doc->pd, y, 0, kWidth, row.data());
        // Opened as the program opens it, then started by the host on its own suites.
        if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) return st;
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        if (!fake_layer_host::open_module("BrightnessContrast")) return st;
        AI_Integrated_Plugin::AddInternalPlugins();
        AI_plugin_instance* kind =
            lookup_plugin_floater(reinterpret_cast<const unsigned char*>("\x1f" "ZVT WNL Brightness and Contrast"));
        if (!kind) return st;
        st->layer = pf_allocate();
        make_plugin_floater_picture(st->layer, kHeight, kWidth);
        st->layer->bounds = Rect{0, 0, kHeight, kWidth};
        st->layer->plugin_flags = kPluginLens;
        st->layer->plugin_instance = kind;
        st->layer->plugin_canvas = st->doc;
        st->layer->interest_rect = Rect{0, 0, kHeight, kWidth};
        const UInt8 record[12] = {UInt8(kBrightness >> 24), UInt8(kBrightness >> 16), UInt8(kBrightness >> 8),
                                  UInt8(kBrightness),       UInt8(kContrast >> 24),   UInt8(kContrast >> 16),
                                  UInt8(kContrast >> 8),    UInt8(kContrast),         0, 100, 0, 100};
        st->layer->plugin_data = NewHandle(12);
        std::memcpy(*st->layer->plugin_data, record, 12);
        take_plugin_hold(kind);
        st->doc->AppendChild(st->layer);
        st->ready = true;
        return st;
    }();
    canvas::main_buffer = s->doc;
    return *s;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BrightnessContrastRenderVersusLUT(benchmark::State& state) {
    Setting& s = setting();
    if (!s.ready) {
        state.SkipWithError("the Brightness and Contrast module did not start");
        return;
    }
    UInt8 table[256];
    bc_fill_table(table, kBrightness, kContrast);
    std::vector<uint32_t> source(size_t(kWidth) * kHeight), copy(source.size());
    for (size_t i = 0; i < source.size(); ++i) source[i] = 0xFF000000u | UInt32(i % 256) * 0x010101u;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat lut(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec4b>(0, i) = cv::Vec4b(table[i], table[i], table[i], 0);
    cv::Mat in(kHeight, kWidth, CV_8UC4, source.data()), out(kHeight, kWidth, CV_8UC4);
#endif
    double ours = 0, peer = 0, floor = 0;
    const Rect whole{0, 0, kHeight, kWidth};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pf_render(s.layer, &whole);
        ours += seconds_since(t0);
#ifdef LUMIVAR_HAVE_OPENCV
        t0 = std::chrono::steady_clock::now();
        cv::LUT(in, lut, out);
        peer += seconds_since(t0);
        benchmark::DoNotOptimize(out.data);
#endif
        t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), source.data(), source.size() * 4);
        floor += seconds_since(t0);
        benchmark::DoNotOptimize(copy.data());
    }
    // The render reached the layer: its pixel over level 128 is the table's.
    UInt32 shown = 0;
    RIP_pb_get(s.layer->pd, 1, 128, 1, &shown);
    if ((shown & 0xFF) != table[128]) state.SkipWithError("the layer was not rendered through the table");
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
    state.counters["floor_ns"] = floor * 1e9 / double(state.iterations());
    state.counters["ours_over_floor"] = floor > 0 ? ours / floor : 0;
}
BENCHMARK(BM_BrightnessContrastRenderVersusLUT)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
