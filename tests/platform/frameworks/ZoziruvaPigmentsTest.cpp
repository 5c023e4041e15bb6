#include <gtest/gtest.h>

#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

using namespace Zoziruva;

TEST(ZoziruvaPigments, AbsorptionFallsFromBlackToWhiteAndIsNeverNegative) {
    const short* abs = getAbsorptionTable();
    ASSERT_NE(abs, nullptr);
    EXPECT_EQ(abs, getAbsorptionTable());  // one table for the whole run
    EXPECT_EQ(abs[0], kMaxAbsorption);
    EXPECT_EQ(abs[255], 0);
    EXPECT_EQ(abs[128], 176);  // round(256 * ln(255.5 / 128.5))
    for (int v = 1; v < kAbsorptionTableLength; ++v) {
        EXPECT_GE(abs[v], 0);
        EXPECT_LT(abs[v], abs[v - 1]) << v;
    }
}

TEST(ZoziruvaPigments, DensityGivesEveryChannelValueBack) {
    const short* abs = getAbsorptionTable();
    const unsigned char* den = getDensityTable();
    ASSERT_NE(den, nullptr);
    for (int v = 0; v < kAbsorptionTableLength; ++v) EXPECT_EQ(den[abs[v]], v);
    for (int i = 1; i < kDensityTableLength; ++i) ASSERT_LE(den[i], den[i - 1]) << i;
    EXPECT_EQ(den[kDensityTableLength - 1], 0);
}

TEST(ZoziruvaPigments, DensityCoversTheStrongestMix) {
    // The strongest sum callers form: black plus eight times black at full fraction.
    const long strongest = kMaxAbsorption + ((long(kMaxAbsorption) * 65535) >> 13);
    EXPECT_LT(strongest, kDensityTableLength);
    EXPECT_LT(2L * kMaxAbsorption, kDensityTableLength);
}

}  // namespace
