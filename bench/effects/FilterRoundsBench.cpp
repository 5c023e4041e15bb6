// The feather, the pixel soften and the sharpens over 4,000 x 3,000 against OpenCV, ours and the
// peer in seven alternate rounds of one run (AlternateRounds.h), both on T threads (0: every
// processor; ours through OpenMP where its code has it, the peer through cv::setNumThreads):
//   BM_FeatherRounds/R/T   the feather of a selection mask of radius R (two passes of a box of
//                          2 * (R * 71 / 100) + 1 along rows and columns) against two
//                          cv::boxFilter passes of that box over the same mask bytes, edges
//                          repeated
//   BM_SoftenRounds/R/T    the square-kernel soften of radius R against cv::GaussianBlur of our
//                          level plan's deviation
//   BM_SharpenRounds/R/T   the sharpen of radius R: of radius 2 (the least that changes a pixel:
//                          radius 1 changes none) against cv::filter2D of the 3 x 3 sharpening
//                          kernel, above against cv::GaussianBlur of the same deviation and
//                          cv::addWeighted (an unsharp mask)
// Counters: ours_ns and peer_ns (medians of a run), the spreads, ours_over_peer and
// peer_over_ours (above 1: ours is faster), threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "editing/fill/Feather.h"
#include "effects/filters/PixelKernels.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr int kRounds = 7;

#if LUMIVAR_HAVE_OPENCV
int use_threads(benchmark::State& state, int arg) {
    const int n = state.range(arg) ? int(state.range(arg)) : omp_get_num_procs();
    cv::setNumThreads(n);
    omp_set_num_threads(n);
    state.counters["threads"] = n;
    return n;
}

void finish(canvas* doc) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}
#endif

void BM_FeatherRounds(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    use_threads(state, 1);
    const long radius = long(state.range(0));
    canvas* doc = make_effect_bench_document(kH, kW);
    // A mask of scattered discs and bars in the top byte.
    std::vector<UInt32> start(size_t(kW) * kH);
    cv::Mat mask(kH, kW, CV_8U), once, twice;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int dx = x % 200 - 100, dy = y % 150 - 75;
            const UInt8 m = (dx * dx + dy * dy < 3600 || (x / 37) % 5 == 0) ? 255 : 0;
            mask.at<UInt8>(y, x) = m;
            start[size_t(y) * kW + size_t(x)] =
                UInt32(m) << 24 | (UInt32(x * 7 + y * 3) & 0xFFFFFF);
        }
    effect_bench_restore(doc, start);
    const long box = radius > 2 ? 2 * (radius * 71 / 100) + 1 : 2 * radius + 1;
    alternate_rounds_between(
        state,
        [&] {
            Rect r{0, 0, kH, kW};
            feather_plane(doc->pd, kH, kW, &r, Fixed(radius << 16));
        },
        [&] {
            cv::boxFilter(mask, once, -1, cv::Size(int(box), int(box)), cv::Point(-1, -1), true,
                          cv::BORDER_REPLICATE);
            if (radius > 2)
                cv::boxFilter(once, twice, -1, cv::Size(int(box), int(box)), cv::Point(-1, -1),
                              true, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(twice.data);
        },
        [&] { effect_bench_restore(doc, start); }, kRounds);
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

// The soften, or the sharpen, against its peer.
void kernel_rounds(benchmark::State& state, bool sharpen) {
#if LUMIVAR_HAVE_OPENCV
    use_threads(state, 1);
    const float radius = float(state.range(0));
    canvas* doc = make_effect_bench_document(kH, kW);
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), blurred, result;
    const double sigma = level_plan_sigma(kW, kH, radius);
    const float three[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(three));
    picture_database work, copy;
    picture_database::new_database(work, doc, kW, kH, 0xFF000000u, 0, false, 0, 0);
    if (sharpen) picture_database::new_database(copy, doc, kW, kH, 0xFF000000u, 0, false, 0, 0);
    const Rect whole{0, 0, kH, kW};
    CPixelDatabase kernels;
    // As the menu's run over the whole document calls them: no copy of the picture kept.
    kernels.KeepOriginal(false);
    alternate_rounds_between(
        state,
        [&] {
            if (sharpen)
                kernels.Sharpen(doc, doc->pd, work, copy, &whole, radius, 1.0f, 1.0f, true, true,
                                true, nullptr, false);
            else
                kernels.Soften(doc, doc->pd, work, &whole, radius, nullptr, false);
        },
        [&] {
            if (sharpen && radius <= 2) {
                cv::filter2D(source, result, -1, kernel, cv::Point(-1, -1), 0,
                             cv::BORDER_REPLICATE);
            } else {
                cv::GaussianBlur(source, blurred, cv::Size(0, 0), sigma, sigma,
                                 cv::BORDER_REPLICATE);
                if (sharpen) cv::addWeighted(source, 2.0, blurred, -1.0, 0, result);
            }
            benchmark::DoNotOptimize(result.data);
            benchmark::DoNotOptimize(blurred.data);
        },
        [&] { effect_bench_restore(doc, start); }, kRounds);
    state.counters["sigma"] = sigma;
    work.release();
    if (sharpen) copy.release();
    finish(doc);
#else
    (void)sharpen;
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_SoftenRounds(benchmark::State& state) { kernel_rounds(state, false); }
void BM_SharpenRounds(benchmark::State& state) { kernel_rounds(state, true); }

BENCHMARK(BM_FeatherRounds)
    ->Args({20, 1})
    ->Args({20, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));
BENCHMARK(BM_SoftenRounds)
    ->Args({8, 1})
    ->Args({64, 1})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));
BENCHMARK(BM_SharpenRounds)
    ->Args({2, 1})
    ->Args({8, 1})
    ->Args({64, 1})
    ->Args({2, 0})
    ->Args({8, 0})
    ->Args({64, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));

}  // namespace
