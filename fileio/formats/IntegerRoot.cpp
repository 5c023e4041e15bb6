#include "fileio/formats/IntegerRoot.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The estimate for a top byte t (64 to 255): 16 roots of t and a half, a little over, so the
// Newton step after it comes out at the root or up to 2 above it. One table for a value whose
// top set bit is bit 30, one for bit 31.
struct RootTables {
    std::array<UInt8, 128> bit30{}, bit31{};
    RootTables() {
        for (int i = 0; i < 128; ++i) {
            bit30[size_t(i)] = UInt8(std::min(255.0, 16.0 * std::sqrt(i + 0.5) + 0.02));
            bit31[size_t(i)] = UInt8(16.0 * std::sqrt(128 + i + 0.5) + 0.02);
        }
    }
};

}  // namespace

SInt32 isqrt(SInt32 value) {
    if (value <= 0) return 0;
    static const RootTables tables;
    UInt32 shifted = UInt32(value);
    int shifts = 0;
    while (!(shifted & 0xC0000000u)) {
        shifted <<= 2;
        ++shifts;
    }
    const size_t index = (shifted >> 24) & 0x7F;
    const UInt8 byte = (shifted & 0x80000000u) ? tables.bit31[index] : tables.bit30[index];
    const SInt64 a = (SInt64(byte) * 256) >> shifts;
    if (a <= 0) return 0;
    // One Newton step; the halving shifts arithmetically and the division truncates toward zero.
    const SInt64 root = a - ((a * a - value) >> 1) / a;
    return SInt32(root & 0xFFFF);
}
