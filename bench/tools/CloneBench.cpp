// Cloning's costs, each against its plain peer in the same run:
//   BM_CloneMapRatio    the 2,000 destination points of a cloning stroke mapped to the source
//                       through the perspective map of four point pairs, against the offset map
//                       of one pair; counters: points per second of each and perspective time
//                       over offset time
//   BM_QuickCloneRatio  Quick Clone's flattened copy of a 4000 x 3000 document of ten layers
//                       into its clone, against one pass of the compositor over the same rows;
//                       counters: pixels per second of each and copy time over pass time
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "bench/SmokeRun.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "tools/clone/ClonePoints.h"
#include "tools/commands/CloneCommands.h"

namespace {

using Clock = std::chrono::steady_clock;
picture* gSource = nullptr;

void bind_clone_points() {
    glbLumivar.bdef = &bdef;
    glbLumivar.clone_source = &gSource;
    glbLumivar.clone_src = clone_src;
    glbLumivar.clone_dest = clone_dest;
    glbLumivar.clone_org_h = clone_org_h;
    glbLumivar.clone_org_v = clone_org_v;
    glbLumivar.clone_dest_h = clone_dest_h;
    glbLumivar.clone_dest_v = clone_dest_v;
    glbLumivar.clone_cnt = &clone_cnt;
    glbLumivar.clone_max = &clone_max;
    glbLumivar.clone_awaiting = &clone_awaiting;
    glbLumivar.clone_delta_h = &clone_delta_h;
    glbLumivar.clone_delta_v = &clone_delta_v;
    glbLumivar.master_clone_delta_h = &master_clone_delta_h;
    glbLumivar.master_clone_delta_v = &master_clone_delta_v;
}

// Points of both sets placed for the type: a quadrilateral turned and narrowed, or one offset.
void place(int type) {
    set_clone_type(type, true, true);
    const Point src[4] = {{10, 10}, {30, 900}, {700, 880}, {690, 40}};
    const Point dest[4] = {{100, 100}, {100, 800}, {600, 800}, {600, 100}};
    reset_clone_cp();
    for (int i = 0; i < clone_max; ++i) add_clone_src_cp(src[i]);
    clone_awaiting = clone_max;
    for (int i = 0; i < clone_max; ++i) add_clone_dest_cp(dest[i]);
}

double map_stroke(std::vector<Point>& out) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 2000; ++i) {
        const SInt16 h = SInt16(120 + (i * 7) % 460), v = SInt16(120 + (i * 13) % 660);
        out[size_t(i)] = map_clone_point(Point{v, h});
    }
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_CloneMapRatio(benchmark::State& state) {
    bind_clone_points();
    std::vector<Point> out(2000);
    double perspective = 0, offset = 0;
    for (auto _ : state) {
        place(8);
        perspective += map_stroke(out);
        place(1);
        offset += map_stroke(out);
    }
    const double n = double(state.iterations()) * 2000;
    state.counters["perspective_points_per_s"] = n / perspective;
    state.counters["offset_points_per_s"] = n / offset;
    state.counters["perspective_over_offset"] = perspective / offset;
}
BENCHMARK(BM_CloneMapRatio)->Unit(benchmark::kMicrosecond);

constexpr short kWidth = 4000, kHeight = 3000;

void BM_QuickCloneRatio(benchmark::State& state) {
    ITileManager::finalize();
    ITileManager::instance()->init_tiles();
    composite_init();
    canvas* doc = make_picture(kHeight, kWidth, "/tmp/bench-clone.lmv", 0x00808080, false);
    canvas* clone = make_picture(kHeight, kWidth, "/tmp/bench-clone-copy.lmv", 0x00FFFFFF, false);
    if (!doc || !clone) {
        state.SkipWithError("no document");
        return;
    }
    UInt32 seed = 7;
    std::vector<UInt32> row(kWidth);
    for (int i = 0; i < 10; ++i) {
        layer* l = make_picture_scrap(kHeight, kWidth, 0xFF000000);
        l->bounds = Rect{0, 0, kHeight, kWidth};
        l->opacity = 0xC000;
        // Each layer paints a band of its own.
        for (short y = short(i * 300); y < short(i * 300 + 300); ++y) {
            for (auto& p : row) p = (seed = seed * 1664525u + 1013904223u);
            RIP_pb_put(l->pd, y, 0, kWidth, row.data());
        }
        doc->AppendChild(l);
    }
    short block = 240;
    unsigned long* buffer = nullptr;
    if (!Vexlo::Lumivar::Tools::create_scan_buffer(block, buffer)) {
        state.SkipWithError("no scan buffer");
        return;
    }
    double copy = 0, pass = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Vexlo::Lumivar::Tools::clone_copy_composited(clone, doc, block, buffer);
        copy += std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        composite_start();
        for (short y = 0; y < kHeight; ++y) pb_get_composited(doc, y, 0, kWidth, row.data(), false, false, false);
        benchmark::DoNotOptimize(row.data());
        pass += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    delete[] buffer;
    const double n = double(state.iterations()) * kWidth * kHeight;
    state.counters["quick_clone_px_per_s"] = n / copy;
    state.counters["composite_pass_px_per_s"] = n / pass;
    state.counters["quick_clone_over_pass"] = copy / pass;
    canvas::main_buffer = nullptr;
    dispose_picture(clone);
    dispose_picture(doc);
}
BENCHMARK(BM_QuickCloneRatio)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));

}  // namespace
