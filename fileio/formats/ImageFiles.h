// Pictures read from image files into 32-bit pixels for a new document: JPEG and PNG, told
// apart by their first bytes whatever the file's name says.
#pragma once

#include <functional>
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

// The paper colour new documents get, which a document read from a picture file with
// transparency or layers takes; white when none is installed.
void install_read_paper_colour(UInt32 (*colour)());

ImageFileFormat image_file_format(const std::string& path);
// The picture a row at a time, 0xFFRRGGBB: begin(width, height) once the claimed size is checked
// (false from it stops the read as damaged), then row for each row from the top. Unless the result
// is kImageReadNoErr, what the rows built is to be thrown away.
short read_image_rows(const std::string& path, short maxSide,
                      const std::function<bool(short width, short height)>& begin,
                      const std::function<void(short y, const UInt32* pixels)>& row);
// The picture's pixels row by row, 0xFFRRGGBB (transparency is composited over white).
short read_image_file(const std::string& path, short maxSide, short& width, short& height,
                      std::vector<UInt32>& pixels);
// Writes the pixels (0x??RRGGBB, row by row) as the format; a PNG file records the resolution
// (pixels per inch) when it is given. The file is replaced whole: on any failure the old one is
// left as it was.
short write_image_file(const std::string& path, ImageFileFormat format, short width, short height,
                       const std::vector<UInt32>& pixels, double resolution = 0);
