/*
 * Works along a run of pixels, skipping those without coverage. A Glow call first turns the
 * current colour and opacity into one set of darkening amounts, then finds a target for each
 * covered pixel and moves the pixel towards it by a weight made of coverage, opacity and, in modes
 * 2 and 3, the mask. glow_vector hands the whole run to glow_layer_vector when the state writes
 * transparency. Nothing is kept between calls.
 */
#include "plugins/builtin/GlowBrush/GlowVectors.h"

#include <algorithm>
#include <cmath>

namespace glow_brush {

namespace {

int channel(UInt32 p, int shift) { return int((p >> shift) & 0xFF); }
int clamp255(int v) { return std::clamp(v, 0, 255); }
// The engine's opacity runs from 0 to 1.0; held there, no product below can overflow.
SInt32 opacity_of(const BrushStateRec* s) { return std::clamp<SInt32>(s->opacity, 0, 0x10000); }
int mask_byte(const VectorBrushMessage* m, int i) { return m->mask ? channel(m->mask[i], 24) : 0; }

// A 15-bit weight (32768 = 1.0) of one pixel; -1 when the mode paints nothing.
int weight(const VectorBrushMessage* m, const BrushStateRec* s, int i, int rounding) {
    // Without a mask, mask_byte gives 0, so mode 2 yields weight 0 and mode 3 behaves as if fully
    // unmasked.
    const int cov = m->coverage[i];
    switch (m->flags & kVectorMaskModeBits) {
        case 1: return int((SInt64(cov) * s->opacity_16447 + 64) >> 7);
        case 2: return int((SInt64(mask_byte(m, i)) * s->opacity_516 * cov + rounding) >> 10);
        case 3: return int((SInt64(255 - mask_byte(m, i)) * s->opacity_516 * cov + rounding) >> 10);
        default: return -1;
    }
}

// c moved towards t by the weight, rounded half up (the shift floors negative steps).
int towards(int c, int t, int w) { return c + (((t - c) * w + 16384) >> 15); }

struct darkening {
    int d[3];
};
// How much each channel loses before the colour is added. Before truncation the three amounts sum
// to the colour's own sum times the opacity. Pure red at 1.0: sum 255, rest 510, k 0.5, giving 0,
// 127, 127. White has rest 0, so k is set to 0 to avoid the division.
darkening darkening_of(UInt32 color, SInt32 opacity) {
    const int c[3] = {channel(color, 16), channel(color, 8), channel(color, 0)};
    const int sum = c[0] + c[1] + c[2], rest = 765 - sum;
    const double k = rest == 0 ? 0.0 : double(sum) * (double(opacity) / 65536.0) / double(rest);
    darkening out;
    for (int j = 0; j < 3; ++j) out.d[j] = int(std::trunc(double(255 - c[j]) * k));
    return out;
}

// Darkens, adds the colour, then gives half of each channel's excess over 255 to each of the other
// two. Grey 100 under pure red at 1.0: a is 355, 0, 0, the excess is 100, and the target is 255,
// 50, 50.
void targets(UInt32 color, const darkening& dk, const int px[3], int out[3]) {
    const int c[3] = {channel(color, 16), channel(color, 8), channel(color, 0)};
    int a[3], over[3];
    for (int j = 0; j < 3; ++j) {
        a[j] = c[j] + std::max(0, px[j] - dk.d[j]);
        over[j] = std::max(0, a[j] - 255);
    }
    out[0] = clamp255(a[0] + ((over[1] + over[2] + 1) >> 1));
    out[1] = clamp255(a[1] + ((over[0] + over[2] + 1) >> 1));
    out[2] = clamp255(a[2] + ((over[0] + over[1] + 1) >> 1));
}

UInt32 pack(UInt32 top, const int c[3]) { return (top & 0xFF000000u) | UInt32(c[0] << 16 | c[1] << 8 | c[2]); }

}  // namespace

void glow_targets(UInt32 color, SInt32 opacity, int r, int g, int b, int out[3]) {
    const int px[3] = {r, g, b};
    targets(color, darkening_of(color, opacity), px, out);
}

// Dark values fall and light ones rise: 64 gives 32, 192 gives 224, while 0 and 255 stay put.
int overlay_target(int c) { return c < 128 ? (2 * c * c) / 255 : 255 - ((255 - c) * (511 - 2 * c)) / 255; }

void glow_vector(VectorBrushMessage* m, BrushStateRec* s) {
    if (s->write_transparency) return glow_layer_vector(m, s);
    if (m->count <= 0) return;
    const darkening dk = darkening_of(s->cur_color, opacity_of(s));
    for (int i = 0; i < m->count; ++i) {
        if (!m->coverage[i]) continue;
        const int w = weight(m, s, i, 512);
        if (w < 0) continue;
        const UInt32 p = m->dest[i];
        const int px[3] = {channel(p, 16), channel(p, 8), channel(p, 0)};
        int t[3], out[3];
        targets(s->cur_color, dk, px, t);
        for (int j = 0; j < 3; ++j) out[j] = towards(px[j], t[j], w);
        m->dest[i] = pack(p, out);
    }
}

void glow_layer_vector(VectorBrushMessage* m, BrushStateRec* s) {
    if (m->count <= 0) return;
    const darkening dk = darkening_of(s->cur_color, opacity_of(s));
    const int mode = m->flags & kVectorMaskModeBits;
    for (int i = 0; i < m->count; ++i) {
        const int cov = m->coverage[i];
        if (!cov) continue;
        const UInt32 p = m->dest[i];
        const int a = channel(p, 24);
        const int px[3] = {channel(p, 16), channel(p, 8), channel(p, 0)};
        // What shows of the pixel through its transparency is what glows.
        const int e = (255 - a) * 16512;
        // 16512 / 2^22 is slightly more than 1/255, so an opaque pixel (a == 0) keeps its exact
        // channels: 255 * 255 * 16512 >> 22 is 255. The product still fits in 31 bits.
        const int seen[3] = {(px[0] * e) >> 22, (px[1] * e) >> 22, (px[2] * e) >> 22};
        int t[3];
        targets(s->cur_color, dk, seen, t);
        int h;
        // h is the dab's own opacity at this pixel, 0 to 255. Modes other than 2 and 3 all use
        // coverage alone here, whereas glow_vector skips modes it does not know.
        if (mode == 2 || mode == 3) {
            const int mb = mode == 2 ? mask_byte(m, i) : 255 - mask_byte(m, i);
            h = int((SInt64(s->opacity_516) * cov * mb + 512) >> 17);
        } else {
            h = int((SInt64(opacity_of(s)) * cov) >> 16);
        }
        if (h <= 0) continue;
        // A full dab, or a pixel that was wholly transparent, takes the target outright; blending
        // with the old channels would bring in colour that did not show.
        if (h >= 255 || a == 255) {
            m->dest[i] = UInt32(255 - std::min(h, 255)) << 24 | UInt32(t[0] << 16 | t[1] << 8 | t[2]);
            continue;
        }
        int f, k;
        if (a == 0) {
            f = h * 257;
            k = 255;
        } else {
            // k is the combined opacity of dab and pixel, f the dab's share of it in 16.16. With h
            // 128 and a 128, k is 128 + 63 = 191, f is about 0.67 and the stored transparency is
            // 64. h is at least 1 here, so k is never 0.
            k = h + (((255 - h) * (255 - a) * 257) >> 16);
            f = (h * 65536) / k;
        }
        int out[3];
        for (int j = 0; j < 3; ++j) out[j] = px[j] + int((SInt64(t[j] - px[j]) * f) >> 16);
        m->dest[i] = UInt32(255 - k) << 24 | UInt32(out[0] << 16 | out[1] << 8 | out[2]);
    }
}

void overlay_vector(VectorBrushMessage* m, BrushStateRec* s) {
    if (m->count <= 0) return;
    for (int i = 0; i < m->count; ++i) {
        const int cov = m->coverage[i];
        if (!cov) continue;
        int w;
        switch (m->flags & kVectorMaskModeBits) {
            // Coverage 255 at opacity 1.0 gives 32640, just short of 32768. As the blend below
            // floors, a step up can then end one level short: 192 goes to 223, not 224.
            case 1: w = int((SInt64(cov) * opacity_of(s)) >> 9); break;
            case 2:
            case 3: w = weight(m, s, i, 256); break;
            default: continue;
        }
        const UInt32 p = m->dest[i];
        int out[3];
        for (int j = 0; j < 3; ++j) {
            const int c = channel(p, 16 - 8 * j);
            out[j] = c + ((overlay_target(c) - c) * w >> 15);
        }
        m->dest[i] = pack(p, out);
    }
}

}  // namespace glow_brush
