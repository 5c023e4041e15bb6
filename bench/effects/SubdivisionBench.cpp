// The tessellation's triangulation: 100,000 random sites over a 4,000 x 3,000 picture inserted
// one by one into the quad-edge subdivision (its records from a fresh record table, the bounding
// triangle of the picture first), against OpenCV's Subdiv2D inserting the same sites (as its
// float points) into a subdivision of the picture's rectangle. One thread for both.
//   BM_SubdivisionInsertInTurn   both timed in turn; per site
// Counters: ours_ns and peer_ns per site, ours_over_peer.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/OursOverPeer.h"
#include "bench/SmokeRun.h"
#include "effects/mosaic/Subdivision.h"
#include "effects/mosaic/Tesselation.h"
#include "effects/mosaic/VlrTable.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr double kW = 4000, kH = 3000;
constexpr int kSites = 100000;

void BM_SubdivisionInsertInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    std::mt19937 rng(2027);
    std::uniform_real_distribution<double> x(0, kW), y(0, kH);
    std::vector<SubPoint> sites(kSites);
    for (SubPoint& p : sites) p = {x(rng), y(rng)};
    double ours = 0, peer = 0;
    long inserted = 0;
    for (auto _ : state) {
        vlr_tab* table = init_vlrtab(60000, 300);
        SubPoint corners[3];
        tesselation_bounds(kW, kH, corners);
        ours += nanoseconds([&] {
            Subdivision* s = init_subdivision(table, corners[0], corners[1], corners[2]);
            for (const SubPoint& p : sites) inserted += InsertSite(s, p);
        });
        term_vlrtab(table);
        peer += nanoseconds([&] {
            cv::Subdiv2D subdivision(cv::Rect(0, 0, int(kW) + 1, int(kH) + 1));
            for (const SubPoint& p : sites) subdivision.insert(cv::Point2f(float(p.x), float(p.y)));
            benchmark::DoNotOptimize(subdivision);
        });
    }
    benchmark::DoNotOptimize(inserted);
    state.counters["sites"] = double(inserted) / double(state.iterations());
    report_ours_over_peer(state, ours / kSites, peer / kSites);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

BENCHMARK(BM_SubdivisionInsertInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
