// One Liquid Lens dab, the road a painter waits on for each dab of a stroke: a twirl of radius 64
// read from and written back into the stored field, then the layer's pixels over the dab's box
// sampled from the picture beneath at their displacements, on a 2000 x 2000 picture; against
// OpenCV's cv::remap with INTER_CUBIC over the same box by the same displacement. One thread;
// ours and the peer in five alternate rounds of 40 dabs each (medians, spreads and their ratio).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/AlternateRounds.h"
#include "bench/plugins/SquarePlane.h"
#include "plugins/builtin/LiquidLens/LensField.h"

#ifdef LUMIVAR_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kSide = 2000, kRadius = 64;

using plane = square_plane<kSide>;

// The picture beneath, read between pixels as the picture suite's interpolated read does.
struct beneath {
    std::vector<uint32_t> pixels;
};
uint32_t sample(void* c, int32_t h, int32_t v) {
    const auto& p = static_cast<beneath*>(c)->pixels;
    int x = (h - 0x8000) >> 16, y = (v - 0x8000) >> 16;
    const uint32_t fx = uint32_t(h - 0x8000) & 0xFFFF, fy = uint32_t(v - 0x8000) & 0xFFFF;
    x = std::clamp(x, 0, kSide - 2);
    y = std::clamp(y, 0, kSide - 2);
    const uint32_t* a = &p[size_t(y) * kSide + size_t(x)];
    const uint32_t* b = a + kSide;
    uint32_t out = 0;
    for (int k = 0; k < 24; k += 8) {
        const uint64_t t = ((a[0] >> k) & 255) * (65536 - fx) + ((a[1] >> k) & 255) * fx;
        const uint64_t u = ((b[0] >> k) & 255) * (65536 - fx) + ((b[1] >> k) & 255) * fx;
        out |= uint32_t(((t * (65536 - fy) + u * fy) >> 32) & 255) << k;
    }
    return out;
}

void BM_LensDabVersusRemapCubic(benchmark::State& state) {
    using namespace liquid_lens;
    plane h, v;
    beneath under;
    under.pixels.resize(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) under.pixels[size_t(y) * kSide + size_t(x)] = uint32_t((x ^ y) * 2654435761u) & 0xFFFFFF;
    const lens_field f{{&h, kSide, kSide, plane::get_row, plane::put_row}, {&v, kSide, kSide, plane::get_row, plane::put_row}};
    lens_dab d;
    make_dab(d, 1000, 1000, kRadius / 2.0f, 1.0f, kTwirlClockwise, false);  // outer radius 64
    const auto& box = d.ball.outer_rect;
    const int width = box.right - box.left, height = box.bottom - box.top;
    dab_buffer buffer;
    std::vector<uint32_t> rh, rv, out(static_cast<size_t>(width));
#ifdef LUMIVAR_HAVE_OPENCV
    cv::setNumThreads(1);
    cv::Mat in(kSide, kSide, CV_8UC4, under.pixels.data()), dst, map_x(height, width, CV_32F), map_y(height, width, CV_32F);
#endif
    // Each side's round is kDabs dabs: one dab is too short to time alone.
    constexpr int kDabs = 40;
    alternate_rounds(
        state,
        [&] {
            for (int i = 0; i < kDabs; ++i) {
                apply_dab(f, d, 0.3f, buffer);
                for (int r = box.top; r < box.bottom; ++r)
                    render_span(f, 0, 0, r, box.left, width, sample, &under, rh, rv, out.data());
                benchmark::DoNotOptimize(out.data());
            }
        },
        [&] {
#ifdef LUMIVAR_HAVE_OPENCV
            for (int i = 0; i < kDabs; ++i) {
                for (int y = 0; y < height; ++y) {
                    float* mx = map_x.ptr<float>(y);
                    float* my = map_y.ptr<float>(y);
                    const float* u = reinterpret_cast<const float*>(&h.words[size_t(box.top + y) * kSide + size_t(box.left)]);
                    const float* w = reinterpret_cast<const float*>(&v.words[size_t(box.top + y) * kSide + size_t(box.left)]);
                    for (int x = 0; x < width; ++x) {
                        mx[x] = float(box.left + x) + u[x];
                        my[x] = float(box.top + y) + w[x];
                    }
                }
                cv::remap(in, dst, map_x, map_y, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
                benchmark::DoNotOptimize(dst.data);
            }
#endif
        });
}
BENCHMARK(BM_LensDabVersusRemapCubic)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
