/*
 * Turns a stored separation setting and its matrix into lookup tables, then converts pixels to ink
 * bytes and ink bytes back to display colours through them. Setup releases the old state, checks
 * both records and lets build fill the one engine object, with dot gain and ink limits already
 * baked into the cube. The way to inks interpolates in that cube; the way back turns ink bytes
 * into coverages and mixes the display colours of the ink combinations by area. The pixel
 * converters write nothing until a setup has succeeded, and their one-pixel caches hold only as
 * long as the tables do.
 */
#include "effects/tonal/Separations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/Extended80.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

SeparationServices g_services;
bool g_told = false;

// --- Reading the stored records

int s16(const UInt8* p) { return SInt16(UInt16((p[0] << 8) | p[1])); }
double ext(const UInt8* p) { return extended80_to_double(p); }

// A stored curve as the evaluation uses it.
struct Curve {
    int count = 0;
    double first = 0, step = 1;
    std::vector<double> values;
};

// A curve record at `at`; false when its count does not fit its field or a number is unusable.
bool read_curve(const UInt8* rec, size_t at, Curve* out) {
    // The numbers lie 12 bytes apart: first at +2, step at +26, samples from +42. With the limit
    // of 21 samples a record ends at 42 + 12 * 21 = 294, which is the distance between stored
    // curves.
    const int count = s16(rec + at);
    if (count < 2 || count > kSepMaxCurveValues) return false;
    out->count = count;
    out->first = ext(rec + at + 2);
    out->step = ext(rec + at + 26);
    if (!std::isfinite(out->first) || !std::isfinite(out->step) || out->step == 0) return false;
    out->values.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        out->values[size_t(i)] = ext(rec + at + 42 + 12 * size_t(i));
        if (!std::isfinite(out->values[size_t(i)]) || std::fabs(out->values[size_t(i)]) > 1e6) return false;
    }
    return true;
}

// The curve's value at x: a uniform cubic B-spline over the samples, the first and last
// segments extended linearly beyond them.
double table_func(const Curve& t, double x) {
    double u = (x - t.first) / t.step;
    // Bounded before the cast, since converting a double outside the range of int is undefined.
    u = std::clamp(u, -1e6, 1e6);
    const int i = int(u);
    const double f = u - i;
    const int n = t.count;
    auto v = [&](int k) {
        // Below the first sample v(-1) is 2 * v0 - v1, so at the first sample the spline gives 2/3
        // * v0 + 1/6 * (2 * v0 - v1 + v1) = v0. The curve thus meets its end samples, while inner
        // ones are smoothed and need not be hit.
        if (k < 0) return t.values[0] + (t.values[0] - t.values[1]) * double(-k);
        if (k > n - 1) return t.values[size_t(n - 1)] + (t.values[size_t(n - 1)] - t.values[size_t(n - 2)]) * double(k - (n - 1));
        return t.values[size_t(k)];
    };
    const double b = v(i - 1), c = v(i), d = v(i + 1), e = v(i + 2);
    return 0.66666667 * c + 0.16666667 * (b + d) +
           f * ((d - b) * 0.5 + f * (((b + d) * 0.5 - c) + f * ((c - d) * 0.5 + (e - b) * 0.16666667)));
}

// --- The CIE model of the display

struct Cie {
    double Y, x, y;
};
struct Rgb {
    double r, g, b;
};
// Display RGB to CIE XYZ and back, set by cie_init. They lie outside the engine object, so
// release_all leaves them as they are.
double R2C[3][3];
double C2R[3][3];

bool invert_3x3(const double m[3][3], double inv[3][3]) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // The negated form also refuses a NaN determinant; inv is left untouched then.
    if (!(det <= -0.0001 || det >= 0.0001)) return false;
    inv[0][0] = c00 / det;
    inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inv[1][0] = c01 / det;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inv[2][0] = c02 / det;
    inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

// mon holds the red, green and blue primaries and then white. Only the chromaticities of the
// primaries count: Cr, Cg and Cb scale them so that RGB (1, 1, 1) gives exactly the white's x, y
// and Y.
void cie_init(const Cie mon[4]) {
    const double xr = mon[0].x, yr = mon[0].y, xg = mon[1].x, yg = mon[1].y, xb = mon[2].x, yb = mon[2].y;
    const double Yw = mon[3].Y, xw = mon[3].x, yw = mon[3].y;
    const double D = (xr * (yg - yb) + xg * (yb - yr) + xb * (yr - yg)) * yw;
    const double m = Yw / D;
    const double Cr = (xg * yb - xb * yg + (yg - yb) * xw - (xg - xb) * yw) * m;
    const double Cg = ((yb - yr) * xw - yb * xr + xb * yr - (xb - xr) * yw) * m;
    const double Cb = (xr * yg - yr * xg + (yr - yg) * xw - (xr - xg) * yw) * m;
    const double rows[3][3] = {{xr * Cr, xg * Cg, xb * Cb},
                               {yr * Cr, yg * Cg, yb * Cb},
                               {(1 - xr - yr) * Cr, (1 - xg - yg) * Cg, (1 - xb - yb) * Cb}};
    std::memcpy(R2C, rows, sizeof R2C);
    // A singular matrix keeps the inverse in force before it.
    invert_3x3(R2C, C2R);
}

Cie rgbtocie(const Rgb& c) {
    const double X = R2C[0][0] * c.r + R2C[0][1] * c.g + R2C[0][2] * c.b;
    const double Y = R2C[1][0] * c.r + R2C[1][1] * c.g + R2C[1][2] * c.b;
    const double Z = R2C[2][0] * c.r + R2C[2][1] * c.g + R2C[2][2] * c.b;
    const double s = X + Y + Z;
    // Black has no chromaticity; this avoids dividing by zero, and cietorgb turns Y = 0 back into
    // black without looking at x and y.
    if (s == 0) return {Y, 0, 0};
    return {Y, X / s, Y / s};
}

Rgb cietorgb(const Cie& c) {
    if (c.Y == 0) return {0, 0, 0};
    const double X = c.x * c.Y / c.y, Y = c.Y, Z = (1 - c.x - c.y) * c.Y / c.y;
    return {C2R[0][0] * X + C2R[0][1] * Y + C2R[0][2] * Z, C2R[1][0] * X + C2R[1][1] * Y + C2R[1][2] * Z,
            C2R[2][0] * X + C2R[2][1] * Y + C2R[2][2] * Z};
}

// Brings a colour into 0 ... 1 by adding white until no channel is negative, then scaling so that
// the largest channel is neither above 1 nor above what it was. (-0.2, 0.5, 0.6) becomes (0, 0.7,
// 0.8), and times 0.6 / 0.8 it ends as (0, 0.525, 0.6).
void clip_rgb_space(Rgb& c) {
    const double lo = std::min({c.r, c.g, c.b, 0.0});
    const double hi = std::max({c.r, c.g, c.b, 0.0});
    double top = hi;
    if (lo < 0) {
        c.r -= lo;
        c.g -= lo;
        c.b -= lo;
        top = std::max({c.r, c.g, c.b, 0.0});
    }
    double s = 1;
    if (top > 1)
        s = 1 / top;
    else if (top > hi)
        s = hi / top;
    c.r *= s;
    c.g *= s;
    c.b *= s;
}

void color_set_rgb(const Cie* cie, Rgb* rgb, int count, bool set_white, bool set_black, bool scale_to_white) {
    int brightest = 0, darkest = -1;
    double ymax = -1000, ymin = 1000;
    for (int i = 0; i < count; ++i) {
        if (cie[i].Y > ymax) {
            ymax = cie[i].Y;
            brightest = i;
        }
        // The darkest is sought from index 7 on, where cyan, magenta and yellow are all present or
        // black is. With three inks only index 7 qualifies.
        if (i >= 7 && cie[i].Y < ymin) {
            ymin = cie[i].Y;
            darkest = i;
        }
    }
    const double W = rgbtocie({1, 1, 1}).Y, B = rgbtocie({0, 0, 0}).Y;
    if (scale_to_white) {
        // Only the brightest is fitted here, to the display's white; dark combinations keep their
        // proportion to it unless set_black forces the darkest to 0.
        const double s = W / ymax;
        for (int i = 0; i < count; ++i) {
            rgb[i] = cietorgb({cie[i].Y * s, cie[i].x, cie[i].y});
            clip_rgb_space(rgb[i]);
        }
        if (set_white) rgb[brightest] = {1, 1, 1};
        if (set_black && darkest >= 0) rgb[darkest] = {0, 0, 0};
        return;
    }
    // Here both ends are fitted, and set_white and set_black play no part. With ymin 5, ymax 80
    // and a display white of 100, a Y of 42.5 becomes 37.5 * 100 / 75 = 50. Results are not
    // clipped, so match may hold values outside 0 ... 4096.
    const double s = (W - B) / (ymax - ymin);
    for (int i = 0; i < count; ++i) rgb[i] = cietorgb({(cie[i].Y - ymin) * s + B, cie[i].x, cie[i].y});
}

// --- The engine's state

struct Tables {
    SInt32 red_index[256], green_index[256], blue_index[256];  // in cube elements (int16)
    // The position between two cube nodes as a fraction of 32768.
    SInt16 mat_frac[256];
    // The display colour of each ink combination, 4096 being full. Index bits: 1 cyan, 2 magenta,
    // 4 yellow, 8 black.
    SInt16 match[16][3];
    UInt8 gamma_map[1025];
    // For each ink, the coverage 0 ... 32767 that an ink byte prints as.
    SInt16 actual[4][256];
};

struct Engine {
    bool setting_held = false;
    bool matrix_held = false;
    std::vector<SInt16> cube;  // the matrix's cube, corrected, four amounts an entry
    std::unique_ptr<Tables> t;
    int n_colors = 4;
    bool multi = false;
    int edge = 0;
    long r_step = 0, g_step = 0, b_step = 0;
    // All ones marks an empty cache: pixels are compared with the top byte cleared, so none can
    // equal it.
    UInt32 lastRGB = 0xFFFFFFFFu, lastCMYK = 0;
    UInt32 last_component_in = 0xFFFFFFFFu;
    short lastsep = -1;
    UInt8 lastcomponent = 0;
};
Engine E;

void clear_caches() {
    E.lastRGB = 0xFFFFFFFFu;
    E.lastCMYK = 0;
    E.last_component_in = 0xFFFFFFFFu;
    E.lastsep = -1;
    E.lastcomponent = 0;
}

void release_all() {
    E.setting_held = E.matrix_held = false;
    E.cube.clear();
    E.cube.shrink_to_fit();
    E.t.reset();
    clear_caches();
}

// Whether a setting record can be used: its size, its curves' counts and numbers, and its
// matrix name within its field.
bool setting_ok(const UInt8* s, size_t size) {
    if (!s || size < kSepSettingSize) return false;
    // The terminator has to lie inside the 128-byte field, which lets separation_setup use strlen
    // and a Pascal length byte on the name.
    const void* nul = std::memchr(s + kSepMatrixNameAt, 0, kSepMatrixNameEnd - kSepMatrixNameAt);
    if (!nul || static_cast<const UInt8*>(nul) == s + kSepMatrixNameAt) return false;
    const bool four = s16(s) & 0x0008, multi = s16(s) & 0x0010;
    // Flag 0x0008 means four inks and 0x0010 a curve for each ink; otherwise one curve at 1174
    // serves them all.
    const int curves = multi ? (four ? 4 : 3) : 1;
    Curve c;
    for (int k = 0; k < curves; ++k)
        if (!read_curve(s, 1174 + 294 * size_t(k), &c)) return false;
    return true;
}

bool matrix_ok(const UInt8* m, size_t size) {
    if (!m || size < kSepMatrixHeader) return false;
    const int n = s16(m + 2);
    if (n < 2 || n > kSepMaxEdge) return false;
    // An entry is four 16-bit amounts, so an edge of 9 needs 1436 + 729 * 8 = 7268 bytes.
    if (size < kSepMatrixHeader + size_t(n) * size_t(n) * size_t(n) * 8) return false;
    // Sixteen measured ink combinations of three numbers each, followed at 780 by the display's
    // three primaries and white.
    for (size_t at = 204; at < 204 + 36 * 16; at += 12)
        if (!std::isfinite(ext(m + at))) return false;
    for (size_t at = 780; at < 780 + 36 * 4; at += 12)
        if (!std::isfinite(ext(m + at))) return false;
    const double gamma = ext(m + 932);
    // In the matrix flags 0x0010 means that a display gamma is stored, not what the same bit means
    // in the setting. Without it the number is never read, so it may hold anything.
    if ((s16(m) & 0x0010) && !(std::isfinite(gamma) && gamma > 0.01 && gamma < 100)) return false;
    return true;
}

Cie read_cie(const UInt8* p) { return {ext(p), ext(p + 12), ext(p + 24)}; }

SInt16 to_int16(double v) {
    // Both tests are negated so that NaN takes the first branch and never reaches the cast.
    if (!(v > -32768)) return -32768;
    if (!(v < 32767)) return 32767;
    return SInt16(std::trunc(v));
}

// Expects records that setting_ok and matrix_ok have accepted, as it reads at fixed offsets
// without checking again. The tables and the cube are made in locals and moved into the engine at
// the end; the two refusals that return false come before any engine field is written.
bool build(const UInt8* s, const UInt8* m) {
    std::unique_ptr<Tables> t(AllocationRefused("separation tables") ? nullptr
                                                                     : new (std::nothrow) Tables());
    if (!t) return false;
    const int n = s16(m + 2);
    std::vector<SInt16> cube;
    try {
        cube.resize(size_t(n) * size_t(n) * size_t(n) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t i = 0; i < cube.size(); ++i) cube[i] = SInt16(s16(m + kSepMatrixHeader + 2 * i));

    Cie mon[4];
    for (int k = 0; k < 4; ++k) mon[k] = read_cie(m + 780 + 36 * size_t(k));
    cie_init(mon);
    const int mflags = UInt16(s16(m));
    const int sflags = s16(s);
    E.n_colors = (sflags & 0x0008) ? 4 : 3;
    E.multi = sflags & 0x0010;

    const int combos = 1 << E.n_colors;
    Cie measured[16];
    Rgb shown[16];
    for (int k = 0; k < 16; ++k) measured[k] = read_cie(m + 204 + 36 * size_t(k));
    // Flag 0x0002 keeps the brightest combination, normally bare paper, from being forced to pure
    // white; 0x0004 chooses scaling to white alone.
    color_set_rgb(measured, shown, combos, !(mflags & 0x0002), true, mflags & 0x0004);
    std::memset(t->match, 0, sizeof t->match);
    for (int k = 0; k < combos; ++k) {
        t->match[k][0] = to_int16(shown[k].r * 4096.0);
        t->match[k][1] = to_int16(shown[k].g * 4096.0);
        t->match[k][2] = to_int16(shown[k].b * 4096.0);
    }

    if (mflags & 0x0010) {
        const double gamma = ext(m + 932);
        // The exponent 1 / gamma in 16.16 fixed point: a gamma of 2.2 gives 29789.
        const SInt32 e = SInt32(std::trunc(65536.0 / gamma + 0.5));
        for (int j = 0; j <= 1024; ++j) {
            const SInt32 p = FixedPower(FixRatio(short(j), 1024), e);
            t->gamma_map[j] = UInt8(std::clamp((SInt64(p) * 255 + 32768) >> 16, SInt64(0), SInt64(255)));
        }
    } else {
        for (int j = 0; j <= 1024; ++j) t->gamma_map[j] = UInt8((255 * j + 128) / 1024);
    }

    for (int j = 0; j < 256; ++j) {
        // The 0.001 keeps level 255 just short of the last node, so the node after l always
        // exists. With an edge of 9, level 255 gives h = 7.999, l = 7 and a fraction of 32735;
        // without it l would be 8 and interpolation would read past the cube.
        const double h = ((n - 1) - 0.001) / 255.0 * j;
        const int l = int(h);
        t->mat_frac[j] = SInt16((h - l) * 32768.0);
        t->red_index[j] = n * n * l * 4;
        t->green_index[j] = n * l * 4;
        t->blue_index[j] = l * 4;
    }

    int lim[8];
    bool valid = true;
    // A low and a high limit for each ink, in percent. One bad pair drops the limits of all four
    // inks, not just its own.
    for (int k = 0; k < 8; ++k) lim[k] = s16(s + 104 + 2 * size_t(k));
    for (int k = 0; k < 4; ++k)
        if (!(lim[2 * k + 1] > lim[2 * k] && lim[2 * k] >= 0 && lim[2 * k + 1] <= 100)) valid = false;
    int lo[4], hi[4];
    for (int k = 0; k < 4; ++k) {
        // Percent to the cube's scale, where 4096 is full ink: limits of 5 and 95 become 204 and
        // 3891.
        lo[k] = valid ? lim[2 * k] * 4096 / 100 : 0;
        hi[k] = valid ? (lim[2 * k + 1] * 4096 + 50) / 100 : (100 * 4096 + 50) / 100;
    }

    for (int ink = 0; ink < 4; ++ink) {
        // With separate curves but only three inks there is no fourth table, so black borrows the
        // first.
        const bool own = E.multi && (ink < 3 || E.n_colors == 4);
        const int from = own ? ink : 0;
        for (int j = 0; j < 256; ++j)
            t->actual[ink][j] = SInt16(std::clamp(s16(s + 2350 + 512 * size_t(E.multi ? from : 0) + 2 * size_t(j)), 0, 32767));
    }

    // The dot-gain curves, 513 entries an ink, baked into the cube.
    std::vector<SInt16> curve(4 * 513, 0);
    Curve stored[4];
    read_curve(s, 1174, &stored[0]);
    if (E.multi) {
        for (int k = 1; k < E.n_colors; ++k) read_curve(s, 1174 + 294 * size_t(k), &stored[k]);
    }
    for (int ink = 0; ink < 4; ++ink) {
        // Three inks with curves of their own have no black curve: black stays 0.
        if (E.multi && E.n_colors == 3 && ink == 3) continue;
        const Curve& c = stored[E.multi ? ink : 0];
        for (int j = 0; j <= 512; ++j) {
            const double v = std::clamp(table_func(c, j * 0.001953125), -60.0, 60.0);
            // The curve's 1.0 becomes 512 * 8 = 4096. The bound of 60 above keeps v * 512 at 30720
            // or less, inside 16 bits.
            int entry = int(SInt16(std::trunc(v * 512.0 + 0.5))) * 8;
            // The low limit applies to unprinted areas too: at 5 percent an amount of 0 is raised
            // to 204, which comes out as ink byte 12.
            entry = std::min(std::max(entry, lo[ink]), hi[ink]);
            curve[size_t(ink) * 513 + size_t(j)] = SInt16(entry);
        }
    }
    for (size_t i = 0; i < cube.size(); ++i) {
        const int ink = int(i & 3);
        // Rounds an amount of 0 ... 4096 to one of the 513 curve entries: 2048 looks up entry 256.
        // Amounts outside the range take the end entries.
        const int at = std::clamp((int(cube[i]) + 4) >> 3, 0, 512);
        cube[i] = curve[size_t(ink) * 513 + size_t(at)];
    }

    // Nothing from here on can fail. The caches are cleared last because their colours belong to
    // the old tables.
    E.cube = std::move(cube);
    E.t = std::move(t);
    E.edge = n;
    E.b_step = 4;
    E.r_step = long(n) * n * 4;
    E.g_step = long(n) * 4;
    clear_caches();
    return true;
}

// f is a fraction of 32768. Cube amounts stay within 0 ... 4096 after the limits, so the product
// fits an int.
inline SInt16 lerp(SInt16 p, SInt16 q, int f) { return SInt16(p + ((f * (int(q) - int(p))) >> 15)); }

// The cell's eight corners interpolated for the fields first ... last.
void interpolate(UInt32 rgb, int first, int last, int out[4]) {
    // Blends along red first, then green, then blue, which takes seven blends for an ink. Only
    // out[first] to out[last] are written; callers must not read the others.
    const Tables& t = *E.t;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const SInt16* base = E.cube.data() + t.red_index[r] + t.green_index[g] + t.blue_index[b];
    const int fr = t.mat_frac[r], fg = t.mat_frac[g], fb = t.mat_frac[b];
    const long rs = E.r_step, gs = E.g_step, bs = E.b_step;
    for (int k = first; k <= last; ++k) {
        const SInt16 a = lerp(base[k], base[rs + k], fr);
        const SInt16 c = lerp(base[gs + k], base[gs + rs + k], fr);
        const SInt16 d = lerp(base[bs + k], base[bs + rs + k], fr);
        const SInt16 e = lerp(base[gs + bs + k], base[gs + bs + rs + k], fr);
        const SInt16 ac = lerp(a, c, fg), de = lerp(d, e, fg);
        // Full ink is 4096, and 4096 >> 4 is 256, hence the clamp to 255; 2048 gives 128.
        out[k] = std::clamp(lerp(ac, de, fb) >> 4, 0, 255);
    }
}

UInt32 RGB_to_CMYK(UInt32 rgb) {
    int o[4];
    interpolate(rgb, 0, 3, o);
    return UInt32(o[0]) << 24 | UInt32(o[1]) << 16 | UInt32(o[2]) << 8 | UInt32(o[3]);
}
UInt32 RGB_to_CMY(UInt32 rgb) {
    int o[4];
    interpolate(rgb, 0, 2, o);
    return UInt32(o[0]) << 24 | UInt32(o[1]) << 16 | UInt32(o[2]) << 8;
}
UInt8 RGB_to_component(UInt32 rgb, short sep) {
    int o[4];
    interpolate(rgb, sep, sep, o);
    return UInt8(o[sep]);
}

// The parts of the ink combinations, split ink by ink.
void split(UInt16* parts, int count, int bit, short coverage) {
    // Moves the covered share of each part without this ink to the part with it. Taking the rest
    // as p - covered keeps the total at 32767 whatever the rounding. Full coverage has a case of
    // its own because (32767 * 32767) >> 15 is 32766 and would leave a trace unprinted.
    const UInt32 f = UInt32(std::clamp<int>(coverage, 0, 32767));
    for (int k = 0; k < count; ++k) {
        if (k & bit) continue;
        const UInt16 p = parts[k];
        UInt16 covered;
        if (f == 0)
            covered = 0;
        else if (f == 32767)
            covered = p;
        else
            covered = UInt16((f * p) >> 15);
        parts[k | bit] = covered;
        parts[k] = UInt16(p - covered);
    }
}

// Treats the inks as overlapping at random: a combination's area is the product of its inks'
// coverages and of the bare shares of the others. Cyan alone at 16384 gives parts[1] = 16383 and
// parts[0] = 16384, and the result is the sum of the match colours weighted by these areas.
UInt32 neugebauer(const short* coverage, int inks) {
    UInt16 parts[16] = {0};
    const int count = 1 << inks;
    // Yellow splits the whole first, then magenta, cyan and black.
    const UInt16 y = UInt16(std::clamp<int>(coverage[2], 0, 32767));
    parts[4] = y;
    parts[0] = UInt16(32767 - y);
    split(parts, count, 2, coverage[1]);
    split(parts, count, 1, coverage[0]);
    if (inks == 4) split(parts, count, 8, coverage[3]);
    // Neugebauer3 and Neugebauer4 can be called with no setup in force; they give black then.
    if (!E.t) return 0;
    UInt32 out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        SInt32 sum = 0;
        for (int k = 0; k < count; ++k)
            if (parts[k]) sum += (SInt32(parts[k]) * E.t->match[k][ch]) >> 15;
        // Brings the 0 ... 4096 scale to an index into gamma_map: a sum of 2048 gives 510, which
        // is 127 in the map without gamma. Sums outside the range, which unclipped match colours
        // can cause, are held to the ends.
        const int index = std::min(std::max((sum * 255) >> 10, 0), 1023);
        out = (out << 8) | E.t->gamma_map[index];
    }
    return out;
}

}  // namespace

void install_separation_services(const SeparationServices* services) {
    // The table is copied, so the caller's need not outlive the call. Without services
    // separation_setup returns false.
    g_services = services ? *services : SeparationServices{};
}

bool seps_going() { return E.setting_held && E.matrix_held; }

bool setup_seps_records(const UInt8* setting, size_t setting_size, const UInt8* matrix, size_t matrix_size,
                        short* alert) {
    // The old setup goes first, so a refused record leaves the engine idle rather than on the
    // previous setting.
    release_all();
    if (alert) *alert = 0;
    if (!setting_ok(setting, setting_size)) {
        if (alert) *alert = kSeparationNoSettingAlert;
        return false;
    }
    if (!matrix_ok(matrix, matrix_size)) {
        if (alert) *alert = kSeparationNoMatrixAlert;
        return false;
    }
    // alert stays 0 here: memory ran short and neither record is to blame.
    if (!build(setting, matrix)) {
        release_all();
        return false;
    }
    E.setting_held = E.matrix_held = true;
    return true;
}

bool separation_setup_told() { return g_told; }

bool separation_setup(const unsigned char* name) {
    release_all();
    g_told = false;
    if (!name || !g_services.open_settings) return false;
    // The caller's current resource file is put back after the records have been copied out,
    // before any table is built or alert shown.
    const short previous = CurResFile();
    const short file = g_services.open_settings();
    if (file == -1) {
        // The opener tells of a file that is there but cannot be read.
        g_told = g_services.settings_told && g_services.settings_told();
        return false;
    }
    std::vector<UInt8> setting, matrix;
    short alert = 0;
    UseResFile(file);
    if (Handle h = Get1NamedResource('FSEP', name)) {
        setting.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
        ReleaseResource(h);
        // The records are read as stored, whatever order loading brought them into.
        if (g_services.stored_order) g_services.stored_order('FSEP', setting.data(), setting.size());
    }
    // A damaged setting of sufficient size passes both branches without an alert;
    // setup_seps_records then refuses it before it looks at the empty matrix, so the alert names
    // the setting.
    if (setting.size() < kSepSettingSize) {
        alert = kSeparationNoSettingAlert;
    } else if (setting_ok(setting.data(), setting.size())) {
        // The matrix name, NUL-terminated within its field, as a Pascal string.
        unsigned char matrix_name[256] = {0};
        const char* text = reinterpret_cast<const char*>(setting.data() + kSepMatrixNameAt);
        matrix_name[0] = UInt8(std::strlen(text));
        std::memcpy(matrix_name + 1, text, matrix_name[0]);
        if (Handle h = Get1NamedResource('FSMX', matrix_name)) {
            matrix.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
            ReleaseResource(h);
            if (g_services.stored_order) g_services.stored_order('FSMX', matrix.data(), matrix.size());
        }
    }
    UseResFile(previous);
    if (g_services.close_settings) g_services.close_settings(file);
    bool ok = false;
    // A matrix that was not found is still empty here and fails the size check, which gives the
    // matrix alert.
    if (!alert) ok = setup_seps_records(setting.data(), setting.size(), matrix.data(), matrix.size(), &alert);
    // With alert 0 nothing is shown and g_told stays false, which leaves it to the caller to tell
    // the user.
    if (!ok && alert && g_services.stop_alert) {
        g_services.stop_alert(alert);
        g_told = true;
    }
    return ok;
}

void separation_terminate() { release_all(); }

bool temp_separation_setup(const unsigned char* name, bool* did_setup) {
    // A setup in force is used whatever its setting is; name counts only when a new one has to be
    // made.
    if (seps_going()) {
        if (did_setup) *did_setup = false;
        return true;
    }
    if (did_setup) *did_setup = true;
    return separation_setup(name);
}

void temp_separation_terminate(bool did_setup) {
    // Pass on the did_setup of the matching temp_separation_setup; true where the setup was
    // borrowed would take it from its owner.
    if (did_setup) separation_terminate();
}

void colorconvert(const UInt32* src, UInt32* dst, long count) {
    // With no setup dst is left as it was, so callers must check seps_going first if they read it.
    if (!seps_going()) return;
    for (long i = 0; i < count; ++i) {
        const UInt32 p = src[i] & 0x00FFFFFFu;
        // Runs of equal pixels cost one interpolation. The cached pair lasts across calls, and
        // build and release_all clear it when the tables change.
        if (p != E.lastRGB) {
            E.lastRGB = p;
            E.lastCMYK = E.n_colors == 3 ? RGB_to_CMY(p) : RGB_to_CMYK(p);
        }
        dst[i] = E.lastCMYK;
    }
}

void colorconvertcomponent(const UInt32* src, UInt8* dst, long count, short sep) {
    if (!seps_going() || sep < 0 || sep > 3) return;
    // The cached byte belongs to one ink, so a change of ink empties the cache.
    if (sep != E.lastsep) {
        E.lastsep = sep;
        E.last_component_in = 0xFFFFFFFFu;
        E.lastcomponent = 0;
    }
    for (long i = 0; i < count; ++i) {
        const UInt32 p = src[i] & 0x00FFFFFFu;
        if (p != E.last_component_in) {
            E.last_component_in = p;
            E.lastcomponent = RGB_to_component(p, sep);
        }
        // Byte i never lies beyond word i, so when dst overlays src only pixels already read are
        // overwritten.
        dst[i] = E.lastcomponent;
    }
}

void colorunconvert(const UInt32* src, UInt32* dst, long count) {
    if (!seps_going()) return;
    const Tables& t = *E.t;
    for (long i = 0; i < count; ++i) {
        const UInt32 w = src[i];
        // The ink byte is not used as a coverage directly: the setting's table gives what it
        // really covers in print.
        const int c = t.actual[0][(w >> 24) & 0xFF], m = t.actual[1][(w >> 16) & 0xFF];
        const int y = t.actual[2][(w >> 8) & 0xFF], k = t.actual[3][w & 0xFF];
        dst[i] = E.n_colors == 4 ? Neugebauer4(short(c), short(m), short(y), short(k))
                                 : Neugebauer3(short(c), short(m), short(y));
    }
}

void separation_printable(UInt32* colour) {
    // With no setup the colour stays entirely unchanged, its top byte included.
    if (!colour || !seps_going()) return;
    UInt32 w = *colour;
    colorconvert(&w, &w, 1);
    colorunconvert(&w, &w, 1);
    *colour = w & 0x00FFFFFFu;
}

UInt32 Neugebauer3(short c, short m, short y) {
    // The black coverage is a filler: with three inks neugebauer does not read it.
    const short cov[4] = {c, m, y, 0};
    return neugebauer(cov, 3);
}

UInt32 Neugebauer4(short c, short m, short y, short k) {
    const short cov[4] = {c, m, y, k};
    return neugebauer(cov, 4);
}
