/*
 * Paints a rectangular grid into a caller's buffer of W by H pixels, its rows following without
 * gaps. The background goes down first, then line_starts finds where lines begin along an axis,
 * and the spans are clipped to the rectangle and filled over it. Positions are counted from the
 * grid's origin in document coordinates, so rows fetched one at a time through get_grid line up
 * with each other.
 */
#include "painting-aids/grids/GridRendering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Zeroes the listed fields; kind, origin, thickness and the line and background colours are left
// to grid_def's own construction.
grid_def paper_initial() {
    grid_def g;
    g.perspective_shown = 0;
    g.point1_a = g.point1_b = g.point2_a = g.point2_b = 0;
    g.show_horizontal = g.show_vertical = 0;
    g.drawing_option = 0;
    g.spacing = 0;
    g.horizontal_color = g.vertical_color = 0;
    g.drawing_state[0] = g.drawing_state[1] = 0;
    g.reset_position = 0;
    g.drawing_state_64 = 0;
    return g;
}

// The first pixel of every line across one axis of `size` pixels starting at `from`: positions
// every spacing from the one at or before the edge, less half the thickness.
std::vector<long> line_starts(float origin, float spacing, float half, long from, long size) {
    std::vector<long> out;
    if (!std::isfinite(spacing) || !(spacing > 0) || !std::isfinite(origin) || size <= 0) return out;
    // Lines finer than a pixel apart would paint every pixel many times over: one a pixel does.
    const double step = std::max<double>(spacing, 1.0 / 64);
    // Flooring picks the line at or before the edge, so one that starts outside still shows its
    // inner part. With origin 0, spacing 10, half 0.5 and from 25 it is 20 - 0.5 - 25 = -5.5,
    // pixel -6; the next is 4.5, pixel 4.
    const double first = origin + std::floor((from - double(origin)) / step) * step - half - from;
    for (long i = 0;; ++i) {
        const double p = first + double(i) * step;
        if (!(std::floor(p) < size) || i > 4 * size + 4) break;
        out.push_back(long(std::floor(p)));
    }
    return out;
}

}  // namespace

grid_def grid_paper_definition = paper_initial();

void render_grid_def(const grid_def* g, UInt32* pixels, const Rect* r) {
    if (!g || !pixels || !r) return;
    const long W = long(r->right) - r->left, H = long(r->bottom) - r->top;
    if (W <= 0 || H <= 0) return;
    if (!g->transparent_background) std::fill(pixels, pixels + W * H, g->background_color);
    const float t = std::isfinite(g->thickness) ? g->thickness : 1;
    // Rounds to whole pixels with an exact half going down: 2.5 gives 2, 2.6 gives 3. The clamp
    // keeps thin lines one pixel wide, while half below stays unrounded.
    long w = long(std::trunc(t));
    if (t - 0.5f > std::trunc(t)) ++w;
    w = std::clamp<long>(w, 1, 16384);
    const float half = t / 2;
    const UInt32 colour = g->line_color;
    // Kind 1 draws both directions, 2 the vertical lines, 3 the horizontal ones, 4 dots where they
    // cross; another kind leaves just the background.
    const bool down = g->kind == 1 || g->kind == 2 || g->kind == 4;
    const bool across = g->kind == 1 || g->kind == 3 || g->kind == 4;
    const std::vector<long> xs = down ? line_starts(g->origin_x, g->spacing_x, half, r->left, W) : std::vector<long>{};
    const std::vector<long> ys = across ? line_starts(g->origin_y, g->spacing_y, half, r->top, H) : std::vector<long>{};
    // Starts can be negative and ends can pass the far edge, so spans are cut to the buffer before
    // filling; false means nothing is left.
    auto span = [](long start, long width, long size, long* a, long* b) {
        *a = std::max<long>(start, 0);
        *b = std::min<long>(start + width, size);
        return *a < *b;
    };
    long a = 0, b = 0, c = 0, d = 0;
    if (g->kind == 4) {
        for (long py : ys)
            for (long px : xs)
                if (span(py, w, H, &a, &b) && span(px, w, W, &c, &d))
                    for (long y = a; y < b; ++y) std::fill(pixels + y * W + c, pixels + y * W + d, colour);
        return;
    }
    for (long px : xs)
        if (span(px, w, W, &c, &d))
            for (long y = 0; y < H; ++y) std::fill(pixels + y * W + c, pixels + y * W + d, colour);
    for (long py : ys)
        if (span(py, w, H, &a, &b))
            for (long y = a; y < b; ++y) std::fill(pixels + y * W, pixels + (y + 1) * W, colour);
}

void get_grid(short row, short left, short count, UInt32* out) {
    const Rect r{row, left, short(row + 1), short(left + count)};
    render_grid_def(&grid_paper_definition, out, &r);
}
