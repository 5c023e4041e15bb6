/*
 * Does fixed-point arithmetic in 64-bit integers, or in double for roots and angles, then rounds
 * back to 32 bits. Fixed and Fract share Multiply and Divide and differ only in the shift, 16 or
 * 30.
 */
#include "platform/core/FixMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

SInt32 Saturate(int64_t v) {
    if (v > std::numeric_limits<SInt32>::max()) return kFixedPositiveInfinity;
    if (v < std::numeric_limits<SInt32>::min()) return kFixedNegativeInfinity;
    return SInt32(v);
}

// Division in C++ truncates towards zero, so an inexact negative quotient is stepped down: -7 / 2
// gives -3, then -4.
int64_t FloorDiv(int64_t num, int64_t den) {
    int64_t q = num / den;
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
    return q;
}

// num / den rounded to nearest, halves up; den is not 0 and |num| stays below 2^61.
int64_t RoundedQuotient(int64_t num, int64_t den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // This is floor(num / den + 1/2) over a common denominator: for -3 / 2 it is floor(-4 / 4), or
    // -1.
    return FloorDiv(2 * num + den, 2 * den);
}

SInt32 Divide(SInt32 a, SInt32 b, int shift) {
    if (b == 0) return a < 0 ? kFixedNegativeInfinity : kFixedPositiveInfinity;
    return Saturate(RoundedQuotient(int64_t(a) * (int64_t(1) << shift), b));
}

SInt32 Multiply(SInt32 a, SInt32 b, int shift) {
    int64_t p = int64_t(a) * b;
    // Adding half a unit before the shift, which rounds down, makes halves go up.
    return Saturate((p + (int64_t(1) << (shift - 1))) >> shift);
}

SInt32 FromDouble(double v) {
    if (std::isnan(v)) return 0;
    // Converting a double beyond the range of int64_t is undefined, so huge values are replaced
    // before the cast and Saturate then clamps them.
    return Saturate(v >= 0x1p62    ? INT64_MAX
                    : v <= -0x1p62 ? INT64_MIN
                                   : int64_t(std::floor(v + 0.5)));
}

}  // namespace

Fixed FixRatio(short numer, short denom) { return Divide(numer, denom, 16); }
Fixed FixMul(Fixed a, Fixed b) { return Multiply(a, b, 16); }
Fixed FixDiv(Fixed a, Fixed b) { return Divide(a, b, 16); }
// Widening keeps the added half from overflowing. The cast wraps: 32,767.5 rounds to 32,768 and
// comes back as -32,768.
short FixRound(Fixed x) { return short((int64_t(x) + 0x8000) >> 16); }

Fract FracMul(Fract a, Fract b) { return Multiply(a, b, 30); }
Fract FracDiv(Fract a, Fract b) { return Divide(a, b, 30); }

Fract FracSqrt(Fract x) {
    // x x 2^30 is exact in a double, and its square root is the 2.30 result.
    double r = std::sqrt(double(UInt32(x)) * 0x1p30);
    return Fract(UInt32(std::floor(r + 0.5)));
}

Fract FracSin(Fixed x) { return FromDouble(std::sin(Fix2X(x)) * 0x1p30); }
Fract FracCos(Fixed x) { return FromDouble(std::cos(Fix2X(x)) * 0x1p30); }

Fixed FixATan2(SInt32 x, SInt32 y) {
    if (x == 0 && y == 0) return 0;
    double ax = std::fabs(double(x)), ay = std::fabs(double(y));
    // Work in the first octant and build the rest from whole eighths of a turn, so that the
    // axes and diagonals land exactly on multiples of kFixedPiOver4.
    Fixed r;
    if (ay <= ax) {
        // Dividing the smaller by the larger keeps the quotient within 0 to 1 and the divisor
        // above zero.
        r = Fixed(std::floor(std::atan(ay / ax) * 65536.0 + 0.5));
    } else {
        r = kFixedPiOver2 - Fixed(std::floor(std::atan(ax / ay) * 65536.0 + 0.5));
    }
    if (r > kFixedPiOver4 && ay <= ax) r = kFixedPiOver4;
    // Mirrors the angle into the left half: (-1, 1) gives 205,888 - 51,472 = 154,416, three
    // eighths of a turn.
    if (x < 0) r = kFixedPi - r;
    return y < 0 ? -r : r;
}

// A Fract stays below 2, so a Fixed 2.0 (0x20000) scales to 2^31 and saturates.
Fract Fix2Frac(Fixed x) { return Saturate(int64_t(x) * (1 << 14)); }
Fixed Frac2Fix(Fract x) { return Fixed((int64_t(x) + 0x2000) >> 14); }
SInt32 Fix2Long(Fixed x) { return SInt32((int64_t(x) + 0x8000) >> 16); }
Fixed Long2Fix(SInt32 x) { return Saturate(int64_t(x) * 65536); }
double Fix2X(Fixed x) { return x / 65536.0; }
Fixed X2Fix(double x) { return FromDouble(x * 65536.0); }
double Frac2X(Fract x) { return x / 1073741824.0; }
Fract X2Frac(double x) { return FromDouble(x * 1073741824.0); }
