/*
 * Computes each grid's rectangle in document pixels, then emits its lines through one Segments
 * object, which turns both ends about the rectangle's centre, converts them to 16.16 and calls the
 * line procedure. All geometry is worked out unrotated, so the angle matters only in that last
 * step. The golden grid is fitted, scaled and placed first, then cut into squares level by level,
 * with the axes drawn last from the uncut rectangle. Nothing is kept between calls.
 */
#include "painting-aids/grids/CompositionGridDrawing.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPhi = 1.618033989;
constexpr double kPi = kGridTwoPi / 2;

// A coordinate as 16.16, saturating where a far offset would leave the range; a point no longer
// a number (a far offset's overflow) is the origin.
long fixed_of(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    // Tested before the clamp, because std::clamp lets NaN through and converting it to an integer
    // is undefined.
    if (std::isnan(f)) return 0;
    return long(std::clamp(f, -2147483648.0, 2147483647.0));
}

// Whole pixels kept within 16 bits, as the grid's rectangle is.
short pixel16(double v) { return std::isnan(v) ? short(0) : short(std::clamp(std::trunc(v), -32768.0, 32767.0)); }

// Holds the rotation by reference, so the CRotateHelper must outlive it and be set up before the
// first segment. The ends arrive by value, so turning them leaves the caller's coordinates
// unrotated.
struct Segments {
    const CRotateHelper& rotate;
    void* context;
    GridSegmentProc line;
    long opacity;
    void operator()(double x0, double y0, double x1, double y1, UInt32 colour) const {
        rotate.Rotate(x0, y0);
        rotate.Rotate(x1, y1);
        long a[2] = {fixed_of(x0), fixed_of(y0)}, b[2] = {fixed_of(x1), fixed_of(y1)};
        line(context, a, b, colour, opacity);
    }
};

// Percent to 16.16, held to 0 through 100: 50 gives 32768.
long opacity_of(SInt16 percent) { return long(std::clamp<SInt16>(percent, 0, 100)) * 65536 / 100; }

}  // namespace

void draw_golden_grid(const GoldenGridParam& g, short W, short H, void* context, GridSegmentProc line) {
    if (!g.shown || !line || W <= 0 || H <= 0) return;
    const int o0 = std::clamp<int>(g.orientation, 0, 7);
    // The golden rectangle that fits, centred.
    int left = 0, top = 0, right = W, bottom = H;
    // Even orientations make a wide rectangle, odd ones a tall one. For 1000 by 800 and
    // orientation 0, the height is int(1000 / kPhi) = 618, so d is 91 and the rectangle runs from
    // 91 to 709. If that height doesn't fit, the full height is kept and the sides move in.
    if (o0 % 2 == 0) {
        if (H >= int(W / kPhi)) {
            const int d = (H - int(W / kPhi)) / 2;
            top += d, bottom -= d;
        } else {
            const int d = (W - int(H * kPhi)) / 2;
            left += d, right -= d;
        }
    } else {
        if (W >= int(H / kPhi)) {
            const int d = (W - int(H / kPhi)) / 2;
            left += d, right -= d;
        } else {
            const int d = (H - int(W * kPhi)) / 2;
            top += d, bottom -= d;
        }
    }
    const double scale = g.size / 100.0;
    const short sl = pixel16(left * scale), sr = pixel16(right * scale), st = pixel16(top * scale),
                sb = pixel16(bottom * scale);
    // Only the scaled width and height are used from here on; the position comes from the
    // document's centre plus the offset. With W and w both 1000 and offset_x 0.25, X0 is 500 + 250
    // - 500 = 250.
    const int w = sr - sl, h = sb - st;
    const short X0 = pixel16(W / 2 + W * g.offset_x - w / 2), X1 = short(X0 + w);
    const short Y0 = pixel16(H / 2 + H * g.offset_y - h / 2), Y1 = short(Y0 + h);
    CRotateHelper rotate;
    rotate.SetRotateAngle(g.angle);
    rotate.SetRotateCenter((X0 + X1) / 2, (Y0 + Y1) / 2);
    const Segments seg{rotate, context, line, opacity_of(g.opacity)};

    if (g.grid_on) {
        seg(X0, Y0, X1, Y0, g.grid_color);
        seg(X0, Y1, X1, Y1, g.grid_color);
        seg(X0, Y0, X0, Y1, g.grid_color);
        seg(X1, Y0, X1, Y1, g.grid_color);
    }
    // At 5 pixels or less, the squares and spiral are skipped; the outline and axes are still
    // drawn.
    if (X1 - X0 > 5) {
        double x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
        int o = o0;
        auto round = [](double v) { return std::floor(v + 0.5); };
        for (int level = 0; level < g.levels; ++level) {
            // s is the side of the square cut off at this level. The arc's centre is one of the
            // square's corners, and each arc ends where the previous level's arc began, which
            // joins them into one spiral.
            const double cw = x1 - x0, ch = y1 - y0, s = std::min(cw, ch);
            double cx = 0, cy = 0, a0 = 0;
            switch (o) {
                case 0: cx = x1 - s, cy = y0, a0 = -kPi / 2; break;
                case 1: cx = x1, cy = y1 - s, a0 = kPi; break;
                case 2: cx = x0 + s, cy = y1, a0 = kPi / 2; break;
                case 3: cx = x0, cy = y0 + s, a0 = 0; break;
                case 4: cx = x0 + s, cy = y0, a0 = kPi; break;
                case 5: cx = x0, cy = y1 - s, a0 = -kPi / 2; break;
                case 6: cx = x1 - s, cy = y1, a0 = 0; break;
                default: cx = x1, cy = y0 + s, a0 = kPi / 2; break;
            }
            if (g.spiral_on) {
                // The sine is subtracted because y grows downwards.
                double px = cx + s * std::cos(a0), py = cy - s * std::sin(a0);
                // Steps of 0.01 radian up to 1.57 make 157 chords for each quarter circle.
                for (int i = 1; i * 0.01 < kPi / 2; ++i) {
                    const double a = a0 + i * 0.01;
                    const double qx = cx + s * std::cos(a), qy = cy - s * std::sin(a);
                    seg(px, py, qx, qy, g.spiral_color);
                    px = qx, py = qy;
                }
            }
            bool vertical_side = true;
            double side = 0;
            // Shrinks the rectangle to what remains beside the square. A 1000 by 618 rectangle in
            // case 0 keeps round(618 / kPhi) = 382 of its width, so the next level is 382 by 618
            // and tall.
            switch (o) {
                case 0: case 6: side = x1 = x0 + round(ch / kPhi); break;
                case 2: case 4: side = x0 = x1 - round(ch / kPhi); break;
                case 1: case 5: side = y1 = y0 + round(cw / kPhi), vertical_side = false; break;
                default: side = y0 = y1 - round(cw / kPhi), vertical_side = false; break;
            }
            if (g.grid_on) {
                if (vertical_side)
                    seg(side, y0, side, y1, g.grid_color);
                else
                    seg(x0, side, x1, side, g.grid_color);
            }
            // Cycles within 0 to 3 or 4 to 7, so the spiral keeps its turning direction while wide
            // and tall cuts alternate.
            o = o == 3 ? 0 : o == 7 ? 4 : o + 1;
            if (x1 - x0 <= 5) break;
        }
    }
    if (g.axis_on) {
        // Uses X0 to Y1 and o0, which the loop leaves untouched: one diagonal, and two parallel
        // lines that cross it at nearly a right angle.
        const double w2 = X1 - X0, h2 = Y1 - Y0;
        const UInt32 c = g.axis_color;
        switch (o0) {
            case 0: case 2:
                seg(X0, Y0, X1, Y1, c), seg(X0, Y1, X1 - h2 + 1, Y0, c), seg(X0 + h2 - 1, Y1, X1, Y0, c);
                break;
            case 4: case 6:
                seg(X0, Y1, X1, Y0, c), seg(X0, Y0, X1 - h2 + 1, Y1, c), seg(X0 + h2 - 1, Y0, X1, Y1, c);
                break;
            case 1: case 3:
                seg(X1, Y0, X0, Y1, c), seg(X1, Y1 - w2 + 1, X0, Y0, c), seg(X1, Y1, X0, Y0 + w2 - 1, c);
                break;
            default:
                seg(X0, Y0, X1, Y1, c), seg(X0, Y1 - w2 + 1, X1, Y0, c), seg(X0, Y1, X1, Y0 + w2 - 1, c);
                break;
        }
    }
}

void draw_layout_grid(const LayoutGridParam& g, short W, short H, void* context, GridSegmentProc line) {
    if (!g.shown || !line || W <= 0 || H <= 0) return;
    const double gw = g.horizontal_size * W / 100.0, gh = g.vertical_size * H / 100.0;
    // An offset of 0 centres the rectangle on the document, since 0.5 is added before scaling.
    const double cx = (g.offset_x + 0.5) * W, cy = (g.offset_y + 0.5) * H;
    const double x0 = cx - 0.5 * gw, y0 = cy - 0.5 * gh;
    CRotateHelper rotate;
    rotate.SetRotateAngle(g.angle);
    rotate.SetRotateCenter(cx, cy);
    const Segments seg{rotate, context, line, opacity_of(g.opacity)};
    // At most the palette's counts: a record is never trusted for the number of lines.
    const int n = std::clamp<int>(g.vertical_divisions, 0, kLayoutDivisionsMax);
    const int m = std::clamp<int>(g.horizontal_divisions, 0, kLayoutDivisionsMax);
    if (g.vertical_on && n > 0)
        for (int i = 0; i <= n; ++i) {
            // n columns need n + 1 lines, both edges included. Positions drop to whole pixels
            // before the turn: a width of 100 in 3 columns from 0 gives 0, 33, 66 and 100.
            const double x = std::trunc(i * gw / n + x0);
            seg(x, y0, x, y0 + gh, g.vertical_color);
        }
    if (g.horizontal_on && m > 0)
        for (int i = 0; i <= m; ++i) {
            const double y = std::trunc(i * gh / m + y0);
            seg(x0, y, x0 + gw, y, g.horizontal_color);
        }
}
