/*
 * Checks the colour conversions, the linear mixes and the pigment mixes against worked pixel
 * values. Packed colours hold red, green and blue below a top byte that some functions keep and
 * others clear; the packed hue forms carry that byte in bits 0-7. The expected numbers fix
 * truncation and rounding exactly, and they differ between functions that look alike, so one
 * cannot stand in for another. The pigment mixes also need two table pointers, which the
 * ColorPigmentMix fixture lends them for the length of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "platform/frameworks/ZoziruvaPigments.h"

namespace {

// v must lie in 0-255; a larger value would carry into the next channel. The top byte stays 0.
UInt32 Grey(int v) { return UInt32(v) * 0x010101u; }

CPixel Px(UInt32 w) {
    CPixel p;
    p.Put(w);
    return p;
}

// The fraction is dropped once, from the sum of the three weighted channels: the primaries alone
// give 76, 149 and 29, which add up to 254, yet white gives 255. The top byte of the input does
// not reach the result.
TEST(ColorGrey, TruncatedWeightedSum) {
    struct Case {
        UInt32 in;
        int grey;
    } cases[] = {
        {Grey(128), 127}, {Grey(254), 253}, {Grey(255), 255},  {Grey(0), 0},     {Grey(100), 100},
        {Grey(200), 200}, {0xFFFF0000, 76}, {0x0000FF00, 149}, {0x000000FF, 29},
    };
    for (const Case& c : cases) EXPECT_EQ(rgb2gray(c.in), Grey(c.grey)) << std::hex << c.in;
}

// The result holds hue, saturation and brightness from the top byte down. In the last row the hue
// is 14 + 85 = 99 (0x63) and the saturation 191 (0xBF), both truncated.
TEST(ColorHSB, PrimariesGreysAndWrap) {
    struct Case {
        UInt32 in, hsb;
    } cases[] = {
        {0x12FF0000, 0x55FFFF12},  // red 85, top byte carried in bits 0-7
        {0x0000FF00, 0xABFFFF00},  // green 171
        {0x000000FF, 0x00FFFF00},  // blue 0
        {0x00FFFF00, 0x7FFFFF00},  // yellow: red wins the tie, 42 + 85
        {0x00646464, 0x00006400},  // grey: hue and saturation 0
        {0x00001EFF, 0xFBFFFF00},  // blue largest, green above red: -5 wraps to 251
        {0x00804020, 0x63BF8000},  // (128, 64, 32): 256*32/576 + 85, 96*255/128
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rgb2hsb(c.in), c.hsb) << std::hex << c.in;
        EXPECT_EQ(rgb2hsb(Px(c.in)), c.hsb);
    }
}

TEST(ColorHSB, HueCircleAtFullSaturation) {
    // Sector starts around the circle with c = 255, k = 1530: the rise over 42 steps is 251.
    struct Case {
        // Away from the sector starts the truncation shows: 0x80 is 43 steps past red, and its red
        // channel is 251 rather than 255. In the last row hue 0x40 has no effect because the
        // saturation is 0.
        UInt32 hsb, rgb;
    } cases[] = {
        {0x00FFFF00, 0x000000FF}, {0x2BFFFF00, 0x00FF00FB}, {0x55FFFF00, 0x00FF0000},
        {0x80FFFF00, 0x00FBFF00}, {0xABFFFF00, 0x0000FF00}, {0xD5FFFF00, 0x0000FBFF},
        {0x40007F00, 0x007F7F7F},  // no saturation: grey of the brightness
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hsb2rgb(c.hsb), c.rgb) << std::hex << c.hsb;
        EXPECT_EQ(hsb2rgb(Px(c.hsb)), c.rgb);
    }
    EXPECT_EQ(hsb2rgb(rgb2hsb(0x7AFF0000)), 0x7AFF0000u);  // top byte survives the round trip
    EXPECT_EQ(hsb2rgb(rgb2hsb(0x0000FF00)), 0x0000FF00u);
}

// Lightness is half the sum of the largest and smallest channel, rounded up: 255 + 0 gives 128,
// and 255 + 200 gives 228. Green's hue is 170 here but 171 from rgb2hsb, so the hues of the two
// forms are not interchangeable.
TEST(ColorHSL, PrimariesGreysAndTheDivisor) {
    struct Case {
        UInt32 in, hsl;
    } cases[] = {
        {0x00FFFFFF, 0x0000FF00},  // white: lightness 255, no saturation
        {0x33FF0000, 0x55FF8033},  // red: L 128 is not above 128, divisor 255
        {0x0000FF00, 0xAAFF8000},  // green: 1024 * 255 / 1530 truncates to 170
        {0x000000FF, 0x00FF8000}, {0x004D4D4D, 0x00004D00},
        {0x00640000, 0x55FF3200},  // dark red: saturation 256 limited to 255
        {0x00FFC8C8, 0x55FBE400},  // L 228: divisor 511 - 455 = 56, saturation 251
    };
    for (const Case& c : cases) EXPECT_EQ(rgb2hsv(c.in), c.hsl) << std::hex << c.in;
}

// The way back is not exact: red 0x33FF0000 becomes 0x55FF8033 above and returns as 0x33FF0101. In
// the yellow row the quotient truncates to 764, so R = 1017 - 764 = 253 (0xFD).
TEST(ColorHSL, BackToColour) {
    struct Case {
        UInt32 hsl, rgb;
    } cases[] = {
        {0x55FF8033, 0x33FF0101},  // red: M 255, m 1
        {0x0000FF00, 0x00FFFFFF}, {0x00004D00, 0x004D4D4D}, {0x00FF8000, 0x000101FF},  // blue
        {0xAAFF8000, 0x0001FF01},  // green, end of the 128-170 sector
        {0x80FF8000, 0x00FDFF01},  // yellow: R = 1 + 1016 - 6 * 254 * 128 / 255
    };
    for (const Case& c : cases) EXPECT_EQ(hsv2rgb(c.hsl), c.rgb) << std::hex << c.hsl;
}

// The same model on a 0-4095 scale, passed as three shorts in the order hue, saturation,
// lightness. A third of the hue circle is 1365, and grey 128 becomes lightness 2056.
TEST(ColorHSL12, PrimariesAndGreys) {
    struct Case {
        UInt32 in;
        short h, s, l;
    } cases[] = {
        {0x00FF0000, 1365, 4095, 2048}, {0x0000FF00, 2731, 4095, 2048}, {0x000000FF, 0, 4095, 2048},
        {0x00FFFFFF, 0, 0, 4095},       {0x00000000, 0, 0, 0},          {0x00808080, 0, 0, 2056},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows an element left unwritten, since no expected value is negative.
        short out[3] = {-1, -1, -1};
        rgb2hsv2(c.in, out);
        EXPECT_EQ(out[0], c.h) << std::hex << c.in;
        EXPECT_EQ(out[1], c.s) << std::hex << c.in;
        EXPECT_EQ(out[2], c.l) << std::hex << c.in;
    }

    // black and grey carry a hue on purpose: lightness 0 must give black whatever the other two
    // say, and saturation 0 must ignore the hue.
    const short red[3] = {1365, 4095, 2048}, green[3] = {2731, 4095, 2048},
                blue[3] = {0, 4095, 2048}, black[3] = {1000, 4095, 0}, grey[3] = {1000, 0, 1000};
    // With the finer scale the primaries come back exactly, unlike the 0x01 left in the darker
    // channels by hsv2rgb.
    EXPECT_EQ(hsv2rgb2(red), 0x00FF0000u);
    EXPECT_EQ(hsv2rgb2(green), 0x0000FF00u);
    EXPECT_EQ(hsv2rgb2(blue), 0x000000FFu);
    EXPECT_EQ(hsv2rgb2(black), 0u);
    EXPECT_EQ(hsv2rgb2(grey), Grey(1000 >> 4));
}

// 65535 is halved to 32767, just short of the divisor 32768, so the rounding term has to close the
// gap: from 0 to 255 the sum is about 255.49, and its floor is 255.
TEST(ColorMix, EndsAreExact) {
    // Every pair of channel values: fraction 0 keeps a, 65535 reaches b (top byte 0).
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            ASSERT_EQ(mix_colors(0xFF000000 | Grey(a), Grey(b), 0), Grey(a));
            ASSERT_EQ(mix_colors(0xFF000000 | Grey(a), Grey(b), 65535), Grey(b));
            ASSERT_EQ(mix_colors_float(Grey(a), Grey(b), 1.0f), Grey(b));
        }
    // mix_colors_mask moves the top byte like a fourth channel, where mix_colors clears it.
    EXPECT_EQ(mix_colors_mask(0x00000000, 0xFFFFFFFF, 65535), 0xFFFFFFFFu);
    EXPECT_EQ(mix_colors_mask(0x80000000, 0x00000000, 0), 0x80000000u);
}

TEST(ColorMix, EveryChannelPairAndFractionFollowsTheFloorRule) {
    // Each byte: a + floor(((b - a) * (fraction / 2) + 16383) / 32768), worked in doubles; the
    // three channels apart, the top byte 0.
    for (int f = 0; f < 65536; f += 251)
        for (int a = 0; a < 256; a += 3)
            for (int b = 0; b < 256; b += 5) {
                const int d = f >> 1;
                // The floor matters when b is below a. For a = 255, b = 0 and d = 16384 the
                // quotient is just below -127; the floor -128 gives 127, where a plain cast would
                // give 128.
                const int want = a + int(std::floor(((b - a) * double(d) + 16383.0) / 32768.0));
                // Red and blue run from a to b while green runs from b to a, so a carry or borrow
                // leaking between neighbouring channels would spoil the result.
                const UInt32 got = mix_colors(0xAB000000u | UInt32(a) << 16 | UInt32(b) << 8 | UInt32(a),
                                              UInt32(b) << 16 | UInt32(a) << 8 | UInt32(b), UInt16(f));
                const int back = b + int(std::floor(((a - b) * double(d) + 16383.0) / 32768.0));
                ASSERT_EQ(got, UInt32(want) << 16 | UInt32(back) << 8 | UInt32(want)) << f << " " << a << " " << b;
            }
}

TEST(ColorMix, HalfwayRoundsDifferentlyPerFamily) {
    // mix_colors rounds with 16383: halfway between 0 and 255 is 127 either way.
    EXPECT_EQ(mix_colors(Grey(0), Grey(255), 32768), Grey(127));
    EXPECT_EQ(mix_colors(Grey(255), Grey(0), 32768), Grey(127));
    EXPECT_EQ(mix_colors_float(Grey(0), Grey(255), 0.5f), Grey(127));
    // mix rounds with 16384.
    EXPECT_EQ(mix(Px(Grey(0)), Px(Grey(255)), 32768).Get(), Grey(128));
    // 255 * 16384 + 16384 is exactly 128 * 32768, so this family reaches 128; with 16383 the sum
    // falls one short and gives 127.
    EXPECT_EQ(mix_float(Px(Grey(0)), Px(Grey(255)), 0.5f).Get(), Grey(128));
    // Channels move independently.
    EXPECT_EQ(mix_colors(0x00FF0000, 0x000000FF, 32768), 0x007F007Fu);
}

// Weights of 65536 and above return b whole, top byte included, and weights of 0 and below return
// a whole. Between them the top byte stays a's, even at 65535, where the channels have already
// reached b.
TEST(ColorMix, WeightEndsAndTopByte) {
    const CPixel a = Px(0x11203040), b = Px(0xEEA0B0C0);
    EXPECT_EQ(mix(a, b, 65536).Get(), b.Get());
    EXPECT_EQ(mix(a, b, 1 << 20).Get(), b.Get());
    EXPECT_EQ(mix(a, b, 65535).Get(), 0x11A0B0C0u);  // b's channels, a's top byte
    EXPECT_EQ(mix(a, b, 0).Get(), a.Get());
    EXPECT_EQ(mix(a, b, -5).Get(), a.Get());
    EXPECT_EQ(mix_float(a, b, 1.0f).Get(), b.Get());
    EXPECT_EQ(mix_float(a, b, -0.5f).Get(), a.Get());
}

// Converting NaN to an integer is undefined in C++, so it must be caught before the fixed-point
// step. It counts as fraction 0: mix_float returns a with its top byte, mix_colors_float returns a
// with that byte cleared. Infinity counts as a full mix.
TEST(ColorMix, FractionThatIsNoNumberMixesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CPixel a = Px(0x11203040), b = Px(0xEEA0B0C0);
    EXPECT_EQ(mix_float(a, b, nan).Get(), a.Get());
    EXPECT_EQ(mix_colors_float(a.Get(), b.Get(), nan), 0x00203040u);
    EXPECT_EQ(mix_colors_float(a.Get(), b.Get(), -3.0f), 0x00203040u);
    EXPECT_EQ(mix_float(a, b, std::numeric_limits<float>::infinity()).Get(), b.Get());
}

TEST(ColorMix, SixteenBitPixels) {
    Pixel16 a, b;
    a.Init(1, 0, 31, 10);
    b.Init(0, 31, 0, 10);
    EXPECT_EQ(mix16(a, b, 65536).Get(), b.Get());
    EXPECT_EQ(mix16(a, b, 0).Get(), a.Get());
    Pixel16 want;
    want.Init(1, 16, 16, 10);  // halfway rounds up with 16384; a's alpha bit
    EXPECT_EQ(mix16(a, b, 32768).Get(), want.Get());
}

// The result is a pushed away from b by the fraction of their difference, as in 128 + (128 - 64) /
// 2 = 160, then limited to 0-255. The top byte is cleared.
TEST(ColorRemove, MovesAwayAndStaysInRange) {
    EXPECT_EQ(remove_color(0x55405060, 0x00405060, 65535), 0x00405060u);  // b == a: a
    EXPECT_EQ(remove_color(Grey(0), Grey(255), 65535), Grey(0));
    EXPECT_EQ(remove_color(Grey(100), Grey(200), 65535), Grey(1));    // 100 - 99
    EXPECT_EQ(remove_color(Grey(200), Grey(100), 65535), Grey(255));  // 300 limited
    EXPECT_EQ(remove_color(Grey(128), Grey(64), 32768), Grey(160));
}

// The mixing code is given the addresses of these two pointers, and loading fills them. TearDown
// must withdraw the addresses, because the fixture object is destroyed after each test and they
// would dangle.
class ColorPigmentMix : public ::testing::Test {
protected:
    void SetUp() override { SetColormixTableFields(&absorption, &density); }
    void TearDown() override { SetColormixTableFields(nullptr, nullptr); }
    short* absorption = nullptr;
    unsigned char* density = nullptr;
};

// Without registered fields there is nowhere to store the tables, so loading reports failure; once
// they are registered it points them at the framework's own tables.
TEST_F(ColorPigmentMix, LoadingNeedsTheEngineFields) {
    SetColormixTableFields(nullptr, nullptr);
    EXPECT_FALSE(load_colormix_tables());
    SetColormixTableFields(&absorption, &density);
    ASSERT_TRUE(load_colormix_tables());
    EXPECT_EQ(absorption, Zoziruva::getAbsorptionTable());
    EXPECT_EQ(density, Zoziruva::getDensityTable());
}

TEST_F(ColorPigmentMix, AbsorptionsAdd) {
    ASSERT_TRUE(load_colormix_tables());
    for (int v = 0; v < 256; ++v) {
        // White adds nothing, and nothing added leaves a as it was.
        ASSERT_EQ(colormix1(Grey(v), 0x00FFFFFF, 65535), Grey(v));
        ASSERT_EQ(colormix3(0xFF000000 | Grey(v), Grey(0), 0), Grey(v));
    }
    // Half the light through two layers of it: a quarter.
    EXPECT_EQ(colormix1(Grey(128), Grey(128), 65535), Grey(64));
    // Eight times as strong: black.
    EXPECT_EQ(colormix3(Grey(128), Grey(128), 65535), Grey(0));
    // Subtractive: yellow over cyan gives green.
    EXPECT_EQ(colormix1(0x00FFFF00, 0x0000FFFF, 65535), 0x0000FF00u);
}

TEST_F(ColorPigmentMix, IndexesBeyondTheDensityTableAreLimited) {
    ASSERT_TRUE(load_colormix_tables());
    short hostile[256];
    // Colours below 128 push the index far past the end of the density table and the others push
    // it far below 0. The two calls expect the last and the first entry.
    for (int v = 0; v < 256; ++v) hostile[v] = v < 128 ? 32767 : -32768;
    const unsigned char* den = Zoziruva::getDensityTable();
    const UInt32 last = den[Zoziruva::kDensityTableLength - 1];
    EXPECT_EQ(colormix_tables(hostile, den, Grey(0), Grey(0), 65535, 13), Grey(last));
    EXPECT_EQ(colormix_tables(hostile, den, Grey(200), Grey(200), 65535, 16), Grey(den[0]));
}

}  // namespace
