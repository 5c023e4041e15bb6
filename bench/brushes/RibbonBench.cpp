// A 1,000-point ribbon of width 40 (a polyline winding over a 2048 x 2048 layer, flat profile,
// a 64 x 64 repeating pattern as its source, sampled bilinearly) painted by the rendered
// brush's mapped stroke, against cairo 1.16 stroking the same polyline 40 wide with round
// joins and a repeating surface pattern of the same size into an image of the same size, one
// thread; time per ribbon.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/brushes/LayerHost.h"
#include "brushes/computed/CMappedStroke.h"
#include "brushes/engine/BrushExpressions.h"
#include "document/layers/Cruiser.h"

#ifdef LUMIVAR_HAVE_CAIRO
#include <cairo.h>
#endif

#include <omp.h>

namespace {

constexpr SInt16 kSide = 2048;
constexpr int kPoints = 1000;
constexpr int kPattern = 64;
// Half the ribbon's width; the peer's line width is twice this.
constexpr float kRadius = 20;

// Shared by both sides: the sampler reads it directly and cairo's tile wraps the same memory, so
// it must be filled before either paints.
UInt32 gPattern[kPattern * kPattern];

// The host's bilinear sampler of the repeating pattern, 16.16 coordinates.
UInt32 sample_pattern(picture*, SInt32 x, SInt32 y) {
    // Splits each coordinate into a whole pixel and an 8-bit fraction. 0x18000 (1.5) gives pixel 1
    // and fraction 128; -0x8000 (-0.5) gives pixel -1 and fraction 128, since the shift rounds
    // down.
    const SInt32 ix = x >> 16, iy = y >> 16, fx = (x >> 8) & 0xFF, fy = (y >> 8) & 0xFF;
    const auto at = [](SInt32 c, SInt32 r) {
        // The second modulo brings negative coordinates into range, as C++ remainders keep the
        // sign: -1 becomes 63, and 64 becomes 0.
        return gPattern[((r % kPattern + kPattern) % kPattern) * kPattern +
                        (c % kPattern + kPattern) % kPattern];
    };
    const UInt32 a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    UInt32 out = 0;
    for (int s = 0; s < 32; s += 8) {
        // The weights of each blend add up to 256, so two blends scale a channel by 65536, which
        // the shift by 16 takes off again. Four samples of 255 give 255 back, and the sums fit in
        // 32 bits; fractions are cut off, not rounded.
        const SInt32 top = SInt32((a >> s) & 0xFF) * (256 - fx) + SInt32((b >> s) & 0xFF) * fx;
        const SInt32 bottom = SInt32((c >> s) & 0xFF) * (256 - fx) + SInt32((d >> s) & 0xFF) * fx;
        out |= UInt32(((top * (256 - fy) + bottom * fy) >> 16) & 0xFF) << s;
    }
    return out;
}
// The host answers every picture as a document, whose samples are composited.
UInt32 sample_document(canvas* doc, SInt32 x, SInt32 y) {
    // The cast is only to fit the signature: sample_pattern never looks at its picture.
    return sample_pattern(reinterpret_cast<picture*>(doc), x, y);
}

// x runs evenly from 100 to 1948, about 1.85 pixels a step, and y stays within 1024 ± 800, so a
// ribbon of half width 20 keeps inside the layer. The first and last points both lie at y = 1024,
// where the sine is zero.
std::vector<CPoint2D> polyline() {
    std::vector<CPoint2D> out;
    for (int i = 0; i < kPoints; ++i) {
        const double t = double(i) / (kPoints - 1);
        out.push_back({float(100 + 1848 * t), float(1024 + 800 * std::sin(t * 6 * M_PI) *
                                                            std::cos(t * 17 * M_PI))});
    }
    return out;
}

double paint_ours(const std::vector<CPoint2D>& points) {
    EngineTestHost& h = layer_host(kSide);
    // Static, so the host's clone source still points at a live object after this function
    // returns.
    static picture pattern;
    static picture* source = &pattern;
    h.clone_source = source;
    // Both sampling calls lead to the one pattern, whichever the stroke uses.
    glbFunc.pb_get_tmap_alpha = sample_pattern;
    glbFunc.pb_get_tmap_composited = sample_document;
    BrushDefinition& b = h.bdef;
    b.dab_type = 13;
    b.profile = 6;
    b.brush_source = 3;
    b.z_drawing_mask = 1;
    // The clock covers making the stroke as well as painting it, as the peer's covers making its
    // context and source.
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<CMappedStroke> stroke(
        CMappedStroke::Create(h.main_drawing_picture, h.main_buffer, nullptr));
    CPixel colour;
    colour.Put(0x00306090);
    CRect changed;
    // Starts at 1 because each segment needs the point before it: 1000 points make 999 segments,
    // each beginning where the last one ended.
    for (size_t i = 1; i < points.size(); ++i)
        stroke->RenderLine(points[i - 1], points[i], kRadius, kRadius, 1, 1, colour, colour,
                           changed);
    // Comes after the last segment and still counts towards the time; the stroke's destruction
    // doesn't, since the clock is read before the return.
    stroke->RenderLineEnd(changed);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

#ifdef LUMIVAR_HAVE_CAIRO
double paint_peer(const std::vector<CPoint2D>& points) {
    // Target and tile are made once, outside the timed span. Nothing clears the target, so each
    // ribbon is painted over the one before.
    static cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    static cairo_surface_t* tile = [] {
        // The surface borrows gPattern and doesn't copy it, so the array has to outlive it; a row
        // is 64 * 4 = 256 bytes.
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(gPattern), CAIRO_FORMAT_ARGB32, kPattern, kPattern,
            kPattern * 4);
        return s;
    }();
    const auto t0 = std::chrono::steady_clock::now();
    cairo_t* cr = cairo_create(target);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
    // By default cairo leaves everything outside the tile transparent, and the ribbon would show
    // only where it crosses the first 64 x 64 pixels.
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, source);
    cairo_set_line_width(cr, 2 * kRadius);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    // The calls above only build the path; the painting happens here, as one shape.
    cairo_stroke(cr);
    cairo_surface_flush(target);
    // The context holds its own reference to the source, so the order of these two releases
    // doesn't matter.
    cairo_pattern_destroy(source);
    cairo_destroy(cr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
#endif

void BM_RibbonVersusPeer(benchmark::State& state) {
    omp_set_num_threads(1);
    // Alpha is always 255, so cairo's premultiplied format and our sampler read the same colours.
    // Entry 1 is 0xFF250B01; red and green wrap at 256, so entry 7 has red 259 & 0xFF = 3.
    for (int i = 0; i < kPattern * kPattern; ++i)
        gPattern[i] = 0xFF000000u | UInt32((i * 37) & 0xFF) << 16 | UInt32((i * 11) & 0xFF) << 8 |
                      UInt32(i & 0xFF);
    const std::vector<CPoint2D> points = polyline();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += paint_ours(points);
#ifdef LUMIVAR_HAVE_CAIRO
        peer += paint_peer(points);
#endif
    }
    const double n = double(state.iterations());
    state.counters["ours_ms_per_ribbon"] = ours / n * 1e3;
    // Without cairo nothing is added to the peer's time, and only our own counter is reported.
    if (peer > 0) {
        state.counters["peer_ms_per_ribbon"] = peer / n * 1e3;
        state.counters["time_ours_over_peer"] = ours / peer;
    }
}

}  // namespace

BENCHMARK(BM_RibbonVersusPeer)->Unit(benchmark::kMillisecond);
