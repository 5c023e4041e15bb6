/*
 * Pins the exact integer results of 16.16 Fixed and 2.30 Fract arithmetic: ratios, products,
 * quotients, conversions, roots and trigonometry. Expected values are raw integers, so 0x10000 is
 * 1.0 as a Fixed and 0x40000000 is 1.0 as a Fract. Results out of range are expected to saturate
 * at kMax or kMin, and exact halves go up, towards positive infinity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/FixMath.h"

namespace {

constexpr SInt32 kMax = kFixedPositiveInfinity;
constexpr SInt32 kMin = kFixedNegativeInfinity;

// 1/10 is 6553.6 and goes to 6554, while 1/100 is 655.36 and goes to 655. -32768/-1 would be
// 32768.0, just past the largest Fixed, so it saturates. With a zero denominator the numerator's
// sign picks the limit, and 0/0 counts as positive.
TEST(FixMath, RatioRoundsToNearestAndSaturatesOnZero) {
    struct Case {
        short n, d;
        Fixed want;
    } cases[] = {
        {1, 3, 21845},     {2, 3, 43691},
        {1, 2, 32768},     {-1, 2, -32768},
        {1, -3, -21845},   {-1, -3, 21845},
        {1, 100, 655},     {1, 10, 6554},
        {-3, 2, -98304},   {32767, 1, 32767 * 65536},
        {-32768, 1, kMin}, {-32768, -1, kMax},
        {1, 0, kMax},      {0, 0, kMax},
        {-1, 0, kMin},
    };
    for (const Case& c : cases) EXPECT_EQ(FixRatio(c.n, c.d), c.want) << c.n << "/" << c.d;
}

TEST(FixMath, MultiplyAndDivideRoundUpAndSaturate) {
    EXPECT_EQ(FixMul(3, 0x8000), 2);    // 1.5 goes up to 2
    EXPECT_EQ(FixMul(-3, 0x8000), -1);  // -1.5 goes up to -1
    EXPECT_EQ(FixMul(0x20000, 0x30000), 0x60000);
    EXPECT_EQ(FixMul(-0x20000, 0x8000), -0x10000);
    EXPECT_EQ(FixMul(0x7FFFFFFF, 0x20000), kMax);
    EXPECT_EQ(FixMul(-0x7FFFFFFF, 0x20000), kMin);
    EXPECT_EQ(FixMul(100, fixed1), 100);  // long x Fixed is long

    EXPECT_EQ(FixDiv(0x10000, 0x30000), 21845);
    EXPECT_EQ(FixDiv(3, 2), 98304);  // long / long is Fixed
    EXPECT_EQ(FixDiv(-0x10000, 0x40000), -16384);
    EXPECT_EQ(FixDiv(1, 0), kMax);
    EXPECT_EQ(FixDiv(0, 0), kMax);
    EXPECT_EQ(FixDiv(-1, 0), kMin);
    EXPECT_EQ(FixDiv(0x40000000, 0x100), kMax);
    EXPECT_EQ(FixDiv(-0x40000000, 0x100), kMin);

    EXPECT_EQ(FracMul(fract1, fract1), fract1);
    EXPECT_EQ(FracMul(0x20000000, 0x20000000), 0x10000000);
    EXPECT_EQ(FracMul(3, 0x20000000), 2);
    EXPECT_EQ(FracMul(kMin, kMin), kMax);
    EXPECT_EQ(FracDiv(1, 2), 0x20000000);
    EXPECT_EQ(FracDiv(0x10000, 0x40000), 0x10000000);  // Fixed / Fixed is Fract
    EXPECT_EQ(FracDiv(5, 0), kMax);
    EXPECT_EQ(FracDiv(-5, 0), kMin);
    EXPECT_EQ(FracDiv(8, 1), kMax);
}

TEST(FixMath, RoundAndConversions) {
    EXPECT_EQ(FixRound(0x48000), 5);    // 4.5
    EXPECT_EQ(FixRound(-0x38000), -3);  // -3.5
    EXPECT_EQ(FixRound(0x47FFF), 4);
    EXPECT_EQ(FixRound(-0x38001), -4);
    EXPECT_EQ(Fix2Long(0x18000), 2);
    EXPECT_EQ(Fix2Long(-0x18000), -1);
    // kMax is just under 32768.0 and rounds up to 32768, which a long can hold though a Fixed
    // cannot.
    EXPECT_EQ(Fix2Long(kMax), 32768);
    EXPECT_EQ(Long2Fix(-5), -327680);
    EXPECT_EQ(Long2Fix(40000), kMax);
    EXPECT_EQ(Long2Fix(-40000), kMin);
    EXPECT_EQ(Fix2Frac(0x10000), fract1);
    // -2.0 is the lowest Fract, but 2.0 lies just past the highest.
    EXPECT_EQ(Fix2Frac(-0x20000), kMin);
    EXPECT_EQ(Fix2Frac(0x20000), kMax);
    EXPECT_EQ(Frac2Fix(fract1), 0x10000);
    EXPECT_EQ(Frac2Fix(0x2000), 1);  // half a Fixed unit rounds up
    EXPECT_EQ(Frac2Fix(-0x2000), 0);
    EXPECT_EQ(X2Fix(0.5), 32768);
    EXPECT_EQ(X2Fix(-1.0), -65536);
    EXPECT_EQ(X2Fix(1e10), kMax);
    EXPECT_EQ(X2Fix(-1e10), kMin);
    EXPECT_EQ(X2Fix(std::nan("")), 0);
    EXPECT_EQ(X2Frac(-1.0), -fract1);
    EXPECT_EQ(X2Frac(2.0), kMax);
    EXPECT_DOUBLE_EQ(Fix2X(-0x18000), -1.5);
    EXPECT_DOUBLE_EQ(Frac2X(0x60000000), 1.5);
}

TEST(FixMath, FractSquareRootReadsItsArgumentUnsigned) {
    EXPECT_EQ(FracSqrt(fract1), fract1);
    EXPECT_EQ(FracSqrt(0x10000000), 0x20000000);  // sqrt(0.25) = 0.5
    EXPECT_EQ(FracSqrt(0), 0);
    // 0x80000000 stands for 2.0 here, and sqrt(2) x 2^30 rounds to 1518500250. The 2.0 expected
    // below sets the sign bit, so the results are compared unsigned.
    EXPECT_EQ(UInt32(FracSqrt(Fract(0x80000000u))), 1518500250u);  // sqrt(2)
    EXPECT_EQ(UInt32(FracSqrt(Fract(0xFFFFFFFFu))), 0x80000000u);  // just below 4 gives 2
}

TEST(FixMath, SineAndCosineGiveFracts) {
    EXPECT_EQ(FracSin(0), 0);
    EXPECT_EQ(FracCos(0), fract1);
    EXPECT_EQ(FracSin(kFixedPiOver2), fract1);
    EXPECT_EQ(FracCos(kFixedPi), -fract1);
    EXPECT_EQ(FracSin(-kFixedPiOver2), -fract1);
    EXPECT_EQ(FracSin(34315), 536877022);  // 0.5236 rad, a little above 30 degrees
    EXPECT_EQ(FracCos(68629), 536872880);  // a little above 60 degrees
    // Shifted right by 14 they are the 16.16 sine and cosine the painting code uses.
    EXPECT_EQ(FracCos(kFixedPiOver4) >> 14, 46340);
}

// An eighth of a turn is pi/4 x 65536, rounded to 51472, and half a turn is expected as 4 x 51472
// = 205888, although pi itself rounds to 205887. For {1000, 1732} the expected 68629 is the
// quarter turn 102944 less a rounded 34315; rounding the angle directly would give 68628. In the
// kMin row neither magnitude fits in a signed 32-bit value.
TEST(FixMath, ArcTangentUsesWholeEighthsOfATurn) {
    struct Case {
        SInt32 x, y;
        Fixed want;
    } cases[] = {
        {1, 1, 51472},
        {0, 1, 102944},
        {-1, 0, 205888},
        {0, -1, -102944},
        {-1, -1, -154416},
        {1, 0, 0},
        {0, 0, 0},
        {-1, 1, 154416},
        {65536, 16 * 4096, 51472},
        {2, 1, 30386},
        {1000, 1732, 68629},
        {1, -2, -(102944 - 30386)},
        {kMin, kMin, -154416},
    };
    for (const Case& c : cases) EXPECT_EQ(FixATan2(c.x, c.y), c.want) << c.x << "," << c.y;
}

}  // namespace
