// The Info section's values as it writes them, and the tools whose selection it shows.
#include <gtest/gtest.h>

#include "palettes/panels/InfoPalette.h"

namespace {

TEST(InfoPalette, LengthsColoursAndPercentagesAreWrittenAsTheModesSay) {
    struct Case {
        long pixels;
        short units;
        double converted;
        const char* text;
    } lengths[] = {{144, 1, 0, "144"}, {144, 2, 2.0, "2.00"}, {5, 3, 0.1763, "0.18"}, {-3, 1, 0, "-3"}};
    for (const Case& c : lengths) EXPECT_EQ(info_length_text(c.pixels, c.units, c.converted), c.text) << c.text;
    EXPECT_EQ(info_rgb_text(255, 0), "255");
    EXPECT_EQ(info_rgb_text(255, 1), "100%");
    EXPECT_EQ(info_rgb_text(255, 2), "FF");
    EXPECT_EQ(info_rgb_text(128, 1), "50%");
    EXPECT_EQ(info_hsv_text(0xFF000000u, 0), "99%") << "a hue byte of 255 is 99 per cent";
    EXPECT_EQ(info_hsv_text(0x00FF8000u, 1), "100%");
    EXPECT_EQ(info_hsv_text(0x00FF8000u, 2), "50%");
}

TEST(InfoPalette, OnlyTheSelectionToolsShowTheRectangle) {
    for (short tool : {2, 4, 5, 9, 10, 13, 14}) EXPECT_TRUE(info_shows_selection(tool)) << tool;
    for (short tool : {0, 1, 3, 25, 29, 31, 32, -1}) EXPECT_FALSE(info_shows_selection(tool)) << tool;
}

TEST(InfoPalette, ModesOutsideTheirRangeAreRefused) {
    InfoPal_SetRGBMode(2);
    InfoPal_SetRGBMode(7);
    EXPECT_EQ(InfoPal_GetRGBMode(), 2);
    InfoPal_SetRGBMode(0);
    InfoPal_SetPreviewMode(1);
    EXPECT_EQ(InfoPal_GetPreviewMode(), 1);
    InfoPal_SetPreviewMode(0);
    InfoPal_SetSelRect(Rect{10, 20, 110, 220});
    EXPECT_EQ(InfoPal_GetSelRect().right, 220);
}

}  // namespace
