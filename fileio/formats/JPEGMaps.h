// JPEG pictures of plain pixel maps: 8-bit grey byte maps (written as RGB with three equal
// channels) and 32-bit pixel maps (colour in the low 24 bits, red in bits 16 to 23). Results:
// 0 success, 2 the file cannot be opened (or is not a regular file), 3 the data cannot be encoded
// or decoded, 4 the picture is larger than the reader was told to accept. Readers refuse a size
// above their limit as soon as the header is read, and decode within a bounded amount of memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

enum : short { kJPEGNoErr = 0, kJPEGFileErr = 2, kJPEGCodecErr = 3, kJPEGTooLargeErr = 4 };

short jCompressByteMap(const std::string& path, short width, short height, const UInt8* grey);
short jCompressPixMap(const std::string& path, short width, short height, const UInt32* pixels);
// A colour picture is made grey as (30 R + 59 G + 11 B) / 100.
short jDecompressByteMap(const std::string& path, short& height, short& width,
                         std::vector<UInt8>& grey, short maxHeight, short maxWidth);
// The top byte of every pixel is 0. The flag is kept for callers that pass it.
short jDecompressPixMap(const std::string& path, short& height, short& width,
                        std::vector<UInt32>& pixels, bool flag, short maxHeight, short maxWidth);
// The picture a row at a time, 0x00RRGGBB: begin is told the size once it is checked (false
// from it stops the read); each row then goes to row in order from the top. When the result is
// not kJPEGNoErr, the rows handed over so far are to be thrown away.
short jDecompressRows(const std::string& path, short maxHeight, short maxWidth,
                      const std::function<bool(short height, short width)>& begin,
                      const std::function<void(short y, const UInt32* pixels)>& row);
