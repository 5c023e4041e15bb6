// The processor's own entries to the colour functions; RIP_colormix1 reads the pigment tables
// the host handed to the processor.
#pragma once

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"

inline UInt32 RIP_hsv2rgb(UInt32 hsl) { return hsv2rgb(hsl); }
inline UInt32 RIP_rgb2hsv(UInt32 color) { return rgb2hsv(color); }
inline UInt32 RIP_hsb2rgb(UInt32 hsb) { return hsb2rgb(hsb); }
inline UInt32 RIP_rgb2hsb(UInt32 color) { return rgb2hsb(color); }
inline UInt32 RIP_mix_colors(UInt32 a, UInt32 b, unsigned short f) { return mix_colors(a, b, f); }
inline UInt32 RIP_mix_colors_mask(UInt32 a, UInt32 b, unsigned short f) {
    return mix_colors_mask(a, b, f);
}
inline UInt32 RIP_mix_colors_float(UInt32 a, UInt32 b, float f) {
    return mix_colors_float(a, b, f);
}
inline UInt32 RIP_colormix1(UInt32 a, UInt32 b, unsigned short f) {
    return colormix_tables(HostInfoStorage::absorption_table, HostInfoStorage::density_table, a, b,
                           f, 16);
}
