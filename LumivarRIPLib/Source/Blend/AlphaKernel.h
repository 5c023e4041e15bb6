// The common loop of the mask_flat_alpha combine procedures: premultiplied single precision,
// the source scaled by the opacity, the whole destination word replaced.
#pragma once

#include "LumivarRIPLib/Source/Blend/AlphaBlend.h"
#include "LumivarRIPLib/Source/Blend/CombineSelection.h"

namespace rip_blend {

// F::Channel(cs, cb, as, ab, x) gives one premultiplied result channel; x is the channel of the
// family's blend colour for the hue-model families and unused otherwise.
template <class F>
RIP_BLEND_INLINE void RunAlpha(UInt32* dst, UInt32* src, short count) {
    const float factor = OpacityFactor(CombineSelection::opacity);
    for (int i = 0; i < count; ++i) {
        const UInt32 dw = dst[i];
        const UInt32 sw = src[i];
        FPixel s = Premultiplied(sw);
        const FPixel b = Premultiplied(dw);
        Scale(factor, s);
        FPixel x{1.0f, 0.0f, 0.0f, 0.0f};
        if constexpr (F::kHasBlendColor) x = Premultiplied(F::BlendColor(dw, sw));
        const float ao = s.a + b.a - s.a * b.a;
        dst[i] = RIP_unpremultiply_alpha(ao, F::Channel(s.r, b.r, s.a, b.a, x.r),
                                         F::Channel(s.g, b.g, s.a, b.a, x.g),
                                         F::Channel(s.b, b.b, s.a, b.a, x.b));
    }
}

// The hue-model families: the blend colour where both pixels cover, each pixel alone elsewhere.
template <UInt32 (*Blend)(UInt32 dw, UInt32 sw)>
struct HueModelAlpha {
    static constexpr bool kHasBlendColor = true;
    // The blend colour with mask byte 0, so that it converts with alpha exactly 1.
    RIP_BLEND_INLINE static UInt32 BlendColor(UInt32 dw, UInt32 sw) {
        return Blend(dw, sw) & 0x00FFFFFFu;
    }
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float x) {
        return x * (as * ab) + cs * (1.0f - ab) + cb * (1.0f - as);
    }
};

}  // namespace rip_blend

#define RIP_FC_DEFINE_ALPHA(family)                                                 \
    void RIP_fc_##family##_mask_flat_alpha(UInt32* dst, UInt32* src, short count) { \
        rip_blend::RunAlpha<RIP_FC_ALPHA_##family>(dst, src, count);                \
    }
