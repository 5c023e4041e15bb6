// PNG pictures of the program's own (splash and welcome pictures) read whole into 32-bit
// pixels with their transparency: alpha in bits 24 to 31, then red, green and blue, not
// premultiplied.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct PNGImage {
    int width = 0, height = 0;
    std::vector<UInt32> pixels;  // row by row
};

// False when the file cannot be read as PNG or is larger than maxSide on a side (its size is
// checked before any pixel memory is taken).
bool ReadPNGImage(const std::string& path, PNGImage* out, int maxSide = 8192);
