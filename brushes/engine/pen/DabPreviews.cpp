/*
 * Draws greyscale previews of the current brush into a caller's 32-bit buffer, in two ways. One
 * has the pen code build a real dab and copies its inverted coverage, centred and clipped. The
 * other builds no dab: each_pixel walks the buffer, reach measures each pixel through a matrix
 * into pen space, where a footprint is a circle, and that distance picks black, mid grey or an
 * edge ramp. Pixels outside the drawn shape keep what they held, so the caller supplies the
 * background.
 */
#include "brushes/engine/pen/DabPreviews.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "core/FixedMath.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr SInt32 kRenderedDab = 13, kLastPreviewedDab = 27;
// The largest dab the preview renders (16.16 pixels): a larger one would be rendered whole,
// hundreds of millions of pixels, to show the middle that fits the preview.
constexpr SInt32 kLargestPreviewRadius = 1024 << 16;
constexpr double kLeastFactor = 0.01;

// The stride counts bytes, so the step is taken on a byte pointer before casting back.
UInt32* row_of(UInt32* dst, SInt16 rowbytes, int j) {
    return reinterpret_cast<UInt32*>(reinterpret_cast<UInt8*>(dst) + ptrdiff_t(j) * rowbytes);
}

// Fills the three colour bytes and leaves the top byte 0, unlike the dab copy, which fills all
// four.
UInt32 grey(SInt16 g) { return UInt32(UInt8(g)) * 0x010101u; }

// One pixel's distance from the centre through a matrix, in pen pixels, and half a pixel along
// its ray.
struct Reach {
    double w, h;
};
// The ratio w / d is the matrix's stretch along this ray, so d must not be 0. A matrix that
// doubles takes offset (3, 4) with d = 5 to w = 10 and h = 1.
Reach reach(double px, double py, double d, double m00, double m01, double m10, double m11) {
    const double w = std::hypot(m00 * px + m01 * py, m10 * px + m11 * py);
    return {w, 0.5 * w / d};
}

// Calls f(pixel, p_x, p_y, d) for every pixel but the centre (d = 0), which becomes black. The
// offset from the centre is taken from half the size, or from its whole half (whole_offsets);
// the two-footprint drawers measure the screen distance d from the whole column half.
template <class F>
void each_pixel(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, bool whole_offsets,
                bool floor_distance, F f) {
    if (!dst || height <= 0 || width <= 0) return;
    // For a width of 5 the half is 2.5 and the whole half 2; for even sizes both agree.
    const double cx = whole_offsets ? double(width / 2) : width * 0.5;
    const double cy = whole_offsets ? double(height / 2) : height * 0.5;
    const double dcx = floor_distance ? double(width / 2) : cx;
    for (int j = 0; j < height; ++j) {
        UInt32* row = row_of(dst, rowbytes, j);
        for (int i = 0; i < width; ++i) {
            const double px = i - cx, py = j - cy;
            const double d = std::hypot(i - dcx, py);
            // Skipping the centre here keeps reach from dividing by zero.
            if (d == 0) {
                row[i] = 0;
                continue;
            }
            f(row[i], px, py, d);
        }
    }
}

// The single-footprint rule: black inside r, a ramp to white across the outline.
void equal_rule(UInt32& pixel, const Reach& a, double r) {
    if (a.w > r + a.h) return;
    pixel = a.w > r - a.h ? grey(trueround((a.w - r + a.h) * 127.5 / a.h)) : 0;
}

// Turns 16.16 into a double and keeps it at 0.01 or more, because the callers divide by it.
double factor(SInt32 fixed_value) { return std::max(kLeastFactor, fixed_value / 65536.0); }

}  // namespace

// Rotates by the base angle, then divides each axis by its squeeze. R is in plain pixels, not
// 16.16. The matrix uses the interpolated squeezes as they are; only the returned X and Y go
// through the small-radius adjustment and the lower limit.
void GetCurrentSqueezeAffineTransform(double& m00, double& m01, double& m10, double& m11, double& X,
                                      double& Y, double R) {
    const BrushDefinition& b = engine_bdef();
    const double s = std::sin(double(b.base_angle)), c = std::cos(double(b.base_angle));
    const double t = b.mouse_tilt;
    const double f = glbFunc.GetMappedTiltHelper ? glbFunc.GetMappedTiltHelper(t) : t;
    // The mapped tilt blends from max at 0 to min at 1: max 1.0, min 0.5 and f = 0.5 give 0.75.
    const double Xs = b.max_x_squeeze + (double(b.min_x_squeeze) - b.max_x_squeeze) * f;
    const double Ys = b.max_y_squeeze + (double(b.min_y_squeeze) - b.max_y_squeeze) * f;
    m00 = c / Xs;
    m01 = -s / Xs;
    m10 = s / Ys;
    m11 = c / Ys;
    SInt32 Xf = brush_fix(Xs), Yf = brush_fix(Ys);
    fix_squeeze_for_small_radius(Xf, Yf, brush_fix(R));
    X = std::max(kLeastFactor, double(float(Xf)) / 65536.0);
    Y = std::max(kLeastFactor, double(float(Yf)) / 65536.0);
}

// R is a 16.16 radius. Nothing is drawn for a zero thinness or radius, for a dab type outside the
// handled ones, or when no dab comes back.
void display_brush_dab(UInt8** captured_dab, SInt32 R, SInt32 angle, UInt32* dst, SInt16 height,
                       SInt16 width, SInt16 rowbytes) {
    const BrushDefinition& b = engine_bdef();
    if (!dst || height <= 0 || width <= 0) return;
    if (b.thinness == 0 || b.radius == 0) return;
    R = std::min(R, kLargestPreviewRadius);
    UInt8 water[kWaterTableSize];
    const UInt8* water_table = nullptr;
    if (b.is_digital_wet_brush() || b.profile == kProfileWaterColor) {
        // Entries are a sixteenth apart, so entry 16 holds the profile at 1.0.
        for (int i = 0; i < kWaterTableSize; ++i) water[i] = water_profile(i * 0.0625, 6.0);
        water_table = water;
    }
    double X = 1.0, Y = 1.0;
    const bool squeezed = b.uses_squeeze();
    if (squeezed) {
        double m[4];
        GetCurrentSqueezeAffineTransform(m[0], m[1], m[2], m[3], X, Y, R / 65536.0);
        // This shared matrix keeps the preview's values after the call, and brush_fpu reads it as
        // it stands for a brush without squeeze.
        for (int k = 0; k < 4; ++k) pdef_forwards[k] = brush_fix(m[k]);
    }
    SInt16 rows = 0, cols = 0, left = 0, top = 0;
    Ptr dab = nullptr;
    // The specific types are tested first because the last branch takes a whole range, which
    // includes kRenderedDab.
    if (b.dab_type == kDabSinglePixel)
        dab = compute_single_pixel_pen_dab(b, R, angle, 0, 0, water_table, 0x10000, &rows, &cols, &left, &top);
    else if (b.dab_type == kDabStaticBristle)
        dab = compute_bristle_pen_dab(b, R, angle, 0, 0, water_table, 0x10000, &rows, &cols, &left, &top);
    else if (b.dab_type == kRenderedDab)
        dab = compute_rectangular_pen_dab(b, SInt32(float(2.0 * R)), 0x10000, &rows, &cols, &left, &top);
    else if (b.dab_type >= 0 && b.dab_type <= kLastPreviewedDab)
        dab = compute_circular_pen_dab(b, captured_dab, R, angle, brush_fix(X), brush_fix(Y), 0, 0,
                                       water_table, 0x10000, &rows, &cols, &left, &top, squeezed);
    if (!dab) return;
    // The hot spot on the centre: a dab wider than the buffer loses as much on either side.
    const int x0 = left + width / 2, y0 = top + height / 2;
    // A negative start becomes a skip in the source. With left = -50, 100 columns and a width of
    // 40, x0 is -30, so copying starts at source column 30 and 40 columns fit. A count of zero or
    // less copies nothing.
    const int dst_x = std::max(x0, 0), src_x = std::max(-x0, 0);
    const int dst_y = std::max(y0, 0), src_y = std::max(-y0, 0);
    const int n_cols = std::min(int(cols) - src_x, int(width) - dst_x);
    const int n_rows = std::min(int(rows) - src_y, int(height) - dst_y);
    const UInt8* coverage = reinterpret_cast<const UInt8*>(dab);
    for (int j = 0; j < n_rows; ++j) {
        UInt32* out = row_of(dst, rowbytes, dst_y + j) + dst_x;
        const UInt8* in = coverage + ptrdiff_t(src_y + j) * cols + src_x;
        // Full coverage becomes 0 and none becomes 0xFFFFFFFF, so the dab's whole rectangle is
        // overwritten, uncovered corners included.
        for (int i = 0; i < n_cols; ++i) out[i] = UInt32(255 - in[i]) * 0x01010101u;
    }
    // The dab belongs to this function once built, and no return lies between the null test and
    // here.
    DisposePtr(dab);
}

void display_equal_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                 double m00, double m01, double m10, double m11) {
    each_pixel(dst, height, width, rowbytes, false, false, [&](UInt32& pixel, double px, double py, double d) {
        equal_rule(pixel, reach(px, py, d, m00, m01, m10, m11), r);
    });
}

// Footprint A is black and the part of B beyond it mid grey. A's edge ramps from 0 to 128 where it
// borders B's grey, and B's own edge goes on from 128 to 255.
void display_normal_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                  double a00, double a01, double a10, double a11, double b00,
                                  double b01, double b10, double b11) {
    each_pixel(dst, height, width, rowbytes, false, true, [&](UInt32& pixel, double px, double py, double d) {
        const Reach A = reach(px, py, d, a00, a01, a10, a11), B = reach(px, py, d, b00, b01, b10, b11);
        if (B.w < r + B.h) {
            if (A.w < r - A.h)
                pixel = 0;
            else if (r - A.h < A.w && A.w < r + A.h)
                pixel = grey(trueround((A.w - r + A.h) * 64 / A.h));
            else if (B.w <= r - B.h)
                pixel = 0x808080;
            else
                pixel = grey(SInt16(128 + trueround((B.w - r + B.h) * 63.5 / B.h)));
            return;
        }
        // A may be narrower than B on one axis yet reach past it on the other; there its edge
        // ramps all the way to white.
        if (A.w < r - A.h)
            pixel = 0;
        else if (A.w < r + A.h)
            pixel = grey(trueround((A.w - r + A.h) * 127.5 / A.h));
    });
}

// Here A is the outer footprint: the ring between the two is black and the inside of B mid grey,
// the reverse of the normal drawer. A's edge is tested first, so it wins where the two edges meet.
void display_inverted_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, double r,
                                    double a00, double a01, double a10, double a11, double b00,
                                    double b01, double b10, double b11) {
    each_pixel(dst, height, width, rowbytes, false, true, [&](UInt32& pixel, double px, double py, double d) {
        const Reach A = reach(px, py, d, a00, a01, a10, a11), B = reach(px, py, d, b00, b01, b10, b11);
        if (A.w > r + A.h) return;
        if (A.w > r - A.h)
            pixel = grey(trueround((A.w - r + A.h) * 127.5 / A.h));
        else if (B.w > r + B.h)
            pixel = 0;
        else if (B.w <= r - B.h)
            pixel = 0x808080;
        else
            pixel = grey(trueround((r - B.w + B.h) * 64 / B.h));
    });
}

void display_brush_squeeze(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, SInt32 scale) {
    const BrushDefinition& b = engine_bdef();
    const double r = b.radius * (scale / 65536.0);
    const double s = std::sin(double(b.base_angle)), c = std::cos(double(b.base_angle));
    if (!b.uses_squeeze()) {
        const double T = std::max(kLeastFactor, double(b.thinness));
        // Only the second axis is divided by the thinness: at 0.5, an offset of 10 along it
        // measures 20, which halves the footprint there.
        display_equal_brush_squeeze(dst, height, width, rowbytes, r, c, -s, s / T, c / T);
        return;
    }
    SInt32 mxX = brush_fix(b.max_x_squeeze), mnX = brush_fix(b.min_x_squeeze);
    SInt32 mxY = brush_fix(b.max_y_squeeze), mnY = brush_fix(b.min_y_squeeze);
    // Both pairs are adjusted before they are compared, so the drawer is chosen by the squeezes
    // that will be drawn at this scale.
    fix_squeeze_for_small_radius(mxX, mxY, brush_fix(r));
    fix_squeeze_for_small_radius(mnX, mnY, brush_fix(r));
    const double ax = factor(mxX), ay = factor(mxY), bx = factor(mnX), by = factor(mnY);
    if (mxX == mnX && mxY == mnY)
        display_equal_brush_squeeze(dst, height, width, rowbytes, r, c / bx, -s / bx, s / by, c / by);
    else if (mxX < mnX || mxY < mnY)
        display_normal_brush_squeeze(dst, height, width, rowbytes, r, c / ax, -s / ax, s / ay, c / ay,
                                     c / bx, -s / bx, s / by, c / by);
    else
        display_inverted_brush_squeeze(dst, height, width, rowbytes, r, c / ax, -s / ax, s / ay, c / ay,
                                       c / bx, -s / bx, s / by, c / by);
}

// Shows the smallest radius R0 in black and the band out to R1 in mid grey. With R0 = 10, R1 = 20
// and h = 0.5, a distance of 10 gives 64 and 15 gives 0x808080.
void brush_fpu(UInt32* dst, SInt16 height, SInt16 width, SInt16 rowbytes, SInt32 scale) {
    const BrushDefinition& b = engine_bdef();
    const double zoom = scale / 65536.0;
    const double R1 = b.radius * zoom;
    const double R0 = double(float(b.radius * b.min_radius_fraction)) * zoom;
    double m[4];
    if (b.uses_squeeze()) {
        double X = 1, Y = 1;
        GetCurrentSqueezeAffineTransform(m[0], m[1], m[2], m[3], X, Y, R1);
    } else {
        for (int k = 0; k < 4; ++k) m[k] = pdef_forwards[k] / 65536.0;
    }
    each_pixel(dst, height, width, rowbytes, true, false, [&](UInt32& pixel, double px, double py, double d) {
        const Reach a = reach(px, py, d, m[0], m[1], m[2], m[3]);
        // With no band between the radii, one ramp from black to white replaces the two half
        // ramps.
        if (R0 == R1) {
            equal_rule(pixel, a, R1);
            return;
        }
        if (a.w > R1 + a.h) return;
        if (a.w > R1 - a.h)
            pixel = grey(SInt16(128 + trueround((a.w - R1 + a.h) * 63.5 / a.h)));
        else if (a.w > R0 + a.h)
            pixel = 0x808080;
        else if (a.w > R0 - a.h)
            pixel = grey(trueround((a.w - R0 + a.h) * 64 / a.h));
        else
            pixel = 0;
    });
}

void get_brush_fpu_size(SInt16& height, SInt16& width, SInt32 scale) {
    const double n = engine_bdef().radius * (scale / 65536.0) + 1.0;
    // The clamp comes before the narrowing to SInt16, and a non-finite size becomes 0, for which
    // each_pixel draws nothing. A radius of 10.5 at scale 0x20000 gives 22.
    const int v = std::isfinite(n) ? int(std::clamp(n, 0.0, 32767.0)) : 0;
    height = width = SInt16(v);
}
