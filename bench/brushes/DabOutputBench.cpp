// Dabs of a plain round brush (the "Rounded" tip, opacity method) painted into a 4096 x 4096
// layer by our engine and, when it is found, by libmypaint 1.6 (hardness 0.5 gives the same
// falloff), from the same deterministic list of sub-pixel centres on a Lissajous path, in the
// same process and one thread each. The pen table's build is measured on its own.
// "layer_hash" sums up the layer's pixels at the end: the same run paints the same hash.
// Tiles are touched as the program touches them: made real and dirty, and with undo on (the
// second argument) saved into a fresh undo copy for every pass, as every stroke opens a record.
// Each benchmark starts on a fresh layer, and the peer on a fresh surface; its first pass is
// reported apart ("first_*") from the repeated passes that follow, and "changed_px" counts the
// layer's painted pixels at the end.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "bench/brushes/DabPath.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"

#ifdef LUMIVAR_HAVE_MYPAINT
extern "C" {
#include <libmypaint/mypaint-fixed-tiled-surface.h>
#include <libmypaint/mypaint-surface.h>
}
#endif

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;

using Centre = DabCentre;

// Pixels whose centres lie inside the dab's circle, the same count for both engines.
double covered_pixels(const std::vector<Centre>& dabs, double r) {
    double total = 0;
    for (const Centre& c : dabs) {
        const int x0 = int(std::floor(c.x - r)), x1 = int(std::ceil(c.x + r));
        const int y0 = int(std::floor(c.y - r)), y1 = int(std::ceil(c.y + r));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y;
                if (dx * dx + dy * dy <= r * r) total += 1;
            }
    }
    return total;
}

int dab_count(double radius) { return radius <= 16 ? 20000 : radius <= 64 ? 4000 : 1000; }

EngineTestHost& host() {
    EngineTestHost& h = layer_host(kSide);
    h.fore_rgb_color = kColour;
    return h;
}

// Forgets what the host recorded, so that a pass costs the same as the one before.
void forget_records() {
    host().dab_rects.clear();
    host().touches.clear();
}

#ifdef LUMIVAR_HAVE_MYPAINT
// The peer's surface, made afresh wherever our layer is, so that both sides paint the same
// passes onto a surface that starts as blank as ours: a surface kept from one benchmark to
// the next would give the peer tiles made and warmed by the benchmarks before.
MyPaintFixedTiledSurface*& peer_surface() {
    static MyPaintFixedTiledSurface* s = nullptr;
    return s;
}
void fresh_peer_surface() {
    MyPaintFixedTiledSurface*& s = peer_surface();
    if (s) mypaint_surface_unref(mypaint_fixed_tiled_surface_interface(s));
    s = mypaint_fixed_tiled_surface_new(kSide, kSide);
}
#endif

// A fresh layer, and with undo a fresh undo copy: every tile constant again.
void fresh_layer(bool undo) {
#ifdef LUMIVAR_HAVE_MYPAINT
    fresh_peer_surface();
#endif
    EngineTestHost& h = host();
    static UInt8 undo_switch = 1;
    h.program_touch = true;
    if (h.databases[0]) h.databases[0]->dispose_database();
    h.databases[0] = RIP_instance()->CreatePictureDatabase(kSide, kSide, 0x00FFFFFF, 0, 0, 0);
    h.undo_saving = undo;
    h.main_drawing_undo = undo ? &undo_switch : nullptr;
}
void fresh_undo_copy(bool undo) {
    EngineTestHost& h = host();
    if (h.undo_database) h.undo_database->dispose_database();
    h.undo_database =
        undo ? RIP_instance()->CreatePictureDatabase(kSide, kSide, h.databases[0]) : nullptr;
}

// The host as the other brush benchmarks expect it.
void plain_host() {
    EngineTestHost& h = host();
    fresh_undo_copy(false);
    h.program_touch = h.undo_saving = false;
    h.main_drawing_undo = nullptr;
}

// Painted pixels of the layer, and a 32-bit hash of all its pixels, so that a faster engine
// can be seen to paint the same pixels.
struct LayerSummary {
    double changed = 0, hash = 0;
};
LayerSummary summarise_layer() {
    std::vector<UInt32> row(kSide);
    double n = 0;
    UInt32 h = 2166136261u;
    for (SInt16 y = 0; y < kSide; ++y) {
        RIP_pb_get(host().databases[0], y, 0, kSide, row.data());
        for (UInt32 v : row) {
            n += v != 0x00FFFFFF;
            h = (h ^ v) * 16777619u;
        }
    }
    return {n, double(h)};
}

// The plain round brush of a radius: circular dab, Rounded tip, opacity method at 0.5.
void set_round_brush(double radius) { use_round_brush(host(), radius, kColour); }

void BM_PenTableBuild(benchmark::State& state) {
    const double radius = state.range(0) / 10.0;
    set_round_brush(radius);
    for (auto _ : state) {
        benchmark::DoNotOptimize(build_brush(nullptr, nullptr));
    }
    state.counters["pens"] = host().nvector();
}

double paint_ours(const std::vector<Centre>& dabs) { return paint_dabs(dabs); }

#ifdef LUMIVAR_HAVE_MYPAINT
double paint_peer(const std::vector<Centre>& dabs, double radius) {
    MyPaintSurface* s = mypaint_fixed_tiled_surface_interface(peer_surface());
    const float r = ((kColour >> 16) & 0xFF) / 255.0f, g = ((kColour >> 8) & 0xFF) / 255.0f,
                b = (kColour & 0xFF) / 255.0f;
    const auto t0 = std::chrono::steady_clock::now();
    mypaint_surface_begin_atomic(s);
    for (const Centre& c : dabs)
        mypaint_surface_draw_dab(s, float(c.x), float(c.y), float(radius), r, g, b, 0.5f, 0.5f,
                                 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(s, &roi);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
#endif

// Times of the first pass (on the fresh layer) and of the repeated ones, ours and the peer's.
struct Times {
    double first_ours = 0, first_peer = 0, ours = 0, peer = 0, passes = 0;
    void add(double o, double p) {
        if (passes++ == 0) {
            first_ours = o;
            first_peer = p;
        } else {
            ours += o;
            peer += p;
        }
    }
};

void report(benchmark::State& state, const Times& t, double dabs, double pixels) {
    const double repeated = std::max(t.passes - 1, 1.0);
    const double ours = t.passes > 1 ? t.ours : t.first_ours;
    const double peer = t.passes > 1 ? t.peer : t.first_peer;
    state.counters["ours_ns_per_dab"] = ours / (repeated * dabs) * 1e9;
    state.counters["ours_Mpx_per_s"] = repeated * pixels / ours / 1e6;
    state.counters["first_ours_ns_per_dab"] = t.first_ours / dabs * 1e9;
    const LayerSummary layer = summarise_layer();
    state.counters["changed_px"] = layer.changed;
    state.counters["layer_hash"] = layer.hash;
    if (peer > 0) {
        state.counters["peer_ns_per_dab"] = peer / (repeated * dabs) * 1e9;
        state.counters["peer_Mpx_per_s"] = repeated * pixels / peer / 1e6;
        state.counters["time_ours_over_peer"] = ours / peer;
        state.counters["first_time_ours_over_peer"] = t.first_ours / t.first_peer;
    }
}

double elapsed_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_DabsVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = state.range(0) / 10.0;
    const bool undo = state.range(1) != 0;
    set_round_brush(radius);
    build_brush(nullptr, nullptr);
    fresh_layer(undo);
    const std::vector<Centre> dabs = lissajous(dab_count(radius));
    const double pixels = covered_pixels(dabs, radius);
    Times times;
    for (auto _ : state) {
        state.PauseTiming();
        forget_records();
        fresh_undo_copy(undo);
        state.ResumeTiming();
        const double ours = paint_ours(dabs);
        double peer = 0;
#ifdef LUMIVAR_HAVE_MYPAINT
        peer = paint_peer(dabs, radius);
#endif
        times.add(ours, peer);
    }
    report(state, times, double(dabs.size()), pixels);
    plain_host();
}

// One stroke through the three stroke entries; the peer draws its dabs at the same spacing
// along the same path.
void BM_StrokeVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const double radius = state.range(0) / 10.0;
    const bool undo = state.range(1) != 0;
    set_round_brush(radius);
    build_brush(nullptr, nullptr);
    fresh_layer(undo);
    const std::vector<Centre> path = lissajous(4000);
    host().cur_radius = brush_fix(radius);
    const double spacing = dab_spacing(0x10000, 0) / 65536.0;
    std::vector<Centre> dabs{path[0]};
    double carried = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        const double dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
        const double d = std::hypot(dx, dy);
        double at = spacing - carried;
        for (; at <= d; at += spacing)
            dabs.push_back({path[i - 1].x + dx * at / d, path[i - 1].y + dy * at / d});
        carried = d - (at - spacing);
    }
    const double pixels = covered_pixels(dabs, radius);
    StrokeParams params{};
    StructuredCloneParams clone{};
    Times times;
    double stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forget_records();
        fresh_undo_copy(undo);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        for (size_t i = 0; i < path.size(); ++i) {
            BrushSavePnt p{
                SInt32(path[i].x * 65536), SInt32(path[i].y * 65536), 0, 0x10000, 0, 0, 0, 0};
            if (i == 0)
                BrushEngine_brush_first_point(&p, params, clone, false);
            else
                BrushEngine_brush_next_point(&p, params, clone, false);
        }
        BrushEngine_brush_draw_end();
        const double ours = elapsed_since(t0);
        stored += double(host().dab_rects.size());
        double peer = 0;
#ifdef LUMIVAR_HAVE_MYPAINT
        peer = paint_peer(dabs, radius);
#endif
        times.add(ours, peer);
    }
    state.counters["dabs"] = double(dabs.size());
    state.counters["our_dabs"] = stored / std::max(times.passes, 1.0);
    report(state, times, double(dabs.size()), pixels);
    plain_host();
}

}  // namespace

// Radii in tenths of a pixel: 1.5, 4, 16, 64 and 200.
BENCHMARK(BM_PenTableBuild)
    ->Arg(15)
    ->Arg(40)
    ->Arg(160)
    ->Arg(640)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
// Second argument: undo off (0) or on (1).
BENCHMARK(BM_DabsVersusPeer)
    ->ArgsProduct({{15, 40, 160, 640, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(4));
BENCHMARK(BM_StrokeVersusPeer)
    ->ArgsProduct({{15, 40, 160, 640, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(4));
