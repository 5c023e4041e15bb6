/*
 * Checks fixed-point conversion, arithmetic, transcendentals, vector lengths and rounding by their
 * integer results. Most values are 16.16, where 65536 is one, while the ZFrac functions take 1 <<
 * 30 as one. What happens to a result that does not fit depends on the function: it may wrap,
 * saturate or turn into kMin, so each group pins its own rule.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/FixedMath.h"

namespace {

// Besides being the lowest value, this is the result for a product that does not fit, a ZFracDiv
// by zero and the logarithm of zero or less.
constexpr SInt32 kMin = SInt32(0x80000000u);
constexpr SInt32 kMax = 2147483647;

TEST(FixedConversions, RoundToNearestTiesToEvenModulo32Bits) {
    EXPECT_EQ(DoubleToFixed(0.5), 32768);
    EXPECT_EQ(DoubleToFixed(-1.0), -65536);
    EXPECT_EQ(DoubleToFixed(0.5f), 32768);
    // Exactly halfway between 16.16 steps: to the even one.
    EXPECT_EQ(DoubleToFixed(0.5 / 65536), 0);
    EXPECT_EQ(DoubleToFixed(1.5 / 65536), 2);
    EXPECT_EQ(DoubleToFixed(2.5 / 65536), 2);
    EXPECT_EQ(DoubleToFixed(-1.5 / 65536), -2);
    EXPECT_EQ(DoubleToFixed(32768.0), kMin);  // 2^31 wraps
    // The scaled value is 2^32 + 1, and its low 32 bits are 1.
    EXPECT_EQ(DoubleToFixed(65536.0 + 1.0 / 65536), 1);
    EXPECT_EQ(double2int(2.5), 2);
    EXPECT_EQ(double2int(3.5), 4);
    EXPECT_EQ(double2int(-2.5f), -2);
    EXPECT_EQ(double2int(4294967297.0), 1);
}

TEST(FixedArithmetic, MultiplyDivideAndFractions) {
    // 65536 / 3 is 21845.33, and the fraction is dropped.
    EXPECT_EQ(ZFixDiv(1, 3), 21845);
    EXPECT_EQ(ZFixDiv(1, 2), 32768);
    EXPECT_EQ(ZFixDiv(5, 0), 0);
    EXPECT_EQ(ZFixRatio(3, 2), 98304);
    EXPECT_EQ(ZFixRatio(3, 0), 0);
    EXPECT_EQ(ZFixMul(3 << 16, 1 << 15), 3 << 15);
    // The exact product is -1.5 units; a plain right shift would round it down to -2.
    EXPECT_EQ(ZFixMul(-3, 1 << 15), -1);   // truncation toward zero
    EXPECT_EQ(ZFixMul(kMax, kMax), kMin);  // does not fit
    EXPECT_EQ(ZFracMul(1 << 29, 1 << 29), 1 << 28);
    EXPECT_EQ(ZFracDiv(1, 2), 1 << 29);
    // Division by zero gives kMin here but 0 in ZFixDiv and ZFixRatio.
    EXPECT_EQ(ZFracDiv(1, 0), kMin);
    EXPECT_EQ(ZFracSqrt(1 << 28), 1 << 29);  // √0.25 = 0.5
    EXPECT_EQ(ZFracSqrt(1 << 30), 1 << 30);
}

TEST(FixedTranscendentals, SaturateAtTheFixedRange) {
    EXPECT_EQ(FixLog(65536), 0);
    // ln 2 × 65536 is about 45426.1.
    EXPECT_EQ(FixLog(131072), 45426);
    EXPECT_EQ(FixLog(0), kMin);
    EXPECT_EQ(FixLog(-5), kMin);
    EXPECT_EQ(FixExp(65536), 178145);
    EXPECT_EQ(FixExp(0), 65536);
    // e^20 is about 485 million, far above the 16.16 limit of just under 32768.
    EXPECT_EQ(FixExp(20 << 16), kMax);
    EXPECT_EQ(FixedPower(2 << 16, 3 << 16), 8 << 16);
    EXPECT_EQ(FixedPower(2 << 16, 20 << 16), kMax);
    // The base is 20 raw units, about 0.0003, and the result is 0 for each exponent tried,
    // including 0.
    for (SInt32 e : {0, 65536, -65536, kMax}) EXPECT_EQ(FixedPower(20, e), 0);
}

TEST(VectorLength, ExactForPythagoreanAndShortSides) {
    EXPECT_EQ(FixedVectorLength(3 * 65536, 4 * 65536), 5 * 65536);
    EXPECT_EQ(FixedVectorLength(-3 * 65536, 4 * 65536), 5 * 65536);
    // The exact length is 1000.02, so the short side does not show in the result.
    EXPECT_EQ(FixedVectorLength(1000, 7), 1000);
    EXPECT_EQ(FixedVectorLength(-7, -1000), 1000);
    EXPECT_NEAR(FixedVectorLength(65536, 65536), 92682, 2);
}

TEST(VectorLength, QuickLengthFromTables) {
    EXPECT_EQ(quick_length(0, 0), 0);
    // The sides are whole numbers but the length comes back in 16.16.
    EXPECT_EQ(quick_length(5, 0), 5 * 65536);
    EXPECT_EQ(quick_length(0, -5), 5 * 65536);
    for (auto [dx, dy] : {std::pair<SInt16, SInt16>{3, 4}, {100, 100}, {-120, 50}, {1, 1000}}) {
        const double want = std::hypot(dx, dy) * 65536;
        EXPECT_NEAR(quick_length(dx, dy), want, want * 1e-3) << dx << "," << dy;
    }
    // -32,768 has no 16-bit magnitude; it must still read inside the tables.
    EXPECT_EQ(quick_length(-32768, 0), SInt32(0x80000000u));
    EXPECT_NE(quick_length(5, -32768), 0);
}

TEST(VectorLength, ReciprocalSquareRoot) {
    for (double a : {0.25, 2.0, 1000.0})
        EXPECT_NEAR(fsqrtrecip(a, 0.5f, 3.0f) * std::sqrt(a), 1.0, 1e-5);
}

TEST(Rounding, HalfAwayFromZeroAndSixteenBitReduction) {
    // Halves go away from zero here, while double2int takes them to the even neighbour: 2.5 gives
    // 3 here and 2 there.
    EXPECT_EQ(trueround(2.5f), 3);
    EXPECT_EQ(trueround(-2.5f), -3);
    EXPECT_EQ(trueround(2.5), 3);
    EXPECT_EQ(trueround(-2.5), -3);
    // The result has 16 bits, so 40000 becomes 40000 - 65536; trueround32 keeps it whole.
    EXPECT_EQ(trueround(40000.0), -25536);
    EXPECT_EQ(trueround32(40000.4f), 40000);
    EXPECT_EQ(trueround32(-0.4f), 0);
    EXPECT_EQ(trueceiling32(2.5f), 3);
    // A whole number must stay put, which truncating and then adding one would not do.
    EXPECT_EQ(trueceiling32(2.0f), 2);
    EXPECT_EQ(truefloor32(-2.5f), -3);
    EXPECT_EQ(truefloor32(-2.0f), -2);
    EXPECT_EQ(truefloor(-0.5f), -1);
    EXPECT_EQ(truefloor(-0.5), -1);
    EXPECT_EQ(trueceiling(-0.5f), 0);
    EXPECT_EQ(trueceiling(-0.5), 0);
    EXPECT_EQ(trueceiling(1.25), 2);
    EXPECT_EQ(truefloor(1.75f), 1);
    EXPECT_EQ(myround(2.5f), 3);
    EXPECT_EQ(myround(-2.5f), -3);
    EXPECT_EQ(myround(1.4f), 1);
}

}  // namespace
