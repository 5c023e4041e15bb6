// A reference rendering of one line of text by the font library itself, for checks that hold
// what the program shows against it: each character's unhinted coverage at the size, the pen
// moved by the font's own advances and pair kerning.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct ReferenceLine {
    // The coverage (0 to 255) of the pixels from (left, top) on, relative to the first
    // character's origin on the baseline; y grows downward.
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<UInt8> coverage;
    UInt8 at(int x, int y) const {
        x -= left;
        y -= top;
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : coverage[size_t(y * width + x)];
    }
};

// The code points of a line in the face of the font file at that many pixels to the em; false
// when the file cannot be read or nothing could be rendered.
bool RenderReferenceLine(const std::string& path, int faceIndex, double pixelsPerEm,
                         const std::vector<UInt32>& codes, ReferenceLine& out);
