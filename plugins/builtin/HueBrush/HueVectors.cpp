/*
 * Runs six brush methods through one loop, shift, which the exported procedures call with their
 * own kind. Each covered pixel is converted by rgb_hsv, has one or two components moved by a
 * 16-bit weight made of coverage, opacity and perhaps the mask, and is converted back by hsv_rgb.
 * The state is read afresh for each run and nothing is kept between runs.
 */
#include "plugins/builtin/HueBrush/HueVectors.h"

#include <algorithm>

namespace hue_brush {

namespace {

int clamp255(int v) { return std::clamp(v, 0, 255); }
// The shift floors, so with any nonzero weight a downward step moves at least one level, while an
// upward one may not move at all.
int towards(int x, int target, UInt32 w) { return x + int((SInt64(target - x) * SInt64(w)) >> 16); }
// Capped at 0xFFFF so that 1.0 (0x10000) gives 255 instead of 256.
int byte8(SInt32 v) { return int(UInt32(std::clamp<SInt32>(v, 0, 0xFFFF)) >> 8); }

enum class kind { hue, hue_add, hue_sat, sat_add, val_add, val_add_sat_sub };

void shift(VectorBrushMessage* m, BrushStateRec* s, kind k) {
    if (m->count <= 0) return;
    const UInt32 colour = rgb_hsv(s->cur_color);
    const int colour_h = int(colour >> 24), colour_s = int((colour >> 16) & 0xFF);
    const int o8 = byte8(s->opacity), g8 = byte8(s->grain);
    // The cap also keeps the unsigned 32-bit products below from wrapping: 255 * 255 * 0x10000 is
    // 4261478400, just under 2^32.
    const UInt32 op = UInt32(std::clamp<SInt32>(s->opacity, 0, 0x10000));  // the engine's 0 to 1.0
    for (int i = 0; i < m->count; ++i) {
        const UInt32 cov = m->coverage[i];
        if (!cov) continue;
        // A missing mask counts as 0, which gives weight 0 in mode 2 and full effect in mode 3.
        const UInt32 mb = m->mask ? m->mask[i] >> 24 : 0;
        UInt32 w;
        switch (m->flags & kVectorMaskModeBits) {
            case 1: w = (cov * op) >> 8; break;
            case 2: w = (mb * op * cov) >> 16; break;
            case 3: w = ((255 - mb) * cov * op) >> 16; break;
            default: continue;
        }
        const UInt32 hsv = rgb_hsv(m->dest[i]);
        int h = int(hsv >> 24), sat = int((hsv >> 16) & 0xFF), v = int((hsv >> 8) & 0xFF);
        switch (k) {
            case kind::hue: h = hue_step(h, colour_h, w); break;
            // Opacity sets both the weight and the direction: o8 of 128 aims at no change, 255 at
            // 31 steps forward, lower values backward. The mask wraps the target round the circle.
            case kind::hue_add: h = hue_step(h, (h + (o8 - 128) / 4) & 0xFF, w); break;
            case kind::hue_sat:
                h = hue_step(h, colour_h, w);
                sat = towards(sat, colour_s, w);
                break;
            case kind::sat_add: sat = towards(sat, clamp255(sat + (g8 - 128) / 8), w); break;
            case kind::val_add: v = towards(v, clamp255(v + (o8 - 128) / 8), w); break;
            case kind::val_add_sat_sub: {
                int t = o8 - 128;
                // Adding 7 makes the >> 3 below round towards zero for negative t. At o8 255, t is
                // 127, so value aims 7 higher and saturation 15 lower; below 128 the directions
                // swap.
                if (t < 0) t += 7;
                v = towards(v, clamp255(v + (t >> 4)), w);
                sat = towards(sat, clamp255(sat - (t >> 3)), w);
                break;
            }
        }
        const UInt32 back = hsv_rgb(UInt32(h) << 24 | UInt32(sat) << 16 | UInt32(v) << 8);
        m->dest[i] = (m->dest[i] & 0xFF000000u) | (back & 0x00FFFFFFu);
    }
}

}  // namespace

// Hue is first worked out on a circle of 1530 steps, 255 to each sixth, then rounded to a byte.
// Pure green gives 510, then (510 + 3) / 6 = 85. Saturation is 0 just for greys and black, so
// delta is never 0 where it divides; their hue is 0.
UInt32 rgb_hsv(UInt32 pixel) {
    const int r = int((pixel >> 16) & 0xFF), g = int((pixel >> 8) & 0xFF), b = int(pixel & 0xFF);
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const int v = max;
    const int s = v == 0 ? 0 : ((max - min) * 255) / max;
    int h = 0;
    if (s != 0) {
        const int delta = max - min;
        if (r == max)
            h = ((g - b) * 255) / delta;
        else if (g == max)
            h = ((b - r) * 255) / delta + 510;
        else
            h = ((r - g) * 255) / delta + 1020;
        if (h < 0) h += 1530;
        if (h >= 1530) h -= 1530;
        h = (h + 3) / 6;
    }
    return UInt32(h) << 24 | UInt32(s) << 16 | UInt32(v) << 8 | (pixel >> 24);
}

UInt32 hsv_rgb(UInt32 hsv) {
    const int h = int(hsv >> 24), s = int((hsv >> 16) & 0xFF), v = int((hsv >> 8) & 0xFF);
    int r = v, g = v, b = v;
    if (s != 0) {
        int hh = 6 * h;
        // Hue 255 gives 1530, a full turn, and becomes 0: 255 and 0 are the same red, and sector
        // stays within 0 to 5.
        if (hh >= 1530) hh -= 1530;
        const int sector = hh / 255, f = hh % 255;
        const int p = (255 * v - s * v) / 255;
        const int q = (255 * v - v * ((s * f) / 255)) / 255;
        const int t = (255 * v - v * ((s * (255 - f)) / 255)) / 255;
        switch (sector) {
            case 0: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    return (hsv & 0xFF) << 24 | UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
}

int hue_step(int h, int target, UInt32 w) {
    int d = target - h;
    // Brings d into -127 to 128, so an exactly opposite hue is reached forwards. From 250 to 10, d
    // is -240 + 256 = 16; half weight adds 8, and 258 wraps to 2.
    if (d <= -128) d += 256;
    if (d > 128) d -= 256;
    return (h + int((SInt64(d) * SInt64(w)) >> 16)) & 0xFF;
}

void hue_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::hue); }
void hue_add_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::hue_add); }
void hue_sat_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::hue_sat); }
void sat_add_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::sat_add); }
void val_add_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::val_add); }
void val_add_sat_sub_vector(VectorBrushMessage* m, BrushStateRec* s) { shift(m, s, kind::val_add_sat_sub); }

}  // namespace hue_brush
