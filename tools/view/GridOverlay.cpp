/*
 * Draws the document's grids into a band of window pixels. render_grid puts the band and its
 * window origin in a LineContext, then enumerate_grid_lines generates lines in 16.16 picture
 * coordinates and hands them to callbacks, which map each line to the window, shift it into the
 * band and stroke it. Settings come from shared globals, and enumerating the perspective grid can
 * write defaults back into them.
 */
#include "tools/view/GridOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CompositeServices.h"
#include "editing/text/CAALine.h"
#include "painting-aids/grids/GridDefinition.h"
#include "painting-aids/grids/GridSnapping.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

CompositionGridDrawers g_drawers;

// Travels through the enumerators as an untyped pointer, so it must accompany the two render_line
// procs, which cast it back. top and left are the band's window origin.
struct LineContext {
    const LmvrEditArea* area;
    CAALine line;
    short top, left;
};

constexpr long kUnitWidth = 0x10000;
// A grid finer than this many lines across the band is a fault of its record, not a picture.
constexpr long kMostLines = 65536;

long fixed_of(double v) { return long(std::trunc(v * 65536.0 + 0.5)); }

void draw(void* context, const double a[2], const double b[2], long width, unsigned long colour) {
    auto* c = static_cast<LineContext*>(context);
    double x0 = a[0] - c->left, y0 = a[1] - c->top, x1 = b[0] - c->left, y1 = b[1] - c->top;
    // A line with equal ends has no length, so it is stretched sideways by its own width: 0x10000
    // gives one pixel. The dot grid depends on this.
    if (x0 == x1 && y0 == y1) x1 += width / 65536.0;
    c->line.LineTo(float(x0), float(y0), float(x1), float(y1), float(width), colour);
}

void render_line_proc(void* context, long* start, long* end, unsigned long colour, long width) {
    auto* c = static_cast<LineContext*>(context);
    long s[2], e[2];
    c->area->picture_fixed_to_window_fixed(start, s);
    c->area->picture_fixed_to_window_fixed(end, e);
    const double a[2] = {s[0] / 65536.0, s[1] / 65536.0};
    const double b[2] = {e[0] / 65536.0, e[1] / 65536.0};
    draw(context, a, b, width, colour);
}

void render_line_proc_prgrid(void* context, long* start, long* end, unsigned long colour,
                             long width) {
    auto* c = static_cast<LineContext*>(context);
    const CFixedPoint2 s{Fixed(start[0]), Fixed(start[1])}, e{Fixed(end[0]), Fixed(end[1])};
    double a[2], b[2];
    c->area->GetCanvas()->transforms.picture_fixed_to_window_real64(&s, a);
    c->area->GetCanvas()->transforms.picture_fixed_to_window_real64(&e, b);
    // Window 16.16 kept in full, then taken to pixels.
    for (double* v : {a, b}) v[0] /= 65536.0, v[1] /= 65536.0;
    draw(context, a, b, width, colour);
}

void line_at(GridLineProc proc, void* context, double x0, double y0, double x1, double y1,
             unsigned long colour) {
    long s[2] = {fixed_of(x0), fixed_of(y0)};
    long e[2] = {fixed_of(x1), fixed_of(y1)};
    proc(context, s, e, colour, kUnitWidth);
}

// The grid positions from the first at or before `from` while below `to`; none for a spacing
// that is not a positive number, or one so fine it would be no picture.
std::vector<float> positions(float origin, float spacing, float from, float to) {
    std::vector<float> out;
    if (!std::isfinite(spacing) || !(spacing > 0) || !std::isfinite(origin)) return out;
    if ((double(to) - from) / spacing > kMostLines) return out;
    // With origin 5, spacing 10 and a range from 0 to 30, floor(-0.5) gives -1, so first is -5 and
    // the result is -5, 5, 15, 25.
    const float first = std::floor((from - origin) / spacing) * spacing + origin;
    for (long i = 0;; ++i) {
        const float v = first + float(i) * spacing;
        if (!(v < to)) break;
        out.push_back(v);
    }
    return out;
}

}  // namespace

void install_composition_grid_drawers(const CompositionGridDrawers& drawers) { g_drawers = drawers; }

// Projects a floor starting at height wy and a side wall starting at column wx towards the
// vanishing point (vx, hy). Offsets shrink by half / z, where z = j * c + half, so half the
// document's width acts as the viewing distance.
void enumerate_perspective_grid_lines(const LmvrEditArea& area, void* context,
                                      GridLineProc line) {
    grid_def& g = global_grid_definition;
    const canvas* doc = area.GetCanvas();
    const SInt64 W = doc->bounds.right - doc->bounds.left;
    const SInt64 H = doc->bounds.bottom - doc->bounds.top;
    Rect R;
    area.window_rect_to_picture_rect(&doc->view_rect, &R);
    // A pending reset is carried out here, where the bounds are known: a document 800 wide and 400
    // high gets its vanishing point at x 200, y 100 and its second point at x 600, y 300.
    if (g.reset_position) {
        g.point1_a = SInt16(H / 4);
        g.point1_b = SInt16(W / 4);
        g.point2_a = SInt16(3 * (H / 4));
        g.point2_b = SInt16(3 * (W / 4));
        g.reset_position = 0;
    }
    // Keeps the divisions by c below from dividing by zero; the new value stays in the shared
    // definition.
    if (g.spacing == 0) g.spacing = 10;
    const SInt64 hy = g.point1_a, vx = g.point1_b, wy = g.point2_a, wx = g.point2_b;
    const SInt64 c = g.spacing;
    // Number of depth steps: height 100 with spacing 10 gives 35, while height 110 gives 27.5, so
    // j runs to 27.
    const double rows = (H / c) < 11 ? double(H / c) * 3.5 : double(H / c) * 2.5;
    const SInt64 n = (W / c) * 3;
    const SInt64 half = W / 2;
    const unsigned long hcol = g.horizontal_color, vcol = g.vertical_color;

    if (g.drawing_option) {
        line_at(line, context, R.left, hy, R.right, hy, hcol);
        // The tick marks the vanishing point and points away from wy: upwards when the horizon
        // lies level with or above it.
        const SInt64 tick = H - hy >= H - wy ? -10 : 10;
        line_at(line, context, vx, hy, vx, hy + tick, vcol);
    }
    if (g.show_horizontal) {
        for (SInt64 i = -n; i < n; ++i) {
            const SInt64 xl = (W - c) / 2 + c * i, xr = (W + c) / 2 + c * i;
            bool any = false;
            SInt64 firstL = 0, firstR = 0, firstY = 0, lastL = 0, lastR = 0, lastY = 0;
            for (SInt64 j = 0; j < rows; ++j) {
                const SInt64 z = j * c + half;
                if (z == 0) continue;
                // Equals wy at j = 0 and nears hy as j grows: with half 400, c 10, wy 300 and hy
                // 100, j = 40 gives z = 800 and y = 200.
                const SInt64 y = H - ((H - wy) + (j * c * (wy - hy)) / z);
                const SInt64 xL = vx - ((vx - xl) * half) / z;
                const SInt64 xR = vx - ((vx - xr) * half) / z;
                line_at(line, context, xL, y, xR, y, hcol);
                if (!any) firstL = xL, firstR = xR, firstY = y, any = true;
                lastL = xL, lastR = xR, lastY = y;
            }
            if (!any) continue;
            // Receding edges are straight, so joining the nearest and farthest points is enough. A
            // column's right edge is the next one's left, hence only the first column draws its
            // left.
            if (i == -n) line_at(line, context, lastL, lastY, firstL, firstY, hcol);
            line_at(line, context, lastR, lastY, firstR, firstY, hcol);
        }
    } else if (g.drawing_option) {
        line_at(line, context, R.left, wy, R.right, wy, hcol);
    }
    if (g.show_vertical && n > 0) {
        // Wall rows stack from wy towards the horizon and on past it, so the sign of the step
        // follows the side on which the horizon lies.
        const SInt64 s = hy > wy ? -1 : 1;
        for (SInt64 k = 0; std::llabs(k) < n; k += s) {
            bool any = false;
            double firstA = 0, firstB = 0, lastA = 0, lastB = 0;
            SInt64 firstX = 0, lastX = 0;
            for (SInt64 j = 0; j < rows; ++j) {
                const SInt64 z = j * c + half;
                if (z == 0) continue;
                const double yA = double(H - hy) + double((hy - wy + k * c) * half) / double(z);
                const double yB =
                    double(H - hy) + double((hy - wy + k * c + c * s) * half) / double(z);
                const SInt64 x = vx + ((wx - vx) * half) / z;
                line_at(line, context, x, H - yA, x, H - yB, vcol);
                if (!any) firstA = yA, firstB = yB, firstX = x, any = true;
                lastA = yA, lastB = yB, lastX = x;
            }
            if (!any) continue;
            if (k == 0) line_at(line, context, lastX, H - lastA, firstX, H - firstA, vcol);
            line_at(line, context, lastX, H - lastB, firstX, H - firstB, vcol);
        }
    }
}

void enumerate_grid_lines(const LmvrEditArea& area, void* context, const Rect& P,
                          GridLineProc line, GridLineProc real_line) {
    const grid_def& g = global_grid_definition;
    if (grid_tracing) {
        if (g.perspective_shown) {
            enumerate_perspective_grid_lines(area, context, real_line);
        } else if (P.top < P.bottom && P.left < P.right) {
            // Kind 1 draws lines both ways, 2 only vertical ones, 3 only horizontal ones, and 4 a
            // dot at each crossing; other kinds draw nothing.
            const bool across = g.kind == 1 || g.kind == 3 || g.kind == 4;
            const bool down = g.kind == 1 || g.kind == 2 || g.kind == 4;
            const std::vector<float> ys =
                across ? positions(g.origin_y, g.spacing_y, P.top, P.bottom) : std::vector<float>{};
            const std::vector<float> xs =
                down ? positions(g.origin_x, g.spacing_x, P.left, P.right) : std::vector<float>{};
            if (g.kind == 4) {
                for (float y : ys)
                    for (float x : xs) line_at(line, context, x, y, x, y, g.line_color);
            } else {
                for (float y : ys) line_at(line, context, P.left, y, P.right, y, g.line_color);
                for (float x : xs) line_at(line, context, x, P.top, x, P.bottom, g.line_color);
            }
        }
    }
    // These run even when grid_tracing is off or P is empty.
    if (g_drawers.draw_layout_grid) g_drawers.draw_layout_grid(area, context, real_line);
    if (g_drawers.draw_golden_grid) g_drawers.draw_golden_grid(area, context, real_line);
}

void render_grid(const LmvrEditArea& area, UInt32* band, const Rect& band_rect) {
    const canvas* doc = area.GetCanvas();
    if (!doc || !band) return;
    if (!grid_tracing && !g_drawers.draw_layout_grid && !g_drawers.draw_golden_grid) return;
    const short rows = short(band_rect.bottom - band_rect.top);
    const short cols = short(band_rect.right - band_rect.left);
    if (rows <= 0 || cols <= 0) return;
    Rect P;
    area.window_rect_to_picture_rect(&band_rect, &P);
    // Clipping keeps the flat grid inside the document; a band wholly outside leaves P empty, and
    // that grid is skipped. The perspective grid doesn't use P.
    P.top = std::max<short>(P.top, 0);
    P.left = std::max<short>(P.left, 0);
    P.bottom = std::min<short>(P.bottom, doc->height);
    P.right = std::min<short>(P.right, doc->width);
    CPicture pixels;
    pixels.Init(rows, cols, reinterpret_cast<CPixel*>(band));
    CRect clip(0, 0, rows, cols);
    LineContext context{&area, {}, band_rect.top, band_rect.left};
    context.line.SetContext(&pixels, &clip);
    enumerate_grid_lines(area, &context, P, render_line_proc, render_line_proc_prgrid);
}

// The lambda reads the globals at each call, so switching the perspective grid or its
// drawing_option takes effect without installing again.
void install_grid_composite_services(CompositeServices& s) {
    s.render_grid = render_grid;
    // The horizon runs across the whole view, past the picture's edges.
    s.grid_fills_view = [] {
        return grid_tracing && global_grid_definition.perspective_shown &&
               global_grid_definition.drawing_option;
    };
}

}  // namespace Vexlo::Lumivar::Tools
