// One live step of the layer adjuster's drag against the display's redraw alone, one thread,
// both timed in turn in every iteration.
//   BM_LayerDragStepRatio  a 2000 x 2000 image layer on top of a 2400 x 2400 document of 20
//                          layers moved one pixel (drag_selected_floaters: the objects' offsets,
//                          their groups and the rectangles to redraw), then the union of its old
//                          and new rectangles composited row by row as the display redraws it;
//                          against compositing the same rectangles only
// Counters: ours_ms and redraw_ms per step and ours_over_redraw (1 would be a move that costs
// nothing beside the redraw it asks for).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FloaterMoves.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr short kSide = 2400, kDragged = 2000, kSmall = 900;
constexpr int kLayers = 20;

UInt32 NextRandom(UInt32& s) {
    s = s * 1664525u + 1013904223u;
    return s;
}

layer* AddLayer(canvas* doc, Rect r, UInt32& seed) {
    layer* l = make_picture_scrap(short(r.bottom - r.top), short(r.right - r.left), 0xFF000000);
    l->bounds = r;
    l->origin_h = r.left;
    l->origin_v = r.top;
    std::vector<UInt32> row(size_t(r.right - r.left));
    for (short y = 0; y < r.bottom - r.top; ++y) {
        for (auto& p : row) p = NextRandom(seed) & 0x7FFFFFFF;
        RIP_pb_put(l->pd, y, 0, short(row.size()), row.data());
    }
    doc->AppendChild(l);
    return l;
}

void Composite(canvas* doc, const Rect& r, std::vector<UInt32>& out) {
    const short w = short(r.right - r.left);
    for (short y = r.top; y < r.bottom; ++y)
        pb_get_composited(doc, y, r.left, w, out.data(), false, false, false);
}

void BM_LayerDragStepRatio(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    ITileManager::instance()->SetPhysicalMemoryUsage(80);
    DocumentServices services{};
    install_document_services(&services);
    composite_init();
    UInt32 seed = 2026;
    canvas* doc = make_picture(kSide, kSide, "", 0x00FFFFFF, false);
    canvas::main_buffer = doc;
    for (int i = 0; i < kLayers - 1; ++i) {
        const short at = short((i * 77) % (kSide - kSmall));
        AddLayer(doc, Rect{at, short((i * 131) % (kSide - kSmall)), short(at + kSmall),
                           short((i * 131) % (kSide - kSmall) + kSmall)},
                 seed);
    }
    layer* dragged = AddLayer(doc, Rect{200, 200, 200 + kDragged, 200 + kDragged}, seed);
    dragged->selected = 1;
    set_floating_picture(doc, dragged);
    std::vector<UInt32> out(static_cast<size_t>(kSide));
    double ours = 0, redraw = 0;
    short step = 1;
    for (auto _ : state) {
        const Rect before = dragged->bounds;
        const auto t0 = Clock::now();
        drag_selected_floaters(doc, step, 0);
        Rect r = before;
        r.left = std::min(r.left, dragged->bounds.left);
        r.right = std::max(r.right, dragged->bounds.right);
        Composite(doc, r, out);
        const auto t1 = Clock::now();
        Composite(doc, r, out);
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        ours += std::chrono::duration<double>(t1 - t0).count();
        redraw += std::chrono::duration<double>(t2 - t1).count();
        step = short(-step);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours * 1e3 / n;
    state.counters["redraw_ms"] = redraw * 1e3 / n;
    if (redraw > 0) state.counters["ours_over_redraw"] = ours / redraw;
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
    ITileManager::instance()->cleanupTiles();
    ITileManager::finalize();
}

}  // namespace

BENCHMARK(BM_LayerDragStepRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(20));
