// Hostile PNG and JPEG pictures through the reader File > Open uses: a picture is read row by row
// within the largest document size, or refused, whatever its header claims, without touching
// memory outside what the reader owns; a picture that reads hands over every row once, in order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/formats/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/input.picture";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    short width = 0, height = 0, next = 0;
    const short result = read_image_rows(
        path, kMaxPictureSide,
        [&](short w, short h) {
            if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide) std::abort();
            width = w;
            height = h;
            return true;
        },
        [&](short y, const UInt32* pixels) {
            if (y != next++ || y >= height) std::abort();
            UInt32 all = 0xFF000000u;
            for (short x = 0; x < width; ++x) all &= pixels[x];
            if ((all >> 24) != 0xFF) std::abort();  // every pixel is opaque
        });
    if (result == kImageReadNoErr && next != height) std::abort();
    return 0;
}
