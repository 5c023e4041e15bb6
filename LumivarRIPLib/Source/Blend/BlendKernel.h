// The common loop of the integer combine procedures: one template per family and mask variant,
// instantiated once per named procedure.
#pragma once

#include <cstdint>

#include "LumivarRIPLib/Source/Blend/BlendChannels.h"
#include "LumivarRIPLib/Source/Blend/CombineSelection.h"

namespace rip_blend {

enum class Variant {
    unmask_flat,
    unmask_norm,
    unmask_inv,
    invmask_flat,
    invmask_norm,
    invmask_inv,
    mask_flat,
    mask_norm,
    mask_inv
};

// The weight on a 16-bit scale from the opacity and the source and destination mask bytes. A
// single mask byte is widened by 257; a product of two is not, so it tops out at 65025.
template <Variant V>
RIP_BLEND_INLINE UInt32 Weight(UInt32 op, UInt32 S, UInt32 D) {
    using enum Variant;
    if constexpr (V == unmask_flat) return op;
    if constexpr (V == unmask_norm) return (op * (257u * D)) >> 16;
    if constexpr (V == unmask_inv) return (op * (257u * (255u - D))) >> 16;
    if constexpr (V == invmask_flat) return (op * (257u * S)) >> 16;
    if constexpr (V == invmask_norm) return (op * (S * D)) >> 16;
    if constexpr (V == invmask_inv) return (op * (S * (255u - D))) >> 16;
    if constexpr (V == mask_flat) return (op * (257u * (255u - S))) >> 16;
    if constexpr (V == mask_norm) return (op * ((255u - S) * D)) >> 16;
    if constexpr (V == mask_inv) return (op * ((255u - S) * (255u - D))) >> 16;
}

// The same weights without the opacity factor, for normal blending at full opacity.
template <Variant V>
RIP_BLEND_INLINE UInt32 FullWeight(UInt32 S, UInt32 D) {
    using enum Variant;
    if constexpr (V == unmask_flat) return 65535u;
    if constexpr (V == unmask_norm) return 257u * D;
    if constexpr (V == unmask_inv) return 257u * (255u - D);
    if constexpr (V == invmask_flat) return 257u * S;
    if constexpr (V == invmask_norm) return S * D;
    if constexpr (V == invmask_inv) return S * (255u - D);
    if constexpr (V == mask_flat) return 257u * (255u - S);
    if constexpr (V == mask_norm) return (255u - S) * D;
    if constexpr (V == mask_inv) return (255u - S) * (255u - D);
}

// What a family may ask of the common loop; by default every pixel is blended by the variant's
// weight at the stored opacity. kSkipTransparent: mask_flat leaves pixels under S = 255 alone;
// kOpaqueTakesOpacity: mask_flat blends pixels with S = 0 at the opacity itself; kFullOpacity:
// the weights drop the opacity factor.
struct FamilyDefaults {
    static constexpr bool kSkipTransparent = false;
    static constexpr bool kOpaqueTakesOpacity = false;
    static constexpr bool kFullOpacity = false;
};

// Families whose blend colour is computed channel by channel and mixed in by the weight.
template <UInt32 (*Blend)(UInt32 d, UInt32 s)>
struct Separable : FamilyDefaults {
    static constexpr UInt32 (*kBlend)(UInt32, UInt32) = Blend;
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        const SInt32 half = SInt32(w >> 1);
        return RGB(MixChannel(Red(dw), Blend(Red(dw), Red(sw)), half),
                   MixChannel(Green(dw), Blend(Green(dw), Green(sw)), half),
                   MixChannel(Blue(dw), Blend(Blue(dw), Blue(sw)), half));
    }
};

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

// Families whose blend colour is computed from whole words (the hue models).
template <UInt32 (*Blend)(UInt32 dw, UInt32 sw)>
struct WordBlend : FamilyDefaults {
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        return MixRGB(dw, Blend(dw, sw), w);
    }
};

// Pixels first to end of family F with mask variant V at opacity op.
template <class F, Variant V>
RIP_BLEND_INLINE void Span(UInt32* dst, const UInt32* src, int first, int end, UInt32 op) {
    for (int i = first; i < end; ++i) {
        const UInt32 dw = dst[i];
        const UInt32 sw = src[i];
        const UInt32 S = Top(sw);
        UInt32 w;
        if constexpr (F::kFullOpacity) {
            w = FullWeight<V>(S, Top(dw));
        } else {
            w = Weight<V>(op, S, Top(dw));
        }
        if constexpr (V == Variant::mask_flat) {
            if constexpr (F::kSkipTransparent) {
                if (S == 255u) continue;
            }
            if constexpr (F::kOpaqueTakesOpacity) {
                if (S == 0u) w = op;
            }
        }
        dst[i] = (dw & 0xFF000000u) | F::Apply(dw, sw, w);
    }
}

// Wide stores that straddle cache lines halve the rate at which long runs stream from memory, so
// the pixels before the destination's first 64-byte boundary go on their own.
RIP_BLEND_INLINE int AlignedStart(const UInt32* dst, int count) {
    const int head = int(((64u - (reinterpret_cast<uintptr_t>(dst) & 63u)) & 63u) / 4u);
    return head < count ? head : count;
}

// Runs family F with mask variant V over count pixels at opacity op (or, for the full-opacity
// family, without it). Every pixel keeps its destination mask byte.
template <class F, Variant V>
RIP_BLEND_INLINE void RunAt(UInt32* dst, const UInt32* src, short count, UInt32 op) {
    const int head = AlignedStart(dst, count);
    Span<F, V>(dst, src, 0, head, op);
    Span<F, V>(dst, src, head, count, op);
}

// The same at the stored opacity.
template <class F, Variant V>
RIP_BLEND_INLINE void Run(UInt32* dst, UInt32* src, short count) {
    RunAt<F, V>(dst, src, count, CombineSelection::opacity);
}

}  // namespace rip_blend

// Defines the nine integer procedures of a family from one template.
#define RIP_FC_DEFINE_INT(family, variant)                                                    \
    RIP_BLEND_LOOP void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count) {  \
        rip_blend::Run<RIP_FC_FAMILY_##family, rip_blend::Variant::variant>(dst, src, count); \
    }
// The same with each procedure's form at a given opacity (CombineAtProc).
#define RIP_FC_DEFINE_INT_AT(family, variant)                                                  \
    RIP_BLEND_LOOP void RIP_fc_##family##_##variant##_at(UInt32* dst, const UInt32* src,       \
                                                         short count, unsigned short op) {     \
        rip_blend::RunAt<RIP_FC_FAMILY_##family, rip_blend::Variant::variant>(dst, src, count, \
                                                                              op);             \
    }                                                                                          \
    void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count) {                  \
        RIP_fc_##family##_##variant##_at(dst, src, count, CombineSelection::opacity);          \
    }
