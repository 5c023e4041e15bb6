// Quick Warp, Image Warp and Camera Motion Blur over a 2,000 x 1,500 document, one thread,
// against OpenCV on the same pixels held in one contiguous image:
//   BM_QuickWarpInTurn   the swirl played back (undo record, rows, redraw) against cv::remap
//                        with the same source positions in float maps, bilinear
//   BM_ImageWarpInTurn   three fields played back against cv::remap with the same maps
//   BM_PathBlurInTurn    a straight 15-point path played back against cv::filter2D with the
//                        path's kernel (1/n at each offset)
// Counters: ours_ns and peer_ns per pixel and ours_over_peer. The maps are built outside the
// peer's timing: remap is given the positions ours works out as it goes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "document/undo/UndoPerform.h"
#include "effects/distort/PathBlur.h"
#include "effects/distort/Warps.h"
#include "effects/frame/EffectFrame.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 2000, kH = 1500;

#if LUMIVAR_HAVE_OPENCV
// Times ours (played back, then undone so the next pass starts alike) and the peer in turn.
template <class Ours, class Peer>
void in_turn(benchmark::State& state, Ours ours_run, Peer peer_run) {
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    // The warps sample the canvas's undo copy: the run keeps its undo record.
    doc->undo_off = 0;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours_run();
        auto t1 = Clock::now();
        peer_run();
        auto t2 = Clock::now();
        ours += seconds(t0, t1);
        peer += seconds(t1, t2);
        state.PauseTiming();
        undo(false);
        dispose_undo_queue(&doc->redo_queue);
        state.ResumeTiming();
    }
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
}

cv::Mat source_image() {
    static std::vector<UInt32> px;
    px.assign(size_t(kW) * kH, 0);
    for (short y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[size_t(y) * kW + size_t(x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
    return cv::Mat(kH, kW, CV_8UC4, px.data());
}
#endif

void BM_QuickWarpInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    refl_functype = kWarpSwirl, refl_pow = 0, refl_angle_factor = 3, refl_pow_recip = 0;
    const cv::Mat src = source_image();
    cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F), out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double u = 0, v = 0;
            refl_function(double(x) / kW, double(y) / kH, &u, &v);
            // Ours samples between pixels at (x - 1/2, y - 1/2), remap at pixel centres.
            mx.at<float>(y, x) = float(u * kW - 0.5);
            my.at<float>(y, x) = float(v * kH - 0.5);
        }
    in_turn(state, [] { perform_scaling(true); },
            [&] { cv::remap(src, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE); });
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_ImageWarpInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const cv::Mat src = source_image();
    set_field_space(kW, kH);
    std::vector<warp_field> made;
    for (int i = 0; i < 3; ++i) {
        warp_field f;
        field_from_drag(500.0 + 400 * i, 700, 560.0 + 400 * i, 760, kW, kH, 0.25, short(i), &f);
        made.push_back(f);
    }
    cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F), out;
    fields = made;
    const double sx = field_d_width / kW, sy = field_d_height / kH;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double xo = 0, yo = 0;
            total_vector_transform(field_xoff + x * sx, field_ymax - y * sy, &xo, &yo);
            mx.at<float>(y, x) = float((xo - field_xoff) / sx);
            my.at<float>(y, x) = float((field_ymax - yo) / sy);
        }
    in_turn(state, [&] {
        fields = made;
        field_dialog(true);
    }, [&] { cv::remap(src, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE); });
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_PathBlurInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    const cv::Mat src = source_image();
    constexpr int n = 15;
    for (int k = 0; k < n; ++k) {
        const SInt32 p[2] = {SInt32(k) << 16, 0};
        if (k == 0) path_blur_first_point(p);
        else path_blur_next_point(p);
    }
    pb_bias = 0;
    // Pixel x gathers from x - k for k = 0 ... n - 1: a row kernel with its anchor at the end.
    cv::Mat kernel(1, n, CV_32F, cv::Scalar(1.0f / n)), out;
    in_turn(state, [] { do_path_blur(1); },
            [&] { cv::filter2D(src, out, -1, kernel, cv::Point(n - 1, 0), 0, cv::BORDER_REPLICATE); });
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

BENCHMARK(BM_QuickWarpInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));
BENCHMARK(BM_ImageWarpInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));
BENCHMARK(BM_PathBlurInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(2));
