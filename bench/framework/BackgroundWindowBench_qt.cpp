// The background window's paint of a 2560 x 1440 screen, full (one fill) and framed (the margins
// filled through the even-odd outline, the middle cleared), into a bitmap of that size; against
// QImage::fill of the same area, in the same run. The ratio is ours over the peer's; the frame
// time is ours per paint.
#include <benchmark/benchmark.h>

#include <QImage>

#include <chrono>

#include "framework/data/DataSource.h"
#include "framework/mac/BackgroundWindow.h"
#include "framework/mac/MacButton.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

constexpr int kWidth = 2560, kHeight = 1440;

void BM_BackgroundWindowPaint(benchmark::State& state) {
    const short look = short(state.range(0));
    Mac::Background_Window window(nullptr);
    Object::Attributes a{{"color", "ff6e7c8c"}};
    window.initializeAttributes(a);
    DataSource<short> source(look);
    window.onSourceChanged(&source);
    CGContextRef c = Mac::createBitmapContext(kWidth, kHeight);
    QImage peer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::chrono::steady_clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto a0 = std::chrono::steady_clock::now();
        window.PaintInto(c, kWidth, kHeight);
        const auto a1 = std::chrono::steady_clock::now();
        peer.fill(QColor(0x6E, 0x7C, 0x8C));
        const auto a2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CGBitmapContextGetData(c));
        benchmark::DoNotOptimize(peer.constBits());
        ours += a1 - a0;
        theirs += a2 - a1;
    }
    state.counters["ours / QImage::fill"] =
        theirs.count() > 0 ? double(ours.count()) / double(theirs.count()) : 0.0;
    state.counters["ms per frame"] =
        state.iterations() > 0
            ? std::chrono::duration<double, std::milli>(ours).count() / double(state.iterations())
            : 0.0;
    CGContextRelease(c);
}
BENCHMARK(BM_BackgroundWindowPaint)->Arg(1)->Arg(0)->ArgName("state")->Unit(benchmark::kMillisecond);

}  // namespace
