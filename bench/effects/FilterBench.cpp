// The disc filter over a 4,000 x 3,000 picture against OpenCV on the same pixels held in one
// contiguous image; ours runs on one thread, OpenCV on one (the second argument 1) or on all of
// the machine's (0). The soften and sharpen are timed in FilterRoundsBench.cpp.
//   BM_DiscFilterInTurn/R/T  the disc soften of radius R (3, 30, 100) against cv::filter2D with the
//                            same disc kernel and against cv::blur of the square that holds it
// Counters: ours_ns and the peers' per pixel, the ratios ours_over_filter2d and ours_over_blur,
// and peer_threads. The disc must give filter2D's pixels to within 1 in each byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/filters/DiscFilter.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

canvas* document() {
    canvas* doc = make_effect_bench_document(kH, kW);
    return doc;
}

std::vector<UInt32> pixels(canvas* doc) { return effect_bench_pixels(doc); }

#if LUMIVAR_HAVE_OPENCV
// OpenCV's threads: one, or (0) all the machine has.
int peer_threads(benchmark::State& state, int arg) {
    const int n = state.range(arg) == 1 ? 1 : cv::getNumberOfCPUs();
    cv::setNumThreads(n);
    state.counters["peer_threads"] = n;
    return n;
}
#endif

void restore(canvas* doc, const std::vector<UInt32>& p) { effect_bench_restore(doc, p); }

void finish(canvas* doc) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

void BM_DiscFilterInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    peer_threads(state, 1);
    const float radius = float(state.range(0));
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), by_disc, by_box;
    // The same disc, every pixel weighted alike.
    std::vector<DiscSpan> spans(size_t(2 * int(radius) + 1));
    short first = 0, count = 0;
    disc_kernel(radius, 0, 1, &first, spans.data(), &count, short(spans.size()));
    int min_start = 0, max_end = 0;
    long n = 0;
    for (short k = 0; k < count; ++k) {
        min_start = std::min<int>(min_start, spans[size_t(k)].start);
        max_end = std::max<int>(max_end, spans[size_t(k)].start + spans[size_t(k)].length - 1);
        n += spans[size_t(k)].length;
    }
    cv::Mat kernel = cv::Mat::zeros(count, max_end - min_start + 1, CV_32F);
    for (short k = 0; k < count; ++k)
        for (int x = spans[size_t(k)].start; x < spans[size_t(k)].start + spans[size_t(k)].length; ++x)
            kernel.at<float>(k, x - min_start) = 1.0f / float(n);
    const cv::Point anchor(-min_start, -first);
    const int side = 2 * int(radius) + 1;
    const Rect whole{0, 0, kH, kW};
    double ours = 0, disc_peer = 0, box_peer = 0;
    std::vector<UInt32> ours_pixels;
    for (auto _ : state) {
        restore(doc, start);
        auto t0 = Clock::now();
        apply_disc_filter(kDiscSoften, doc, &whole, radius, 0, 0, false, false);
        auto t1 = Clock::now();
        cv::filter2D(source, by_disc, -1, kernel, anchor, 0, cv::BORDER_REPLICATE);
        auto t2 = Clock::now();
        cv::blur(source, by_box, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        auto t3 = Clock::now();
        benchmark::DoNotOptimize(by_box.data);
        ours += seconds(t0, t1);
        disc_peer += seconds(t1, t2);
        box_peer += seconds(t2, t3);
    }
    ours_pixels = pixels(doc);
    const UInt32* theirs = reinterpret_cast<const UInt32*>(by_disc.data);
    for (size_t i = 0; i < ours_pixels.size(); i += 997)
        for (int k = 0; k < 24; k += 8)
            if (std::abs(int(ours_pixels[i] >> k & 0xFF) - int(theirs[i] >> k & 0xFF)) > 1) {
                state.SkipWithError("ours and filter2D's pixels differ");
                i = ours_pixels.size();
                break;
            }
    const double px = double(state.iterations()) * kW * kH;
    state.counters["ours_ns"] = ours * 1e9 / px;
    state.counters["filter2d_ns"] = disc_peer * 1e9 / px;
    state.counters["blur_ns"] = box_peer * 1e9 / px;
    state.counters["ours_over_filter2d"] = ours / disc_peer;
    state.counters["ours_over_blur"] = ours / box_peer;
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_DiscFilterInTurn)
    ->Args({3, 1})
    ->Args({30, 1})
    ->Args({100, 1})
    ->Args({3, 0})
    ->Args({30, 0})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));

}  // namespace
