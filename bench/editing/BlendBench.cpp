// A blend of 50 steps between two closed shapes of 500 curved points each (a wavy ring and a
// circle of a different size, their points at different fractions of their lengths) with
// arc-length matching and aligned start points, against copying the same shape 50 times (the
// floor: what making the steps costs without any matching or interpolation); same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/SmokeRun.h"
#include "editing/shapes/ShapeBlend.h"
#include "editing/shapes/ShapePoints.h"

namespace {

constexpr int kPoints = 500, kSteps = 50;

SInt32 fixed(double v) { return SInt32(std::lround(v * 65536)); }

shape* ring(double wave, double radius, double skew) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    allocate_shape_points(s, kPoints);
    control_point* cp = shape_points(s);
    auto at = [&](int i, double* x, double* y) {
        // skew spaces the points unevenly along the outline.
        const double u = double(i) / kPoints, t = 2 * M_PI * (u + skew * std::sin(2 * M_PI * u) / (2 * M_PI));
        const double r = radius + wave * std::sin(9 * t);
        *x = 2000 + r * std::cos(t);
        *y = 1500 + r * std::sin(t);
    };
    for (int i = 0; i < kPoints; ++i) {
        double x, y, nx, ny;
        at(i, &x, &y);
        at((i + 1) % kPoints, &nx, &ny);
        cp[i] = {kCPCurve, {fixed(x), fixed(y)}, {fixed(x + (nx - x) / 3), fixed(y + (ny - y) / 3)},
                 {fixed(nx - (nx - x) / 3), fixed(ny - (ny - y) / 3)}, {0, 0, 0}};
    }
    refresh_closing_record(s);
    s->flags = kShapeFilled;
    return s;
}

void BM_BlendVersusCopies(benchmark::State& state) {
    shape* a = ring(150, 1300, 0.3);
    shape* b = ring(0, 900, -0.2);
    BlendSettings& set = blend_settings();
    set.count = kSteps;
    set.arc_length = set.align_starts = true;
    double blend = 0, copies = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        cruiser_group* g = tween(a, b);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(g);
        dispose_cruiser(g);
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            shape* c = copyshape(a);
            benchmark::DoNotOptimize(c);
            dispose_cruiser(c);
        }
        auto t3 = std::chrono::steady_clock::now();
        blend += std::chrono::duration<double>(t1 - t0).count();
        copies += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters["blend_ms"] = 1000 * blend / n;
    state.counters["copies_ms"] = 1000 * copies / n;
    state.counters["blend_over_copies"] = blend / copies;
    set = BlendSettings{};
    dispose_cruiser(a);
    dispose_cruiser(b);
}

}  // namespace

BENCHMARK(BM_BlendVersusCopies)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));
