/*
 * Checks the conversion between 80-bit extended numbers and doubles in both directions, comparing
 * bits so that the sign of zero counts too. The 12-byte form holds sign and exponent in two bytes,
 * two bytes of filler, then the eight-byte significand, high byte first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Extended80.h"

namespace {

// The top bit of head is the sign and the other 15 are the exponent with a bias of 0x3FFF. Unlike
// a double, the significand stores its leading 1 as bit 63.
struct Case {
    const char* what;
    UInt16 head;
    UInt64 significand;
    UInt64 bits;  // the double's bits
};

UInt64 bits_of(double d) {
    UInt64 b;
    std::memcpy(&b, &d, 8);
    return b;
}

double read(UInt16 head, UInt64 m) {
    // The filler is not zero, so a reader that took it for part of the number would give wrong
    // bits.
    UInt8 in[12] = {UInt8(head >> 8), UInt8(head), 0xAB, 0xCD};
    for (int i = 0; i < 8; ++i) in[4 + i] = UInt8(m >> (56 - 8 * i));
    return extended80_to_double(in);
}

}  // namespace

// Every case is the IEEE nearest double, ties to even, worked out by hand from the bits.
TEST(Extended80, ConvertsBitExactlyToTheNearestDouble) {
    // A double keeps 53 of the 64 significand bits, so the low 11 are rounded away and 0x400 is
    // exactly half. With 0x400 the kept part is even and stays; with 0xC00 it is odd and goes up
    // to 2.
    const Case cases[] = {
        {"one", 0x3FFF, 0x8000000000000000ull, 0x3FF0000000000000ull},
        {"minus two and a half", 0xC000, 0xA000000000000000ull, 0xC004000000000000ull},
        {"a tenth rounds up", 0x3FFB, 0xCCCCCCCCCCCCCCCDull, 0x3FB999999999999Aull},
        {"a tie rounds to even (down)", 0x3FFF, 0x8000000000000400ull, 0x3FF0000000000000ull},
        {"a tie rounds to even (up)", 0x3FFF, 0x8000000000000C00ull, 0x3FF0000000000002ull},
        {"rounding carries into the exponent", 0x3FFF, 0xFFFFFFFFFFFFFFFFull, 0x4000000000000000ull},
        {"zero", 0x0000, 0, 0},
        {"minus zero", 0x8000, 0, 0x8000000000000000ull},
        {"too large is infinite", 0x7FFE, 0x8000000000000000ull, 0x7FF0000000000000ull},
        {"infinity", 0xFFFF, 0x8000000000000000ull, 0xFFF0000000000000ull},
        {"smallest subnormal", 0x3FFF - 1074, 0x8000000000000000ull, 0x0000000000000001ull},
        {"half the smallest subnormal is a tie to zero", 0x3FFF - 1075, 0x8000000000000000ull, 0},
        {"just over half rounds up", 0x3FFF - 1075, 0x8000000000000001ull, 0x0000000000000001ull},
        {"an unnormal is normalised", 0x3FFF + 1, 0x4000000000000000ull, 0x3FF0000000000000ull},
        {"an extended denormal is zero", 0x0000, 0x0000000000000001ull, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(read(c.head, c.significand)), c.bits) << c.what;
    // Many bit patterns are NaN, so the test asks for the kind of value and not for exact bits.
    EXPECT_TRUE(std::isnan(read(0x7FFF, 0xC000000000000000ull)));
}

TEST(Extended80, EveryDoubleGoesThereAndBack) {
    // The extended form has the wider exponent and significand, so even the smallest subnormal
    // fits without rounding.
    const double values[] = {1.0, -0.1, 2.2, 1e300, -4.9406564584124654e-324, 2.2250738585072014e-308,
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        UInt8 out[12];
        // The third argument fills the two spare bytes, high byte first.
        double_to_extended80(v, out, 0x1234);
        EXPECT_EQ(out[2], 0x12);
        EXPECT_EQ(bits_of(extended80_to_double(out)), bits_of(v)) << v;
    }
}
