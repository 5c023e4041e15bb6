// A hue drag on a 300-pixel colour wheel: every change of hue renders the colour triangle again
// and draws the wheel into its window; against a plain loop converting the triangle's pixels
// with the raster library's colour conversion, in the same run. The ratio is ours over the
// loop's; "ring renders" counts the ring's renders over the run, which a drag never adds to.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "bench/framework/WindowHost.h"
#include "bench/platform/ScreenSession.h"
#include "framework/FrameworkServices.h"
#include "framework/mac/MacColorWheel.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

constexpr int kSide = 300;

void BM_ColorWheelHueDrag(benchmark::State& state) {
    ScreenSession screen;
    FrameworkServices s{};
    s.hsl_to_rgb = [](UInt32 hsl) { return hsv2rgb(hsl); };
    install_framework_services(&s);
    DataSource<unsigned long> colour("bench-wheel-colour", 0x00C08000ul, false);
    std::chrono::steady_clock::duration ours{}, peer{};
    {
        WindowHost host(screen.window, 300, 300);
        auto* wheel = new Mac::ColorWheel(&host);
        Object::Attributes a{{"data-source", "bench-wheel-colour"}};
        wheel->initializeAttributes(a);
        wheel->create();
        ScreenSession::Settle();
        const auto L = wheel->getLowerLeft(), T = wheel->getTip(), U = wheel->getUpperLeft();
        const double middle = (wheel->getInnerRadius() + wheel->getOuterRadius()) / 2;
        wheel->MouseDown(kSide / 2, int(kSide / 2 + middle));
        int step = 0;
        volatile UInt32 sink = 0;
        for (auto _ : state) {
            const double angle = 0.05 * ++step;
            const int x = int(kSide / 2 - middle * std::sin(angle));
            const int y = int(kSide / 2 + middle * std::cos(angle));
            const auto a0 = std::chrono::steady_clock::now();
            wheel->MouseDrag(x, y);
            const auto a1 = std::chrono::steady_clock::now();
            // The peer: the triangle's pixels converted one by one.
            const UInt32 hue = UInt32(colour.getValue()) & 0xFF000000u;
            UInt32 acc = 0;
            for (int py = int(U.y); py <= int(L.y); ++py)
                for (int px = int(L.x); px <= int(T.x); ++px)
                    if (wheel->IsInTriangle(float(px), float(py)))
                        acc += hsv2rgb(hue | (UInt32(px & 0xFF) << 16) | (UInt32(py & 0xFF) << 8));
            sink = acc;
            const auto a2 = std::chrono::steady_clock::now();
            ours += a1 - a0;
            peer += a2 - a1;
        }
        (void)sink;
        wheel->MouseUp();
        state.counters["ours / hsv2rgb loop"] =
            peer.count() > 0 ? double(ours.count()) / double(peer.count()) : 0.0;
        state.counters["ring renders"] = wheel->getRingRenders();
        state.counters["triangle renders"] = wheel->getTriangleRenders();
        delete wheel;
        host.getChildren().clear();
    }
    install_framework_services(nullptr);
}
BENCHMARK(BM_ColorWheelHueDrag)->Unit(benchmark::kMillisecond);

}  // namespace
