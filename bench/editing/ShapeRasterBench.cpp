// The fill and the 5-pixel stroke of a closed shape of 1,000 curved anchors (a wavy ring about
// 1,800 pixels across) drawn into a 2000 x 2000 buffer of 32-bit pixels through render_shape,
// against cairo filling and stroking the same curves on an ARGB32 image surface of that size at
// its default tolerance; same process, one thread each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeRaster.h"
#include "editing/shapes/ShapeWalker.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr int kAnchors = 1000, kSide = 2000;
constexpr double kWidth = 5.0;

struct Ring {
    std::vector<double> x, y, out_x, out_y, in_x, in_y;  // in_* is the next anchor's incoming handle
};

Ring ring() {
    Ring r;
    const double step = 2 * M_PI / kAnchors;
    for (int i = 0; i < kAnchors; ++i) {
        // The radius swings between 700 and 900 round (1000, 1000), so even with 2.5 pixels of
        // stroke outside it the ring keeps nearly 100 pixels clear of each edge of the 2000-pixel
        // buffer.
        const double t = step * i, radius = 800 + 100 * std::sin(9 * t);
        const double x = 1000 + radius * std::cos(t), y = 1000 + radius * std::sin(t);
        // A third of the arc from one anchor to the next, square to the spoke. At i = 0 the radius
        // is 800 and ty is about 1.68, which puts the handles at (1800, 1001.68) and (1800,
        // 998.32).
        const double tx = -radius * std::sin(t) * step / 3, ty = radius * std::cos(t) * step / 3;
        r.x.push_back(x);
        r.y.push_back(y);
        r.out_x.push_back(x + tx);
        r.out_y.push_back(y + ty);
        // Kept under the anchor's own index, so a segment from k to n must read out_* at k but
        // in_* at n.
        r.in_x.push_back(x - tx);
        r.in_y.push_back(y - ty);
    }
    return r;
}

// Pixels to 16.16 fixed point, rounded to nearest: 5.0 becomes 327680. Values must stay below
// 32768 pixels to fit.
SInt32 to_fixed(double v) { return SInt32(std::lround(v * 65536)); }

// The caller owns the result and releases it with dispose_cruiser.
shape* make(const Ring& r) {
    shape* s = allocate_shape(kShapeDrawn, 0);
    allocate_shape_points(s, kAnchors);
    control_point* cp = shape_points(s);
    for (int i = 0; i < kAnchors; ++i) {
        const size_t k = size_t(i), n = size_t((i + 1) % kAnchors);
        // One record holds a whole segment's start and both handles; its end is the next record's
        // anchor. The modulo makes record 999 lead back to anchor 0.
        cp[i] = {kCPCurve, {to_fixed(r.x[k]), to_fixed(r.y[k])}, {to_fixed(r.out_x[k]), to_fixed(r.out_y[k])},
                 {to_fixed(r.in_x[n]), to_fixed(r.in_y[n])}, {0, 0, 0}};
    }
    refresh_closing_record(s);
    s->flags = kShapeFilled | kShapeStroked;
    s->fill_color = 0x3060C0;
    s->stroke_color = 0xC03020;
    s->fill_opacity = s->stroke_opacity = 0xFFFF;
    s->stroke_width = to_fixed(kWidth);
    s->join_cap = 0x11;
    s->miter_limit = 0x70000;
    shape_bounds(s);
    return s;
}

void BM_ShapeFillAndStrokeVersusPeer(benchmark::State& state) {
    init_render_shape();
    const Ring r = ring();
    shape* s = make(r);
    // Set once, before the loop: later passes draw over earlier ones, so no clearing enters the
    // times.
    std::vector<UInt32> pixels(size_t(kSide) * kSide, 0x00FFFFFF);
    const Rect all{0, 0, kSide, kSide};
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, kWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // cairo_fill and cairo_stroke both consume the current path, so it is rebuilt before each,
    // outside the timed work.
    auto path = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, r.x[0], r.y[0]);
        for (int i = 0; i < kAnchors; ++i) {
            const size_t k = size_t(i), n = size_t((i + 1) % kAnchors);
            cairo_curve_to(cr, r.out_x[k], r.out_y[k], r.in_x[n], r.in_y[n], r.x[n], r.y[n]);
        }
        cairo_close_path(cr);
    };
#endif
    // Seconds spent in each of: our fill, our stroke, the peer's fill, the peer's stroke.
    double spent[4] = {0, 0, 0, 0};
    auto timed = [](double& total, auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        // The eighth argument tells the two passes apart: false is counted as the fill, true as
        // the stroke.
        timed(spent[0], [&] { render_shape(s, all, 1, pixels.data(), kSide, kSide, all, false, false, false); });
        timed(spent[1], [&] { render_shape(s, all, 1, pixels.data(), kSide, kSide, all, true, false, false); });
#ifdef LUMIVAR_HAVE_CAIRO
        // The shape's fill colour 0x3060C0 as fractions: 48, 96 and 192 over 255.
        cairo_set_source_rgb(cr, 0.19, 0.38, 0.75);
        path();
        // The flush is timed too, so drawing cairo has put off still counts.
        timed(spent[2], [&] {
            cairo_fill(cr);
            cairo_surface_flush(surface);
        });
        cairo_set_source_rgb(cr, 0.75, 0.19, 0.13);
        path();
        timed(spent[3], [&] {
            cairo_stroke(cr);
            cairo_surface_flush(surface);
        });
#endif
    }
    benchmark::DoNotOptimize(pixels.data());
    const double per = 1000.0 / double(state.iterations());
    const char* const names[4] = {"fill_ours_ms", "stroke_ours_ms", "fill_peer_ms", "stroke_peer_ms"};
    // Without cairo the last two totals stay zero, so their counters are left out and the ratios
    // below never divide by zero.
    for (int i = 0; i < 4; ++i)
        if (spent[i] > 0) state.counters[names[i]] = per * spent[i];
    if (spent[2] > 0 && spent[3] > 0) {
        state.counters["fill_ratio"] = spent[0] / spent[2];
        state.counters["stroke_ratio"] = spent[1] / spent[3];
    }
#ifdef LUMIVAR_HAVE_CAIRO
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
#endif
    dispose_cruiser(s);
}

}  // namespace

BENCHMARK(BM_ShapeFillAndStrokeVersusPeer)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(5));
