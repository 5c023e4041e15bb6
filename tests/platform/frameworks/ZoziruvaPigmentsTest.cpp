#include <gtest/gtest.h>

#include <vector>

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

TEST(ZoziruvaWetPaint, WetPaintDarkensTheRowAndDarkensMoreAtItsFringe) {
    // Empty wet pixels leave their pixels; paint adds its absorption; a pixel beside an empty
    // one takes the fringe; the flag byte is not read.
    std::vector<UInt32> pixels(5, 0xAA808080), wet{0, 0x41808080, 0x41808080, 0x41808080, 0};
    std::vector<UInt32> no_fringe = pixels;
    applyWetPaint(no_fringe.data(), wet.data(), 5, 0.0f);
    applyWetPaint(pixels.data(), wet.data(), 5, 1.0f);
    const unsigned char* den = getDensityTable();
    const short* abs = getAbsorptionTable();
    EXPECT_EQ(no_fringe[0], 0xAA808080u);
    EXPECT_EQ(no_fringe[4], 0xAA808080u);
    EXPECT_EQ(no_fringe[2], 0xAA000000u | 0x010101u * den[2 * abs[128]]);
    EXPECT_EQ(no_fringe[1], no_fringe[2]);
    EXPECT_EQ(pixels[2], no_fringe[2]);            // inside: no fringe
    EXPECT_EQ(pixels[1], 0xAA000000u | 0x010101u * den[3 * abs[128]]);  // doubled paint
    // White paint changes nothing; a layer's painted pixels become covered.
    std::vector<UInt32> layer{0xFF336699, 0xFF336699}, white{0x01FFFFFF, 0x01FFFFFF};
    applyWetPaintLayer(layer.data(), white.data(), 2, 0.0f);
    EXPECT_EQ(layer[0], 0x00336699u);
    applyWetPaint(nullptr, white.data(), 2, 0.0f);  // no rows: nothing
}

}  // namespace
