/*
 * Reads a picture plane row by row, packs it as 8-bit RGB and has libpng write it to a file. A
 * test's picture stays in the directory named by LUMIVAR_STROKE_PNG_DIR, or without that goes to a
 * temporary file that is checked and removed.
 */
#include "tests/brushes/engine/output/LayerPng.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"

bool write_plane_png(IPictureDatabase* db, short height, short width, const char* path) {
    if (!db || height <= 0 || width <= 0) return false;
    // Widened before multiplying: 32767 x 32767 x 3 is over three billion, too much for an int.
    std::vector<png_byte> rgb(size_t(height) * width * 3);
    std::vector<UInt32> row(width);
    for (short v = 0; v < height; ++v) {
        RIP_pb_get(db, v, 0, width, row.data());
        png_byte* out = &rgb[size_t(v) * width * 3];
        for (short h = 0; h < width; ++h) {
            out[3 * h] = png_byte(row[h] >> 16);
            out[3 * h + 1] = png_byte(row[h] >> 8);
            out[3 * h + 2] = png_byte(row[h]);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

void keep_plane_png(IPictureDatabase* db, short height, short width, const char* name) {
    if (const char* dir = std::getenv("LUMIVAR_STROKE_PNG_DIR")) {
        const std::string path = std::string(dir) + "/" + name + ".png";
        EXPECT_TRUE(write_plane_png(db, height, width, path.c_str()));
        return;
    }
    char path[] = "/tmp/lumivar-stroke-XXXXXX.png";
    // The 4 is the length of ".png", which mkstemps keeps while it fills in the X's, so path must
    // be a writable array.
    const int fd = mkstemps(path, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(write_plane_png(db, height, width, path));
    EXPECT_EQ(access(path, R_OK), 0);
    unlink(path);
}
