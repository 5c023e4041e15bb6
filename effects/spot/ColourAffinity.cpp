#include "effects/spot/ColourAffinity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/VectorClones.h"
#include "platform/core/MacMemory.h"

AffinitySettings affinity;

namespace {

// sRGB primaries, D65 white, row by row; scaled by 1/255 on first use.
float R2C[3][3] = {{0.412453f, 0.357580f, 0.180423f},
                   {0.212671f, 0.715160f, 0.072169f},
                   {0.019334f, 0.119193f, 0.950227f}};
bool inited = false;
// Not the exact reciprocal of the matrix's white: neutral greys keep a slight tint.
constexpr float kWhiteRecip[3] = {1.05244f, 1.0f, 0.919553f};
constexpr float kLinearLimit = 0.008856f;
constexpr double kThird = 0.3333333134651184;  // 1/3 in single precision
constexpr float kTurn = 6.2831855f;

float cube_root(float t) { return float(std::pow(double(t), kThird)); }

// The arithmetic of the single colour's functions, inline so that a row's loops take it too.
inline void xyz_of(const float (&m)[3][3], UInt32 pixel, float& X, float& Y, float& Z) {
    const float r = float((pixel >> 16) & 0xFF), g = float((pixel >> 8) & 0xFF),
                b = float(pixel & 0xFF);
    X = m[0][0] * r + m[0][1] * g + m[0][2] * b;
    Y = m[1][0] * r + m[1][1] * g + m[1][2] * b;
    Z = m[2][0] * r + m[2][1] * g + m[2][2] * b;
}
// f(t) of a white-scaled channel given its cube root (read only above the linear limit).
inline float f_of(float t, float root) { return t > kLinearLimit ? root : 7.787f * t + 0.13793f; }
inline void lab_of(float y, float fx, float fy, float fz, float& L, float& a, float& b) {
    L = y > kLinearLimit ? 116.0f * fy - 16.0f : 903.3f * y;
    a = 500.0f * (fx - fy);
    b = 200.0f * (fy - fz);
}
inline float dist_of(float L, float a, float b, const LABcolor& q) {
    const float dl = L - q.L, da = a - q.a, db = b - q.b;
    return std::sqrt(dl * dl + da * da + db * db);
}
inline float sat_dist_of(float a, float b, float centre_sat) {
    return std::fabs(std::sqrt(a * a + b * b) - centre_sat);
}
inline float lum_dist_of(float L, const LABcolor& centre) { return std::fabs(centre.L - L); }

// t^kThird of every t above the linear limit (up to the white's 1.06), the same float as
// cube_root gives, several times faster: the cube root from a guess of the float's bits, two
// Newton steps in single precision (1e-6) and a Halley step in double; times t^(1/3 - kThird)
// = t^-d, d = 2^-24 / 3, as 1 - d ln t + (d ln t)^2 / 2 with ln t from the exponent and an
// arc tangent series (within 2e-5). The double found lies within 3e-13 of the exact power, pow's
// within an ulp. Where it moved by 1e-11 either way rounds to different floats, a float's
// rounding boundary lies near: the lane is marked unsure (about 1 in 4,000) and cube_roots_of
// takes cube_root there. A t at or below the limit gives 0, sure.
constexpr double kPowerTrim = 1.0 / (3.0 * 16777216.0);  // 1/3 - kThird, exactly
constexpr double kNearBoundary = 1e-11;
LUMIVAR_AVX2_CLONES LUMIVAR_UNTRAPPED void cube_roots(const float* t, float* out,
                                                      unsigned char* unsure, long n) {
    for (long i = 0; i < n; ++i) {
        const bool cube = t[i] > kLinearLimit;
        const float ti = cube ? t[i] : 1.0f;
        UInt32 bits;
        __builtin_memcpy(&bits, &ti, 4);
        const UInt32 guess = UInt32(int(float(int(bits)) * (1.0f / 3.0f))) + 709958130u;
        float y;
        __builtin_memcpy(&y, &guess, 4);
        y = y - (y * y * y - ti) / (3.0f * y * y);
        y = y - (y * y * y - ti) / (3.0f * y * y);
        const UInt32 mantissa = (bits & 0x7FFFFFu) | 0x3F800000u;
        float m;
        __builtin_memcpy(&m, &mantissa, 4);
        const float u = (m - 1.0f) / (m + 1.0f), u2 = u * u;
        const float ln = float(int(bits >> 23) - 127) * 0.6931472f +
                         2.0f * u * (1.0f + u2 * (1.0f / 3 + u2 * (1.0f / 5 + u2 * (1.0f / 7))));
        const double T = ti, Y = y, Y3 = Y * Y * Y;
        const double root = Y * (Y3 + 2.0 * T) / (2.0 * Y3 + T);
        const double d = kPowerTrim * double(ln);
        const double power = root * (1.0 - d + 0.5 * d * d);
        const float below = float(power * (1.0 - kNearBoundary)),
                    above = float(power * (1.0 + kNearBoundary));
        out[i] = cube ? float(power) : 0.0f;
        unsure[i] = cube && below != above;
    }
}

// The white-scaled X, Y and Z of a block of pixels, then their L*a*b*, as RGBtoLAB.
LUMIVAR_AVX2_CLONES void white_scaled_channels(const UInt32* pixels, long n, float* x, float* y,
                                               float* z) {
    float m[3][3];
    std::memcpy(m, R2C, sizeof m);
    for (long i = 0; i < n; ++i) {
        float X, Y, Z;
        xyz_of(m, pixels[i], X, Y, Z);
        x[i] = X * kWhiteRecip[0], y[i] = Y * kWhiteRecip[1], z[i] = Z * kWhiteRecip[2];
    }
}

LUMIVAR_AVX2_CLONES void lab_of_channels(long n, const float* x, const float* y, const float* z,
                                         const float* rx, const float* ry, const float* rz,
                                         float* L, float* a, float* b) {
    for (long i = 0; i < n; ++i)
        lab_of(y[i], f_of(x[i], rx[i]), f_of(y[i], ry[i]), f_of(z[i], rz[i]), L[i], a[i], b[i]);
}

// potential_function's terms in its order, from a block's L*a*b*.
LUMIVAR_AVX2_CLONES void potentials_of_lab(const AffinitySettings& s, long k, const float* L,
                                           const float* a, const float* b, float* v) {
    const LABcolor centre = s.lab_center;
    const float hue = s.lab_hue, sat = s.lab_sat, hue_weight = s.hue_weighting;
    for (long i = 0; i < k; ++i) v[i] = 0.0f;
    if (s.dist_weighting != 0.0f) {
        const float w = 0.01f * s.dist_weighting;
        for (long i = 0; i < k; ++i) v[i] += w * dist_of(L[i], a[i], b[i], centre);
    }
    if (hue_weight != 0.0f)
        for (long i = 0; i < k; ++i)
            v[i] += hue_weight * LABhuedist(LABcolor{L[i], a[i], b[i]}, hue);
    if (s.sat_weighting != 0.0f) {
        const float w = 0.01f * s.sat_weighting;
        for (long i = 0; i < k; ++i) v[i] += w * sat_dist_of(a[i], b[i], sat);
    }
    if (s.lum_weighting != 0.0f) {
        const float w = 0.01f * s.lum_weighting;
        for (long i = 0; i < k; ++i) v[i] += w * lum_dist_of(L[i], centre);
    }
}

}  // namespace

void InitCIE() {
    const float scale = 0.003921569f;
    for (auto& row : R2C)
        for (float& v : row) v *= scale;
    inited = true;
}

void RGBtoXYZ(UInt32 pixel, XYZcolor& out) {
    if (!inited) InitCIE();
    xyz_of(R2C, pixel, out.X, out.Y, out.Z);
}

float cie_f(float t) { return f_of(t, t > kLinearLimit ? cube_root(t) : 0.0f); }

void RGBtoLAB(UInt32 pixel, LABcolor& out) {
    XYZcolor c;
    RGBtoXYZ(pixel, c);
    const float x = c.X * kWhiteRecip[0], y = c.Y * kWhiteRecip[1], z = c.Z * kWhiteRecip[2];
    lab_of(y, cie_f(x), cie_f(y), cie_f(z), out.L, out.a, out.b);
}

float LABhue(const LABcolor& c) {
    if (c.a == 0.0f && c.b == 0.0f) return 0.0f;
    float h = float(std::atan2(double(c.b), double(c.a)));
    if (h < 0.0f) h += kTurn;
    return h / kTurn;
}

float LABdist(const LABcolor& p, const LABcolor& q) { return dist_of(p.L, p.a, p.b, q); }

float LABhuedist(const LABcolor& c, float centre_hue) {
    float d = LABhue(c) - centre_hue;
    if (d > 0.5f) d -= 1.0f;
    else if (d < -0.5f) d += 1.0f;
    return std::fabs(d);
}

float LABsatdist(const LABcolor& c, float centre_sat) { return sat_dist_of(c.a, c.b, centre_sat); }

float LABlumdist(const LABcolor& c, const LABcolor& centre) { return lum_dist_of(c.L, centre); }

void InitLABdist(UInt32 centre, LABcolor& lab, float& hue, float& sat) {
    RGBtoLAB(centre, lab);
    hue = LABhue(lab);
    sat = std::sqrt(lab.a * lab.a + lab.b * lab.b);
}

float potential_function(UInt32 pixel) {
    const AffinitySettings& s = affinity;
    LABcolor p;
    RGBtoLAB(pixel, p);
    float v = 0.0f;
    if (s.dist_weighting != 0.0f) v += 0.01f * s.dist_weighting * LABdist(p, s.lab_center);
    if (s.hue_weighting != 0.0f) v += s.hue_weighting * LABhuedist(p, s.lab_hue);
    if (s.sat_weighting != 0.0f) v += 0.01f * s.sat_weighting * LABsatdist(p, s.lab_sat);
    if (s.lum_weighting != 0.0f) v += 0.01f * s.lum_weighting * LABlumdist(p, s.lab_center);
    return v;
}

void cube_roots_of(const float* t, float* out, long n) {
    constexpr long kBlock = 1024;
    alignas(32) unsigned char unsure[kBlock];
    for (long at = 0; at < n; at += kBlock) {
        const long k = std::min(kBlock, n - at);
        cube_roots(t + at, out + at, unsure, k);
        for (long i = 0; i < k; ++i)
            if (unsure[i]) out[at + i] = cube_root(t[at + i]);
    }
}

void potentials_of_row(const UInt32* pixels, float* out, long n) {
    if (!inited) InitCIE();
    const AffinitySettings& s = affinity;
    constexpr long kBlock = 256;
    // x, y, z, then their cube roots, then L, a, b: each kBlock long.
    alignas(32) float t[3 * kBlock], roots[3 * kBlock], lab[3 * kBlock];
    for (long at = 0; at < n; at += kBlock) {
        const long k = std::min(kBlock, n - at);
        float *const x = t, *const y = t + kBlock, *const z = t + 2 * kBlock;
        white_scaled_channels(pixels + at, k, x, y, z);
        for (long c = 0; c < 3; ++c) cube_roots_of(t + c * kBlock, roots + c * kBlock, k);
        float *const L = lab, *const a = lab + kBlock, *const b = lab + 2 * kBlock;
        lab_of_channels(k, x, y, z, roots, roots + kBlock, roots + 2 * kBlock, L, a, b);
        potentials_of_lab(s, k, L, a, b, out + at);
    }
}

AffinityLookup::AffinityLookup()
    : keys_(new (std::nothrow) UInt32[size_t(1) << kSlotBits]),
      values_(new (std::nothrow) float[size_t(1) << kSlotBits]) {
    if (keys_) std::fill(keys_.get(), keys_.get() + (size_t(1) << kSlotBits), 0xFFFFFFFFu);
}

float AffinityLookup::operator()(UInt32 pixel) {
    const UInt32 colour = pixel & 0x00FFFFFFu;
    if (!keys_ || !values_) return potential_function(colour);
    const UInt32 slot = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
    if (keys_[slot] != colour) {
        keys_[slot] = colour;
        values_[slot] = potential_function(colour);
    }
    return values_[slot];
}

void convert_to_affinity_LAB(picture_database db, const Rect* r, FracProc progress) {
    if (!db.valid() || !r) return;
    const short n = short(r->right - r->left), height = short(r->bottom - r->top);
    if (n <= 0 || height <= 0) return;
    std::unique_ptr<UInt32[]> row(
        AllocationRefused("colour affinity rows") ? nullptr : new (std::nothrow) UInt32[size_t(n)]);
    if (!row) return;
    AffinityLookup lookup;
    for (short y = r->top; y < r->bottom; ++y) {
        RIP_pb_get(db, y, r->left, n, row.get());
        for (short x = 0; x < n; ++x) {
            const float v = lookup(row[x]);
            std::memcpy(&row[x], &v, 4);
        }
        RIP_pb_put(db, y, r->left, n, row.get());
        if (progress) progress(float(y - r->top) / float(height));
    }
}
