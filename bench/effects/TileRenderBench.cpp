// 100,000 mosaic tile outlines (quadrilaterals and 6- to 12-gons, 6 to 30 pixels across)
// scan-converted with 4 x 4 samples into the coverage plane of a 4,000 x 3,000 document, one
// thread, against OpenCV's anti-aliased polygon fill (two fraction bits) of the same outlines,
// one call each, on an 8-bit plane of that size.
//   BM_TileOutlinesInTurn  ours and the peer timed in turn
// Counters: ours_ns and peer_ns per outline, ours_over_peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr int kOutlines = 100000;

// Convex outlines around random centres, in 16.16 pixels.
std::vector<std::vector<tb_point>> outlines() {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> cx(0, kW), cy(0, kH), radius(3, 15), turn(0, 2 * M_PI);
    std::uniform_int_distribution<int> sides(6, 12);
    std::vector<std::vector<tb_point>> out(kOutlines);
    for (int i = 0; i < kOutlines; ++i) {
        const int n = i % 2 ? 4 : sides(rng);
        const double x = cx(rng), y = cy(rng), r = radius(rng), a0 = turn(rng);
        for (int k = 0; k < n; ++k) {
            const double a = a0 + 2 * M_PI * k / n;
            out[size_t(i)].push_back({SInt32((x + r * std::cos(a)) * 65536), SInt32((y + r * std::sin(a)) * 65536)});
        }
    }
    return out;
}

void BM_TileOutlinesInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    init_mosaic_allocation();
    canvas* doc = make_effect_bench_document(kH, kW);
    const auto shapes = outlines();
    std::vector<tile_boundary*> records;
    std::vector<std::vector<cv::Point>> quarter(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        tile_boundary* o = alloc_tile_boundary(short(shapes[i].size()));
        std::copy(shapes[i].begin(), shapes[i].end(), tb_points(o));
        tb_points(o)[shapes[i].size()] = shapes[i][0];
        tile_boundary_bounds(o);
        records.push_back(o);
        for (const tb_point& p : shapes[i])
            quarter[i].push_back(cv::Point((p.x + 8192) >> 14, (p.y + 8192) >> 14));
    }
    cv::Mat plane(kH, kW, CV_8UC1);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        // The whole road: the coverage plane made, the buffers set up, every outline rendered.
        ours += seconds([&] {
            alloc_mosaic_coverage(doc);
            rtb_setup(doc);
            Rect touched;
            for (tile_boundary* o : records) render_tile_boundary(doc, o, &touched);
            rtb_terminate();
        });
        peer += seconds([&] {
            plane.setTo(255);
            for (const auto& q : quarter) {
                const cv::Point* pts = q.data();
                const int n = int(q.size());
                cv::fillPoly(plane, &pts, &n, 1, cv::Scalar(0), cv::LINE_AA, 2);
            }
        });
        benchmark::DoNotOptimize(plane.data);
        doc->xd.release();
    }
    state.counters["ours_ns"] = ours * 1e9 / (double(state.iterations()) * kOutlines);
    state.counters["peer_ns"] = peer * 1e9 / (double(state.iterations()) * kOutlines);
    state.counters["ours_over_peer"] = ours / peer;
    for (tile_boundary* o : records) free_tile_boundary(o);
    dispose_picture(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_TileOutlinesInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
