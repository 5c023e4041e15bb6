/*
 * Shades the preview sphere and converts between a light vector, its highlight's place and slider
 * angles. compute_map evaluates the lighting once per map entry, and shade_sphere reads the pixels
 * inside the disc from that map through get_emap, so a changed light needs a new map.
 * marker_position and light_for_highlight are two directions of one relation: the highlight's
 * normal lies halfway between the light and the viewer straight above.
 */
#include "plugins/builtin/BurnAndTear/LightingPreview.h"

#include <algorithm>
#include <cmath>

#include "plugins/builtin/BurnAndTear/EdgeEffect.h"

namespace edge_layers {

namespace {

constexpr double kExposure = 1.414;

emap_entry lighting_of(const preview_light& l, double nx, double ny, double nz) {
    emap_entry e{0, 0, 0, 0};
    const double d = nx * l.x + ny * l.y + nz * l.z;
    double r = 0, g = 0, b = 0, h = 0;
    if (d >= 0) r = l.red * l.intensity * d, g = l.green * l.intensity * d, b = l.blue * l.intensity * d;
    // k is the normal's product with the sum of the light and the view direction (0, 0, 1), so o
    // starts as the squared cosine to the halfway direction. For a light of (0, 0, -1) that sum is
    // zero, and the test on k avoids the division. With count 3 the squarings give the cosine to
    // the 16th power.
    const double k = nz * (1 + l.z) + ny * l.y + nx * l.x;
    if (!(k < 0 || k * k < 1e-10)) {
        double o = k * k / ((1 + l.z) * (1 + l.z) + l.y * l.y + l.x * l.x);
        for (int i = 0; i < l.count; ++i) {
            o *= o;
            if (o < 1e-10) {
                o = 0;
                break;
            }
        }
        h = o * l.intensity;
    }
    // A value of 1 becomes 5791 (4096 * 1.414, truncated); the clamp keeps strong lights within
    // int16_t.
    const auto q = [](double v) { return int16_t(std::max(-32768.0, std::min(32767.0, std::trunc(v * 4096 * kExposure)))); };
    e.highlight = q(h), e.red = q(r), e.green = q(g), e.blue = q(b);
    return e;
}

}  // namespace

std::vector<emap_entry> compute_map(const preview_light& l) {
    std::vector<emap_entry> map(size_t(kMapIndex) * kMapIndex);
    for (int i = 0; i < kMapIndex; ++i)
        for (int j = 0; j < kMapIndex; ++j) {
            const double x = -1 + j * 2.0 / 64, y = -1 + i * 2.0 / 64, o = 1 - x * x - y * y;
            double nx = x, ny = y, nz = 0;
            if (o > 0) nz = std::sqrt(o);
            else {
                // Outside the disc the normal is laid on the rim, so samples that straddle the rim
                // still blend unit normals' lighting.
                const double len = std::sqrt(x * x + y * y);
                nx /= len, ny /= len;
            }
            map[size_t(i) * kMapIndex + size_t(j)] = lighting_of(l, nx, ny, nz);
        }
    return map;
}

emap_entry get_emap(const std::vector<emap_entry>& map, int u, int v) {
    const auto split = [](int w, int* index, int* fraction) {
        w = std::max(-4096, std::min(4096, w));
        // At 4096 the step back by 1 gives index 63 and fraction 4095, so the neighbour at index +
        // 1 stays inside the map. For -1, p is -32: the shift rounds down to index 31 and the
        // fraction is 4064.
        const int p = w * kMapOffset - (w == 4096 ? 1 : 0);
        *index = kMapOffset + (p >> 12);
        *fraction = p & 4095;
    };
    int c, fc, r, fr;
    split(u, &c, &fc);
    split(v, &r, &fr);
    const auto at = [&](int row, int col) { return map[size_t(row) * kMapIndex + size_t(col)]; };
    const auto mix = [](int a, int b, int f) { return a + (((b - a) * f) >> 12); };
    const emap_entry a = at(r, c), b = at(r + 1, c), cc = at(r, c + 1), d = at(r + 1, c + 1);
    emap_entry out;
    out.highlight = int16_t(mix(mix(a.highlight, b.highlight, fr), mix(cc.highlight, d.highlight, fr), fc));
    out.red = int16_t(mix(mix(a.red, b.red, fr), mix(cc.red, d.red, fr), fc));
    out.green = int16_t(mix(mix(a.green, b.green, fr), mix(cc.green, d.green, fr), fc));
    out.blue = int16_t(mix(mix(a.blue, b.blue, fr), mix(cc.blue, d.blue, fr), fc));
    return out;
}

std::vector<uint32_t> shade_sphere(const std::vector<emap_entry>& map, int width, int height, int scale) {
    std::vector<uint32_t> out(size_t(std::max(0, width)) * size_t(std::max(0, height)), 0);
    const int hw = std::max(1, (width - 1) / 2), hh = std::max(1, (height - 1) / 2);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            const int u = (j * 4096 - hw * 4096) / hw, v = (hh * 4096 - i * 4096) / hh;
            if (int64_t(u) * u + int64_t(v) * v >= int64_t(4096) * 4096 + 1) continue;
            const emap_entry e = get_emap(map, u, v);
            const auto ch = [&](int c) {
                const int hl = e.highlight * scale / 4096, cv = c * scale / 4096;
                return uint32_t(std::max(0, std::min(255, ((hl + cv) * 255) >> 12)));
            };
            out[size_t(i) * size_t(width) + size_t(j)] = (ch(e.red) << 16) | (ch(e.green) << 8) | ch(e.blue);
        }
    return out;
}

void marker_position(const preview_light& l, int width, int height, int* h, int* v) {
    double mx = 0, my = 0;
    if (l.z < 0.99999) {
        // A light on the horizon, (1, 0, 0), has its marker at sin 45 degrees, 0.707 of the
        // radius; light_for_highlight doubles the angle to get back.
        const double th = std::fabs(std::acos(std::max(-1.0, std::min(1.0, l.z)))) * 0.5, s = std::sin(th);
        const double phi = std::atan2(l.y, l.x);
        mx = s * std::cos(phi), my = s * std::sin(phi);
    }
    *h = int((mx + 1) * 0.5 * (width - 1));
    *v = int((1 - my) * 0.5 * (height - 1));
}

void light_for_highlight(double x, double y, double out[3]) {
    double z = 0;
    if (x * x + y * y < 1) z = std::sqrt(1 - x * x - y * y);
    else {
        const double len = std::sqrt(x * x + y * y);
        x /= len, y /= len;
    }
    const double th = std::fabs(std::acos(z)), phi = std::atan2(y, x);
    out[0] = std::sin(2 * th) * std::cos(phi);
    out[1] = std::sin(2 * th) * std::sin(phi);
    out[2] = std::cos(2 * th);
}

int arcTanD(double t) {
    const trig_tables& tb = trig();
    const double a = std::isnan(t) ? 0.0 : std::min(std::fabs(t), 1.0e9);
    // A tangent of 0 is the angle 0; the walk below would read before the table's start.
    if (a == 0) return 0;
    // Walks from a rough guess to the first degree whose tangent reaches a, then picks the nearer
    // of it and the one below. For 0.5 (26.57 degrees) the walk goes from 20 up to 27, and 27
    // stays.
    int d = int(std::min(a * 40, 90.0));
    while (d > 0 && tb.sinD[d] > tb.cosD[d] * a) --d;
    while (d < 90 && tb.sinD[d] < tb.cosD[d] * a) ++d;
    if (d > 0 && !(tb.sinD[d] - a * tb.cosD[d] <= a * tb.cosD[d - 1] - tb.sinD[d - 1])) --d;
    return t < 0 ? 180 - d : d;
}

int AngleOfXY(double x, double y) {
    const double a = std::fabs(x), b = std::fabs(y);
    if (a + b == 0) return 0;
    // Dividing the smaller side by the larger keeps the tangent at 1 or below and the divisor
    // above zero.
    const int base = a < b ? 90 - arcTanD(a / b) : arcTanD(b / a);
    if (x >= 0 && y >= 0) return base;
    if (x <= 0 && y >= 0) return 180 - base;
    if (x <= 0 && y <= 0) return 180 + base;
    return 360 - base;
}

// The negated y and the subtraction from 180 cancel out: the vector (0, 1) gives 270, then 90, and
// direction 90.
void light_angles(double lx, double ly, double lz, int* direction, int* height) {
    *direction = 180 - ((AngleOfXY(lx, -ly) + 180) % 360);
    *height = AngleOfXY(std::sqrt(lx * lx + ly * ly), lz);
}

}  // namespace edge_layers
