/*
 * Checks the conversions of 16-bit RGB to HSV, HSL and CMY and back. A table of known colours pins
 * the forward HSV and HSL results to within 1, and a coarse grid of RGB values then makes the
 * round trip through each model.
 */
#include <gtest/gtest.h>

#include "platform/color/ColorConversions.h"

namespace {

TEST(ColorConversions, KnownColoursAndRoundTrips) {
    struct Case {
        RGBColor rgb;
        HSVColor hsv;
        HSLColor hsl;
    };
    // A full turn of hue spans the 16-bit range, so green, a third of the way round, is 65536 / 3
    // = 21845 and blue is 43690. Greys have no hue, and the table expects 0 for it.
    const Case cases[] = {
        {{65535, 0, 0}, {0, 65535, 65535}, {0, 65535, 32768}},
        {{0, 65535, 0}, {21845, 65535, 65535}, {21845, 65535, 32768}},
        {{0, 0, 65535}, {43690, 65535, 65535}, {43690, 65535, 32768}},
        {{65535, 65535, 65535}, {0, 0, 65535}, {0, 0, 65535}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{32768, 32768, 32768}, {0, 0, 32768}, {0, 0, 32768}},
    };
    for (const Case& c : cases) {
        HSVColor hsv;
        RGB2HSV(&c.rgb, &hsv);
        EXPECT_NEAR(hsv.hue, c.hsv.hue, 1);
        EXPECT_NEAR(hsv.saturation, c.hsv.saturation, 1);
        EXPECT_NEAR(hsv.value, c.hsv.value, 1);
        HSLColor hsl;
        RGB2HSL(&c.rgb, &hsl);
        EXPECT_NEAR(hsl.hue, c.hsl.hue, 1);
        EXPECT_NEAR(hsl.saturation, c.hsl.saturation, 1);
        EXPECT_NEAR(hsl.lightness, c.hsl.lightness, 1);
    }
    // The uneven steps give 8 x 6 x 6 = 288 colours. HSV and HSL lose a little to rounding, hence
    // the tolerance of 8.
    for (int r = 0; r < 65536; r += 9001)
        for (int g = 0; g < 65536; g += 11003)
            for (int b = 0; b < 65536; b += 13007) {
                const RGBColor in{uint16_t(r), uint16_t(g), uint16_t(b)};
                RGBColor back;
                HSVColor hsv;
                RGB2HSV(&in, &hsv);
                HSV2RGB(&hsv, &back);
                EXPECT_NEAR(back.red, in.red, 8);
                EXPECT_NEAR(back.green, in.green, 8);
                EXPECT_NEAR(back.blue, in.blue, 8);
                HSLColor hsl;
                RGB2HSL(&in, &hsl);
                HSL2RGB(&hsl, &back);
                EXPECT_NEAR(back.red, in.red, 8);
                EXPECT_NEAR(back.green, in.green, 8);
                EXPECT_NEAR(back.blue, in.blue, 8);
                CMYColor cmy;
                RGB2CMY(&in, &cmy);
                // CMY is a plain complement, which loses nothing in integers, so the way back is
                // exact.
                EXPECT_EQ(cmy.cyan, 65535 - in.red);
                CMY2RGB(&cmy, &back);
                EXPECT_EQ(back.red, in.red);
                EXPECT_EQ(back.blue, in.blue);
            }
}

}  // namespace
