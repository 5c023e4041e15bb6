// The relief effects over a 2,000 x 1,500 document, the whole road a user waits on (target, undo
// record, relief field, row loop, finish), one thread:
//   BM_GlassDistortionInTurn  Glass Distortion through the image's luminance slope, interpolated,
//                             against cv::remap (bilinear) with the same offsets
//   BM_SurfaceTextureInTurn   Apply Surface Texture through the image's luminance against
//                             cv::Sobel of the luminance followed by a per-pixel shading pass
// Counters: ours_ns and peer_ns (per pixel) and ours_over_peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/effects/EffectBenchPictures.h"
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/ReliefFields.h"
#include "effects/filters/SurfaceTexture.h"

#if LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr short kW = 2000, kH = 1500;

// Reads the clock itself when called, so it has to follow the timed work directly; whatever runs
// between the two is counted too.
double seconds_of(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Integer luminance from 0 to 255: the weights add up to 100, so white gives 255, and pure red
// gives 7650 / 100, cut to 76. The top byte is ignored.
int lum(UInt32 w) { return int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11) / 100); }

#if LUMIVAR_HAVE_OPENCV

void BM_GlassDistortionInTurn(benchmark::State& state) {
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    // The loop below takes an empty undo queue to mean that the effect did not run, so undo has to
    // be on.
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    // The peer's offsets: the same slope of the luminance and the same factor.
    ReliefField field;
    const Rect r{0, 0, kH, kW};
    relief_field(doc, r, kReliefLuminance, false, 0, ReliefKind::Glass, &field);
    const double norm = relief_normaliser(field, kGlassMapSlope, ReliefKind::Glass);
    // The factor comes scaled by 65536, so 32768 would move a pixel by half the slope.
    const double factor = double(glass_factor(1.0, norm)) / 65536.0;
    cv::Mat mx(kH, kW, CV_32FC1), my(kH, kW, CV_32FC1);
    for (short y = 0; y < kH; ++y) {
        const short* cur = field.row(y);
        // The first row asks for row -1 and the last column reads cur[kW], so the field must reach
        // one row above the rectangle and one column past its right edge.
        const short* above = field.row(short(y - 1));
        for (short x = 0; x < kW; ++x) {
            // cv::remap wants absolute source positions, not offsets, hence the added x. With
            // cur[x] = 120, cur[x + 1] = 100 and a factor of 0.5, column 50 reads from column 60.
            mx.at<float>(y, x) = float(x + (cur[x] - cur[x + 1]) * factor);
            my.at<float>(y, x) = float(y + (above[x] - cur[x]) * factor);
        }
    }
    // The Mat wraps the saved pixels without copying them, so start must outlive it and stay
    // unchanged.
    cv::Mat source(kH, kW, CV_8UC4, const_cast<UInt32*>(start.data())), out;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        // Set before the clock starts, with the same luminance source and slope map that the
        // peer's offsets were built from.
        gl_using = kReliefLuminance;
        gl_map = kGlassMapSlope;
        gl_quality = 2;
        gl_soften = 0;
        gl_n_samples = 1;
        gl_rscale = 1;
        gl_slope_normalizer = 0;
        Clock::time_point t = Clock::now();
        do_glass_distortion(1);
        ours += seconds_of(t);
        if (emptyqueue(&doc->undo_queue)) state.SkipWithError("Glass Distortion did not run");
        // Emptied outside the timed part, so that the next round's check sees only its own record.
        dispose_undo_queue(&doc->undo_queue);
        t = Clock::now();
        // Positions that fall outside the picture take the nearest edge pixel.
        cv::remap(source, out, mx, my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        peer += seconds_of(t);
        benchmark::DoNotOptimize(out.data);
    }
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
}
BENCHMARK(BM_GlassDistortionInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

void BM_SurfaceTextureInTurn(benchmark::State& state) {
    cv::setNumThreads(1);
    canvas* doc = make_effect_bench_document(kH, kW);
    doc->undo_off = 0;
    const std::vector<UInt32> start = effect_bench_pixels(doc);
    // Filled once before the loop, so the peer's time covers the slopes and the shading but not
    // the luminance. Signed 16-bit is a depth that cv::Sobel can turn into float slopes.
    cv::Mat grey(kH, kW, CV_16SC1);
    for (short y = 0; y < kH; ++y)
        for (short x = 0; x < kW; ++x) grey.at<short>(y, x) = short(lum(start[size_t(y) * kW + size_t(x)]));
    std::vector<UInt32> shaded(start.size());
    double ours = 0, peer = 0;
    for (auto _ : state) {
        effect_bench_restore(doc, start);
        surface_using = kReliefLuminance;
        surface_soften = 0;
        surface_amount = 100;
        as_slope_normalizer = 0;
        Clock::time_point t = Clock::now();
        do_surface_texture(1);
        ours += seconds_of(t);
        if (emptyqueue(&doc->undo_queue)) state.SkipWithError("Apply Surface Texture did not run");
        dispose_undo_queue(&doc->undo_queue);
        t = Clock::now();
        cv::Mat gx, gy;
        cv::Sobel(grey, gx, CV_32F, 1, 0);
        cv::Sobel(grey, gy, CV_32F, 0, 1);
        // One light from the upper right, Lambert's law on each pixel's own colour.
        const float lx = 0.5f, ly = -0.5f, lz = 0.7071f;
        for (int y = 0; y < kH; ++y) {
            const float* px = gx.ptr<float>(y);
            const float* py = gy.ptr<float>(y);
            for (int x = 0; x < kW; ++x) {
                // The default 3 x 3 Sobel gives 8 times the step per pixel: luminance rising by 10
                // a pixel gives 80, so nx is -0.8.
                const float nx = -px[x] * 0.01f, ny = -py[x] * 0.01f;
                const float k = 1.0f / std::sqrt(nx * nx + ny * ny + 1.0f);
                // 1.41 roughly undoes lz, so flat ground nearly keeps its colour: 200 becomes 199.
                // Slopes turned away from the light stop at 0, as a negative float must not reach
                // the unsigned conversion.
                const float d = std::max(0.0f, (nx * lx + ny * ly + lz) * k) * 1.41f;
                const UInt32 w = start[size_t(y) * kW + size_t(x)];
                // The cap at 255 keeps a brightened channel from spilling into the one above it.
                const auto ch = [&](int s) { return UInt32(std::min(255.0f, float(w >> s & 0xFF) * d)) << s; };
                shaded[size_t(y) * kW + size_t(x)] = (w & 0xFF000000u) | ch(16) | ch(8) | ch(0);
            }
        }
        peer += seconds_of(t);
        benchmark::DoNotOptimize(shaded.data());
    }
    finish_effect_bench(state, doc, double(kW) * kH, ours, peer);
}
BENCHMARK(BM_SurfaceTextureInTurn)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

#endif

}  // namespace
