// A hue drag step on the colour palette's 300-pixel wheel: the press's hue picked from its
// point, the colour set along the wheel's road, the triangle rendered again for the new hue,
// composed with the ring and the markers and blended into the palette's off-screen picture,
// as the palette redraw asks of it; against a plain loop converting the same 300 x 300 pixels
// with the raster library's colour conversion, in the same run. The counter is our time over
// the loop's. The palette's copy of its picture to the screen is not included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/CurrentColors.h"

namespace {

constexpr short kSide = 300;

void BM_ColorWheelHueDragStep(benchmark::State& state) {
    preinit_color_picker();
    set_color_rgb(0x804020, false);
    CColorWheelBuddy wheel(nullptr);
    const Rect area{0, 0, kSide, kSide};
    pic_handle pic = make_new_pic(kSide, kSide);
    wheel.OnDirectDraw(pic, area, area);
    std::chrono::steady_clock::duration ours{}, peer{};
    volatile UInt32 sink = 0;
    int step = 0;
    for (auto _ : state) {
        // Around the ring, a new hue each step.
        const double a = ++step * 0.05;
        const Point at{short(kSide / 2 + std::lround(135 * std::cos(a))), short(kSide / 2 + std::lround(135 * std::sin(a)))};
        const auto a0 = std::chrono::steady_clock::now();
        wheel.OnHit(nullptr, area, at, 0, 0);
        wheel.OnDirectDraw(pic, area, area);
        const auto a1 = std::chrono::steady_clock::now();
        const UInt32 hue = (cur_hsv_color ? *cur_hsv_color : 0) & 0xFF000000u;
        UInt32 acc = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                acc += hsv2rgb(hue | UInt32(x * 255 / (kSide - 1)) << 16 | UInt32(y * 255 / (kSide - 1)) << 8);
        sink = acc;
        const auto a2 = std::chrono::steady_clock::now();
        ours += a1 - a0;
        peer += a2 - a1;
    }
    (void)sink;
    dispose_pic(pic);
    state.counters["ours / hsv2rgb loop"] = peer.count() > 0 ? double(ours.count()) / double(peer.count()) : 0.0;
}
BENCHMARK(BM_ColorWheelHueDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
