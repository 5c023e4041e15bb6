// The tessellation's triangulation: 100,000 random sites over a 4,000 x 3,000 picture inserted
// one by one into the quad-edge subdivision (its records from a fresh record table, the bounding
// triangle of the picture first), against OpenCV's Subdiv2D inserting the same sites (as its
// float points) into a subdivision of the picture's rectangle. One thread for both.
//   BM_SubdivisionInsertInTurn   both in five alternate rounds of all the sites: medians,
//                                spreads and their ratio
// Counters: ours_ns and peer_ns per round of 100,000 sites, ours_over_peer.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/AlternateRounds.h"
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
    long inserted = 0, rounds = 0;
    vlr_tab* table = init_vlrtab(60000, 300);
    alternate_rounds_between(
        state,
        [&] {
            SubPoint corners[3];
            tesselation_bounds(kW, kH, corners);
            Subdivision* s = init_subdivision(table, corners[0], corners[1], corners[2]);
            for (const SubPoint& p : sites) inserted += InsertSite(s, p);
            ++rounds;
        },
        [&] {
            cv::Subdiv2D subdivision(cv::Rect(0, 0, int(kW) + 1, int(kH) + 1));
            for (const SubPoint& p : sites) subdivision.insert(cv::Point2f(float(p.x), float(p.y)));
            benchmark::DoNotOptimize(subdivision);
        },
        [&] {
            // Each round's records come from a fresh table, made off the clock.
            term_vlrtab(table);
            table = init_vlrtab(60000, 300);
        });
    term_vlrtab(table);
    state.counters["sites"] = rounds ? double(inserted) / double(rounds) : 0;
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

BENCHMARK(BM_SubdivisionInsertInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
