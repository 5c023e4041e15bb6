// Hit tests against a closed shape of 1,000 curved anchors (a wavy ring about 2,600 pixels
// across) stroked 5 pixels wide with round joins: whether each of 200 points spread over its
// bounds lies in the fill (pt_in_shape) and on the stroke (pt_in_outline), against cairo asking
// the same of the same curves (cairo_in_fill, cairo_in_stroke) at the same flattening tolerance
// of one pixel; same process, one thread each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kAnchors = 1000, kProbes = 200;
constexpr double kWidth = 5.0;

struct Anchor {
    double x, y, in_x, in_y, out_x, out_y;  // the anchor and its two handles, in pixels
};

std::vector<Anchor> anchors() {
    std::vector<Anchor> a;
    for (int i = 0; i < kAnchors; ++i) {
        const double t = 2 * M_PI * i / kAnchors, r = 1300 + 150 * std::sin(9 * t);
        const double x = 2000 + r * std::cos(t), y = 1500 + r * std::sin(t);
        // Tangent handles a third of the way to the neighbouring anchors.
        const double step = 2 * M_PI / kAnchors;
        const double tx = -r * std::sin(t) * step / 3, ty = r * std::cos(t) * step / 3;
        a.push_back({x, y, x - tx, y - ty, x + tx, y + ty});
    }
    return a;
}

SInt32 fixed(double v) { return SInt32(std::lround(v * 65536)); }

shape* make() {
    const std::vector<Anchor> a = anchors();
    shape* s = allocate_shape(kShapeDrawn, 0);
    allocate_shape_points(s, kAnchors);
    control_point* cp = shape_points(s);
    for (int i = 0; i < kAnchors; ++i) {
        const Anchor& n = a[size_t((i + 1) % kAnchors)];
        cp[i] = {kCPCurve, {fixed(a[size_t(i)].x), fixed(a[size_t(i)].y)},
                 {fixed(a[size_t(i)].out_x), fixed(a[size_t(i)].out_y)}, {fixed(n.in_x), fixed(n.in_y)}, {0, 0, 0}};
    }
    refresh_closing_record(s);
    s->flags = kShapeFilled | kShapeStroked;
    s->stroke_width = fixed(kWidth);
    s->join_cap = 0x11;
    s->miter_limit = 0x70000;
    return s;
}

// Probes on a grid over the ring's bounds, some falling on the stroke.
std::vector<std::pair<double, double>> probes() {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < kProbes; ++i) {
        const double t = 2 * M_PI * i / kProbes, r = 1300 + 150 * std::sin(9 * t) + (i % 5 - 2) * 1.5;
        p.push_back({2000 + r * std::cos(t), 1500 + r * std::sin(t)});
    }
    return p;
}

void BM_ShapeHitTestsVersusPeer(benchmark::State& state) {
    init_bez();
    shape* s = make();
    const auto pts = probes();
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, 1.0);
    cairo_set_line_width(cr, kWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const std::vector<Anchor> a = anchors();
    cairo_move_to(cr, a[0].x, a[0].y);
    for (int i = 0; i < kAnchors; ++i) {
        const Anchor& n = a[size_t((i + 1) % kAnchors)];
        cairo_curve_to(cr, a[size_t(i)].out_x, a[size_t(i)].out_y, n.in_x, n.in_y, n.x, n.y);
    }
    cairo_close_path(cr);
#endif
    double fill_ours = 0, stroke_ours = 0, fill_peer = 0, stroke_peer = 0;
    int hits = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (auto [x, y] : pts) hits += pt_in_shape({fixed(x), fixed(y)}, s);
        auto t1 = std::chrono::steady_clock::now();
        for (auto [x, y] : pts) hits += pt_in_outline({fixed(x), fixed(y)}, s);
        auto t2 = std::chrono::steady_clock::now();
        fill_ours += std::chrono::duration<double>(t1 - t0).count();
        stroke_ours += std::chrono::duration<double>(t2 - t1).count();
#ifdef LUMIVAR_HAVE_CAIRO
        t0 = std::chrono::steady_clock::now();
        for (auto [x, y] : pts) hits += cairo_in_fill(cr, x, y);
        t1 = std::chrono::steady_clock::now();
        for (auto [x, y] : pts) hits += cairo_in_stroke(cr, x, y);
        t2 = std::chrono::steady_clock::now();
        fill_peer += std::chrono::duration<double>(t1 - t0).count();
        stroke_peer += std::chrono::duration<double>(t2 - t1).count();
#endif
    }
    benchmark::DoNotOptimize(hits);
    const double n = double(state.iterations());
    state.counters["fill_ours_ms"] = 1000 * fill_ours / n;
    state.counters["stroke_ours_ms"] = 1000 * stroke_ours / n;
    if (fill_peer > 0) {
        state.counters["fill_peer_ms"] = 1000 * fill_peer / n;
        state.counters["stroke_peer_ms"] = 1000 * stroke_peer / n;
        state.counters["fill_ours_over_peer"] = fill_ours / fill_peer;
        state.counters["stroke_ours_over_peer"] = stroke_ours / stroke_peer;
    }
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#endif
    dispose_cruiser(s);
}

}  // namespace

BENCHMARK(BM_ShapeHitTestsVersusPeer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
