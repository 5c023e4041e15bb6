// A printer setting and its separation matrix as stored: the first two bytes (big-endian) give
// the setting's length, the setting follows and the matrix is the rest. Whatever is accepted
// converts pixels both ways.
#include <cstddef>
#include <cstdint>

#include "effects/tonal/Separations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t first = size_t(data[0]) << 8 | data[1];
    data += 2;
    size -= 2;
    if (first > size) first = size;
    short alert = 0;
    if (setup_seps_records(data, first, data + first, size - first, &alert)) {
        UInt32 row[6] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
        UInt32 inks[6];
        UInt8 bytes[6];
        colorconvert(row, inks, 6);
        for (short sep = 0; sep < 4; ++sep) colorconvertcomponent(row, bytes, 6, sep);
        colorunconvert(inks, inks, 6);
        separation_printable(row);
    }
    separation_terminate();
    return 0;
}
