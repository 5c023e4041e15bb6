// Depth of Field and Zoom Blur over a 4,000 x 3,000 document, one thread on both sides (ours is
// single-threaded; cv::setNumThreads(1)), against OpenCV on the same pixels held in one
// contiguous image, timed in five alternate rounds:
//   BM_DepthOfFieldInTurn  radius 20 everywhere (source none, both radii 20) played back against
//                          cv::filter2D with the same 41 x 41 aperture weights (as floats; it
//                          sums large kernels by transform). Ours sums each window's 16.16
//                          weights times bytes exactly, tap by tap across runs of one depth
//   BM_ZoomBlurInTurn      zoom in at half amount from the middle played back against one
//                          cv::remap pass of bilinear samples; compared per bilinear sample
// Counters: ours_ns and peer_ns a round (medians), their spreads, ours_ns_per_unit and
// peer_ns_per_unit (a pixel; a sample for our zoom), ours_over_peer per unit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/focus/Aperture.h"
#include "effects/focus/DepthOfField.h"
#include "effects/focus/ZoomBlur.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;

#if LUMIVAR_HAVE_OPENCV
cv::Mat source_image(std::vector<UInt32>& px) {
    px.assign(size_t(kW) * kH, 0);
    for (short y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px[size_t(y) * kW + size_t(x)] = (UInt32(x * 7 + y * 3) * 2654435761u) & 0x00FFFFFFu;
    return cv::Mat(kH, kW, CV_8UC4, px.data());
}

// Ours played back, then its pixels checked and put back (untimed), then the peer, in five
// alternate rounds; units is what each is divided by. Counters: the rounds' medians and spreads
// (alternate_rounds_between) and ours_over_peer per unit of work.
template <class Ours, class Peer>
void in_turn(benchmark::State& state, Ours ours_run, Peer peer_run, double ours_units, double peer_units) {
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    const std::vector<UInt32> before = effect_bench_pixels(doc);
    alternate_rounds_between(state, ours_run, peer_run, [&] {
        if (effect_bench_pixels(doc) == before)
            state.SkipWithError("the effect left the picture unchanged");
        effect_bench_restore(doc, before);
    });
    state.counters["ours_over_peer"] = state.counters["ours_over_peer"] * peer_units / ours_units;
    state.counters["ours_ns_per_unit"] = state.counters["ours_ns"] / ours_units;
    state.counters["peer_ns_per_unit"] = state.counters["peer_ns"] / peer_units;
    dispose_effect_bench_document(doc);
}
#endif

void BM_DepthOfFieldInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    std::vector<UInt32> px;
    const cv::Mat src = source_image(px);
    CAperture a(20 * 0x10000);
    if (!a.Compute()) {
        state.SkipWithError("no aperture weights");
        return;
    }
    const int side = a.right - a.left;
    cv::Mat kernel(side, side, CV_32F), out;
    for (int i = 0; i < side * side; ++i) kernel.at<float>(i / side, i % side) = float(a.Weights()[i]) / 65536.0f;
    dof_using = kDofNone, dof_min_radius = dof_max_radius = 20.0;
    in_turn(state, [] { do_depth_of_field(1); },
            [&] { cv::filter2D(src, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); }, double(kW) * kH,
            double(kW) * kH);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_ZoomBlurInTurn(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    std::vector<UInt32> px;
    const cv::Mat src = source_image(px);
    zoomblur_amount = 0.5, zoomblur_zoom_in = true;
    zoomblur_cen[0] = SInt32(kW / 2) * 65536, zoomblur_cen[1] = SInt32(kH / 2) * 65536;
    // Our samples, counted outside the timing; the peer's positions the first sample of each.
    long s0 = 0, s1 = 0;
    zoomblur_scales(zoomblur_amount, true, &s0, &s1);
    const long c[2] = {zoomblur_cen[0], zoomblur_cen[1]};
    double samples = 0;
    cv::Mat mx(kH, kW, CV_32F), my(kH, kW, CV_32F), out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            long p0[2], p1[2];
            compute_wing_points(long(x) * 65536, long(y) * 65536, c, s0, s1, p0, p1);
            samples += zoomblur_samples(p0, p1);
            mx.at<float>(y, x) = float(p0[0] / 65536.0 - 0.5);
            my.at<float>(y, x) = float(p0[1] / 65536.0 - 0.5);
        }
    in_turn(state, [] { do_zoomblur(1); },
            [&] { cv::remap(src, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE); }, samples, double(kW) * kH);
    state.counters["samples_per_pixel"] = samples / (double(kW) * kH);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

}  // namespace

BENCHMARK(BM_DepthOfFieldInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(1));
BENCHMARK(BM_ZoomBlurInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(1));
