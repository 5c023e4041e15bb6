// The composite below a dynamic layer read row by row through the raster suite, as a dynamic
// layer's render loop reads it, against the compositor called directly for the same rows: a
// 4000 x 3000 document of three layers (two image layers of random pixels, half transparent,
// over the document) under a dynamic layer of the document's size. Every iteration reads all
// 3000 rows. "ours_over_peer" is the suite's time over the direct calls' time.
#include <benchmark/benchmark.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "plugins/host/PictureSuite.h"
#include "plugins/host/PluginFloater.h"

namespace {

constexpr short kHeight = 3000, kWidth = 4000;

struct Setting {
    canvas* doc = nullptr;
    cruiser_plugin* lens = nullptr;
};

Setting& setting() {
    static Setting* s = [] {
        auto* st = new Setting;
        RIP_init();
        composite_init();
        st->doc = make_picture(kHeight, kWidth, TKVStringUTF8("bench"), 0x00FFFFFF, false);
        canvas::main_buffer = st->doc;
        UInt32 seed = 7;
        std::vector<UInt32> row(kWidth);
        for (int i = 0; i < 2; ++i) {
            layer* l = make_picture_scrap(kHeight, kWidth, 0xFF000000u);
            l->bounds = Rect{0, 0, kHeight, kWidth};
            l->opacity = 0xFFFF;
            l->layer_flags[kLayerOwnMaskUsed] = 1;
            for (short y = 0; y < kHeight; ++y) {
                for (UInt32& p : row) p = (seed = seed * 1664525u + 1013904223u) & 0x7FFFFFFFu;
                RIP_pb_put(l->pd, y, 0, kWidth, row.data());
            }
            st->doc->AppendChild(l);
        }
        st->lens = pf_allocate();
        make_plugin_floater_picture(st->lens, kHeight, kWidth);
        st->lens->bounds = Rect{0, 0, kHeight, kWidth};
        st->lens->plugin_canvas = st->doc;
        st->doc->AppendChild(st->lens);
        return st;
    }();
    canvas::main_buffer = s->doc;
    return *s;
}

void BM_CompositeRowRatio(benchmark::State& state) {
    Setting& s = setting();
    std::vector<uint32_t> row(kWidth);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += nanoseconds([&] {
            for (short y = 0; y < kHeight; ++y) zvtGetCompositeRow(s.lens, y, 0, kWidth, row.data());
        });
        benchmark::DoNotOptimize(row.data());
        peer += nanoseconds([&] {
            composite_start();
            for (short y = 0; y < kHeight; ++y) pb_get_composited_below_floater(s.doc, s.lens, y, 0, kWidth, row.data());
        });
        benchmark::DoNotOptimize(row.data());
    }
    report_ours_over_peer(state, ours, peer);
}
BENCHMARK(BM_CompositeRowRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

}  // namespace
