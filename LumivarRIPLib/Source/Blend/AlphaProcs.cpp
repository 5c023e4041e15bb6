// The mask_flat_alpha procedures of the normal, separable and lighter-source families.
#include <algorithm>
#include <cmath>

#include "LumivarRIPLib/Source/Blend/AlphaKernel.h"

namespace rip_blend {
namespace {

// Blends runs of premultiplied pixels into a destination that keeps its own transparency. Each
// family struct supplies one channel formula, and the common loop calls it for red, green and blue
// and works out the result alpha itself. The formulas add the source where the destination does
// not cover, the destination where the source does not, and a blend where both do. These families
// inherit a false blend-colour flag, so the loop never calls the stub here. The last two
// procedures composite whole words instead.
struct Separate {
    static constexpr bool kHasBlendColor = false;
    static UInt32 BlendColor(UInt32, UInt32) { return 0; }
};

struct MulAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        return (cb + (1.0f - ab)) * cs + cb * (1.0f - as);
    }
};
struct ScreenAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float, float, float) {
        return cs + cb - cs * cb;
    }
};
struct OverlayAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // The destination decides the branch: below half its alpha it multiplies, otherwise it
        // screens. With both pixels opaque and cs 0.5, cb 0.25 gives 0.25 and cb 0.75 gives 0.75.
        if (ab > 2.0f * cb) return cb * (1.0f - as) + 2.0f * cs * cb + cs * (1.0f - ab);
        return cb * (1.0f - as) + as * ab - 2.0f * (ab - cb) * (as - cs) + cs * (1.0f - ab);
    }
};
struct HardLightAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // The overlay test with the roles exchanged: here the source picks the branch.
        if (as > 2.0f * cs) return cs * (1.0f - ab) + 2.0f * cs * cb + cb * (1.0f - as);
        return cs * (1.0f - ab) + as * ab - 2.0f * (ab - cb) * (as - cs) + cb * (1.0f - as);
    }
};
struct SoftLightAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // A clear destination would give 0/0, and the NaN would spread into the channel. With m at
        // 0 and cb also 0, the result is just cs.
        const float m = ab == 0.0f ? 0.0f : cb / ab;
        const float t = 2.0f * cs - as;
        if (as > 2.0f * cs) return cs * (1.0f - ab) + cb * (as - (1.0f - m) * t) + cb * (1.0f - as);
        if (ab >= 8.0f * cb)
            return cs * (1.0f - ab) + cb * (as - (1.0f - m) * t * (3.0f - 8.0f * m)) +
                   cb * (1.0f - as);
        const double dcs = cs, dcb = cb, das = as, dab = ab;
        return float(dcs * (1.0 - dab) + dcb * das +
                     (std::sqrt(double(m)) * dab - dcb) * double(t) + dcb * (1.0 - das));
    }
};
struct DarkenAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // Cross-multiplying compares cs/as with cb/ab without dividing, so zero alpha needs no
        // guard. On a tie both branches give the same value.
        if (cb * as > cs * ab) return cs + cb * (1.0f - as);
        return cs * (1.0f - ab) + cb;
    }
};
struct LightenAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        if (cs * ab > cb * as) return cs + cb * (1.0f - as);
        return cs * (1.0f - ab) + cb;
    }
};
struct DifferenceAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // Opaque 0.75 and 0.25 give 0.75 - 2 * 0.25 + 0.25 = 0.5, the absolute difference without
        // a branch.
        return cs - 2.0f * std::min(cs * ab, cb * as) + cb;
    }
};
struct RevAlpha : Separate {
    RIP_BLEND_INLINE static float Channel(float cs, float cb, float as, float ab, float) {
        // Where both cover, the destination is inverted and the source's colour plays no part:
        // opaque cb 0.25 gives 0.75.
        return cs * (1.0f - ab) + as * ab - cb * 2.0f * as + cb;
    }
};

}  // namespace
}  // namespace rip_blend

using RIP_FC_ALPHA_mul = rip_blend::MulAlpha;
using RIP_FC_ALPHA_screen = rip_blend::ScreenAlpha;
using RIP_FC_ALPHA_overlay = rip_blend::OverlayAlpha;
using RIP_FC_ALPHA_soft_light = rip_blend::SoftLightAlpha;
using RIP_FC_ALPHA_hard_light = rip_blend::HardLightAlpha;
using RIP_FC_ALPHA_darken = rip_blend::DarkenAlpha;
using RIP_FC_ALPHA_lighten = rip_blend::LightenAlpha;
using RIP_FC_ALPHA_difference = rip_blend::DifferenceAlpha;
using RIP_FC_ALPHA_rev = rip_blend::RevAlpha;

// The argument is pasted into both the procedure's name and the RIP_FC_ALPHA_ alias, so each
// family needs its alias above.
RIP_FC_DEFINE_ALPHA(mul)
RIP_FC_DEFINE_ALPHA(screen)
RIP_FC_DEFINE_ALPHA(overlay)
RIP_FC_DEFINE_ALPHA(soft_light)
RIP_FC_DEFINE_ALPHA(hard_light)
RIP_FC_DEFINE_ALPHA(darken)
RIP_FC_DEFINE_ALPHA(lighten)
RIP_FC_DEFINE_ALPHA(difference)
RIP_FC_DEFINE_ALPHA(rev)

void RIP_fc_opacity_mask_flat_alpha(UInt32* dst, UInt32* src, short count) {
    const float factor = rip_blend::OpacityFactor(CombineSelection::opacity);
    for (int i = 0; i < count; ++i) dst[i] = rip_blend::OverAlpha(dst[i], src[i], factor);
}

// The brighter pixel lies on top and takes the opacity, whichever it is.
void RIP_fc_zb_mask_flat_alpha(UInt32* dst, UInt32* src, short count) {
    using rip_blend::Luminance;
    const float factor = rip_blend::OpacityFactor(CombineSelection::opacity);
    for (int i = 0; i < count; ++i) {
        const UInt32 dw = dst[i];
        const UInt32 sw = src[i];
        // Only colour is compared, not the mask bytes. On a tie the destination goes on top and is
        // the one scaled.
        dst[i] = Luminance(sw) > Luminance(dw) ? rip_blend::OverAlpha(dw, sw, factor)
                                               : rip_blend::OverAlpha(sw, dw, factor);
    }
}
