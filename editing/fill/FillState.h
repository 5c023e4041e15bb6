// What a fill is working on while it runs: its rectangle, its seed point (the centre of a
// circular, radial or spiral gradient), the bit set of the pixels it covers, the picture being
// filled and what it fills with.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

// The fill sources; 1 fills with the current gradient.
constexpr SInt16 kFillWithGradient = 1;

extern Rect totrect;
extern SInt16 gseedx, gseedy;
// One bit a pixel, the most significant bit first; row y - totrect.top starts at
// bitset + (y - totrect.top) * bitrowbytes and bit 0 of it is column totrect.left.
extern const UInt8* bitset;
extern SInt32 bitrowbytes;
extern picture* fill_picture;
extern SInt16 fill_with;
