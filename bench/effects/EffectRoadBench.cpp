// The filters as the painter runs them from the menu, past the dialog's OK: the command played
// back on the whole of a current 4,000 x 3,000 document with undo on (the target chosen, the
// undo record opened, the pixels changed, the record closed, the changed area marked for the
// screen), against the kernel alone on the same pixels and against OpenCV's call on the same
// pixels held in one contiguous image; ours, its kernel and the peer in alternate rounds of one
// run, seven rounds, on T threads (0: every processor the process may use; 1: one).
//   BM_EffectRoadInTurn/K/R/T  K 0: Soften (square kernels) of radius R against
//                              cv::GaussianBlur of the level plan's deviation; K 1: Sharpen of
//                              radius R, both strengths full, against that blur and
//                              cv::addWeighted (an unsharp mask); K 2: Focus > Soften, the disc
//                              of radius R, against cv::blur of the square that holds it
// Counters: ours_ns, kernel_ns and peer_ns (medians), their spreads, ours_over_kernel (the road's
// cost over the kernel's own), ours_over_peer and peer_over_ours (above 1: ours is faster),
// threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoPerform.h"
#include "effects/filters/DiscFilter.h"
#include "effects/filters/FocusEffects.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/filters/PixelKernels.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr int kRounds = 7;

void BM_EffectRoadInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const int kind = int(state.range(0));
    const float radius = float(state.range(1));
    const int n = state.range(2) ? int(state.range(2)) : AllowedCores();
    cv::setNumThreads(n);
    omp_set_num_threads(n);
    state.counters["threads"] = n;
    canvas* doc = make_undoable_effect_bench_document(kH, kW);
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), blurred, result;
    const double sigma = level_plan_sigma(kW, kH, radius);
    const Rect whole{0, 0, kH, kW};
    picture_database work, copy;
    picture_database::new_database(work, doc, kW, kH, 0xFF000000u, 0, false, 0, 0);
    picture_database::new_database(copy, doc, kW, kH, 0xFF000000u, 0, false, 0, 0);
    CPixelDatabase kernels;
    // As the menu's run over the whole document calls them: no copy of the picture kept.
    kernels.KeepOriginal(false);
    auto road = [&] {
        if (kind == 2) {
            soften_radius = radius;
            do_soften(true);
        } else {
            aperture_type = 0;
            amount = radius;
            highlight = gshadow = 1.0f;
            sharpen_red = sharpen_green = sharpen_blue = 1;
            do_image_processor(kind == 0 ? kSoftenOperation : kSharpenOperation, 1);
        }
    };
    auto kernel = [&] {
        if (kind == 2)
            apply_disc_filter(kDiscSoften, doc, &whole, radius, 0, 0, false, false);
        else if (kind == 1)
            kernels.Sharpen(doc, doc->pd, work, copy, &whole, radius, 1.0f, 1.0f, true, true, true,
                            nullptr, false);
        else
            kernels.Soften(doc, doc->pd, work, &whole, radius, nullptr, false);
    };
    const int side = 2 * int(radius) + 1;
    auto peer = [&] {
        if (kind == 2) {
            cv::blur(source, result, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        } else {
            cv::GaussianBlur(source, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
            if (kind == 1) cv::addWeighted(source, 2.0, blurred, -1.0, 0, result);
        }
        benchmark::DoNotOptimize(result.data);
        benchmark::DoNotOptimize(blurred.data);
    };
    // Each round starts from the same pixels and no undo step.
    auto afresh = [&] {
        dispose_undo_queue(&doc->undo_queue);
        effect_bench_restore(doc, start);
    };
    std::vector<double> o, k, p;
    const int rounds = int(SmokeIterations(kRounds));
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            afresh();
            o.push_back(nanoseconds(road));
            afresh();
            k.push_back(nanoseconds(kernel));
            p.push_back(nanoseconds(peer));
        }
    }
    const RoundsSummary sk = summarise_rounds(k);
    report_rounds(state, o, p);
    state.counters["kernel_ns"] = sk.median;
    state.counters["kernel_spread"] = sk.spread;
    state.counters["ours_over_kernel"] = sk.median > 0 ? state.counters["ours_ns"] / sk.median : 0;
    work.release();
    copy.release();
    dispose_effect_bench_document(doc);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_EffectRoadInTurn)
    ->ArgsProduct({{0, 1}, {8, 64}, {1, 0}})
    ->ArgsProduct({{2}, {3, 30, 100}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(1));

}  // namespace
