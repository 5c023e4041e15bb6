// A colour ramp of five points against a plain linear interpolation over the same points, single
// thread, each timed in turn in every iteration, so that a shared machine's load falls on both.
//   BM_GradientTable  CGradient::Prep filling the 8193-entry table against the plain loop
//                     filling as many colours: ours_over_plain is the ratio of throughputs
//   BM_GradientFill   CGradient::Lookup of every pixel of a 4096 x 4096 diagonal ramp fill
//                     (position (x + y) / 8190) against the plain loop finding each pixel's
//                     segment and mixing its ends: ours_over_plain
// Both sides write every colour into a destination of the same size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "brushes/CGradient.h"

namespace {

constexpr int kSide = 4096;
constexpr int kPoints = 5;
const float kPositions[kPoints] = {0, 0.2f, 0.45f, 0.7f, 1};
const UInt32 kColors[kPoints] = {0x000000, 0xFF0000, 0xFFFF00, 0x00C0FF, 0xFFFFFF};

double seconds_of(auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void make_ramp(CGradient& g) {
    CGradientPoint p[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        p[i].position = kPositions[i];
        p[i].color.Put(kColors[i]);
    }
    g.SetPoints(kPoints, p);
}

// The peer: the segment found by a scan of the points and its ends mixed per channel.
UInt32 plain_lookup(float x) {
    if (x <= kPositions[0]) return kColors[0];
    int i = 0;
    while (i < kPoints - 2 && x >= kPositions[i + 1]) ++i;
    const float t = std::min(1.0f, (x - kPositions[i]) / (kPositions[i + 1] - kPositions[i]));
    UInt32 out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float a = float((kColors[i] >> shift) & 0xFF),
                    b = float((kColors[i + 1] >> shift) & 0xFF);
        out |= UInt32(std::lround(a + (b - a) * t)) << shift;
    }
    return out;
}

void BM_GradientTable(benchmark::State& state) {
    CGradient g;
    make_ramp(g);
    std::vector<UInt32> plain(CGradient::kTableEntries);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds_of([&] { g.Prep(); });
        benchmark::DoNotOptimize(g.Lookup(0.5f));
        peer += seconds_of([&] {
            for (int i = 0; i < CGradient::kTableEntries; ++i)
                plain[size_t(i)] = plain_lookup(float(i) / 8192);
        });
        benchmark::DoNotOptimize(plain.data());
    }
    state.counters["ours_over_plain"] = peer / ours;
}
BENCHMARK(BM_GradientTable)->Unit(benchmark::kMicrosecond)->Iterations(SmokeIterations(200));

void BM_GradientFill(benchmark::State& state) {
    CGradient g;
    make_ramp(g);
    g.Prep();
    std::vector<UInt32> dst(size_t(kSide) * kSide);
    const float scale = 1.0f / float(2 * (kSide - 1));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += seconds_of([&] {
            UInt32* d = dst.data();
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) *d++ = g.Lookup(float(x + y) * scale).Get();
        });
        benchmark::DoNotOptimize(dst.data());
        peer += seconds_of([&] {
            UInt32* d = dst.data();
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) *d++ = plain_lookup(float(x + y) * scale);
        });
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["ours_over_plain"] = peer / ours;
    state.counters["ours_ns_per_px"] = ours * 1e9 / (double(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_GradientFill)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(3));

}  // namespace
