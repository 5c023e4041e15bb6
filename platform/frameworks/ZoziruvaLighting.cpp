#include "platform/frameworks/ZoziruvaLighting.h"

#include <algorithm>
#include <cmath>

namespace {

short selected_depth_method = Zoziruva::kDepthNone;

SInt32 height(UInt32 p) { return SInt32(p & 0xFFFFFF); }

UInt32 with_height(UInt32 top_from, SInt64 h) {
    h = std::clamp<SInt64>(h, 0, 0xFFFFFF);
    return (top_from & 0xFF000000u) | UInt32(h);
}

void normalise(const float in[3], float out[3]) {
    const float len = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int i = 0; i < 3; ++i) out[i] = len > 0.0f ? in[i] / len : (i == 2 ? 1.0f : 0.0f);
}

ImpastoLight light_of(const CEmap* map) {
    ImpastoLight l{};
    for (int i = 0; i < 3; ++i) {
        l.direction[i] = map->direction[i];
        l.color[i] = 1.0f;
    }
    l.picture = map->picture;
    l.shine = map->shine;
    l.refl = map->refl;
    return l;
}

void light_row(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev, short count,
               bool covered_only) {
    for (int i = 0; i < count; ++i) {
        const UInt32 d = dest[i];
        if (covered_only && (d >> 24) == 0xFF) continue;
        const unsigned w = depth[i] >> 24;
        if (w == 0) continue;
        short n[2];
        map->compute_normals(depth[i], depth[i - 1], prev[i], n);
        dest[i] = Zoziruva::mix_by_coverage(d, map->render_shaded(n, d), w);
    }
}

}  // namespace

UInt32 CEmap::xrender_shade(const CEmap* map, const short normal[2], const ImpastoLight* light,
                            const UInt16 rgb16[3]) {
    const float nx = float(normal[0]) / 2047.0f, ny = float(normal[1]) / 2047.0f;
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    // The light's direction is stored relative to straight above the canvas.
    const float towards[3] = {light->direction[0], light->direction[1], 1.0f + light->direction[2]};
    float l[3];
    normalise(towards, l);
    // Lit relative to a flat surface, so flat paint keeps its colour.
    const float flat = std::max(l[2], 1e-3f);
    const float diffuse = std::max(0.0f, nx * l[0] + ny * l[1] + nz * l[2]) / flat;
    const float pic = float(light->picture) / 4096.0f;
    const float shade = 1.0f + pic * (diffuse - 1.0f);
    // Specular of the half vector between the light and the viewer (0, 0, 1), above the flat
    // surface's own highlight.
    float h[3] = {l[0], l[1], l[2] + 1.0f};
    normalise(h, h);
    const float nh = std::max(0.0f, nx * h[0] + ny * h[1] + nz * h[2]);
    const float spec =
        std::max(0.0f, std::pow(nh, 20.0f) - std::pow(h[2], 20.0f)) * float(light->shine) / 4096.0f;
    const float refl = float(light->refl) / 4096.0f * (1.0f - nz);
    UInt32 out = 0;
    for (int c = 0; c < 3; ++c) {
        const float base = float(rgb16[c]) / 16.0f;
        const float env = float((map->environment >> (16 - 8 * c)) & 0xFF);
        float v = base * shade + 255.0f * spec * light->color[c];
        v = v + (env - v) * refl;
        const int iv = std::clamp(int(std::lround(v)), 0, 255);
        out |= UInt32(iv) << (16 - 8 * c);
    }
    return out;
}

void CEmap::compute_normals(UInt32 depth, UInt32 left, UInt32 above, short normal[2]) const {
    const float k = slope_factor();
    const float fx = float(height(left) - height(depth)) * k;
    const float fy = float(height(depth) - height(above)) * k;
    const float s = 1.0f / std::sqrt(fx * fx + 1.0f + fy * fy);
    normal[0] = short(std::clamp(int(fx * 127.0f * s) * 16, -2047, 2047));
    normal[1] = short(std::clamp(int(fy * 127.0f * s) * 16, -2047, 2047));
}

UInt32 CEmap::render_shaded(const short normal[2], UInt32 colour) const {
    const ImpastoLight light = light_of(this);
    const UInt16 rgb[3] = {UInt16(((colour >> 16) & 0xFF) * 16),
                           UInt16(((colour >> 8) & 0xFF) * 16), UInt16((colour & 0xFF) * 16)};
    return (colour & 0xFF000000u) | xrender_shade(this, normal, &light, rgb);
}

namespace Zoziruva {

UInt32 mix_by_coverage(UInt32 colour, UInt32 shaded, unsigned coverage) {
    if (coverage == 0) return colour;
    const int half = int((coverage * 257) >> 1);
    UInt32 out = colour & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const int a = int((colour >> s) & 0xFF), b = int((shaded >> s) & 0xFF);
        out |= UInt32(a + (((b - a) * half + 16383) >> 15)) << s;
    }
    return out;
}

void apply_impasto(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                   short count) {
    if (!map || count <= 0) return;
    light_row(map, dest, depth, prev_depth, count, false);
}

void apply_impasto_alpha(CEmap* map, UInt32* dest, const UInt32* depth, const UInt32* prev_depth,
                         short count, bool is_document) {
    if (!map || count <= 0) return;
    light_row(map, dest, depth, prev_depth, count, !is_document);
}

void depth_composite_add(UInt32* dest, const UInt32* source, const UInt32*, SInt32, short count) {
    for (int i = 0; i < count; ++i)
        dest[i] = with_height(dest[i], SInt64(height(dest[i])) + height(source[i]) - kFlatHeight);
}

void depth_combine_setup(short method) {
    selected_depth_method =
        (method >= kDepthNone && method <= kDepthCovered) ? method : short(kDepthNone);
}

void call_depth_combine_proc(UInt32* dest, const UInt32* source, const UInt32* second, SInt32 scale,
                             short count) {
    const SInt64 gain = scale;  // 0x78000 is one
    for (int i = 0; i < count; ++i) {
        const SInt64 below = height(dest[i]);
        const SInt64 delta = (SInt64(height(source[i])) - kFlatHeight) * gain / 0x78000;
        switch (selected_depth_method) {
            case kDepthAdd:
                dest[i] = with_height(dest[i], below + delta);
                break;
            case kDepthReplace:
                if (kFlatHeight + delta > below)
                    dest[i] = with_height(dest[i], kFlatHeight + delta);
                break;
            case kDepthCovered: {
                const SInt64 cover = second ? 255 - SInt64(second[i] >> 24) : 255;
                dest[i] = with_height(dest[i], below + delta * cover / 255);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace Zoziruva
