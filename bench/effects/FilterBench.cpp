// The disc filter over a 4,000 x 3,000 picture against OpenCV on the same pixels held in one
// contiguous image. The soften and sharpen are timed in FilterRoundsBench.cpp.
//   BM_DiscFilterInTurn/R/C  the disc soften of radius R (3, 30, 100) from the effect's OK on (the
//                            picture's pixels read, averaged and written back) against
//                            cv::filter2D with the same disc kernel (every pixel weighted alike,
//                            the edges repeated) on pixels it already holds, every thread of the
//                            process pinned to the same C cores (sched_setaffinity): ours on the
//                            program's team, as large as those cores, OpenCV on C threads
//                            (cv::setNumThreads). Five alternate rounds, the picture put back
//                            untimed after ours.
// Counters: the rounds' medians and spreads, ours_over_peer and peer_over_ours, cores and
// load_avg. The disc must give filter2D's pixels to within 1 in each byte.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/ProgramThreads.h"
#include "bench/SameCores.h"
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

void restore(canvas* doc, const std::vector<UInt32>& p) { effect_bench_restore(doc, p); }

void finish(canvas* doc) {
    canvas::main_buffer = nullptr;
    dispose_picture(doc);
    install_document_services(nullptr);
}

#if LUMIVAR_HAVE_OPENCV
// OpenCV's pool sizes itself on its first parallel call from the cores it may run on then: made
// before any pinning, it has a worker for every core, and the pinning then holds its workers too.
void open_peer_pool() {
    static const bool opened = [] {
        cv::setNumThreads(cv::getNumberOfCPUs());
        cv::Mat a(256, 256, CV_8UC4, cv::Scalar(1, 2, 3, 4)), b;
        cv::blur(a, b, cv::Size(3, 3));
        return true;
    }();
    (void)opened;
}
#endif

void BM_DiscFilterInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    open_peer_pool();
    const SameCores cores(int(state.range(1)));
    UseTheProgramsThreads();
    cv::setNumThreads(cores.cores());
    const float radius = float(state.range(0));
    canvas* doc = document();
    const std::vector<UInt32> start = pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), by_disc;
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
    const Rect whole{0, 0, kH, kW};
    std::vector<UInt32> ours_pixels;
    alternate_rounds_between(
        state, [&] { apply_disc_filter(kDiscSoften, doc, &whole, radius, 0, 0, false, false); },
        [&] {
            cv::filter2D(source, by_disc, -1, kernel, anchor, 0, cv::BORDER_REPLICATE);
            benchmark::DoNotOptimize(by_disc.data);
        },
        [&] {
            if (ours_pixels.empty()) ours_pixels = pixels(doc);
            restore(doc, start);
        });
    const UInt32* theirs = reinterpret_cast<const UInt32*>(by_disc.data);
    for (size_t i = 0; i < ours_pixels.size(); i += 997)
        for (int k = 0; k < 24; k += 8)
            if (std::abs(int(ours_pixels[i] >> k & 0xFF) - int(theirs[i] >> k & 0xFF)) > 1) {
                state.SkipWithError("ours and filter2D's pixels differ");
                i = ours_pixels.size();
                break;
            }
    cores.report(state);
    finish(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_DiscFilterInTurn)
    ->Args({3, 1})
    ->Args({30, 1})
    ->Args({100, 1})
    ->Args({3, 6})
    ->Args({30, 6})
    ->Args({100, 6})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
