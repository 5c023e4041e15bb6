// Renders of the built-in layers, the whole road a painter waits on after a change beneath one:
// the host's render request to the module, the composite beneath read row by row through the
// picture suite, the module's work, and the rows written into the layer. Brightness and Contrast
// and Posterize over a 4000 x 3000 document against OpenCV's cv::LUT with the same table on a
// four-channel picture of that size (the floor a memcpy of the same bytes); Glass Distortion,
// softened, over 2000 x 2000 against cv::blur of the same heights and cv::remap by the same
// displacement. All on one thread; "ours_over_peer" is ours over the peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "core/ToneTables.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/app/builtin/FakeLayerHost.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kWidth = 4000, kHeight = 3000;
constexpr Fixed kBrightness = 30000, kContrast = 20000;

struct Setting {
    canvas* doc = nullptr;
    cruiser_plugin* layer = nullptr;
    bool ready = false;
};

// A document of height x width over a grey ramp and, on it, one layer of the module's kind with
// the record given, started by the host on its own suites as the program starts it.
Setting* make_setting(const char* module, const unsigned char* identifier, const std::vector<UInt8>& record,
                      short height, short width) {
    auto* st = new Setting;
    // The modules are opened and started once, as the program starts them.
    static const bool started = [] {
        RIP_init();
        if (OpenProgramResourcesForTest(LUMIVAR_PROGRAM_RESOURCES) == kResFileNotOpened) return false;
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        for (const char* m : {"BrightnessContrast", "Posterize", "GlassDistortion"})
            if (!fake_layer_host::open_module(m)) return false;
        AI_Integrated_Plugin::AddInternalPlugins();
        return true;
    }();
    st->doc = make_picture(height, width, TKVStringUTF8("bench"), 0x00808080, false);
    canvas::main_buffer = st->doc;
    std::vector<UInt32> row(static_cast<size_t>(width));
    for (short y = 0; y < height; ++y) {
        for (short x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | UInt32((x + y / 3) % 256) * 0x010101u;
        RIP_pb_put(st->doc->pd, y, 0, width, row.data());
    }
    if (!started || !fake_layer_host::open_module(module)) return st;
    AI_plugin_instance* kind = lookup_plugin_floater(identifier);
    if (!kind) return st;
    st->layer = pf_allocate();
    make_plugin_floater_picture(st->layer, height, width);
    st->layer->bounds = Rect{0, 0, height, width};
    st->layer->plugin_flags = kPluginLens;
    st->layer->plugin_instance = kind;
    st->layer->plugin_canvas = st->doc;
    st->layer->interest_rect = Rect{0, 0, height, width};
    st->layer->plugin_data = NewHandle(Size(record.size()));
    std::memcpy(*st->layer->plugin_data, record.data(), record.size());
    take_plugin_hold(kind);
    st->doc->AppendChild(st->layer);
    st->ready = true;
    return st;
}

Setting& setting() {
    static Setting* s = make_setting(
        "BrightnessContrast", reinterpret_cast<const unsigned char*>("\x1f" "ZVT WNL Brightness and Contrast"),
        {UInt8(kBrightness >> 24), UInt8(kBrightness >> 16), UInt8(kBrightness >> 8), UInt8(kBrightness),
         UInt8(kContrast >> 24), UInt8(kContrast >> 16), UInt8(kContrast >> 8), UInt8(kContrast), 0, 100, 0, 100},
        kHeight, kWidth);
    canvas::main_buffer = s->doc;
    return *s;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The layer's render against cv::LUT with its table; the layer's pixel over level 128 must be the
// table's.
void render_versus_lut(benchmark::State& state, Setting& s, const UInt8* table, const char* name) {
    if (!s.ready) {
        state.SkipWithError((std::string("the ") + name + " module did not start").c_str());
        return;
    }
    canvas::main_buffer = s.doc;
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
    UInt32 shown = 0;
    RIP_pb_get(s.layer->pd, 1, 128, 1, &shown);
    if ((shown & 0xFF) != table[128]) state.SkipWithError("the layer was not rendered through the table");
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
    state.counters["floor_ns"] = floor * 1e9 / double(state.iterations());
    state.counters["ours_over_floor"] = floor > 0 ? ours / floor : 0;
}

void BM_BrightnessContrastRenderVersusLUT(benchmark::State& state) {
    UInt8 table[256];
    bc_fill_table(table, kBrightness, kContrast);
    render_versus_lut(state, setting(), table, "Brightness and Contrast");
}
BENCHMARK(BM_BrightnessContrastRenderVersusLUT)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

}  // namespace

namespace {

void BM_PosterizeRenderVersusLUT(benchmark::State& state) {
    static Setting* s = make_setting("Posterize", reinterpret_cast<const unsigned char*>("\x19" "ZVT WNL Posterize Floater"),
                                     {0, 6}, kHeight, kWidth);
    UInt8 table[256];
    posterize_fill_table(table, 6);
    render_versus_lut(state, *s, table, "Posterize");
}
BENCHMARK(BM_PosterizeRenderVersusLUT)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));

constexpr short kGlassSide = 2000;
constexpr float kGlassScale = 2.0f;

// Softened glass over the luminance: scale 2, one sample, soften 3 pixels (boxes of 7 then 5).
std::vector<UInt8> glass_record() {
    std::vector<UInt8> r(32, 0);
    uint32_t bits;
    std::memcpy(&bits, &kGlassScale, 4);
    for (int i = 0; i < 4; ++i) r[size_t(4 + i)] = UInt8(bits >> (24 - 8 * i));
    r[9] = 1;      // samples
    r[17] = 1;     // preview
    r[21] = 3;     // soften 3.0 (16.16)
    r[25] = 3;     // the luminance map
    r[27] = r[29] = 100;
    return r;
}

void BM_GlassRenderVersusRemapBlur(benchmark::State& state) {
    static Setting* s = make_setting("GlassDistortion",
                                     reinterpret_cast<const unsigned char*>("\x18" "ZVT WNL Glass Distortion"),
                                     glass_record(), kGlassSide, kGlassSide);
    if (!s->ready) {
        state.SkipWithError("the Glass Distortion module did not start");
        return;
    }
    canvas::main_buffer = s->doc;
    const int n = kGlassSide;
    std::vector<uint32_t> source(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) source[size_t(y) * n + x] = 0xFF000000u | UInt32((x + y / 3) % 256) * 0x010101u;
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(n, n, CV_8UC4, source.data()), grey, heights, map_x(n, n, CV_32FC1), map_y(n, n, CV_32FC1), out;
#endif
    double ours = 0, peer = 0;
    const Rect whole{0, 0, n, n};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        pf_render(s->layer, &whole);
        ours += seconds_since(t0);
#ifdef LUMIVAR_HAVE_OPENCV
        t0 = std::chrono::steady_clock::now();
        // The same road: heights from the luminance, softened by the same boxes, the displacement
        // along their gradient, and the picture remapped by it.
        cv::cvtColor(in, grey, cv::COLOR_BGRA2GRAY);
        grey.convertTo(heights, CV_32F, 64.0);
        cv::blur(heights, heights, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(heights, heights, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        double sum = 0;
        for (int y = 0; y < n; ++y) {
            const float* h = heights.ptr<float>(y);
            const float* p = heights.ptr<float>(std::max(y - 1, 0));
            for (int x = 0; x < n; ++x) {
                const float dx = h[x] - h[std::min(x + 1, n - 1)], dy = p[x] - h[x];
                sum += std::sqrt(double(dx) * dx + double(dy) * dy);
            }
        }
        const float k = float(double(kGlassScale) * kGlassScale / std::max(sum / (double(n) * n), 1e-10));
        for (int y = 0; y < n; ++y) {
            const float* h = heights.ptr<float>(y);
            const float* p = heights.ptr<float>(std::max(y - 1, 0));
            float* mx = map_x.ptr<float>(y);
            float* my = map_y.ptr<float>(y);
            for (int x = 0; x < n; ++x) {
                mx[x] = float(x) + (h[x] - h[std::min(x + 1, n - 1)]) * k;
                my[x] = float(y) + (p[x] - h[x]) * k;
            }
        }
        cv::remap(in, out, map_x, map_y, cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        peer += seconds_since(t0);
        benchmark::DoNotOptimize(out.data);
#endif
    }
    report_ours_over_peer(state, ours * 1e9, peer * 1e9);
}
BENCHMARK(BM_GlassRenderVersusRemapBlur)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

}  // namespace
