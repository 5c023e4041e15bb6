// Adjust Colors and Fade over a 4,000 x 3,000 document, ours through the whole effect the painter
// waits on from the menu (target, undo record, rows, finish; Fade over the saved tiles of a
// Negative), against OpenCV: an HSV round trip with a hue table (cv::cvtColor with a cv::LUT) and
// cv::addWeighted of the two planes, on the same pixels held in contiguous images.
//   BM_AdjustColorsInTurn/T, BM_FadeInTurn/T  ours and the peer in alternate rounds (AlternateRounds.h:
//                                              medians, spreads, peer_over_ours) on the same T
//                                              cores: every thread of the process pinned to them
//                                              (SameCores.h, sched_setaffinity), ours on a team of
//                                              T, the peer told cv::setNumThreads(T); a round
//                                              of each, untimed, first (the fresh document's
//                                              first undo tiles, the peer's first images)
// Counters as alternate_rounds, with cores and peer_threads. The models differ (12-bit hue,
// saturation and value against OpenCV's 8-bit HSV), so only Fade's pixels are compared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "bench/AlternateRounds.h"
#include "bench/SameCores.h"
#include "bench/SmokeRun.h"
#include "bench/editing/BenchDocument.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/colour/ColourEffects.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/PixelEffects.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

canvas* colour_document() { return make_undoable_effect_bench_document(kH, kW); }

std::vector<UInt32> plane(canvas* doc) { return effect_bench_pixels(doc); }

void put_plane(canvas* doc, const std::vector<UInt32>& p) { effect_bench_restore(doc, p); }

#if LUMIVAR_HAVE_OPENCV
// The peer's pool reads the process's cores once, when first used: it is first used before any
// pinning, or a one-core row run first would hold every later row to one worker.
int peer_pool_made() {
    static const int made = [] {
        cv::setNumThreads(cv::getNumberOfCPUs());
        cv::Mat a(64, 64, CV_8UC3, cv::Scalar(1, 2, 3)), b;
        cv::cvtColor(a, b, cv::COLOR_BGR2HSV);
        return cv::getNumThreads();
    }();
    return made;
}
// Both sides on the benchmark's cores; the peer's pool put back to its default on leaving.
struct BothOnCores {
    const int peer_before = peer_pool_made();
    SameCores cores;
    BothOnCores(benchmark::State& state) : cores(int(state.range(0))) {
        cv::setNumThreads(cores.cores());
        state.counters["cores"] = cores.cores();
        state.counters["peer_threads"] = cv::getNumThreads();
        state.counters["team"] = WorkerTeam();
    }
    ~BothOnCores() { cv::setNumThreads(peer_before); }
};
#endif

void BM_AdjustColorsInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    BothOnCores both(state);
    canvas* doc = colour_document();
    const std::vector<UInt32> start = plane(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), bgr, hsv, turned, result;
    // A quarter turn of OpenCV's 0-179 hue; saturation and value kept.
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(UInt8(i < 180 ? (i + 45) % 180 : i), UInt8(i), UInt8(i));
    auto afresh = [&] {
        put_plane(doc, start);
        dispose_undo_queue(&doc->undo_queue);
    };
    auto ours_adjust = [&] {
        hue_shift_hue = 0.25, hue_shift_saturation = 0.3, hue_shift_value = -0.2;
        hue_shift_using = 1;
        do_hue_shift(1, true, true);
    };
    auto peer_adjust = [&] {
        cv::cvtColor(source, bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        cv::LUT(hsv, lut, turned);
        cv::cvtColor(turned, result, cv::COLOR_HSV2BGR);
        benchmark::DoNotOptimize(result.data);
    };
    afresh();
    ours_adjust();
    afresh();
    peer_adjust();
    alternate_rounds_between(state, ours_adjust, peer_adjust, afresh, 7);
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_FadeInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    BothOnCores both(state);
    canvas* doc = colour_document();
    const std::vector<UInt32> start = plane(doc);
    cv::Mat result;
    auto negate = [&] {
        put_plane(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        do_negative();
    };
    negate();
    std::vector<UInt32> negated = plane(doc);
    const cv::Mat after(kH, kW, CV_8UC4, negated.data()), before(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
    auto peer_fade = [&] {
        cv::addWeighted(after, 0.5, before, 0.5, 0, result);
        benchmark::DoNotOptimize(result.data);
    };
    partial_undo(0.5);
    const std::vector<UInt32> faded = plane(doc);
    negate();
    peer_fade();
    alternate_rounds_between(state, [&] { partial_undo(0.5); }, peer_fade, negate, 7);
    const UInt8* theirs = result.data;
    for (size_t i = 0; i < faded.size(); i += 997)
        for (int c = 0; c < 3; ++c) {
            const int a = int(faded[i] >> (8 * c) & 0xFF), b = theirs[i * 4 + size_t(c)];
            if (a - b > 1 || b - a > 1) {
                state.SkipWithError("ours and the peer's faded pixels differ");
                i = faded.size();
                break;
            }
        }
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_AdjustColorsInTurn)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_FadeInTurn)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
