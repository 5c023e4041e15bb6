// Embedding a 4000 x 3000 document of ten raster layers as another document's source image,
// against one pass of pb_get_composited over the same source, in the same process:
//   BM_EmbedCloneSourceFromCanvas/<target side>  the embedding into a document of that width (at
//                         4000 the source is copied whole, at 1000 it is scaled to fit)
//   BM_EmbedRatio/<target side>  both, timed in turn: embedding time / composite time
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/compositing/Composite.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/NewLayer.h"

namespace {

constexpr short kWidth = 4000, kHeight = 3000;
constexpr int kLayers = 10;

struct Source {
    canvas* doc = nullptr;
    Source() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        composite_init();
        doc = make_picture(kHeight, kWidth, "/tmp/bench-embed-source.lmv", 0xFF808080, false);
        UInt32 state = 7;
        std::vector<UInt32> row(kWidth);
        for (int i = 0; i < kLayers; ++i) {
            layer* l = make_picture_scrap(kHeight, kWidth, 0xFF000000);
            l->bounds = Rect{0, 0, kHeight, kWidth};
            l->opacity = UInt16(0x8000 + i * 0x800);
            // Every layer paints a band of its own; the rest of it is clear.
            for (short y = short(i * 250); y < short(i * 250 + 600) && y < kHeight; ++y) {
                for (auto& p : row) p = (state = state * 1664525u + 1013904223u) & 0x00FFFFFF;
                RIP_pb_put(l->pd, y, 0, kWidth, row.data());
            }
            doc->AppendChild(l);
        }
        EmbeddedSourceServices s;
        s.create_layer = [](canvas* c, short left, short top, short width, short height, UInt32 fill) {
            return create_floater(c, left, top, width, height, false, false, fill, false, false, false);
        };
        s.kill_layer = [](canvas* c, cruiser* f) {
            remqueue(&f->link);
            f->link = {nullptr, nullptr};
            if (c->floating_picture == f) c->floating_picture = nullptr;
            dispose_cruiser(f);
        };
        install_embedded_source_services(&s);
    }
};

Source& TheSource() {
    static Source* s = new Source;
    return *s;
}

canvas* Target(short width) {
    static canvas* target = nullptr;
    static short side = 0;
    if (!target || side != width) {
        if (target) dispose_picture(target);
        const short height = short(long(width) * kHeight / kWidth);
        target = make_picture(height, width, "/tmp/bench-embed-target.lmv", 0xFFFFFFFF, false);
        target->undo_off = 1;
        side = width;
    }
    return target;
}

double Composite(canvas* doc) {
    std::vector<UInt32> row(kWidth);
    const auto t0 = std::chrono::steady_clock::now();
    for (short y = 0; y < kHeight; ++y) pb_get_composited(doc, y, 0, kWidth, row.data(), false, false, false);
    benchmark::DoNotOptimize(row.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Embed(canvas* target, canvas* source) {
    const auto t0 = std::chrono::steady_clock::now();
    target->EmbedCloneSourceFromCanvas(*source);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EmbedCloneSourceFromCanvas(benchmark::State& state) {
    Source& s = TheSource();
    canvas* target = Target(short(state.range(0)));
    for (auto _ : state) Embed(target, s.doc);
    state.SetItemsProcessed(state.iterations() * long(kWidth) * kHeight);
}
BENCHMARK(BM_EmbedCloneSourceFromCanvas)
    ->Arg(4000)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

void BM_EmbedRatio(benchmark::State& state) {
    Source& s = TheSource();
    canvas* target = Target(short(state.range(0)));
    double embed = 0, composite = 0;
    for (auto _ : state) {
        embed += Embed(target, s.doc);
        composite += Composite(s.doc);
    }
    state.counters["embed_over_composite"] = composite > 0 ? embed / composite : 0;
}
BENCHMARK(BM_EmbedRatio)
    ->Arg(4000)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

}  // namespace
