// One frame of the brush drawer's slide open, half-way: the snapshot of the open drawer
// (366 x 420) cleared, translated and drawn into the overlay window, flushed and shown by the
// screen window; against a plain QPainter drawImage of an image of the same size into an image
// of the screen's size, in the same run. A frame must take well under a sixtieth of a second
// (16.7 ms); the counter says how much of one it takes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/platform/ScreenSession.h"
#include "framework/mac/MacDrawer.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

using Vexlo::Lumivar::Framework::IFrameworkObject;
namespace Mac = Vexlo::Lumivar::Framework::Mac;

constexpr long kOpenWidth = 366, kHeight = 420;
constexpr double kFrameSeconds = 1.0 / 60.0;

// How much of a sixtieth of a second one iteration took.
void ShareOfFrame(benchmark::State& state, std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = double(state.iterations() > 0 ? state.iterations() : 1);
    state.counters["share of a 16.7 ms frame"] = seconds / iterations / kFrameSeconds;
}

void BM_DrawerSlideFrame(benchmark::State& state) {
    ScreenSession screen;
    Mac::Drawer drawer(nullptr);
    IFrameworkObject::Attributes a{{"x", "0"},
                                   {"y", "60"},
                                   {"width", std::to_string(kOpenWidth)},
                                   {"height", std::to_string(kHeight)},
                                   {"animation-time", "250"}};
    drawer.initializeAttributes(a);
    drawer.preCreate();
    drawer.create();
    drawer.show();
    ScreenSession::Settle();
    drawer.open();
    // The slide's own data, held half-way: every call draws one more frame of it.
    Mac::Drawer::AnimationData frame = drawer.getAnimation();
    frame.progress = 0.5f;
    frame.step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Mac::Drawer::animationTimer(nullptr, &frame);
        PumpWindowSystem();
    }
    ShareOfFrame(state, start);
}
BENCHMARK(BM_DrawerSlideFrame)->Unit(benchmark::kMillisecond);

void BM_PeerQPainterDrawImageDrawerSize(benchmark::State& state) {
    ScreenSession screen;
    DrawImagePeer peer(1600, 1200, int(kOpenWidth), int(kHeight));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) peer.Draw(0, 82);
    ShareOfFrame(state, start);
}
BENCHMARK(BM_PeerQPainterDrawImageDrawerSize)->Unit(benchmark::kMillisecond);

}  // namespace
