/*
 * Combines and shifts packed one-bit rows a byte at a time, with each function working alone on
 * buffers the caller supplies.
 */
#include "editing/fill/BitRows.h"

#include <cstring>

void OR_bytes(const unsigned char* src, unsigned char* dst, int len) {
    for (int i = 0; i < len; ++i) dst[i] = static_cast<unsigned char>(dst[i] | src[i]);
}

void AND_bytes(const unsigned char* src, unsigned char* dst, int len) {
    for (int i = 0; i < len; ++i) dst[i] = static_cast<unsigned char>(dst[i] & src[i]);
}

void bit_shift_row(const unsigned char* src, unsigned char* dst, unsigned char* tmp, int len, int k) {
    if (len <= 0) return;
    k %= len * 8;
    // The copy lets dst be src, since later bytes still need source bytes already overwritten.
    std::memcpy(tmp, src, size_t(len));
    const int bytes = (k < 0 ? -k : k) >> 3, bits = (k < 0 ? -k : k) & 7;
    // Byte i of the result gathers the two source bytes its bits come from.
    auto at = [&](int i) -> unsigned { return i >= 0 && i < len ? tmp[i] : 0u; };
    for (int i = 0; i < len; ++i) {
        unsigned v;
        // For k = 9, bytes and bits are both 1, so byte 2 takes tmp[1] >> 1 and the lowest bit of
        // tmp[0] as its top bit.
        if (k >= 0) v = (at(i - bytes) >> bits) | (bits ? at(i - bytes - 1) << (8 - bits) : 0u);
        else v = (at(i + bytes) << bits) | (bits ? at(i + bytes + 1) >> (8 - bits) : 0u);
        dst[i] = static_cast<unsigned char>(v);
    }
}
