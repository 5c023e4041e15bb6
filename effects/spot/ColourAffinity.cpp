#include "effects/spot/ColourAffinity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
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

}  // namespace

void InitCIE() {
    const float scale = 0.003921569f;
    for (auto& row : R2C)
        for (float& v : row) v *= scale;
    inited = true;
}

void RGBtoXYZ(UInt32 pixel, XYZcolor& out) {
    if (!inited) InitCIE();
    const float r = float((pixel >> 16) & 0xFF), g = float((pixel >> 8) & 0xFF), b = float(pixel & 0xFF);
    out.X = R2C[0][0] * r + R2C[0][1] * g + R2C[0][2] * b;
    out.Y = R2C[1][0] * r + R2C[1][1] * g + R2C[1][2] * b;
    out.Z = R2C[2][0] * r + R2C[2][1] * g + R2C[2][2] * b;
}

float cie_f(float t) { return t > kLinearLimit ? cube_root(t) : 7.787f * t + 0.13793f; }

void RGBtoLAB(UInt32 pixel, LABcolor& out) {
    XYZcolor c;
    RGBtoXYZ(pixel, c);
    const float x = c.X * kWhiteRecip[0], y = c.Y * kWhiteRecip[1], z = c.Z * kWhiteRecip[2];
    float fy;
    if (y > kLinearLimit) {
        fy = cube_root(y);
        out.L = 116.0f * fy - 16.0f;
    } else {
        fy = 7.787f * y + 0.13793f;
        out.L = 903.3f * y;
    }
    out.a = 500.0f * (cie_f(x) - fy);
    out.b = 200.0f * (fy - cie_f(z));
}

float LABhue(const LABcolor& c) {
    if (c.a == 0.0f && c.b == 0.0f) return 0.0f;
    float h = float(std::atan2(double(c.b), double(c.a)));
    if (h < 0.0f) h += kTurn;
    return h / kTurn;
}

float LABdist(const LABcolor& p, const LABcolor& q) {
    const float dl = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

float LABhuedist(const LABcolor& c, float centre_hue) {
    float d = LABhue(c) - centre_hue;
    if (d > 0.5f) d -= 1.0f;
    else if (d < -0.5f) d += 1.0f;
    return std::fabs(d);
}

float LABsatdist(const LABcolor& c, float centre_sat) {
    return std::fabs(std::sqrt(c.a * c.a + c.b * c.b) - centre_sat);
}

float LABlumdist(const LABcolor& c, const LABcolor& centre) { return std::fabs(centre.L - c.L); }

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
