/*
 * Checks that a pixel unpacked into TColorRGB floats and packed again keeps its low 24 bits, and
 * how packing treats values that are fractional, out of range or not a number.
 */
#include "framework/mac/TColorRGB.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TColorRGB, EveryOpaquePixelSurvivesTheRoundTripAndTheTopByteIsLost) {
    for (UInt32 pixel = 0; pixel < 0x1000000u; ++pixel)
        ASSERT_EQ(TColorRGB(pixel).ConvertToPixel(), pixel) << std::hex << pixel;
    EXPECT_EQ(TColorRGB(0xAB123456ul).ConvertToPixel(), 0x00123456u);
}

TEST(TColorRGB, PackingTruncatesAndClampsOnly) {
    EXPECT_EQ(kRGB_Gray.ConvertToPixel(), 0x007F7F7Fu);
    EXPECT_EQ(TColorRGB(0.999f, 1.0f, 0.0f).ConvertToPixel(), 0x00FEFF00u);
    const TColorRGB wild(1.5f, -0.2f, 0.25f);
    EXPECT_FLOAT_EQ(wild.red, 1.5f);
    EXPECT_FLOAT_EQ(wild.green, -0.2f);
    // The constructor kept the wild values; packing clamps them: 1.5 gives FF, -0.2 gives 00, and
    // 0.25 * 255 = 63.75 is cut to 63, 3F.
    EXPECT_EQ(wild.ConvertToPixel(), 0x00FF003Fu);
    EXPECT_EQ(TColorRGB(std::nanf(""), 1.0f, 0.0f).ConvertToPixel(), 0x0000FF00u);
    EXPECT_EQ(kRGB_White.ConvertToPixel(), 0x00FFFFFFu);
    EXPECT_EQ(kRGB_Red.ConvertToPixel(), 0x00FF0000u);
    EXPECT_EQ(kRGB_Black.ConvertToPixel(), 0u);
}
