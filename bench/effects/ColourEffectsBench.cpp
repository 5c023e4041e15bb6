// Adjust Colors and Fade over a 4,000 x 3,000 document, ours on the program's own team (all the
// cores it may use) in both rows, through the whole effect the painter waits on from the menu
// (target, undo record, rows, finish; Fade over the saved tiles of a Negative), against
// OpenCV: an HSV round trip with a hue table (cv::cvtColor with a cv::LUT) and cv::addWeighted of
// the two planes, on the same pixels held in contiguous images.
//   BM_AdjustColorsInTurn/T, BM_FadeInTurn/T  ours and the peer timed in turn, the peer on one
//                                              thread (T 1) or on all of the machine's (T 0);
//                                              T 1 runs first, so its first round also takes
//                                              the fresh document's first undo tiles
// Counters: ours_ns and peer_ns per pixel, ours_over_peer, peer_threads. The models differ (12-bit
// hue, saturation and value against OpenCV's 8-bit HSV), so only Fade's pixels are compared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/ProgramThreads.h"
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
void peer_threads(benchmark::State& state) {
    UseTheProgramsThreads();
    const int n = state.range(0) == 1 ? 1 : cv::getNumberOfCPUs();
    cv::setNumThreads(n);
    state.counters["peer_threads"] = n;
}
#endif

void BM_AdjustColorsInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    peer_threads(state);
    canvas* doc = colour_document();
    const std::vector<UInt32> start = plane(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), bgr, hsv, turned, result;
    // A quarter turn of OpenCV's 0-179 hue; saturation and value kept.
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(UInt8(i < 180 ? (i + 45) % 180 : i), UInt8(i), UInt8(i));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        put_plane(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        hue_shift_hue = 0.25, hue_shift_saturation = 0.3, hue_shift_value = -0.2;
        hue_shift_using = 1;
        auto t0 = Clock::now();
        do_hue_shift(1, true, true);
        auto t1 = Clock::now();
        cv::cvtColor(source, bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        cv::LUT(hsv, lut, turned);
        cv::cvtColor(turned, result, cv::COLOR_HSV2BGR);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(result.data);
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_FadeInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    peer_threads(state);
    canvas* doc = colour_document();
    const std::vector<UInt32> start = plane(doc);
    double ours = 0, peer = 0;
    std::vector<UInt32> faded;
    cv::Mat result;
    std::vector<UInt32> negated;
    for (auto _ : state) {
        put_plane(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        do_negative();
        negated = plane(doc);
        cv::Mat after(kH, kW, CV_8UC4, negated.data()), before(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data()));
        auto t0 = Clock::now();
        partial_undo(0.5);
        auto t1 = Clock::now();
        cv::addWeighted(after, 0.5, before, 0.5, 0, result);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(result.data);
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
    }
    faded = plane(doc);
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
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_AdjustColorsInTurn)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
BENCHMARK(BM_FadeInTurn)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));

}  // namespace
