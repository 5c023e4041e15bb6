// A drag step on the colour palette's hue ring and on its triangle: the channel picked from
// the point, the colour set along the whole road (brush, squares, sliders, readouts, recorder,
// gradient) and the triangle's 100 x 100 picture made again; against a plain loop converting
// those pixels with the raster library's colour conversion, in the same run, and against a
// 16.7 ms frame. The counters are our time over the loop's and over the frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/panels/ColorPicker.h"
#include "palettes/panels/CurrentColors.h"

namespace {

constexpr short kSide = 100;
constexpr double kFrameNs = 16.7e6;

template <bool Ring>
void BM_ColorPickerDragStep(benchmark::State& state) {
    preinit_color_picker();
    set_color_rgb(0x804020, false);
    std::vector<UInt32> picture(size_t(kSide * kSide), 0xFF000000u);
    const Rect ring{0, 0, 160, 160}, triangle{0, 0, kSide, kSide};
    std::chrono::steady_clock::duration ours{}, peer{};
    volatile UInt32 sink = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const auto a0 = std::chrono::steady_clock::now();
        UInt32 hls = *cur_hsv_color;
        if (Ring) {
            const UInt8 hue = ring_hue_at(ring, short(80 + (step % 70)), short(10 + (step % 13)), false);
            hls = (hls & 0x00FFFFFF) | UInt32(hue) << 24;
        } else {
            const SatLight sl = triangle_hit_at(triangle, kSide, kSide, short(step % kSide), short(step % 97));
            hls = (hls & 0xFF0000FF) | UInt32(sl.s) << 16 | UInt32(sl.l) << 8;
        }
        set_color_hsv(hls, true);
        triangle_picture(picture.data(), kSide, kSide, UInt8(*cur_hsv_color >> 24));
        const auto a1 = std::chrono::steady_clock::now();
        UInt32 acc = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                acc += hsv2rgb((hls & 0xFF000000u) | UInt32(x * 255 / (kSide - 1)) << 16 | UInt32(y * 255 / (kSide - 1)) << 8);
        sink = acc;
        const auto a2 = std::chrono::steady_clock::now();
        ours += a1 - a0;
        peer += a2 - a1;
    }
    (void)sink;
    const double n = double(state.iterations() ? state.iterations() : 1);
    state.counters["ours / hsv2rgb loop"] = peer.count() > 0 ? double(ours.count()) / double(peer.count()) : 0.0;
    state.counters["ours / 16.7 ms frame"] =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(ours).count()) / n / kFrameNs;
}
BENCHMARK(BM_ColorPickerDragStep<true>)->Name("BM_ColorRingDragStep")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorPickerDragStep<false>)->Name("BM_ColorTriangleDragStep")->Unit(benchmark::kMicrosecond);

}  // namespace
