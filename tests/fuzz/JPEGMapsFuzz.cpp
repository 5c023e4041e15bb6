// Hostile JPEG pictures (brush icons, variant pictures, pen pictures): a picture is read within
// the size its reader accepts, or refused, whatever its header claims, without touching memory
// outside what the reader owns.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "fileio/formats/JPEGMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFolder() + "/input.jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    // An icon, then a pen picture's larger limit.
    for (short limit : {short(32), short(512)}) {
        short h = -1, w = -1;
        std::vector<UInt32> pixels;
        if (jDecompressPixMap(path, h, w, pixels, false, limit, limit) == kJPEGNoErr &&
            (h <= 0 || w <= 0 || h > limit || w > limit || pixels.size() != size_t(h) * size_t(w)))
            std::abort();
        std::vector<UInt8> grey;
        if (jDecompressByteMap(path, h, w, grey, limit, limit) == kJPEGNoErr &&
            (h <= 0 || w <= 0 || h > limit || w > limit || grey.size() != size_t(h) * size_t(w)))
            std::abort();
    }
    return 0;
}
