// Depth words as the depth procedures see them: the stored height (the low 24 bits, flat at
// the framework's flat height) as a 16-bit height with 0x8000 flat, and back.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "platform/frameworks/ZoziruvaLighting.h"

static_assert((Zoziruva::kFlatHeight >> 4) == 0x8000);

inline SInt32 depth_height(UInt32 word) {
    const UInt32 h = (word & 0x00FFFFFFu) >> 4;
    return SInt32(h > 0xFFFF ? 0xFFFF : h);
}
// The word with a new 16-bit height; an unchanged height leaves the word as it was.
inline UInt32 with_depth_height(UInt32 word, SInt32 height) {
    if (height == depth_height(word)) return word;
    return (word & 0xFF000000u) | (UInt32(height) << 4);
}

// The average height under the dab being laid, as a 16-bit height.
extern SInt32 z_average;
