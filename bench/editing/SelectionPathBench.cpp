// A 1,000-point polygon with a hole (a wavy outer ring of 900 points round a round hole of 100)
// rendered anti-aliased into the selection mask of a 4000 x 3000 document, plain and with the
// path's own feather of 20 pixels, against cairo filling the same path by the even-odd rule
// into an A8 surface of the same size with its default antialiasing; same process, one thread
// each. The peer has no feather: the feathered ratio sets our render and blur against its fill.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "bench/SmokeRun.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FrisketRender.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr short kWidth = 4000, kHeight = 3000;

struct Ring {
    std::vector<std::pair<double, double>> points;
};

std::vector<Ring> rings() {
    Ring outer, hole;
    for (int i = 0; i < 900; ++i) {
        const double a = 2 * M_PI * i / 900, r = 1300 + 150 * std::sin(7 * a);
        outer.points.emplace_back(2000 + r * std::cos(a), 1500 + r * std::sin(a));
    }
    for (int i = 0; i < 100; ++i) {
        const double a = -2 * M_PI * i / 100;
        hole.points.emplace_back(2000 + 500 * std::cos(a), 1500 + 500 * std::sin(a));
    }
    return {outer, hole};
}

frisket* to_path(const Ring& r) {
    std::vector<BPoint> p;
    for (auto [x, y] : r.points) p.push_back({SInt32(x * 65536), SInt32(y * 65536)});
    return make_polygon_frisket(p.data(), short(p.size()));
}

struct Document {
    canvas* doc = nullptr;
    frisket* path = nullptr;
    Document() {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        doc = make_picture(kHeight, kWidth, "/tmp/bench-selection.lmv", 0xFF808080, false);
        const std::vector<Ring> r = rings();
        path = to_path(r[0]);
        add_frisket_hole(path, to_path(r[1]));
        frisket_bounds(path);
        path->flags = kFrisketRendered;
        set_selection_antialiased(true);
    }
};

Document& document() {
    static Document d;
    return d;
}

double render_ours(Fixed feather) {
    Document& d = document();
    d.path->feather_radius = feather;
    Rect changed;
    const auto t0 = std::chrono::steady_clock::now();
    render_frisket_and_feather(d.doc, d.path, &changed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

#ifdef LUMIVAR_HAVE_CAIRO
double render_peer() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    const auto t0 = std::chrono::steady_clock::now();
    for (const Ring& r : rings()) {
        cairo_move_to(cr, r.points[0].first, r.points[0].second);
        for (size_t i = 1; i < r.points.size(); ++i)
            cairo_line_to(cr, r.points[i].first, r.points[i].second);
        cairo_close_path(cr);
    }
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cairo_destroy(cr);
    return t;
}
#endif

void BM_SelectionPathVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const Fixed feather = Fixed(state.range(0)) << 16;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += render_ours(feather);
#ifdef LUMIVAR_HAVE_CAIRO
        peer += render_peer();
#endif
    }
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    if (peer > 0) {
        state.counters["peer_ms"] = 1000 * peer / double(state.iterations());
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

BENCHMARK(BM_SelectionPathVersusPeer)
    ->Arg(0)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
