#include "core/Extended80.h"

#include <cstring>

namespace {

UInt64 read64(const UInt8* p) {
    UInt64 v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}
void write64(UInt8* p, UInt64 v) {
    for (int i = 7; i >= 0; --i) {
        p[i] = UInt8(v);
        v >>= 8;
    }
}

// m >> shift rounded to nearest, ties to even; shift 1 ... 64.
UInt64 round_shift(UInt64 m, int shift) {
    if (shift >= 64) {
        // Only values above one half of the last place round up to it.
        return (shift == 64 && m > (UInt64(1) << 63)) ? 1 : 0;
    }
    const UInt64 q = m >> shift;
    const UInt64 rest = m & ((UInt64(1) << shift) - 1);
    const UInt64 half = UInt64(1) << (shift - 1);
    return (rest > half || (rest == half && (q & 1))) ? q + 1 : q;
}

double from_bits(UInt64 bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

double extended80_to_double(const UInt8* in) {
    const UInt16 head = UInt16((in[0] << 8) | in[1]);
    UInt64 m = read64(in + 4);
    const UInt64 sign = UInt64(head & 0x8000) << 48;
    int e = head & 0x7FFF;
    if (e == 0x7FFF) {
        if ((m << 1) == 0) return from_bits(sign | (UInt64(0x7FF) << 52));
        // A quiet NaN keeps what of its payload fits.
        return from_bits(sign | (UInt64(0x7FF) << 52) | (UInt64(1) << 51) | ((m >> 11) & ((UInt64(1) << 52) - 1)));
    }
    if (m == 0) return from_bits(sign);
    // Denormal and unnormal numbers: the exponent field 0 counts as 1; bring the top bit up.
    if (e == 0) e = 1;
    while (!(m >> 63)) {
        m <<= 1;
        --e;
    }
    const int exponent = e - 16383 + 1023;  // of the double, for 1.m
    if (exponent >= 0x7FF) return from_bits(sign | (UInt64(0x7FF) << 52));
    if (exponent >= 1) {
        UInt64 q = round_shift(m, 11);
        int biased = exponent;
        if (q >> 53) {
            q >>= 1;
            ++biased;
        }
        if (biased >= 0x7FF) return from_bits(sign | (UInt64(0x7FF) << 52));
        return from_bits(sign | (UInt64(biased) << 52) | (q & ((UInt64(1) << 52) - 1)));
    }
    // Subnormal: a rounding up to 2^52 gives the smallest normal's bits, as it should.
    const int shift = 11 + (1 - exponent);
    return from_bits(sign | round_shift(m, shift > 64 ? 65 : shift));
}

void double_to_extended80(double value, UInt8* out, UInt16 pad) {
    UInt64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const UInt16 sign = UInt16((bits >> 48) & 0x8000);
    const int e = int((bits >> 52) & 0x7FF);
    const UInt64 m = bits & ((UInt64(1) << 52) - 1);
    UInt16 exponent = sign;
    UInt64 significand = 0;
    if (e == 0x7FF) {
        exponent |= 0x7FFF;
        significand = (UInt64(1) << 63) | (m << 11);
    } else if (e != 0) {
        exponent |= UInt16(e - 1023 + 16383);
        significand = (UInt64(1) << 63) | (m << 11);
    } else if (m != 0) {
        int top = 51;
        while (!(m >> top)) --top;
        exponent |= UInt16(top - 1074 + 16383);
        significand = m << (63 - top);
    }
    out[0] = UInt8(exponent >> 8);
    out[1] = UInt8(exponent);
    out[2] = UInt8(pad >> 8);
    out[3] = UInt8(pad);
    write64(out + 4, significand);
}
