/*
 * Renders the coverage of a dab, one byte per pixel, into a new buffer that the caller owns, and
 * reports its size and the place of its corner relative to the hot spot. The round renderer turns
 * each pixel into units of the radius and asks a value function, which reads the distance grid and
 * falloff curves of standard_dab or a captured tip. The bristle renderer scatters speckles that
 * must be loaded beforehand; without them its dabs are empty. Tables and speckles are shared
 * globals, and a null buffer means no dab was made.
 */
#include "brushes/engine/pen/DabShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PenTable.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "core/SMMemory.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"

Handle standard_dab = nullptr;

// These four are set and cleared together: the speckle count, the points, the mean square root of
// the record sizes, and the square root of the count.
SInt16 npoints = 0;
SpecklePoint* pointbuf = nullptr;
double avgmindist = 0.0;
double s_scale = 0.0;

namespace {

// 128 steps to a radius plus the end point, so interpolation from row or column 127 still finds
// its neighbour.
constexpr int kGridSide = 129;
constexpr long kGridBytes = long(kGridSide) * kGridSide * 2;
constexpr int kCurveLength = 4097;
constexpr long kStandardDabBytes = kGridBytes + 4L * kCurveLength;
constexpr SInt32 kOneRadius = 16384;
constexpr SInt32 kSpeckleSeed = 19088743;

// Truncation toward zero that saturates instead of wrapping; no number gives 0.
SInt32 satTrunc(double v) {
    // Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
    // settled before the cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return SInt32(0x80000000u);
    return SInt32(v);
}

// a x b x 2^-16 formed in double precision and truncated.
SInt32 mulFix(double a, double b) { return satTrunc(a * b / 65536.0); }

const SInt16* grid() { return reinterpret_cast<const SInt16*>(*standard_dab); }

const UInt8* profile_curve(SInt32 profile) {
    return reinterpret_cast<const UInt8*>(*standard_dab) + kGridBytes +
           long(profile - 1) * kCurveLength;
}

double curve_formula(int profile, double b) {
    switch (profile) {
        case kProfileCusp:
            return (1 - b) * (1 - b);
        case kProfileCubic:
            return 1 - 3 * b * b + 2 * b * b * b;
        case kProfileLinear:
            return 1 - b;
        default:
            return 1 - b * b;
    }
}

// The square dab of side n the circular renderer gives a pen of radius Re (16.16); 0 when that
// would not fit the 16-bit rows and columns of a dab.
SInt32 circular_dab_side(SInt64 Re) {
    // The whole pixels of the radius on both sides plus four of margin: 10.5 pixels give 24. The
    // side is even, so halving it is exact.
    const SInt64 n = 2 * (Re >> 16) + 4;
    return n > 0x7FFF || n <= 0 ? 0 : SInt32(n);
}

}  // namespace

void build_standard_dab() {
    if (!standard_dab) standard_dab = NewHandle(kStandardDabBytes);
    if (!standard_dab) return;
    SInt16* g = reinterpret_cast<SInt16*>(*standard_dab);
    for (int i = 0; i < kGridSide; ++i)
        for (int j = 0; j < kGridSide; ++j)
            g[i * kGridSide + j] = SInt16(quick_length(SInt16(i), SInt16(j)) >> 9);
    UInt8* curves = reinterpret_cast<UInt8*>(*standard_dab) + kGridBytes;
    for (int k = 1; k <= 4; ++k)
        for (int j = 0; j < kCurveLength; ++j) {
            // Entry j stands for j / 4096 of the radius: at 2048 the default curve is 0.75, stored
            // as 191.
            const int value = trueround(curve_formula(k, j / 4096.0) * 255.0);
            curves[(k - 1) * kCurveLength + j] = UInt8(std::clamp(value, 0, 255));
        }
}

SInt16 standard_dab_lookup(SInt32 u, SInt32 v) {
    // The quadrants mirror each other, so the grid stores one quarter of the disc.
    const SInt64 a = std::llabs(SInt64(u)), b = std::llabs(SInt64(v));
    if (a >= 0x10000 || b >= 0x10000) return kOneRadius;
    if (!standard_dab) build_standard_dab();
    if (!standard_dab) return kOneRadius;
    const SInt16* g = grid();
    const int row = int(b >> 9), col = int(a >> 9);
    const SInt32 fa = SInt32(a & 0x1FF), fb = SInt32(b & 0x1FF);
    const SInt16* here = g + row * kGridSide + col;
    SInt16 c = here[0], d = here[1];
    // Interpolates down both columns, then across. A u of 0x8100 falls in column 64 with fa of
    // 256, halfway to column 65.
    if (fb > 0) {
        c = SInt16(c + (((here[kGridSide] - c) * fb) >> 9));
        d = SInt16(d + (((here[kGridSide + 1] - d) * fb) >> 9));
    }
    if (fa > 0) return SInt16(c + (((d - c) * fa) >> 9));
    return c;
}

UInt8 GetDabValueAtPosition(SInt32 u, SInt32 v, SInt32 R, SInt32 flat_offset,
                            const UInt8* water_table, const UInt8* curve, SInt32 profile, SInt32,
                            SInt32) {
    const SInt32 d = standard_dab_lookup(u, v);
    if (d >= kOneRadius) return 0;
    if (curve && profile < kProfileWaterColor) return curve[d >> 2];
    if (profile == kProfileWaterColor) {
        // The distance in from the rim, in sixteenths of a pixel. With R of 10 pixels and d of
        // 8192, half the radius, e is 80, or 5 pixels. Beyond the table the dab keeps the constant
        // level 65.
        const SInt64 e = (SInt64(R) - (SInt64(4) * d * R >> 16)) >> 12;
        if (e < 0 || !water_table) return 0;
        if (e >= kWaterTableSize) return 65;
        return water_table[e];
    }
    if (profile == kProfileTrapezoid) {
        // t is d as a 16.16 fraction of the radius. Past flat_offset the value falls from 255 to 0
        // over about one pixel: with R of 10 pixels flat_offset is 58983, and t of 62260, half a
        // pixel further out, gives 127.
        const SInt32 t = 4 * d;
        if (t < flat_offset) return 255;
        const SInt64 k = ((0x10000 - ((SInt64(t) - flat_offset) * R >> 16)) * 255) >> 16;
        return UInt8(std::clamp<SInt64>(k, 0, 255));
    }
    return 0;
}

// Shapes a tip that is lopsided along u: full between a and b, falling in a straight line to 0 at
// -1, and along a square root to 0 at 1. F must be 1 / (-1 - a) and E 1 / (1 - b), so that k
// reaches 1 at those ends.
UInt8 GetPencilDabValueAtPosition(SInt32 u, SInt32 v, SInt32, SInt32, const UInt8*, const UInt8*,
                                  SInt32, SInt32, SInt32, double a, double b, double E, double F) {
    if (standard_dab_lookup(u, v) >= kOneRadius) return 0;
    const double x = u / 65536.0, y = std::fabs(v / 65536.0);
    double k = 0;
    if (x < a)
        k = (x - a) * F;
    else if (x > b)
        k = std::sqrt((x - b) * E);
    double value = (1 - k) * 255;
    // The circle lies at 2h for this x, so the value fades to 0 there. The lookup has already
    // excluded x of -1 and 1, so h is not 0.
    const double h = 0.5 * std::sqrt(std::max(0.0, 1 - x * x));
    if (y > h) value *= 1 - (y - h) / h;
    // The distance grid reaches a hair past the true circle: a value just below 0 there is an
    // untouched pixel, not a full one.
    if (!(value > 0)) return 0;
    return UInt8(std::min<SInt32>(double2int(value), 255));
}

// The straight line that takes a0 to b0 and a1 to b1. It is not clamped outside them, and a0 must
// differ from a1.
double map_between_intervals(double x, double a0, double a1, double b0, double b1) {
    return (b1 - b0) * x / (a1 - a0) + (b0 * a1 - b1 * a0) / (a1 - a0);
}

// The wet edge by distance d: a sine rise up to 1.3, a full band up to w2, then a fall to a
// quarter, whose 64 becomes 65 and so meets the constant level. At w of 3 or less w1 equals w2 and
// the fall vanishes. The low bit is clear on the rise and set elsewhere.
UInt8 water_profile(double d, double w) {
    const double w1 = std::min(w - 1, 4.0), w2 = std::min(w1, 2.0);
    double c;
    bool rim = false;
    if (d >= 0 && d <= 1.3) {
        c = (1 + std::sin(d / 1.3 * M_PI - M_PI / 2)) * 0.5;
        rim = true;
    } else if (d > 1.3 && d < w2) {
        c = 1;
    } else if (d >= w2 && d < w1) {
        const double t = std::pow((d - w2) / (w1 - w2), 0.6);
        c = (1 + std::sin(t * M_PI + M_PI / 2)) * 0.75 * 0.5 + 0.25;
    } else {
        return 65;
    }
    const int value = std::clamp(int(c * 255 + 0.5), 0, 255);
    return UInt8(rim ? value & ~1 : value | 1);
}

SInt32 round_dab_profile(const BrushDefinition& def) {
    if (def.is_flat_brush() || def.is_bristle_spray_brush() || def.is_palette_knife() ||
        def.is_digital_oil_brush())
        return kProfileTrapezoid;
    if (def.is_digital_wet_brush() && def.pen_type != 36 && !def.is_marker_brush())
        return kProfileWaterColor;
    if (def.profile < kProfileCusp || def.profile > kProfilePencil)
        // The bristle heads' tips (soft round to wedge), which the tip pop-up's last item or a
        // variant file can give any variant, have no curve of their own in a round dab: they
        // draw as the rounded tip, so a pen, an eraser or a lent brush never paints nothing.
        return kProfileRounded;
    return def.profile;
}

bool soft_eraser_tip(const BrushDefinition& def) {
    if (def.dab_type != kDabEraser) return false;
    const SInt32 p = round_dab_profile(def);
    return p >= kProfileCusp && p <= kProfileRounded;
}

// pdef_forwards must be set for this pen before the call: angle is merely compared with zero, and
// the rotation comes from that matrix, except for the brushes given a bearing frame. Null means
// nothing to draw, a dab too large, or no memory.
Ptr compute_circular_pen_dab(const BrushDefinition& def, UInt8** captured_dab, SInt32 R,
                             SInt32 angle, SInt32 X, SInt32 Y, SInt32 x_offset, SInt32 y_offset,
                             const UInt8* water_table, SInt32, SInt16* rows, SInt16* cols,
                             SInt16* left, SInt16* top, bool squeezed) {
    if (def.thinness == 0 || def.radius == 0 || R <= 0) return nullptr;

    const SInt32 p = round_dab_profile(def);

    // Once either factor is below 1 the larger one sizes the dab: 0.5 and 0.75 turn a radius of 20
    // pixels into 15.
    const SInt64 Re = X >= 0x10000 && Y >= 0x10000 ? R : (SInt64(std::max(X, Y)) * R) >> 16;
    const SInt32 n = circular_dab_side(Re);
    if (n == 0) return nullptr;
    const SInt32 half = n / 2;
    *rows = *cols = SInt16(n);
    *left = *top = SInt16(-half);
    Ptr buffer = FullNewPtr(long(n) * n);
    if (!buffer) return nullptr;

    // One pixel in 16.16 units of the radius, 6553 at 10 pixels, so the value functions see a
    // radius of 1 whatever R is.
    const SInt32 step = satTrunc(65536.0 / R * 65536.0);
    const SInt32 x0 = satTrunc(-(x_offset + half * 65536.0) / R * 65536.0);
    const SInt32 y0 = satTrunc(-(y_offset + half * 65536.0) / R * 65536.0);

    // The orientation of unsqueezed pens.
    SInt32 M[4] = {pdef_forwards[0], pdef_forwards[1], pdef_forwards[2], pdef_forwards[3]};
    SInt32 T = brush_fix(def.thinness);
    double D = angle / 65536.0;
    // Reads mouse_bearing as a fraction of a full turn. Dividing the second row by thin narrows
    // the shape along that axis, and a nonzero D makes the loop use the matrix.
    auto bearing_frame = [&](double offset, double thin, SInt32 thinFixed) {
        const double theta = def.mouse_bearing * 6.283 + offset;
        const float s = std::sin(float(theta)), c = std::cos(float(theta));
        M[0] = brush_fix(c);
        M[1] = brush_fix(-s);
        M[2] = brush_fix(s / thin);
        M[3] = brush_fix(c / thin);
        T = thinFixed;
        D = theta;
    };
    if (def.is_flat_brush())
        bearing_frame(1.57075, 0.3, 19661);
    else if (def.is_palette_knife())
        bearing_frame(3.1415, 0.05, 3277);
    else if (def.is_digital_oil_brush())
        bearing_frame(1.57075, 0.5, 0x8000);

    const SInt32 flat_offset = p == kProfileTrapezoid ? 0x10000 - step : 0;
    const UInt8* curve = nullptr;
    if (p >= kProfileCusp && p <= kProfileRounded) {
        if (!standard_dab) build_standard_dab();
        if (!standard_dab) {
            DisposePtr(buffer);
            return nullptr;
        }
        curve = profile_curve(p);
    }

    double a = -0.8, b = -0.8, E = 0.555556, F = -5.0;
    if (squeezed && p == kProfilePencil) {
        // Between the middle of the squeeze range and max_x_squeeze the peak of the tip moves from
        // -0.8 towards 0. With a maximum of 0.5 and a minimum of 1.5, X of 0.75 gives -0.4. The
        // test on Q avoids dividing by an empty range.
        const double Q = (def.min_x_squeeze - def.max_x_squeeze) * 0.5;
        const double x = X / 65536.0, mid = double(def.max_x_squeeze) + Q;
        double G = -0.8;
        if (std::fabs(Q) > 1e-5 && ((Q > 0 && x < mid) || (Q < 0 && x > mid)))
            G = map_between_intervals(x, def.max_x_squeeze, mid, 0, -0.8);
        E = 1 / (1 - G);
        F = 1 / (-1 - G);
        a = b = G;
    }
    const bool captured = def.dab_type == kDabCaptured && captured_dab;
    const bool rotated = T != 0x10000 || p == kProfilePencil;
    const SInt32* m = squeezed ? pdef_forwards : M;

    UInt8* out = reinterpret_cast<UInt8*>(buffer);
    for (SInt32 r = 0; r < n; ++r) {
        const SInt32 y = SInt32(SInt64(y0) + SInt64(r) * step);
        for (SInt32 c = 0; c < n; ++c) {
            const SInt32 x = SInt32(SInt64(x0) + SInt64(c) * step);
            SInt32 u = x, v = y;
            if (squeezed || (rotated && D != 0)) {
                u = SInt32(SInt64(mulFix(m[0], x)) + mulFix(m[1], y));
                v = SInt32(SInt64(mulFix(m[2], x)) + mulFix(m[3], y));
            } else if (rotated) {
                v = satTrunc(double(y) / T * 65536.0);
            }
            UInt8 value;
            if (captured)
                value = GetCapturedDabValueAtPosition(u, v, captured_dab);
            else if (p == kProfilePencil)
                value = GetPencilDabValueAtPosition(u, v, R, flat_offset, water_table, curve, p, X,
                                                    Y, a, b, E, F);
            else
                value = GetDabValueAtPosition(u, v, R, flat_offset, water_table, curve, p, X, Y);
            *out++ = value;
        }
    }
    return buffer;
}

Ptr compute_single_pixel_pen_dab(const BrushDefinition&, SInt32, SInt32, SInt32, SInt32,
                                 const UInt8*, SInt32, SInt16* rows, SInt16* cols, SInt16* left,
                                 SInt16* top) {
    Ptr buffer = FullNewPtr(1);
    if (!buffer) return nullptr;
    *reinterpret_cast<UInt8*>(buffer) = 255;
    *rows = *cols = 1;
    *left = *top = 0;
    return buffer;
}

double urand_local() { return rnd() / 2147483647.0; }

// Leaves one pixel around the rounded-out circle: R of 2.5 without offset gives columns -4 to 3, 8
// in all. The negated test also refuses NaN, and a refusal leaves the outputs untouched.
bool bristle_array_bounds(double R, double x_offset, double y_offset, SInt16* rows, SInt16* cols,
                          SInt16* left, SInt16* top) {
    const double l = std::floor(-x_offset - R) - 1, r = std::ceil(-x_offset + R) + 1;
    const double t = std::floor(-y_offset - R) - 1, b = std::ceil(-y_offset + R) + 1;
    if (!(r - l <= 0x7FFF && b - t <= 0x7FFF && l >= -0x8000 && t >= -0x8000)) return false;
    *left = SInt16(l);
    *top = SInt16(t);
    *cols = SInt16(r - l);
    *rows = SInt16(b - t);
    return true;
}

Ptr render_bristle_array(double R, double x_offset, double y_offset, double cell, double factor,
                         double jitter, double mean_distance, SInt16* rows, SInt16* cols,
                         SInt16* left, SInt16* top) {
    if (!bristle_array_bounds(R, x_offset, y_offset, rows, cols, left, top)) return nullptr;
    const long bytes = long(*rows) * *cols;
    // The installed proc can refuse the size. That gives null, unlike a dab without speckles,
    // which is a buffer of zeros.
    if (MemoryPrepProc prep = GetMemoryPrepProc(); prep && !prep(UInt64(bytes))) return nullptr;
    Ptr buffer = NewPtrClear(bytes);
    if (!buffer) return nullptr;
    // Without speckles, or with no cell to place them in, the dab stays empty.
    if (npoints <= 0 || !pointbuf || !(cell > 0) || !std::isfinite(cell)) return buffer;

    const SInt32 nrows = *rows, ncols = *cols;
    const double A = 1 / cell;
    const double cx = -x_offset * A + 0.5, cy = -y_offset * A + 0.5;
    const double Bx = *left * A + cx, Dx = (*left + ncols) * A + cx;
    const double Fy = *top * A + cy, Hy = (*top + nrows) * A + cy;
    const SInt64 gx0 = SInt64(std::floor(Bx)), gx1 = SInt64(std::floor(Dx));
    const SInt64 gy0 = SInt64(std::floor(Fy)), gy1 = SInt64(std::floor(Hy));
    const double rho2 = (R * A) * (R * A);
    UInt8* out = reinterpret_cast<UInt8*>(buffer);

    // Reseeding for each dab makes the jitter repeat, so equal arguments and speckles give an
    // equal dab. Speckles outside the circle are skipped before their draw; drawing for them would
    // change the pattern.
    set_rnd_seed(kSpeckleSeed);
    // Turns an extent in cells into pixels s0 up to, not including, s1. With 8 pixels to a cell, a
    // start 0.3 past the border is 2.4, so pixel 3.
    auto span = [cell](double lo, double hi, double from, double to, SInt32 whole, SInt32& s0,
                       SInt32& s1) {
        s0 = lo > from ? SInt32(std::ceil((lo - from) * cell)) : 0;
        s1 = hi < to ? SInt32(std::ceil((hi - from) * cell)) : whole;
        s0 = std::clamp(s0, 0, whole);
        s1 = std::clamp(s1, 0, whole);
    };
    for (SInt32 k = 0; k < npoints; ++k) {
        const SpecklePoint& pt = pointbuf[k];
        for (SInt64 gy = gy0; gy <= gy1; ++gy)
            for (SInt64 gx = gx0; gx <= gx1; ++gx) {
                const double M = double(gx) + pt.x, N = double(gy) + pt.y;
                const double dist2 = (M - cx) * (M - cx) + (N - cy) * (N - cy);
                if (dist2 >= rho2) continue;
                // Bristles shrink over the outer fifth of the radius: at 0.9 of it t is 0.5.
                const double t = std::min(1.0, 5 * (1 - std::sqrt(dist2 / rho2)));
                double r = ((urand_local() - 0.5) * jitter + 1) * mean_distance * factor * t;
                double q = 1;
                // A bristle with a radius under one pixel is widened to one and made fainter
                // instead, or it could slip between pixels: 0.4 of a pixel gives q of 0.4.
                if (r < A) {
                    q = r / A;
                    r = A;
                }
                if (N - r >= Hy || Fy > N + r || M - r >= Dx || Bx > M + r || r <= 0) continue;
                SInt32 r0, r1, c0, c1;
                span(N - r, N + r, Fy, Hy, nrows, r0, r1);
                span(M - r, M + r, Bx, Dx, ncols, c0, c1);
                const double r2 = r * r;
                for (SInt32 i = r0; i < r1; ++i) {
                    const double ey = Fy - N + i * A;
                    for (SInt32 j = c0; j < c1; ++j) {
                        const double ex = Bx - M + j * A;
                        const double e2 = ex * ex + ey * ey;
                        if (e2 >= r2) continue;
                        // r / A is the bristle's radius in pixels, so its edge softens over the
                        // last pixel: 3.5 pixels out of 4 gives 127 at full q.
                        const int v =
                            int(q * 255 * std::min(1.0, (r / A) * (1 - std::sqrt(e2 / r2))));
                        UInt8& pixel = out[i * ncols + j];
                        // Overlapping bristles keep the stronger value, so the byte cannot
                        // overflow.
                        if (v > pixel) pixel = UInt8(v);
                    }
                }
            }
    }
    return buffer;
}

Ptr compute_bristle_pen_dab(const BrushDefinition& def, SInt32 R, SInt32, SInt32 x_offset,
                            SInt32 y_offset, const UInt8*, SInt32 rel_radius, SInt16* rows,
                            SInt16* cols, SInt16* left, SInt16* top) {
    // s_scale keeps the number of speckles per pixel independent of how many are loaded: 400 of
    // them make a cell 20 times speckle_scale wide. A scale_size of 0 leaves the cell unaffected
    // by rel_radius, and 1 makes it proportional.
    const double cell =
        def.speckle_scale * s_scale * std::pow(rel_radius / 65536.0, double(def.scale_size));
    Ptr buffer = render_bristle_array(R / 65536.0, x_offset / 65536.0, y_offset / 65536.0, cell,
                                      def.factor, def.rand_rad, avgmindist, rows, cols, left, top);
    if (buffer && def.is_digital_wet_brush()) {
        UInt8* p = reinterpret_cast<UInt8*>(buffer);
        // Wet brushes get two levels, nothing or 65, the level inside a round wet dab.
        for (long i = 0, n = long(*rows) * *cols; i < n; ++i) p[i] = p[i] > 9 ? 65 : 0;
    }
    return buffer;
}

// Draws a bar one pixel high in the row below the hot spot; D is its full width, not a radius.
// With D of 10 pixels, profile 1 makes w 6 and n 8, and the bar fills columns 1 to 6 of row 5.
Ptr compute_rectangular_pen_dab(const BrushDefinition& def, SInt32 D, SInt32, SInt16* rows,
                                SInt16* cols, SInt16* left, SInt16* top) {
    if (def.radius == 0 || D <= 0) return nullptr;
    SInt32 w = SInt32((SInt64(D) + 0x8000) >> 16);
    switch (def.profile) {
        case 1:
            w = SInt32(w * 0.63);
            break;
        case 2:
            w = SInt32(w * 0.78);
            break;
        case 3:
            w = SInt32(w * 0.88);
            break;
        case 4:
            w = SInt32(w * 0.95);
            break;
        default:
            break;
    }
    const SInt32 n = w <= 0 ? 3 : w + 2;
    if (n > 0x7FFF) return nullptr;
    const SInt32 half = n / 2;
    *rows = *cols = SInt16(n);
    *left = *top = SInt16(-half);
    Ptr buffer = FullNewPtr(long(n) * n);
    if (!buffer) return nullptr;
    UInt8* p = reinterpret_cast<UInt8*>(buffer);
    std::memset(p, 0, size_t(n) * size_t(n));
    if (w > 0) {
        UInt8* bar = p + long(half + 1) * n;
        const SInt32 start = std::max(0, half - w / 2);
        std::memset(bar + start, 255, size_t(std::min(w, n - start)));
    }
    return buffer;
}

// The data is a big-endian 16-bit count and then 12-byte records. A count the size cannot hold
// gives 0, not a shortened list: 100 records need 1,202 bytes.
SInt16 speckle_record_count(const void* data, unsigned long size) {
    if (!data || size < 2) return 0;
    UInt16 raw;
    std::memcpy(&raw, data, 2);
    const SInt16 count = EndianS16_BtoN(SInt16(raw));
    return count <= 0 || size < 2 + 12UL * UInt32(count) ? 0 : count;
}

// Each field is a big-endian fraction of 2^32, so 0x80000000 reads as 0.5. i is not checked and
// must be below speckle_record_count.
SpeckleRecord speckle_record(const void* data, SInt32 i) {
    const UInt8* rec = static_cast<const UInt8*>(data) + 2 + 12 * i;
    auto u32 = [](const UInt8* p) {
        UInt32 v;
        std::memcpy(&v, p, 4);
        return EndianU32_BtoN(v);
    };
    return {u32(rec) / 4294967296.0, u32(rec + 4) / 4294967296.0, u32(rec + 8) / 4294967296.0};
}

// The old speckles go first, so a failure leaves none instead of the previous set.
bool load_speckle_points(const void* data, unsigned long size) {
    dispose_speckle_points();
    const SInt16 count = speckle_record_count(data, size);
    if (count <= 0) return false;
    pointbuf = reinterpret_cast<SpecklePoint*>(NewPtrClear(long(count) * 64));
    if (!pointbuf) return false;
    double sum = 0;
    for (SInt32 i = 0; i < count; ++i) {
        const SpeckleRecord r = speckle_record(data, i);
        pointbuf[i].x = r.x;
        pointbuf[i].y = r.y;
        sum += std::sqrt(r.size);
    }
    npoints = count;
    avgmindist = sum / npoints;
    s_scale = std::sqrt(double(npoints));
    return true;
}

void dispose_speckle_points() {
    if (pointbuf) DisposePtr(reinterpret_cast<Ptr>(pointbuf));
    pointbuf = nullptr;
    npoints = 0;
    avgmindist = 0;
    s_scale = 0;
}

UInt8 GetCapturedDabValueAtPosition(SInt32 u, SInt32 v, UInt8** captured_dab) {
    if (u < -0x10000 || u > 0x10000 || v < -0x10000 || v > 0x10000) return 0;
    // Maps -1 to 1 onto the captured tip in 16.16 pixels: u of 0 over 64 columns gives 32.0.
    const SInt64 x = SInt64((u + 0x10000) >> 1) * *glbLumivar.penpic_ncols;
    const SInt64 y = SInt64((v + 0x10000) >> 1) * *glbLumivar.penpic_nrows;
    return penpic_get_tmap(captured_dab, SInt32(x), SInt32(y));
}

TKVResource* get_application_resource(UInt32 type, SInt16 id) {
    bool wasOpen = false;
    TKVResourceFile* app = nullptr;
    if (glbLumivar.application_rsrcid && *glbLumivar.application_rsrcid >= 0)
        app = TKVResourceFile::ResolveResFileRef(UInt32(*glbLumivar.application_rsrcid), wasOpen);
    if (!app) return nullptr;
    TKVResource* res = nullptr;
    if (app->GetOneResource(type, id, &res, true) || !res) return nullptr;
    res->Detach();
    return res;
}

bool install_speckle_fpu() {
    dispose_speckle_points();
    TKVResource* res = get_application_resource(kSpeckleResourceType, kSpeckleResourceID);
    if (!res) return false;
    // The points are copied into pointbuf, so the resource can be released straight after, whether
    // loading worked or not.
    const bool loaded = load_speckle_points(res->GetData(), res->GetSize());
    res->ReleaseResource();
    return loaded;
}
