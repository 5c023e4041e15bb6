// The pixel rules of the oil tool and the mixer: packed 0xAARRGGBB words whose top byte is
// paint coverage (255 full).
#pragma once

#include "platform/core/MacTypes.h"

// Straight colours with coverage in the top byte: top over under.
UInt32 gPixelAlphaBlend(UInt32 top, UInt32 under);
// Top over an opaque under; the result keeps under's alpha.
UInt32 gPixelBlend(UInt32 top, UInt32 under);
// Coverage and transparency are each other's inverse in the top byte.
inline UInt32 ToggleAlpha(UInt32 pixel) { return pixel ^ 0xFF000000u; }
struct RealPixel {
    float alpha, red, green, blue;
};
RealPixel GetRealPixel(UInt32 pixel);
