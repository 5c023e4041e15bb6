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
};

ImageFileFormat image_file_format(const std::string& path);
// The picture's pixels row by row, 0xFFRRGGBB (transparency is composited over white).
short read_image_file(const std::string& path, short maxSide, short& width, short& height,
                      std::vector<UInt32>& pixels);
