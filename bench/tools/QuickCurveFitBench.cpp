// The quick-curve tool's work on release of a long freehand stroke: 5,000 samples of a wobbling
// loop (a hand's tremor on a circle of 300 pixels, samples under a pixel to a few pixels apart,
// some repeated, as a slow hand gives them) thinned and fitted with Bézier segments, against one
// 16 ms frame, the time the user would notice. Counters: segments (fitted), and
// frames, the fit's time over 16 ms (below 1: within a frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "tools/shapes/CurveFit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 5000;

std::vector<BPoint> stroke() {
    std::vector<BPoint> p;
    for (int i = 0; i < kSamples; ++i) {
        // Slower in places: the angle advances unevenly, and a sample now and then repeats.
        const double t = double(i / 2 * 2 + (i % 7 == 0 ? 0 : i % 2)) / kSamples;
        const double a = 2 * kPi * (t + 0.05 * std::sin(6 * kPi * t));
        const double r = 300 + 6 * std::sin(40 * kPi * t) + 2 * std::sin(173 * kPi * t);
        p.push_back({SInt32(std::lround((400 + r * std::cos(a)) * 65536)), SInt32(std::lround((400 + r * std::sin(a)) * 65536))});
    }
    return p;
}

}  // namespace

static void BM_QuickCurveFitOfA5000SampleStroke(benchmark::State& state) {
    const std::vector<BPoint> samples = stroke();
    const std::vector<UInt8> marks(samples.size(), 0);
    size_t segments = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<FitPoint> points = thin_points(samples.data(), marks.data(), long(samples.size()));
        const std::vector<control_point> cp = fit_curve(points, true);
        segments = cp.size();
        benchmark::DoNotOptimize(cp.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (segments == 0) {
        state.SkipWithError("the stroke gave no outline");
        return;
    }
    state.counters["segments"] = double(segments);
    state.counters["frames"] = seconds / double(state.iterations()) / 0.016;
}
BENCHMARK(BM_QuickCurveFitOfA5000SampleStroke)->Unit(benchmark::kMillisecond);
