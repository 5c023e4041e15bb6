// How much paint a pixel of a picture without transparency holds, measured from its paper.
#pragma once

#include <algorithm>

#include "brushes/engine/BrushEngineTypes.h"

// The levels the pixel lies from the paper in its farthest channel (0..255).
inline UInt32 paper_distance(UInt32 p, UInt32 paper) {
    UInt32 d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int(p >> shift & 0xFF), b = int(paper >> shift & 0xFF);
        d = std::max<UInt32>(d, UInt32(a > b ? a - b : b - a));
    }
    return d;
}

// None where the pixel shows the paper, all of it from kPaintLevels levels away from the paper in
// any channel (0..255). Were every pixel full paint, a blender would take up the bare paper as
// paint and lay it over the paint it meets.
constexpr UInt32 kPaintLevels = 64;
inline UInt32 paper_coverage(UInt32 p, UInt32 paper) {
    return std::min<UInt32>(255, paper_distance(p, paper) * 255 / kPaintLevels);
}
