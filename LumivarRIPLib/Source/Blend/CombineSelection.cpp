/*
 * Turns a layer's composite method, opacity and mask flags into a single combine procedure, so
 * that these choices are made once and not per pixel. A method picks a row in a table of families,
 * and the mask flags pick the column. The result is left in the shared state of CombineSelection,
 * where the procedures read the opacity as they run, so a selection has to precede the blending it
 * serves and the next one replaces it.
 */
#include "LumivarRIPLib/Source/Blend/CombineSelection.h"

#include "LumivarRIPLib/Source/Blend/Dissolve.h"

namespace {

// The first nine follow the order of RIP_FC_MASK_VARIANTS, because RIP_FC_ROW fills the array by
// position. Each group of three runs flat, norm, inv, which ChooseVariant relies on when it adds
// an offset.
enum VariantIndex {
    kUnmaskFlat,
    kUnmaskNorm,
    kUnmaskInv,
    kInvmaskFlat,
    kInvmaskNorm,
    kInvmaskInv,
    kMaskFlat,
    kMaskNorm,
    kMaskInv,
    kMaskFlatAlpha,
    kVariantCount
};

struct Family {
    FloatCombineProc variant[kVariantCount];
};

#define RIP_FC_ENTRY(family, variant) RIP_fc_##family##_##variant,
#define RIP_FC_ROW(family)                                                               \
    Family {                                                                             \
        { RIP_FC_MASK_VARIANTS(RIP_FC_ENTRY, family) RIP_fc_##family##_mask_flat_alpha } \
    }

const Family kOpacity = RIP_FC_ROW(opacity);
// Full opacity reuses the opacity family's alpha variant.
const Family kMax =
    Family{{RIP_FC_MASK_VARIANTS(RIP_FC_ENTRY, max) RIP_fc_opacity_mask_flat_alpha}};
const Family kDye = RIP_FC_ROW(dye);
const Family kColorize = RIP_FC_ROW(colorize);
const Family kRev = RIP_FC_ROW(rev);
const Family kMul = RIP_FC_ROW(mul);
const Family kZb = RIP_FC_ROW(zb);
const Family kPsc = RIP_FC_ROW(psc);
const Family kDissolve = RIP_FC_ROW(dissolve);
const Family kScreen = RIP_FC_ROW(screen);
const Family kOverlay = RIP_FC_ROW(overlay);
const Family kSoftLight = RIP_FC_ROW(soft_light);
const Family kHardLight = RIP_FC_ROW(hard_light);
const Family kDarken = RIP_FC_ROW(darken);
const Family kLighten = RIP_FC_ROW(lighten);
const Family kDifference = RIP_FC_ROW(difference);
const Family kHue = RIP_FC_ROW(hue);
const Family kSaturation = RIP_FC_ROW(saturation);
const Family kColor = RIP_FC_ROW(color);
const Family kLuminosity = RIP_FC_ROW(luminosity);
const Family kGelcover = RIP_FC_ROW(gelcover);

#undef RIP_FC_ROW
#undef RIP_FC_ENTRY

constexpr short kMethodDissolve = 9;
constexpr short kMethodGelcover = 25;
constexpr unsigned short kFullOpacity = 65535;

// The family a composite method selects, or null for 7, 10, 16, 20 and numbers outside 0-25.
const Family* FamilyFor(short method, unsigned short opacity) {
    switch (method) {
        case 0:
        case 8:
            // Only normal blending has a separate full-opacity family, and only for exactly 65535;
            // 65534 already takes the general one.
            return opacity == kFullOpacity ? &kMax : &kOpacity;
        case 1:
            return &kDye;
        case 2:
            return &kColorize;
        case 3:
            return &kRev;
        case 4:
        case 11:
            return &kMul;
        case 5:
            return &kZb;
        case 6:
            return &kPsc;
        case 9:
            return &kDissolve;
        case 12:
            return &kScreen;
        case 13:
            return &kOverlay;
        case 14:
            return &kSoftLight;
        case 15:
            return &kHardLight;
        case 17:
            return &kDarken;
        case 18:
            return &kLighten;
        case 19:
            return &kDifference;
        case 21:
            return &kHue;
        case 22:
            return &kSaturation;
        case 23:
            return &kColor;
        case 24:
            return &kLuminosity;
        case 25:
            return &kGelcover;
        default:
            return nullptr;
    }
}

VariantIndex ChooseVariant(bool masked, bool invert_mask, bool use_dest_mask, bool invert_dest_mask,
                           bool with_alpha) {
    // The offset within a group of three; invert_dest_mask counts only when the destination mask
    // is used. For a masked, uninverted source with an inverted destination mask it is 2, and
    // kMaskFlat + 2 is kMaskInv.
    const int dest = !use_dest_mask ? 0 : invert_dest_mask ? 2 : 1;  // flat, norm, inv
    if (!masked) return VariantIndex(kUnmaskFlat + dest);
    if (invert_mask) return VariantIndex(kInvmaskFlat + dest);
    // The alpha variant exists only for a plain source mask, so with_alpha is ignored once the
    // mask is inverted or the destination mask takes part.
    if (dest == 0 && with_alpha) return kMaskFlatAlpha;
    return VariantIndex(kMaskFlat + dest);
}

}  // namespace

void CombineSelection::Setup(unsigned short op, bool view_mask, short method, bool masked,
                             bool invert_mask, bool use_dest_mask, bool invert_dest_mask,
                             bool with_alpha) {
    opacity = op;
    // Cleared before any early return, so that a dissolve layer's position hook cannot carry over
    // to the next layer.
    coords = nullptr;
    if (op == 0) {
        proc = RIP_fc_zero_opacity;
        return;
    }
    // Tested before the method is looked up, so a mask view works even for an unknown method;
    // with_alpha turns the view off.
    if (view_mask && !with_alpha) {
        proc = op == kFullOpacity ? RIP_fc_max_viewmask_flat : RIP_fc_viewmask_flat;
        return;
    }
    const Family* family = FamilyFor(method, op);
    if (!family) {
        // A method read from a file may be one we do not know: draw nothing rather than reuse
        // whatever procedure the previous layer left behind.
        proc = RIP_fc_zero_opacity;
        return;
    }
    if (method == kMethodDissolve) coords = SetDissolvePosition;
    proc = family->variant[ChooseVariant(masked, invert_mask, use_dest_mask, invert_dest_mask,
                                         with_alpha)];
}

// Shapes take no mask flags: every family is used in its kMaskFlat form. Method 9 still gets the
// dissolve procedure, but coords stays null.
void CombineSelection::SetupShapes(unsigned short op, short method) {
    opacity = op;
    coords = nullptr;
    if (op == 0) {
        proc = RIP_fc_zero_opacity;
        return;
    }
    // Gel cover has no shape form; shapes leave the dissolve counter where it stands.
    const Family* family = method == kMethodGelcover ? nullptr : FamilyFor(method, op);
    // Gel cover and unknown methods both arrive here as null and draw nothing.
    proc = family ? family->variant[kMaskFlat] : RIP_fc_zero_opacity;
}
