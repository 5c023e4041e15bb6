// Premultiplied single-precision pixels for the combine procedures that carry the destination's
// own transparency into the result (layers merged into a layer).
#pragma once

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/RIPNumeric.h"
#include "core/FixedMath.h"

// The single-precision number nearest to 1/255.
inline constexpr float kInv255 = 1.0f / 255.0f;

// Alpha 1 - mask byte / 255 and the three channels premultiplied by it.
RIP_BLEND_INLINE void RIP_premultiply_alpha(UInt32 word, float* a, float* r, float* g, float* b) {
    const float alpha = 1.0f - float(word >> 24) * kInv255;
    *a = alpha;
    *r = (float(rip_blend::Red(word)) * kInv255) * alpha;
    *g = (float(rip_blend::Green(word)) * kInv255) * alpha;
    *b = (float(rip_blend::Blue(word)) * kInv255) * alpha;
}

RIP_BLEND_INLINE void RIP_ApplyOpacity(float factor, float* a, float* r, float* g, float* b) {
    *a *= factor;
    *r *= factor;
    *g *= factor;
    *b *= factor;
}

RIP_BLEND_INLINE float ClampChannel(float x) { return x < 0.0f ? 0.0f : (x < 1.0f ? x : 1.0f); }

namespace rip_blend {
// A channel byte from a truncated value; never spills into its neighbours.
RIP_BLEND_INLINE UInt32 ChannelByte(float x) {
    const SInt32 v = truncInt(x);
    return UInt32(v < 0 ? 0 : (v > 255 ? 255 : v));
}
}  // namespace rip_blend

// Back to a pixel word; a result with alpha 0 is a fully transparent black.
RIP_BLEND_INLINE UInt32 RIP_unpremultiply_alpha(float a, float r, float g, float b) {
    if (a == 0.0f) return 0xFF000000u;
    const float scale = 255.0f / a;
    const UInt32 mask = rip_blend::ChannelByte(255.0f - 255.0f * a);
    return (mask << 24) | rip_blend::RGB(rip_blend::ChannelByte(ClampChannel(r) * scale),
                                         rip_blend::ChannelByte(ClampChannel(g) * scale),
                                         rip_blend::ChannelByte(ClampChannel(b) * scale));
}

// Splits a word into its mask byte and channels.
RIP_BLEND_INLINE void RIP_getARGB(UInt32 word, short* m, short* r, short* g, short* b) {
    *m = short(word >> 24);
    *r = short(rip_blend::Red(word));
    *g = short(rip_blend::Green(word));
    *b = short(rip_blend::Blue(word));
}

namespace rip_blend {

struct FPixel {
    float a, r, g, b;
};

RIP_BLEND_INLINE FPixel Premultiplied(UInt32 word) {
    FPixel p;
    RIP_premultiply_alpha(word, &p.a, &p.r, &p.g, &p.b);
    return p;
}

RIP_BLEND_INLINE void Scale(float factor, FPixel& p) {
    RIP_ApplyOpacity(factor, &p.a, &p.r, &p.g, &p.b);
}

RIP_BLEND_INLINE float OpacityFactor(unsigned short op) { return float(op) * (1.0f / 65536.0f); }

// The source scaled by the opacity factor, over the destination; the whole word is replaced.
RIP_BLEND_INLINE UInt32 OverAlpha(UInt32 dw, UInt32 sw, float factor) {
    FPixel s = Premultiplied(sw);
    Scale(factor, s);
    // Over a wholly clear destination the source keeps its own colour: premultiplying and
    // undoing it cancel, and truncating their rounding error would lower a level each time
    // (a picture opened and saved again and again would darken).
    if ((dw >> 24) == 255) {
        if (s.a == 0.0f) return 0xFF000000u;
        return ChannelByte(255.0f - 255.0f * s.a) << 24 | (sw & 0x00FFFFFFu);
    }
    const FPixel b = Premultiplied(dw);
    const float ao = s.a + b.a - s.a * b.a;
    const float keep = 1.0f - s.a;
    return RIP_unpremultiply_alpha(ao, s.r + b.r * keep, s.g + b.g * keep, s.b + b.b * keep);
}

}  // namespace rip_blend
