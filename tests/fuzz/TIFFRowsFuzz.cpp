// Hostile TIFF strips through the row decoder: the first eight bytes choose the compression,
// the kind of samples, the size, the rows of a strip and differencing; the rest is the file,
// its strips laid evenly over it. Every row of the image is decoded within the strips' bytes
// and the rows' buffers, whatever the strips hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/formats/TIFFRows.h"

namespace {

struct Kind {
    UInt16 photometric, spp, bits;
    bool planar;
};
constexpr Kind kKinds[] = {
    {1, 1, 1, false}, {0, 1, 1, false}, {1, 1, 4, false}, {1, 1, 6, false}, {1, 1, 8, false},
    {2, 3, 8, false}, {2, 3, 8, true},  {2, 4, 8, false}, {2, 6, 8, false}, {5, 4, 8, false},
    {5, 5, 8, false}, {3, 1, 4, false}, {3, 1, 8, false}, {2, 3, 4, false},
};
constexpr UInt16 kCompressions[] = {kTIFFNone, kTIFFLZW, kTIFFPackBits, kTIFFThunderScan,
                                    kTIFFCCITT};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const Kind& k = kKinds[data[0] % (sizeof kKinds / sizeof *kKinds)];
    TIFFRowState& s = tiff_rows;
    s = TIFFRowState{};
    s.compression = kCompressions[data[1] % 5];
    s.photometricinterpretation = k.photometric;
    s.samplesperpixel = k.spp;
    s.bitspixel = k.bits;
    s.tiff_planar = k.planar;
    s.maxcolor = k.planar ? 2 : 0;
    s.inverted = k.photometric == 0;
    s.tiff_palette = k.photometric == 3;
    s.color_tiff = (k.photometric == 2 && k.spp == 3) || k.photometric == 3 ||
                   (k.photometric == 5 && k.spp == 4);
    s.color_masked = (k.photometric == 2 && k.spp >= 4) || k.photometric == 3 ||
                     (k.photometric == 5 && k.spp >= 5);
    s.imagewidth = 1 + (data[2] | (data[3] & 1) << 8);
    s.imagelength = 1 + data[4] % 64;
    s.rowsperstrip = 1 + data[5] % s.imagelength;
    s.horiz_diff = (data[6] & 1) != 0;
    if (data[6] & 2) {
        s.f_byte = 0;
        s.f_mask = 0;
    }
    const bool counts_known = (data[6] & 4) != 0;
    s.nstrips = UInt32((s.imagelength + s.rowsperstrip - 1) / s.rowsperstrip);
    const std::string file(reinterpret_cast<const char*>(data), size);
    const UInt32 body = UInt32(size - 8);
    const UInt32 planes = s.maxcolor + 1u;
    const UInt32 slice = std::max<UInt32>(1, body / (s.nstrips * planes));
    for (UInt32 p = 0; p < planes; ++p)
        for (UInt32 i = 0; i < s.nstrips; ++i) {
            s.s_sptr[p].push_back(8 + (p * s.nstrips + i) * slice + data[7] % 3);
            if (counts_known) s.strip_bytes[p].push_back(slice);
        }
    s.packsize = counts_known ? slice : body;
    s.file_length = (long long)size;
    std::istringstream in(file);
    if (!allocate_TIFF_rows()) return 0;
    std::vector<UInt32> row(size_t(s.imagewidth));
    for (SInt32 y = 0; y < s.imagelength; ++y) {
        gettiffscan(nullptr, in, row.data());
        // A row of a damaged strip, and every one after it, is the damaged row's grey.
        if (s.tiff_abort && row.back() != 0x00FFFFFFu) std::abort();
    }
    release_TIFF_rows();
    return 0;
}
