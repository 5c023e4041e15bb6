// Create Drop Shadow's blur of a 4,000 x 3,000 layer's mask, one thread on both sides (ours is
// single-threaded; cv::setNumThreads(1)), five alternate rounds: the elliptical kernel
// of radius 50, half as thin as long, by running row sums over a ring of source rows, against
// OpenCV on the mask bytes held as one contiguous 8-bit image: cv::blur with a box the size of
// the kernel's side-bearings (the floor: one box, separable) and cv::filter2D with the same
// elliptical kernel.
//   BM_ShadowBlurAgainstBox, BM_ShadowBlurAgainstFilter2D  ours and the peer timed in turn
// Counters: ours_ns and peer_ns a round (medians), their spreads, ours_over_peer. filter2D's result
// is compared with ours (within one level away from the picture's edges, where the two read outside
// it alike).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/AlternateRounds.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/elements/DropShadow.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 4000, kH = 3000;
constexpr float kRadius = 50, kAngle = 0.6f, kThin = 0.5f;

// Soft blobs of coverage over clear: a layer's transparency, flat areas and edges both.
std::vector<UInt32> coverage() {
    std::vector<UInt32> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int cx = x % 400 - 200, cy = y % 300 - 150;
            const bool inside = cx * cx + cy * cy < 120 * 120 || (x / 37 + y / 53) % 7 == 0;
            out[size_t(y) * kW + size_t(x)] = (inside ? 0u : 0xFF000000u) | 0x00203040u;
        }
    return out;
}

std::vector<UInt8> mask_bytes(const std::vector<UInt32>& p) {
    std::vector<UInt8> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) out[i] = UInt8(p[i] >> 24);
    return out;
}

#if LUMIVAR_HAVE_OPENCV
cv::Mat ellipse_kernel(Rect* bearings) {
    long total = 0;
    const std::vector<ShadowSpan> spans = shadow_kernel(kRadius, kAngle, kThin, &total);
    compute_shadow_sidebearing(kRadius, kAngle, kThin, bearings);
    cv::Mat k = cv::Mat::zeros(bearings->bottom - bearings->top, bearings->right - bearings->left, CV_32F);
    for (const ShadowSpan& s : spans)
        for (int i = 0; i < s.count; ++i)
            k.at<float>(s.u - bearings->top, s.lo + i - bearings->left) = float(1.0 / double(total));
    return k;
}

template <class Peer>
void in_turn(benchmark::State& state, Peer peer_run, bool compare) {
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    const std::vector<UInt32> start = coverage();
    std::vector<UInt8> bytes = mask_bytes(start);
    cv::Mat source(kH, kW, CV_8UC1, bytes.data()), result;
    effect_bench_restore(doc, start);
    alternate_rounds_between(
        state,
        [&] {
            motion_blur_mask(doc, Rect{0, 0, kH, kW}, kRadius, kAngle, kThin);
        },
        [&] {
            peer_run(source, result);
            benchmark::DoNotOptimize(result.data);
        },
        [&] { effect_bench_restore(doc, start); });
    if (compare) {
        motion_blur_mask(doc, Rect{0, 0, kH, kW}, kRadius, kAngle, kThin);
        const std::vector<UInt32> mine = effect_bench_pixels(doc);
        for (int y = 200; y < kH - 200; y += 97)
            for (int x = 200; x < kW - 200; x += 89) {
                const int a = int(mine[size_t(y) * kW + size_t(x)] >> 24), b = result.at<UInt8>(y, x);
                if (std::abs(a - b) > 1) {
                    state.SkipWithError("ours and filter2D's blurred masks differ");
                    y = kH;
                    break;
                }
            }
    }
    dispose_effect_bench_document(doc);
}
#endif

void BM_ShadowBlurAgainstBox(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    Rect b;
    ellipse_kernel(&b);
    const cv::Size box(b.right - b.left, b.bottom - b.top);
    in_turn(state, [&](const cv::Mat& in, cv::Mat& out) { cv::blur(in, out, box); }, false);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

void BM_ShadowBlurAgainstFilter2D(benchmark::State& state) {
#if LUMIVAR_HAVE_OPENCV
    Rect b;
    const cv::Mat k = ellipse_kernel(&b);
    // The anchor at the kernel's centre row and column offset 0.
    const cv::Point anchor(-b.left, -b.top);
    in_turn(
        state,
        [&](const cv::Mat& in, cv::Mat& out) {
            cv::filter2D(in, out, -1, k, anchor, 0, cv::BORDER_REPLICATE);
        },
        true);
#else
    state.SkipWithError("built without OpenCV");
#endif
}

BENCHMARK(BM_ShadowBlurAgainstBox)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShadowBlurAgainstFilter2D)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
