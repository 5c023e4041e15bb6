// Combine procedures: each blends a run of source pixel words into destination pixel words in
// place. One procedure exists per family and mask variant so that the pixel loop never tests the
// composite method or the mask flags.
#pragma once

#include "platform/core/MacTypes.h"

// Destination words (changed in place), source words (only read), count; count <= 0 does
// nothing.
typedef void (*FloatCombineProc)(UInt32* dst, UInt32* src, short count);

// The nine mask variants shared by every integer family.
#define RIP_FC_MASK_VARIANTS(X, family) \
    X(family, unmask_flat)              \
    X(family, unmask_norm)              \
    X(family, unmask_inv)               \
    X(family, invmask_flat)             \
    X(family, invmask_norm)             \
    X(family, invmask_inv)              \
    X(family, mask_flat)                \
    X(family, mask_norm)                \
    X(family, mask_inv)

// Families with the nine integer variants and the premultiplied mask_flat_alpha variant.
#define RIP_FC_FAMILIES(X) \
    X(opacity)             \
    X(mul)                 \
    X(screen)              \
    X(overlay)             \
    X(soft_light)          \
    X(hard_light)          \
    X(darken)              \
    X(lighten)             \
    X(difference)          \
    X(rev)                 \
    X(zb)                  \
    X(hue)                 \
    X(saturation)          \
    X(color)               \
    X(luminosity)          \
    X(colorize)            \
    X(psc)                 \
    X(dissolve)            \
    X(dye)                 \
    X(gelcover)

#define RIP_FC_DECLARE(family, variant) \
    void RIP_fc_##family##_##variant(UInt32* dst, UInt32* src, short count);
#define RIP_FC_DECLARE_FAMILY(family)            \
    RIP_FC_MASK_VARIANTS(RIP_FC_DECLARE, family) \
    RIP_FC_DECLARE(family, mask_flat_alpha)

RIP_FC_FAMILIES(RIP_FC_DECLARE_FAMILY)
// Normal blending at full opacity: no alpha variant.
RIP_FC_MASK_VARIANTS(RIP_FC_DECLARE, max)

#undef RIP_FC_DECLARE_FAMILY
#undef RIP_FC_DECLARE

// Mask views: the source's mask byte shown as grey, at full opacity or mixed by the opacity.
void RIP_fc_max_viewmask_flat(UInt32* dst, UInt32* src, short count);
void RIP_fc_viewmask_flat(UInt32* dst, UInt32* src, short count);
// Leaves the destination as it is.
void RIP_fc_zero_opacity(UInt32* dst, UInt32* src, short count);
