// PNG pictures read into 32-bit pixels with their transparency: alpha in bits 24 to 31, then
// red, green and blue, not premultiplied.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

struct PNGImage {
    int width = 0, height = 0;
    std::vector<UInt32> pixels;  // row by row
};

enum class PNGReadResult { Read, CannotOpen, Damaged, TooLarge };

// Reads the picture a row at a time. Only a regular file is opened, without waiting on it. The
// size the header claims is refused before begin is called when a side is 0 or above maxSide,
// or when the file is too short to hold that many rows; begin(width, height) returning false
// stops the read as damaged. Each row then goes to row(y, pixels) in order from the top; when
// the read fails midway, the rows handed over so far are to be thrown away.
PNGReadResult ReadPNGRows(const std::string& path, int maxSide,
                          const std::function<bool(int width, int height)>& begin,
                          const std::function<void(int y, const UInt32* pixels)>& row);

// The same for a PNG held in memory, whose claimed size is also refused (TooLarge) when it holds
// more than maxPixels pixels (no limit for 0).
PNGReadResult ReadPNGRowsFromMemory(const UInt8* data, size_t size, int maxSide,
                                    long long maxPixels,
                                    const std::function<bool(int width, int height)>& begin,
                                    const std::function<void(int y, const UInt32* pixels)>& row);

// Encodes a picture whose rows row(y, pixels) fills in turn (alpha in bits 24 to 31, 255
// opaque), as RGB or with alpha as RGBA, into out. False (out empty) when libpng fails.
bool EncodePNG(int width, int height, bool alpha,
               const std::function<void(int y, UInt32* pixels)>& row, std::vector<UInt8>& out);

// False when the file cannot be read as PNG or is larger than maxSide on a side (its size is
// checked before any pixel memory is taken).
bool ReadPNGImage(const std::string& path, PNGImage* out, int maxSide = 8192);
