// Hostile text for the plug-ins' number conversions: any Pascal string (its length byte
// trusted no further than the bytes given) reads as a whole number within 16.16, and every
// value written as text reads back as the whole number it was rounded to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/host/UserSuites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    unsigned char text[256] = {};
    const size_t n = size - 1 < 255 ? size - 1 : 255;
    text[0] = static_cast<unsigned char>(data[0] <= n ? data[0] : n);
    std::memcpy(text + 1, data + 1, n);
    int32_t a = 1, b = 2, c = 3;
    zvtStringToFixed(text, &a);
    zvtIUStringToFixed(text, &b);
    zvtIUStringUnitsToFixed(text, &c);
    if (a != b || b != c || (a & 0xFFFF) != 0) std::abort();

    int32_t value = 0;
    std::memcpy(&value, data, size < 4 ? size : 4);
    unsigned char out[256] = {}, units[256] = {};
    zvtFixedToString(value, 0, out);
    zvtIUFixedToStringUnits(value, units);
    int32_t back = 0;
    zvtStringToFixed(out, &back);
    const int64_t whole = (int64_t(value) + 0x8000) >> 16;
    const int64_t expected = whole > 0x7FFF ? 0x7FFF : whole;
    if (back != int32_t(uint32_t(int32_t(expected)) << 16)) std::abort();
    if (units[0] != out[0] + 3 || std::memcmp(units + 1, out + 1, out[0]) != 0 ||
        std::memcmp(units + 1 + out[0], " pt", 3) != 0)
        std::abort();
    return 0;
}
