/*
 * Turns a document rectangle into a list of window points and draws them as an exclusive-or line
 * that a second pass removes. shape_xor_marquee keeps the last rectangle and kind in file-level
 * state, so each call first redraws that outline to erase it, then draws the new one. Since the
 * rectangle is remembered and not its window points, the view must not zoom, scroll or rotate
 * between a draw and its erase. A drag starts with shape_outline_forget, which drops the state
 * without drawing.
 */
#include "palettes/panels/ShapeOutline.h"

#include "platform/core/FixMath.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace {

constexpr short kRectangle = 101, kOval = 102;
constexpr Fixed kAngleStep = 8235, kFullTurn = 411776;  // about 2π / 50 and 2π, 16.16

Rect g_last{0, 0, 0, 0};
short g_kind = 0;
bool g_shown = false;
std::vector<Point> g_points;

Fixed whole(short v) { return Fixed(long(v) * 65536); }
// A 2.30 fraction times a 16.16 value, in 16.16.
Fixed frac_times(Fract f, Fixed v) { return Fixed((static_cast<long long>(f) * v) >> 30); }

std::vector<Point> draw(LmvrEditArea& area, const Rect& r, short kind) {
    const std::vector<Point> points = shape_outline_points(r, kind, area.one_pixel(), [&area](Fixed h, Fixed v) {
        const long in[2] = {h, v};
        Point out{0, 0};
        area.picture_fixed_to_window_point(in, &out);
        return out;
    });
    if (points.empty()) return points;
    MoveTo(points[0].h, points[0].v);
    for (size_t i = 1; i < points.size(); ++i) LineTo(points[i].h, points[i].v);
    return points;
}

}  // namespace

std::vector<Point> shape_outline_points(const Rect& r, short kind, Fixed one_pixel,
                                        const std::function<Point(Fixed h, Fixed v)>& to_window) {
    std::vector<Point> out;
    if (kind == kRectangle) {
        const Fixed l = whole(r.left), t = whole(r.top), rt = whole(r.right), b = whole(r.bottom);
        for (const auto& c : {std::pair{l, t}, std::pair{rt, t}, std::pair{rt, b}, std::pair{l, b}, std::pair{l, t}})
            out.push_back(to_window(c.first, c.second));
    } else if (kind == kOval) {
        // The pixel is taken off the diameter before halving, and the centre sits one radius from
        // the left. With a width of 10 and one_pixel of 1.0, rx is 4.5, so the oval runs from left
        // to left + 9.
        const Fixed rx = (whole(short(r.right - r.left)) - one_pixel) / 2;
        const Fixed ry = (whole(short(r.bottom - r.top)) - one_pixel) / 2;
        const Fixed ch = whole(r.left) + rx, cv = whole(r.top) + ry;
        // Fifty steps reach 411750, still below 411776, so a 51st point lands almost on the first
        // and closes the oval.
        for (Fixed a = 0; a < kFullTurn; a += kAngleStep)
            out.push_back(to_window(ch + frac_times(FracCos(a), rx), cv + frac_times(FracSin(a), ry)));
    }
    return out;
}

void shape_xor_marquee(LmvrEditArea& area, WindowRef window, const Rect* rect, bool erase_only, short kind) {
    if (!window) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    Rect image{0, 0, 0, 0};
    clip_image_area(area, &image);
    // Both passes must run under the same clip, or part of an old outline would stay on screen.
    ClipRect(&image);
    PenNormal();
    PenMode(patXor);
    if (g_shown) draw(area, g_last, g_kind);
    g_shown = false;
    if (!erase_only && rect) {
        g_points = draw(area, *rect, kind);
        g_last = *rect;
        g_kind = kind;
        g_shown = true;
    }
    PenNormal();
    SetClip(clip);
    DisposeRgn(clip);
    SetPort(saved);
}

void shape_outline_forget() { g_shown = false; }
bool shape_outline_shown() { return g_shown; }
const std::vector<Point>& shape_outline_last_points() { return g_points; }

