/*
 * Checks how a transparency t and a colour seen over white pack into one 32-bit pixel and come
 * back out. Store and encode take the white share out of the colour, decode puts it back, and load
 * also lowers the transparency by a painted amount.
 */
#include <gtest/gtest.h>

#include "editing/fill/TransparencyMask.h"

namespace {

TEST(TransparencyMask, StoreEncodesTheColourAboveTheTransparency) {
    UInt32 p = 0;
    trans_mask_store(&p, 128, 200, 150, 128);
    // 8355840 / 127 = 65794: red (65794 x 72 + 16384) >> 15 = 145, green 44, blue 0.
    EXPECT_EQ(p, 0x80912C00u);
    // t is lowered to the smallest channel; 8355840 / 165 = 50641, (50641 x 160 + 16384) >> 15.
    trans_mask_store(&p, 200, 90, 250, 250);
    EXPECT_EQ(p, 0x5A00F7F7u);
    // At 255 the divisor 255 - t would be 0, and at 0 there is no white to take out, so both ends
    // keep the colour bytes as given.
    trans_mask_store(&p, 255, 1, 2, 3);
    EXPECT_EQ(p, 0xFF010203u);
    trans_mask_store(&p, 0, 1, 2, 3);
    EXPECT_EQ(p, 0x00010203u);
    EXPECT_EQ(trans_mask_encode(100, 50, 80, 120), 0x32002557u);
    const UInt32 grey = trans_mask_encode(128, 200, 200, 200);
    EXPECT_EQ(grey, 0x80919191u);
    short t, r, g, b;
    trans_mask_decode(grey, t, r, g, b);
    EXPECT_EQ(r, 200);
}

TEST(TransparencyMask, DecodeAndLoadReadTheColourOverWhite) {
    short t = -1, r = -1, g = -1, b = -1;
    EXPECT_TRUE(trans_mask_decode(0x80912C00u, t, r, g, b));
    EXPECT_EQ(t, 128);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 150);
    EXPECT_EQ(b, 128);
    // A zero top byte returns false, yet the colour is still written.
    EXPECT_FALSE(trans_mask_decode(0x00123456u, t, r, g, b));
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
}

TEST(TransparencyMask, LoadGivesTheTransparencyAfterPainting) {
    struct Case {
        UInt32 pixel;
        int amount;
        short t;
    };
    // 155 - ((155 x 127 x 257 + 32768) >> 16) = 155 - 77.
    const Case cases[] = {{0x80912C00u, 255, 0},
                          {0x80912C00u, 100, 78},
                          {0xFF000000u, 55, 200},
                          {0x00123456u, 10, 0}};
    for (const Case& c : cases) {
        short t = -1, r = -1, g = -1, b = -1;
        EXPECT_TRUE(trans_mask_load(c.pixel, c.amount, t, r, g, b));
        EXPECT_EQ(t, c.t) << std::hex << c.pixel << " " << c.amount;
    }
    // An amount of 0 returns false and leaves the outputs alone, which the 7s would reveal.
    short t = 7, r = 7, g = 7, b = 7;
    EXPECT_FALSE(trans_mask_load(0x80912C00u, 0, t, r, g, b));
    EXPECT_EQ(t, 7);
    EXPECT_EQ(r, 7);
}

}  // namespace
