// The Info section's values as it writes them, and the tools whose selection it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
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
    // A converted length takes the user's decimal point; pixels have none.
    install_operation("get_decimal_point", +[] { return ','; });
    EXPECT_EQ(info_length_text(144, 2, 2.0), "2,00");
    EXPECT_EQ(info_length_text(144, 1, 0), "144");
    legacy_operations::clear();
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

// The commands of the Info section's menu, as the program's start-up installs the palette.
TEST(InfoPalette, TheMenusCommandsSetTheModes) {
    install_info_palette();
    const struct {
        const char* command;
        short (*mode)();
        short want;
    } cases[] = {{"MenuInfoRGB|Hexadecimal", InfoPal_GetRGBMode, 2},
                 {"MenuInfoRGB|Percentage", InfoPal_GetRGBMode, 1},
                 {"MenuInfoRGB|Actual_Values", InfoPal_GetRGBMode, 0},
                 {"MenuInfoPal|Page_Layout_Preview", InfoPal_GetPreviewMode, 1},
                 {"MenuInfoPal|Canvas_Preview", InfoPal_GetPreviewMode, 0}};
    for (const auto& c : cases) {
        execute_command(c.command, CMDParams());
        EXPECT_EQ(c.mode(), c.want) << c.command;
    }
}

TEST(InfoPalette, ThePagePreviewPlacesTheImageOnThePaperOrShowsNothing) {
    // Letter paper with a quarter-inch margin; a 720 x 360 document at 144 pixels per inch is
    // 360 x 180 points, centred on the page.
    InfoPageFormat letter;
    letter.paper_top = -18, letter.paper_left = -18, letter.paper_bottom = 774, letter.paper_right = 594;
    letter.page_top = 0, letter.page_left = 0, letter.page_bottom = 756, letter.page_right = 576;
    const InfoPageLayout at = info_page_layout(80, 80, 720, 360, 144, &letter);
    // Scale min(80 / 612, 80 / 792): the paper is 62 x 80.
    EXPECT_EQ(at.paper.bottom, 80);
    EXPECT_EQ(at.paper.right, 62);
    const double k = 80.0 / 792;
    EXPECT_EQ(at.image.left, short(std::floor((18 + 108) * k + 0.5)));
    EXPECT_EQ(at.image.top, short(std::floor((18 + 288) * k + 0.5)));
    EXPECT_EQ(at.image.right, short(std::floor((18 + 468) * k + 0.5)));
    EXPECT_EQ(at.image.bottom, short(std::floor((18 + 468) * k + 0.5)));
    // Size to fit fills the page's width.
    letter.size_to_fit = true;
    const InfoPageLayout fit = info_page_layout(80, 80, 720, 360, 144, &letter);
    EXPECT_EQ(fit.image.left, short(std::floor(18 * k + 0.5)));
    EXPECT_EQ(fit.image.right, short(std::floor((18 + 576) * k + 0.5)));
    // No print session, a page of no area, or no pixels: nothing but empty rectangles.
    InfoPageFormat flat = letter;
    flat.page_bottom = flat.page_top;
    for (const InfoPageLayout& none : {info_page_layout(80, 80, 720, 360, 144, nullptr),
                                       info_page_layout(80, 80, 720, 360, 144, &flat),
                                       info_page_layout(80, 80, 0, 360, 144, &letter)}) {
        EXPECT_EQ(none.paper.right - none.paper.left, 0);
        EXPECT_EQ(none.image.bottom - none.image.top, 0);
    }
}

}  // namespace
