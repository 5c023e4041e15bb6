// The single dabs of effects against the stroke's dab output, and the brush controls' dab
// previews against the pen table's build, in the same run.
// BM_DabOfPaintVersusOutputPoint paints the same list of dab centres (a Lissajous path over a
// 4096 x 4096 layer) with the plain round brush once through output_point and once through
// dab_of_paint per pass; "time_single_over_output_point" is the ratio of their times.
// BM_PreviewVersusBuild draws the dab and the size footprint into a 256 x 256 preview and
// builds the pen table of the same brush; "time_previews_over_build" is the ratio.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/SingleDabs.h"
#include "brushes/engine/pen/DabPreviews.h"
#include "brushes/engine/pen/PenConstruction.h"

namespace {

constexpr SInt16 kSide = 4096, kPreview = 256;
constexpr UInt32 kColour = 0x00C04020;

EngineTestHost& host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = kColour;
    return h;
}

void set_round_brush(double radius) { use_round_brush(host(), radius, kColour); }

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double paint_single(const std::vector<DabCentre>& dabs) {
    StructuredCloneParams clone{};
    const auto t0 = std::chrono::steady_clock::now();
    for (const DabCentre& c : dabs) {
        SInt32 loc[2] = {SInt32(c.x * 65536), SInt32(c.y * 65536)};
        Rect changed;
        dab_of_paint(loc, &changed, 0x10000, 0, 0x10000, 0x10000, 0, 0, 0, false, clone);
        benchmark::DoNotOptimize(changed);
    }
    return seconds_since(t0);
}

void BM_DabOfPaintVersusOutputPoint(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = state.range(0) / 10.0;
    set_round_brush(radius);
    build_brush(nullptr, nullptr);
    const std::vector<DabCentre> dabs = lissajous(radius <= 16 ? 20000 : 2000);
    double ours = 0, single = 0;
    for (auto _ : state) {
        host().dab_rects.clear();
        ours += paint_dabs(dabs);
        single += paint_single(dabs);
    }
    const double n = double(state.iterations()) * double(dabs.size());
    state.counters["output_point_ns_per_dab"] = ours / n * 1e9;
    state.counters["single_ns_per_dab"] = single / n * 1e9;
    state.counters["time_single_over_output_point"] = single / ours;
}

void BM_PreviewVersusBuild(benchmark::State& state) {
    const double radius = double(state.range(0));
    set_round_brush(radius);
    host().bdef.min_radius_fraction = 0.5f;
    std::vector<UInt32> preview(size_t(kPreview) * kPreview);
    double previews = 0, build = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        display_brush_dab(nullptr, SInt32(radius * 65536), 0, preview.data(), kPreview, kPreview, 4 * kPreview);
        brush_fpu(preview.data(), kPreview, kPreview, 4 * kPreview, 0x10000);
        previews += seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(build_brush(nullptr, nullptr));
        build += seconds_since(t0);
    }
    const double n = double(state.iterations());
    state.counters["previews_ms"] = previews / n * 1e3;
    state.counters["build_ms"] = build / n * 1e3;
    state.counters["time_previews_over_build"] = previews / build;
    dispose_brush();
}

}  // namespace

// Radii in tenths of a pixel.
BENCHMARK(BM_DabOfPaintVersusOutputPoint)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
BENCHMARK(BM_PreviewVersusBuild)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
