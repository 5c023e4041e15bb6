// The mosaic's two long roads. 100,000 random overlapping pairs of tile outlines (convex, 4 to
// 10 vertices, 6 to 30 pixels across, on integer 16.16 coordinates) cut with tile_subtract
// against Clipper 6.4's difference of the same integer paths; and a full re-render of a
// 4,000 x 3,000 document of 100,000 tiles (grout, every tile rasterized, blended and its
// coverage cleared) against rasterizing the same outlines alone, the floor any painting sits on.
//   BM_TileSubtractInTurn       ours and Clipper timed in turn; pieces counted for both
//   BM_MosaicRerenderInTurn     the re-render and the bare rasterizing timed in turn
//   BM_MosaicLayInTurn          a 2,000-pixel stroke of pen points laying tiles (cut, painted,
//                               recorded as one undo step) across a 4,000 x 3,000 document
//                               holding 50,000 tiles, against the same stroke on the document
//                               without tiles: per laid tile, the ratio shows the cut stays local
// Counters: ours_ns and peer_ns per pair or tile, ours_over_peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/TileSubtract.h"

#if LUMIVAR_HAVE_CLIPPER
#include <polyclipping/clipper.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr int kCount = 100000;

using shape = std::vector<tb_point>;

shape convex(std::mt19937& rng, double x, double y, double least = 3, double most = 15) {
    std::uniform_real_distribution<double> radius(least, most), turn(0, 2 * M_PI);
    std::uniform_int_distribution<int> sides(4, 10);
    const int n = sides(rng);
    const double r = radius(rng), a0 = turn(rng);
    shape out;
    for (int k = 0; k < n; ++k) {
        const double a = a0 + 2 * M_PI * k / n;
        out.push_back({SInt32(std::lround(x + r * std::cos(a))) << 16, SInt32(std::lround(y + r * std::sin(a))) << 16});
    }
    return out;
}

tile_boundary* record(const shape& s, short orientation) {
    tile_boundary* o = alloc_tile_boundary(short(s.size()));
    std::copy(s.begin(), s.end(), tb_points(o));
    tb_points(o)[s.size()] = s[0];
    orient_tile_boundary(o, orientation);
    tile_boundary_bounds(o);
    return o;
}

void BM_TileSubtractInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_CLIPPER
    init_mosaic_allocation();
    std::mt19937 rng(4321);
    std::uniform_real_distribution<double> at(50, 950), near(-12, 12);
    std::vector<tile_boundary*> as, bs;
    std::vector<ClipperLib::Path> pa, pb;
    for (int i = 0; i < kCount; ++i) {
        const double x = at(rng), y = at(rng);
        const shape a = convex(rng, x, y), b = convex(rng, x + near(rng), y + near(rng));
        as.push_back(record(a, 1));
        bs.push_back(record(b, 1));
        ClipperLib::Path ca, cb;
        for (const tb_point& p : a) ca.push_back({p.x, p.y});
        for (const tb_point& p : b) cb.push_back({p.x, p.y});
        pa.push_back(ca);
        pb.push_back(cb);
    }
    double ours = 0, peer = 0;
    long our_pieces = 0, peer_pieces = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (int i = 0; i < kCount; ++i) {
                queue results;
                bool crossed = false;
                tile_subtract(as[size_t(i)], bs[size_t(i)], &results, &crossed);
                our_pieces += countqueue(&results);
                free_tile_boundary_list(&results);
            }
        });
        peer += seconds([&] {
            for (int i = 0; i < kCount; ++i) {
                ClipperLib::Clipper c;
                c.AddPath(pa[size_t(i)], ClipperLib::ptSubject, true);
                c.AddPath(pb[size_t(i)], ClipperLib::ptClip, true);
                ClipperLib::Paths out;
                c.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
                peer_pieces += long(out.size());
            }
        });
    }
    state.counters["ours_ns"] = ours * 1e9 / (double(state.iterations()) * kCount);
    state.counters["peer_ns"] = peer * 1e9 / (double(state.iterations()) * kCount);
    state.counters["ours_over_peer"] = ours / peer;
    state.counters["our_pieces"] = double(our_pieces) / double(state.iterations());
    state.counters["peer_pieces"] = double(peer_pieces) / double(state.iterations());
    for (tile_boundary* o : as) free_tile_boundary(o);
    for (tile_boundary* o : bs) free_tile_boundary(o);
#else
    state.SkipWithError("built without Clipper");
#endif
}

void BM_MosaicRerenderInTurn(benchmark::State& state) {
    init_mosaic_allocation();
    canvas* doc = make_effect_bench_document(kH, kW);
    initqueue(&doc->mosaic_tiles);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> cx(0, kW), cy(0, kH);
    std::uniform_int_distribution<UInt32> colour(0, 0xFFFFFF);
    std::vector<tile_boundary*> outlines;
    for (int i = 0; i < kCount; ++i) {
        mosaic_tile* t = alloc_mosaic_tile();
        t->outline = record(convex(rng, cx(rng), cy(rng)), 1);
        t->colour = colour(rng);
        insqueue(doc->mosaic_tiles.previous, &t->link);
        outlines.push_back(t->outline);
    }
    doc->paper_color = 0x00404040;
    alloc_td(doc);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds([&] { rerender_mosaic_rect(doc, 0, 0, SInt32(kW) << 16, SInt32(kH) << 16, false); });
        peer += seconds([&] {
            rtb_setup(doc);
            Rect touched;
            for (tile_boundary* o : outlines) render_tile_boundary(doc, o, &touched);
            rtb_terminate();
        });
        // The floor leaves its coverage behind; the next re-render starts clean.
        alloc_td(doc);
    }
    state.counters["ours_ns"] = ours * 1e9 / (double(state.iterations()) * kCount);
    state.counters["peer_ns"] = peer * 1e9 / (double(state.iterations()) * kCount);
    state.counters["ours_over_peer"] = ours / peer;
    while (!emptyqueue(&doc->mosaic_tiles)) {
        queue* q = doc->mosaic_tiles.next;
        remqueue(q);
        free_mosaic_record(q);
    }
    dispose_picture(doc);
}

// One stroke along row 1,500 from x 1,000 to 3,000, a pen point every 4 pixels; the tiles it
// laid and its undo step taken away again. Returns the tiles laid.
long lay_stroke(canvas* doc, double* elapsed) {
    const long before = get_tile_count(doc);
    set_rnd_seed(7);
    *elapsed += seconds([&] {
        mosaic_first_point(1000 << 16, 1500 << 16, 0x10000);
        for (SInt32 x = 1004; x <= 3000; x += 4) mosaic_next_point(doc, x << 16, 1500 << 16, 0x10000);
        mosaic_stroke_end(doc);
    });
    const long laid = get_tile_count(doc) - before;
    dispose_undo_queue(&doc->undo_queue);
    initqueue(&doc->undo_queue);
    for (long k = 0; k < laid; ++k) {
        queue* q = doc->mosaic_tiles.previous;
        remqueue(q);
        free_mosaic_record(q);
    }
    return laid;
}

void BM_MosaicLayInTurn(benchmark::State& state) {
    init_mosaic_allocation();
    canvas* full = make_effect_bench_document(kH, kW);
    // The second document on the same tile store: making another bench document starts a new one.
    canvas* empty = make_picture(kH, kW, "", 0x00FFFFFF, false);
    empty->edit_area = full->edit_area;
    empty->view_rect = full->view_rect;
    empty->undo_off = full->undo_off;
    for (canvas* doc : {full, empty}) {
        initqueue(&doc->mosaic_tiles);
        initqueue(&doc->mosaic_attributes);
        doc->paper_color = 0x00404040;
        alloc_td(doc);
    }
    // 50,000 tiles of a mosaic's size (3 to 6 pixels across the middle) with their outsets,
    // spread over the whole picture: about a fifth of it covered, as a worked mosaic might be.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> cx(0, kW), cy(0, kH);
    for (int i = 0; i < 50000; ++i) {
        mosaic_tile* t = alloc_mosaic_tile();
        t->outline = record(convex(rng, cx(rng), cy(rng), 3, 6), 1);
        tile_boundary* copy = copy_tile_boundary(t->outline);
        orient_tile_boundary(copy, 0);
        t->outset = widen_tile_boundary(copy, grout_width);
        free_tile_boundary(copy);
        orient_tile_boundary(t->outset, 1);
        tile_boundary_bounds(t->outset);
        t->colour = 0x00C03020;
        insqueue(full->mosaic_tiles.previous, &t->link);
    }
    double ours = 0, peer = 0;
    long laid_full = 0, laid_empty = 0;
    for (auto _ : state) {
        canvas::main_buffer = full;
        rtb_setup(full);
        laid_full += lay_stroke(full, &ours);
        canvas::main_buffer = empty;
        rtb_setup(empty);
        laid_empty += lay_stroke(empty, &peer);
    }
    rtb_terminate();
    canvas::main_buffer = nullptr;
    const double per_full = ours * 1e9 / double(std::max(laid_full, 1L));
    const double per_empty = peer * 1e9 / double(std::max(laid_empty, 1L));
    state.counters["ours_ns"] = per_full;
    state.counters["peer_ns"] = per_empty;
    state.counters["ours_over_peer"] = per_empty > 0 ? per_full / per_empty : 0;
    state.counters["tiles_laid_full"] = double(laid_full) / double(state.iterations());
    state.counters["tiles_laid_empty"] = double(laid_empty) / double(state.iterations());
    for (canvas* doc : {full, empty}) {
        while (!emptyqueue(&doc->mosaic_tiles)) {
            queue* q = doc->mosaic_tiles.next;
            remqueue(q);
            free_mosaic_record(q);
        }
        while (!emptyqueue(&doc->mosaic_attributes)) {
            queue* q = doc->mosaic_attributes.next;
            remqueue(q);
            free_mosaic_record(q);
        }
        dispose_picture(doc);
    }
}

BENCHMARK(BM_TileSubtractInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
BENCHMARK(BM_MosaicRerenderInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
BENCHMARK(BM_MosaicLayInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(5));

}  // namespace
