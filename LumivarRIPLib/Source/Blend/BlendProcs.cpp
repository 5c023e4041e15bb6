// The integer combine procedures of the separable families, normal blending and the mask views.
#include "LumivarRIPLib/Source/Blend/BlendKernel.h"

namespace rip_blend {
namespace {

RIP_BLEND_INLINE UInt32 Source(UInt32, UInt32 s) { return s; }

struct Opacity : Separable<Source> {
    // A fully covering pixel blends at the opacity itself, not one below it.
    static constexpr bool kOpaqueTakesOpacity = true;
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return MixRGB(dw, sw, w);
    }
};

// Normal blending at full opacity: the weights drop the opacity factor.
struct FullOpacity : Separable<Source> {
    static constexpr bool kFullOpacity = true;
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return MixRGB(dw, sw, w);
    }
};

// No mixing step: the weight scales the source before the difference is taken.
struct Difference : Separable<Source> {
    RIP_BLEND_INLINE static UInt32 Channel(UInt32 d, UInt32 s, UInt32 w) {
        const SInt32 x = SInt32(d) - SInt32((s * w) >> 16);
        return UInt32(x < 0 ? -x : x);
    }
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return RGB(Channel(Red(dw), Red(sw), w), Channel(Green(dw), Green(sw), w),
                   Channel(Blue(dw), Blue(sw), w));
    }
};

// The source only where it is strictly brighter than the destination.
struct LighterSource : Separable<Source> {
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return MixRGB(dw, sw, Luminance(dw) < Luminance(sw) ? w : 0u);
    }
};

}  // namespace
}  // namespace rip_blend

using RIP_FC_FAMILY_opacity = rip_blend::Opacity;
using RIP_FC_FAMILY_mul = rip_blend::Separable<rip_blend::Multiply>;
using RIP_FC_FAMILY_screen = rip_blend::Separable<rip_blend::Screen>;
using RIP_FC_FAMILY_overlay = rip_blend::Separable<rip_blend::Overlay>;
using RIP_FC_FAMILY_soft_light = rip_blend::Separable<rip_blend::SoftLight>;
using RIP_FC_FAMILY_hard_light = rip_blend::Separable<rip_blend::HardLight>;
using RIP_FC_FAMILY_darken = rip_blend::Separable<rip_blend::Darken>;
using RIP_FC_FAMILY_lighten = rip_blend::Separable<rip_blend::Lighten>;
using RIP_FC_FAMILY_rev = rip_blend::Separable<rip_blend::Invert>;
using RIP_FC_FAMILY_difference = rip_blend::Difference;
using RIP_FC_FAMILY_zb = rip_blend::LighterSource;

RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, opacity)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, mul)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, screen)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, overlay)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, soft_light)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, hard_light)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, darken)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, lighten)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, rev)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, difference)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, zb)

#define RIP_FC_DEFINE_MAX(family, variant)                                                    \
    RIP_BLEND_LOOP void RIP_fc_max_##variant(UInt32* dst, UInt32* src, short count) {         \
        rip_blend::Run<rip_blend::FullOpacity, rip_blend::Variant::variant>(dst, src, count); \
    }
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_MAX, max)
#undef RIP_FC_DEFINE_MAX

void RIP_fc_max_viewmask_flat(UInt32* dst, UInt32* src, short count) {
    for (int i = 0; i < count; ++i) {
        const UInt32 S = rip_blend::Top(src[i]);
        dst[i] = (dst[i] & 0xFF000000u) | rip_blend::RGB(S, S, S);
    }
}

void RIP_fc_viewmask_flat(UInt32* dst, UInt32* src, short count) {
    const UInt32 op = CombineSelection::opacity;
    for (int i = 0; i < count; ++i) {
        const UInt32 S = rip_blend::Top(src[i]);
        dst[i] = (dst[i] & 0xFF000000u) | rip_blend::MixRGB(dst[i], rip_blend::RGB(S, S, S), op);
    }
}

void RIP_fc_zero_opacity(UInt32*, UInt32*, short) {}
