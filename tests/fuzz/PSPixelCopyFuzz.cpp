// Hostile image descriptions for the plug-in pixel copier: any pair of layouts, sections and
// plane lists over buffers of the sizes they claim. The copier reaches only those buffers, and
// a refused copy leaves the destination as it was. Input: the source's and the destination's
// descriptions (21 bytes each), the plane list (5 bytes), then the source's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plugins/host/PSPixelCopy.h"

namespace {

constexpr size_t kSide = 21, kHeader = 2 * kSide + 5;

int16_t be16(const uint8_t* p) { return int16_t(uint16_t(p[0]) << 8 | p[1]); }

// One side: mode, bits a pixel, planes, depth, column bytes, row bytes, plane bytes, width,
// height, the section's top, left, bottom and right, four plane codes and the buffer's size.
sEntireImageInfo side(const uint8_t* p, size_t* bytes) {
    sEntireImageInfo i;
    i.mode = int8_t(p[0]);
    i.bits_per_pixel = p[1];
    i.planes = p[2] % 20;
    i.depth = p[3];
    i.column_bytes = int8_t(p[4]);
    i.row_bytes = be16(p + 5);
    i.plane_bytes = be16(p + 7);
    i.width = p[9];
    i.height = p[10];
    i.section = {int8_t(p[11]), int8_t(p[12]), int8_t(p[13]), int8_t(p[14])};
    for (int c = 0; c < 4; ++c) i.codes[c] = p[15 + c];
    for (int c = 4; c < 16; ++c) i.codes[c] = int16_t(c);
    i.fill = 0x5A;
    *bytes = std::max<size_t>(1, size_t(uint16_t(be16(p + 19))) % 8192);
    return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    size_t source_bytes = 0, destination_bytes = 0;
    sEntireImageInfo source = side(data, &source_bytes);
    sEntireImageInfo destination = side(data + kSide, &destination_bytes);
    sPlanesList planes;
    planes.count = int8_t(data[2 * kSide]);
    for (int c = 0; c < 4; ++c) planes.codes[c] = data[2 * kSide + 1 + c];
    // Buffers of exactly the sizes claimed, so that a reach past them is caught.
    std::vector<uint8_t> from(source_bytes, 0x33), to(destination_bytes, 0xEE);
    for (size_t b = 0; b < source_bytes && kHeader + b < size; ++b) from[b] = data[kHeader + b];
    static uint8_t tables[3][256];
    for (int t = 0; t < 3; ++t)
        for (int e = 0; e < 256; ++e) tables[t][e] = uint8_t(e * (t + 3));
    source.red = tables[0];
    source.green = tables[1];
    source.blue = tables[2];
    source.data = from.data();
    source.data_bytes = int64_t(from.size());
    destination.data = to.data();
    destination.data_bytes = int64_t(to.size());
    const std::vector<uint8_t> before = from;
    const int32_t result =
        CopyPixelsRect(source, source.section, destination, destination.section, planes);
    if (result != 0 && uint32_t(result) != 0x80010001u && uint32_t(result) != 0x80010006u)
        std::abort();
    if (from != before) std::abort();
    if (result != 0)
        for (uint8_t b : to)
            if (b != 0xEE) std::abort();
    CopyPixelsFromRectToRect_CanHandleThisSrcImage(source);
    return 0;
}
