// The Event Manager's pump and the screen window, under the offscreen platform: the cost of one
// WaitNextEvent with nothing queued and with 10,000 queued mouse moves (dispatched to the
// window's handlers, which take none of them), and of showing a dirty 1024 x 1024 rectangle of
// a window's port against a plain QPainter drawImage of the same rectangle, in the same run; and
// of showing a full-screen overlay at half opacity against a drawImage at that opacity.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/platform/ScreenSession.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr short kSide = ScreenSession::kSide;

void BM_WaitNextEventEmptyQueue(benchmark::State& state) {
    ScreenSession screen;
    EventRecord e;
    for (auto _ : state) benchmark::DoNotOptimize(WaitNextEvent(everyEvent, &e, 0, nullptr));
}
BENCHMARK(BM_WaitNextEventEmptyQueue);

void BM_WaitNextEvent10000QueuedMoves(benchmark::State& state) {
    ScreenSession screen;
    WindowRef w = screen.window;
    SetMouseCoalescingEnabled(false);
    Rect c;
    GetWindowBounds(w, kWindowContentRgn, &c);
    EventRecord e;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i) {
            MouseInput in;
            in.kind = kEventMouseMoved;
            in.x = c.left + (i % 1000);
            in.y = c.top + (i / 1000);
            InputMouse(in);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(WaitNextEvent(everyEvent, &e, 0, nullptr));
    }
    SetMouseCoalescingEnabled(true);
    state.counters["moves/s"] =
        benchmark::Counter(10000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaitNextEvent10000QueuedMoves)->Unit(benchmark::kMillisecond);

void BM_FlushPortToScreen1024(benchmark::State& state) {
    ScreenSession screen;
    WindowRef w = screen.window;
    RgnHandle dirty = NewRgn();
    SetRectRgn(dirty, 0, 0, kSide, kSide);
    long paints0 = 0, paints1 = 0;
    long long area0 = 0, area1 = 0;
    GetScreenPaints(&paints0, &area0);
    for (auto _ : state) {
        QDFlushPortBuffer(GetWindowPort(w), dirty);
        // The port's pixels to the screen's copy, and the screen window repaints them.
        PumpWindowSystem();
    }
    DisposeRgn(dirty);
    GetScreenPaints(&paints1, &area1);
    // Each flush must have repainted its whole rectangle on the screen window.
    state.counters["painted px/iter"] =
        double(area1 - area0) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["Mpx/s"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlushPortToScreen1024)->Unit(benchmark::kMillisecond);

void BM_PeerQPainterDrawImage1024(benchmark::State& state) {
    ScreenSession screen;
    DrawImagePeer peer(1600, 1200, kSide, kSide);
    for (auto _ : state) peer.Draw(40, 122);
    state.counters["Mpx/s"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerQPainterDrawImage1024)->Unit(benchmark::kMillisecond);

// A full-screen overlay window at half opacity over the document window, shown again whole:
// the port flushed and the screen window repainted, against the peer drawing an image with
// alpha of the desktop's size at that opacity.
void BM_ShowHalfOpaqueOverlayFullScreen(benchmark::State& state) {
    ScreenSession screen;
    Rect desk;
    GetAvailableWindowPositioningBounds(nullptr, &desk);
    WindowRef overlay = nullptr;
    CreateNewWindow(kOverlayWindowClass, 0, &desk, &overlay);
    PixMap* pm = *GetPortPixMap(GetWindowPort(overlay));
    for (int v = 0; v < desk.bottom - desk.top; ++v) {
        auto* row = reinterpret_cast<UInt32*>(pm->baseAddr + v * (pm->rowBytes & 0x3FFF));
        std::fill(row, row + (desk.right - desk.left), 0xFF336699u);
    }
    SetWindowAlpha(overlay, 0.5);
    ShowWindow(overlay);
    PumpWindowSystem();
    RgnHandle all = NewRgn();
    SetRectRgn(all, 0, 0, short(desk.right - desk.left), short(desk.bottom - desk.top));
    long paints0 = 0, paints1 = 0;
    long long area0 = 0, area1 = 0;
    GetScreenPaints(&paints0, &area0);
    for (auto _ : state) {
        QDFlushPortBuffer(GetWindowPort(overlay), all);
        PumpWindowSystem();
    }
    GetScreenPaints(&paints1, &area1);
    DisposeRgn(all);
    DisposeWindow(overlay);
    const double px = double(desk.right - desk.left) * (desk.bottom - desk.top);
    state.counters["painted px/iter"] =
        double(area1 - area0) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["Mpx/s"] =
        benchmark::Counter(px * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowHalfOpaqueOverlayFullScreen)->Unit(benchmark::kMillisecond);

void BM_PeerQPainterDrawImageHalfOpacityFullScreen(benchmark::State& state) {
    ScreenSession screen;
    Rect desk;
    GetAvailableWindowPositioningBounds(nullptr, &desk);
    const int w = desk.right - desk.left, h = desk.bottom - desk.top;
    DrawImagePeer peer(1600, 1200, w, h, 0.5);
    for (auto _ : state) peer.Draw(desk.left, desk.top);
    state.counters["Mpx/s"] = benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerQPainterDrawImageHalfOpacityFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace
