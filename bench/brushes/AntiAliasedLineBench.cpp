// Anti-aliased lines 1, 2 and 4 pixels wide, of random directions and lengths 2 to 200 pixels,
// in one colour at opacity 0.5, into a 4096 x 4096 layer: our rasteriser tile by tile (a line
// w pixels wide is w one-pixel segments side by side, as a flat row of bristles paints it)
// and, when it is found, cairo stroking the same lines on an ARGB32 image surface with
// antialiasing; same process, one thread each, the same list of lines.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/SmokeRun.h"
#include "bench/brushes/LayerHost.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "core/CRandom.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr SInt16 kSide = 4096;
constexpr UInt32 kColour = 0x00C04020;
constexpr int kLines = 20000;

struct Segment {
    double x0, y0, x1, y1;
};

// The same lines for both: centres and directions from a fixed seed.
std::vector<Segment> random_lines(int n) {
    CRandom r;
    r.Reset(4711);
    std::vector<Segment> out(n);
    for (Segment& s : out) {
        const double cx = 150 + r.URandom() * (kSide - 300), cy = 150 + r.URandom() * (kSide - 300);
        const double a = r.URandom() * 2 * M_PI, half = (2 + r.URandom() * 198) / 2;
        s = {cx - half * std::cos(a), cy - half * std::sin(a), cx + half * std::cos(a),
             cy + half * std::sin(a)};
    }
    return out;
}

double covered_pixels(const std::vector<Segment>& lines, int width) {
    double total = 0;
    for (const Segment& s : lines) total += std::hypot(s.x1 - s.x0, s.y1 - s.y0) * width;
    return total;
}

EngineTestHost& host() { return layer_host(kSide); }

double paint_ours(const std::vector<Segment>& lines, int width) {
    EngineTestHost& h = host();
    CAntiAliasedLine line;
    CRect all(0, 0, kSide, kSide);
    picture* pic = h.main_drawing_picture;
    line.SetContext(pic, h.main_buffer, nullptr, all);
    const CPixel colour{kColour};
    const auto t0 = std::chrono::steady_clock::now();
    for (const Segment& s : lines) {
        const double len = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        const double nx = -(s.y1 - s.y0) / len, ny = (s.x1 - s.x0) / len;
        for (int k = 0; k < width; ++k) {
            const double o = k - (width - 1) / 2.0;
            CRect changed;
            line.PictureLineTo(float(s.x0 + o * nx), float(s.y0 + o * ny), 0.5f, colour,
                               float(s.x1 + o * nx), float(s.y1 + o * ny), 0.5f, colour, changed,
                               false);
        }
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    h.touches.clear();
    return t;
}

#ifdef LUMIVAR_HAVE_CAIRO
double paint_peer(const std::vector<Segment>& lines, int width) {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_source_rgba(cr, ((kColour >> 16) & 0xFF) / 255.0, ((kColour >> 8) & 0xFF) / 255.0,
                          (kColour & 0xFF) / 255.0, 0.5);
    const auto t0 = std::chrono::steady_clock::now();
    for (const Segment& s : lines) {
        cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
        cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
        cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cairo_destroy(cr);
    return t;
}
#endif

void BM_AntiAliasedLinesVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    const int width = int(state.range(0));
    const std::vector<Segment> lines = random_lines(kLines);
    const double pixels = covered_pixels(lines, width);
    double ours = 0, peer = 0, passes = 0;
    for (auto _ : state) {
        ours += paint_ours(lines, width);
#ifdef LUMIVAR_HAVE_CAIRO
        peer += paint_peer(lines, width);
#endif
        passes += 1;
    }
    state.counters["ours_lines_per_s"] = passes * kLines / ours;
    state.counters["ours_Mpx_per_s"] = passes * pixels / ours / 1e6;
    if (peer > 0) {
        state.counters["peer_lines_per_s"] = passes * kLines / peer;
        state.counters["peer_Mpx_per_s"] = passes * pixels / peer / 1e6;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

BENCHMARK(BM_AntiAliasedLinesVersusPeer)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(SmokeIterations(3));
