// The integer combine procedures of the separable families, normal blending and the mask views.
#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/Blend/CombineAtOpacity.h"

namespace rip_blend {
namespace {

// The source only where it is strictly brighter than the destination.
struct LighterSource : Separable<Source> {
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        // The choice is made for the whole pixel, not per channel: a zero weight keeps the
        // destination colour, and equal luminance counts as not brighter, so a tie keeps it too.
        return MixRGB(dw, sw, Luminance(dw) < Luminance(sw) ? w : 0u);
    }
};

}  // namespace

namespace wide {
#if RIP_BLEND_WIDE
int gLevel = [] {
    __builtin_cpu_init();
    // Both features are required because the 512-bit loops are compiled for the two together; a
    // processor with only avx512f falls through to the avx2 test.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}();
#else
int gLevel = 0;
#endif
}  // namespace wide
}  // namespace rip_blend

using RIP_FC_FAMILY_zb = rip_blend::LighterSource;

RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, zb)

#define RIP_FC_DEFINE_WIDE_FAMILY(family) RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_WIDE, family)
RIP_FC_WIDE_FAMILIES(RIP_FC_DEFINE_WIDE_FAMILY)
#undef RIP_FC_DEFINE_WIDE_FAMILY

#define RIP_FC_PAIR(family, variant) \
    {RIP_fc_##family##_##variant, RIP_fc_##family##_##variant##_at},
#define RIP_FC_PAIR_FAMILY(family) RIP_FC_MASK_VARIANTS(RIP_FC_PAIR, family)
CombineAtProc combine_at_opacity(FloatCombineProc proc) {
    struct Pair {
        FloatCombineProc proc;
        CombineAtProc at;
    };
    // Procedures are matched by address. The zb family and the mask_flat_alpha variants have no
    // entry here, so they get null.
    static const Pair kPairs[] = {RIP_FC_WIDE_FAMILIES(RIP_FC_PAIR_FAMILY)};
    for (const Pair& p : kPairs)
        if (p.proc == proc) return p.at;
    return nullptr;
}
#undef RIP_FC_PAIR_FAMILY
#undef RIP_FC_PAIR

void RIP_fc_max_viewmask_flat(UInt32* dst, UInt32* src, short count) {
    for (int i = 0; i < count; ++i) {
        const UInt32 S = rip_blend::Top(src[i]);
        // The destination keeps its own top byte: source 0x80123456 over 0xFF000000 gives
        // 0xFF808080.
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

// Selected for zero opacity and unknown methods, so that the chosen procedure is a real function
// even when nothing is drawn.
void RIP_fc_zero_opacity(UInt32*, UInt32*, short) {}
