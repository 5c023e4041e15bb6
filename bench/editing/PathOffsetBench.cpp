// Widening a traced outline by 10 pixels: the staircase boundary of a wavy pixel blob, about
// 10,000 points as tracing the selection gives it, moved out with mitred corners, its reversed
// runs repaired and its loops cut (no curve fitting), against Clipper's ClipperOffset with
// mitre joins on the same points in the same 16.16 units; same process, one thread each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "editing/selection/PathOffset.h"

#ifdef LUMIVAR_HAVE_CLIPPER
#include <polyclipping/clipper.hpp>
#endif

namespace {

constexpr long kDistance = 10L << 16;

// The blob's boundary on pixel edges, clockwise on screen: down the right ends of its rows, up
// their left ends; a corner wherever the end moves.
point_ring traced_blob() {
    constexpr int kRadius = 1510, kCentre = 1800;
    std::vector<int> left, right;
    for (int y = -kRadius; y < kRadius; ++y) {
        const double a = std::asin(double(y) / kRadius), r = std::sqrt(double(kRadius) * kRadius - double(y) * y);
        const double wave = 1 + 0.08 * std::sin(9 * a);
        right.push_back(kCentre + int(r * wave));
        left.push_back(kCentre - int(r * wave));
    }
    point_ring ring;
    auto add = [&](int x, int y) {
        const BPoint p{SInt32(x) << 16, SInt32(y) << 16};
        if (ring.empty() || ring.back().x != p.x || ring.back().y != p.y) ring.push_back(p);
    };
    const int rows = int(right.size()), top = kCentre - kRadius;
    for (int i = 0; i < rows; ++i) {
        add(right[size_t(i)], top + i);
        add(right[size_t(i)], top + i + 1);
    }
    for (int i = rows - 1; i >= 0; --i) {
        add(left[size_t(i)], top + i + 1);
        add(left[size_t(i)], top + i);
    }
    ring.push_back(ring.front());
    return ring;
}

const point_ring& blob() {
    static const point_ring r = traced_blob();
    return r;
}

double widen_ours() {
    point_ring r = blob();
    const auto t0 = std::chrono::steady_clock::now();
    compress_degenerates(r);
    offset_ring(r, kDistance);
    trim_self_intersections(r);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(r.data());
    return t;
}

#ifdef LUMIVAR_HAVE_CLIPPER
double widen_peer() {
    ClipperLib::Path path;
    const point_ring& r = blob();
    for (size_t i = 0; i + 1 < r.size(); ++i) path.push_back({r[i].x, r[i].y});
    const auto t0 = std::chrono::steady_clock::now();
    ClipperLib::ClipperOffset offset;
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    offset.Execute(out, double(kDistance));
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
    return t;
}
#endif

void BM_PathWidenVersusPeer(benchmark::State& state) {
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += widen_ours();
#ifdef LUMIVAR_HAVE_CLIPPER
        peer += widen_peer();
#endif
    }
    state.counters["points"] = double(blob().size() - 1);
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    if (peer > 0) {
        state.counters["peer_ms"] = 1000 * peer / double(state.iterations());
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

BENCHMARK(BM_PathWidenVersusPeer)->Unit(benchmark::kMillisecond)->Iterations(SmokeIterations(20));
