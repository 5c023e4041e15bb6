// Pictures read from image files into 32-bit pixels for a new document: JPEG and PNG, told
// apart by their first bytes whatever the file's name says.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

enum class ImageFileFormat { Unknown, JPEG, PNG };

enum : short {
    kImageReadNoErr = 0,
    kImageCannotOpen = 2,     // not there, not a regular file, not readable
    kImageUnknownFormat = 4,  // no format read here
    kImageDamaged = 5,        // the format's reader refused the data
    kImageTooLarge = 6,       // a side above the largest a document can have
    kImageCannotWrite = 7,    // the file could not be made or written
};

ImageFileFormat image_file_format(const std::string& path);
// The picture's pixels row by row, 0xFFRRGGBB (transparency is composited over white).
short read_image_file(const std::string& path, short maxSide, short& width, short& height,
                      std::vector<UInt32>& pixels);
// Writes the pixels (0x??RRGGBB, row by row) as the format; a PNG file records the resolution
// (pixels per inch) when it is given. The file is replaced whole: on any failure the old one is
// left as it was.
short write_image_file(const std::string& path, ImageFileFormat format, short width, short height,
                       const std::vector<UInt32>& pixels, double resolution = 0);
