// The hue-model families: the blend colour takes some of the source's hue, saturation and
// brightness (or lightness) and the rest from the destination.
#include "LumivarRIPLib/Source/Blend/AlphaKernel.h"
#include "LumivarRIPLib/Source/Blend/BlendKernel.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/HsbWords.h"

namespace rip_blend {
namespace {

// Takes the bytes of the source's packed form named by kFromSource and the rest (the low byte,
// which carries the destination's mask byte, included) from the destination's.
template <UInt32 (*To)(UInt32), UInt32 (*From)(UInt32), UInt32 kFromSource>
RIP_BLEND_INLINE UInt32 Take(UInt32 dw, UInt32 sw) {
    return From((To(sw) & kFromSource) | (To(dw) & ~kFromSource)) & 0x00FFFFFFu;
}

RIP_BLEND_INLINE UInt32 HueColor(UInt32 dw, UInt32 sw) {
    return Take<rip_hsb::FromRGB, rip_hsb::ToRGB, 0xFF000000u>(dw, sw);
}
RIP_BLEND_INLINE UInt32 SaturationColor(UInt32 dw, UInt32 sw) {
    return Take<rip_hsb::FromRGB, rip_hsb::ToRGB, 0x00FF0000u>(dw, sw);
}
RIP_BLEND_INLINE UInt32 ColorColor(UInt32 dw, UInt32 sw) {
    return Take<rip_hsb::FromRGB, rip_hsb::ToRGB, 0xFFFF0000u>(dw, sw);
}
RIP_BLEND_INLINE UInt32 LuminosityColor(UInt32 dw, UInt32 sw) {
    return Take<rip_hsb::FromRGB, rip_hsb::ToRGB, 0x0000FF00u>(dw, sw);
}
RIP_BLEND_INLINE UInt32 ColorizeColor(UInt32 dw, UInt32 sw) {
    return Take<rgb2hsv, hsv2rgb, 0xFFFF0000u>(dw, sw);
}
// The source's lightness taken as the hue.
RIP_BLEND_INLINE UInt32 PscColor(UInt32 dw, UInt32 sw) {
    return hsv2rgb(((rgb2hsv(sw) & 0x0000FF00u) << 16) | (rgb2hsv(dw) & 0x00FFFFFFu)) & 0x00FFFFFFu;
}

// A grey source (saturation 0) leaves the destination as it is: a zero weight mixes nothing.
struct SaturationInt : WordBlend<SaturationColor> {
    RIP_BLEND_INLINE static UInt32 Apply(UInt32 dw, UInt32 sw, UInt32 w) {
        const UInt32 grey = UInt32(Red(sw) == Green(sw)) & UInt32(Green(sw) == Blue(sw));
        return MixRGB(dw, SaturationColor(dw, sw), w & (grey - 1u));
    }
};

}  // namespace
}  // namespace rip_blend

using RIP_FC_FAMILY_hue = rip_blend::WordBlend<rip_blend::HueColor>;
using RIP_FC_FAMILY_saturation = rip_blend::SaturationInt;
using RIP_FC_FAMILY_color = rip_blend::WordBlend<rip_blend::ColorColor>;
using RIP_FC_FAMILY_luminosity = rip_blend::WordBlend<rip_blend::LuminosityColor>;
using RIP_FC_FAMILY_colorize = rip_blend::WordBlend<rip_blend::ColorizeColor>;
using RIP_FC_FAMILY_psc = rip_blend::WordBlend<rip_blend::PscColor>;

RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, hue)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, saturation)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, color)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, luminosity)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, colorize)
RIP_FC_MASK_VARIANTS(RIP_FC_DEFINE_INT, psc)

// In premultiplied form a grey source desaturates like any other.
using RIP_FC_ALPHA_hue = rip_blend::HueModelAlpha<rip_blend::HueColor>;
using RIP_FC_ALPHA_saturation = rip_blend::HueModelAlpha<rip_blend::SaturationColor>;
using RIP_FC_ALPHA_color = rip_blend::HueModelAlpha<rip_blend::ColorColor>;
using RIP_FC_ALPHA_luminosity = rip_blend::HueModelAlpha<rip_blend::LuminosityColor>;
using RIP_FC_ALPHA_colorize = rip_blend::HueModelAlpha<rip_blend::ColorizeColor>;
using RIP_FC_ALPHA_psc = rip_blend::HueModelAlpha<rip_blend::PscColor>;

RIP_FC_DEFINE_ALPHA(hue)
RIP_FC_DEFINE_ALPHA(saturation)
RIP_FC_DEFINE_ALPHA(color)
RIP_FC_DEFINE_ALPHA(luminosity)
RIP_FC_DEFINE_ALPHA(colorize)
RIP_FC_DEFINE_ALPHA(psc)
