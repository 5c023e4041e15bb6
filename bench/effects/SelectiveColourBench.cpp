// Adjust Selected Colors over a 4,000 x 3,000 document and Motion Blur at radius 30 over a
// 2,000 x 1,500 one, one thread, through the whole effect (target, undo record, rows, finish),
// against OpenCV: for the colour range an HSV copy, cv::inRange around the centre colour, the hue
// turned through a table and blended back by the range's weights (cv::blendLinear); for the blur
// cv::filter2D with the very ellipse the disc filter sums, normalised.
//   BM_AdjustSelectedColorsInTurn, BM_MotionBlurInTurn  ours and the peer timed in turn
// Counters: ours_ns and peer_ns per pixel, ours_over_peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoStore.h"
#include "effects/colour/SelectionTables.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/FocusEffects.h"
#include "effects/frame/EffectFrame.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

void BM_AdjustSelectedColorsInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    constexpr short kW = 4000, kH = 3000;
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), bgr, hsv, range, turned, adjusted, weights,
        rest, result;
    // A quarter turn of OpenCV's 0-179 hue.
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(UInt8(i < 180 ? (i + 45) % 180 : i), UInt8(i), UInt8(i));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        selcc_hue = 0.25, selcc_saturation = 0, selcc_value = 0;
        selcc_hfeather = 0.2, selcc_hedge = 0.1, selcc_sfeather = 1, selcc_sedge = 0.5, selcc_vfeather = 1,
        selcc_vedge = 0.5, selcc_using = 1;
        auto t0 = Clock::now();
        // As a played token runs it: the centre colour set, then the body.
        scc_color = 0x00E02020;
        do_selective_color_correction(1);
        auto t1 = Clock::now();
        cv::cvtColor(source, bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        // Red's hues either side of 0 within a fifth of the circle, any saturation and value.
        cv::Mat low, high;
        cv::inRange(hsv, cv::Scalar(0, 0, 0), cv::Scalar(18, 255, 255), low);
        cv::inRange(hsv, cv::Scalar(162, 0, 0), cv::Scalar(179, 255, 255), high);
        cv::bitwise_or(low, high, range);
        cv::LUT(hsv, lut, turned);
        cv::cvtColor(turned, adjusted, cv::COLOR_HSV2BGR);
        range.convertTo(weights, CV_32F, 1.0 / 255);
        rest = 1.0 - weights;
        cv::blendLinear(adjusted, bgr, weights, rest, result);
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

void BM_MotionBlurInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    constexpr short kW = 2000, kH = 1500;
    constexpr float kRadius = 30, kAngle = 0.785f, kThinness = 0.1f;
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    // The disc filter's ellipse as a kernel, rows top to bottom, x offsets from the centre.
    std::vector<DiscSpan> spans(61);
    short first = 0, count = 0;
    if (!disc_kernel(kRadius, kAngle, kThinness, &first, spans.data(), &count, short(spans.size()))) {
        state.SkipWithError("no kernel");
        return;
    }
    int reach = 0;
    for (short k = 0; k < count; ++k)
        reach = std::max({reach, -int(spans[size_t(k)].start), int(spans[size_t(k)].start + spans[size_t(k)].length - 1)});
    const int size = 2 * std::max(reach, std::max(-int(first), int(first + count - 1))) + 1, centre = size / 2;
    cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
    long n = 0;
    for (short k = 0; k < count; ++k)
        for (short dx = 0; dx < spans[size_t(k)].length; ++dx, ++n)
            kernel.at<float>(centre + first + k, centre + spans[size_t(k)].start + dx) = 1.0f;
    kernel /= float(n);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), result;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        dispose_undo_queue(&doc->undo_queue);
        motion_radius = kRadius, motion_angle = kAngle, motion_thinness = kThinness;
        auto t0 = Clock::now();
        do_motion_blur(true);
        auto t1 = Clock::now();
        cv::filter2D(source, result, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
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

BENCHMARK(BM_AdjustSelectedColorsInTurn)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
BENCHMARK(BM_MotionBlurInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
