#include "brushes/engine/ColorRamp.h"

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushStateRec.h"
#include "core/FixedMath.h"

void build_mask_table() {
    if (!pBSR) return;
    // One ramp for the whole run, which the brush state points at from its first build.
    static UInt32 ramp[256];
    if (!pBSR->color_ramp) pBSR->color_ramp = ramp;
    const UInt32 back = pBSR->bkg_color, current = pBSR->cur_color;
    for (int i = 0; i < 255; ++i)
        pBSR->color_ramp[i] =
            mix_colors(back, current, (unsigned short)ZFixRatio(SInt16(i), 255)) & 0x00FFFFFF;
    pBSR->color_ramp[255] = mix_colors(back, current, 0xFFFF) & 0x00FFFFFF;
}
