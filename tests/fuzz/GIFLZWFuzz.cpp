// Hostile LZW data for the GIF decoder alone: the first byte gives the code size (1 to 8) and
// the portion length, the rest is the data, handed over in portions. Every index made is below
// 2^code size and the decoder never writes past the room it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fileio/formats/gif/GIFLZW.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const short b = short(data[0] % 8 + 1);
    const size_t portion = size_t(data[0] / 8) + 1;
    std::vector<UInt8> out(3 * 4096 + 17);
    bool more = true, first = true;
    for (size_t at = 1; at < size || first;) {
        const size_t n = std::min(portion, size - at);
        const UInt8* from = data + at;
        long count = long(n);
        for (;;) {
            UInt8* to = out.data();
            long room = long(out.size());
            if (!LZW_uncompress(&from, &count, &to, &room, &more, b, first)) return 0;
            first = false;
            if (to < out.data() || to > out.data() + out.size() || room < 0) std::abort();
            for (UInt8* p = out.data(); p < to; ++p)
                if (*p >= (1u << b)) std::abort();
            if (!more || count == 0) break;
        }
        if (!more) break;
        at += n;
    }
    return 0;
}
