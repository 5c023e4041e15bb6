// The mixer and the surface lighting as the artist waits on them. A frame of an oil-brush drag
// on the mixer pad (the pen's points of one 60 Hz frame painted, then the palette area of
// 194 x 200 drawn from the pad) against the 16.7 ms a frame has: "frame_over_budget". And a live
// relight of a 2000 x 2000 document while a light's marker is dragged (the light moved, the
// map rebuilt, the document composited lit) against the same document composited unlit in the
// same run: "ours_over_peer".
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/WetLayers.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

constexpr double kFrameNs = 1e9 / 60.0;

void MixerDragFrame(benchmark::State& state) {
    if (g_ColorMixCanvas.SetupColorMixCanvas() != kMixerNoErr) {
        state.SkipWithError("no pad");
        return;
    }
    g_ColorMixCanvas.SelectTool(0);
    CColorMixToolBase& brush = g_ColorMixCanvas.OilBrush();
    const Rect area{0, 0, 200, 194};
    std::vector<UInt32> out(194 * 200);
    CColorMixTabletPoint p{};
    p.x = 700, p.y = 800, p.pressure = 0.8f;
    brush.ToolDown(&g_ColorMixCanvas, p);
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        total += nanoseconds([&] {
            // A quick drag: four points of 3 pixels a frame, back and forth across the view.
            for (int i = 0; i < 4; ++i, ++step) {
                const float t = float(step % 120) / 120.0f;
                p.x = 700 + 190 * (t < 0.5f ? 2 * t : 2 - 2 * t);
                p.y = 800 + 20 * std::sin(float(step) * 0.05f);
                brush.ToolMove(&g_ColorMixCanvas, p);
            }
            g_ColorMixCanvas.Render(out.data(), area, area);
        });
        benchmark::DoNotOptimize(out.data());
    }
    brush.ToolUp(&g_ColorMixCanvas, p);
    const double n = double(state.iterations());
    state.counters["frame_ns"] = total / n;
    state.counters["frame_over_budget"] = total / n / kFrameNs;
}
BENCHMARK(MixerDragFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr short kSide = 2000;

canvas* lit_document() {
    static canvas* doc = [] {
        RIP_init();
        composite_init();
        canvas* c = make_picture(kSide, kSide, "/tmp/bench-lighting.lmv", 0x00B08060, false);
        c->impasto_map = new emap_impasto;
        c->impasto_map->init_lightvec();
        c->impasto_map->compute_map();
        create_impasto_db(c);
        std::vector<UInt32> row(kSide);
        for (short y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) row[size_t(x)] = Zoziruva::kNoDepth + UInt32(((x * 3 + y) % 80) * 48);
            RIP_pb_put(c->dd, y, 0, kSide, row.data());
        }
        return c;
    }();
    return doc;
}

void composite_all(canvas* c, std::vector<UInt32>& row) {
    composite_start();
    for (short y = 0; y < kSide; ++y) pb_get_composited(c, y, 0, kSide, row.data(), false, false, false);
    benchmark::DoNotOptimize(row.data());
}

void RelightDuringMarkerDrag(benchmark::State& state) {
    canvas* c = lit_document();
    std::vector<UInt32> row(kSide);
    double ours = 0, peer = 0;
    int step = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] {
            c->impasto_on = 1;
            float* d = c->impasto_map->lights[0].direction;
            const float a = float(++step) * 0.1f;
            d[0] = 0.6f * std::cos(a), d[1] = 0.6f * std::sin(a), d[2] = 0.8f;
            c->impasto_map->compute_map();
            composite_all(c, row);
        });
        peer += nanoseconds([&] {
            c->impasto_on = 0;
            composite_all(c, row);
        });
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(RelightDuringMarkerDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
