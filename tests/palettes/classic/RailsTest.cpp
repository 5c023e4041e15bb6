/*
 * Draws rails and dividers into a small offscreen world and reads single pixels back to check
 * their colours, their ends and when they draw at all. The fixture makes that world the current
 * port and fills it with blue, so a pixel still blue was not touched. Pixels are read from the
 * current port, which therefore has to stay the world until the test ends. The horizontal objects
 * draw in the window pass whatever area is given, while the vertical ones need an area that meets
 * them.
 */
#include "palettes/classic/Rails.h"

#include <gtest/gtest.h>

#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Appearance.h"

namespace {

// The lines drawn into an offscreen port filled with blue first.
class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        Rect r{0, 0, 40, 40};
        ASSERT_EQ(NewGWorld(&world, 32, &r), noErr);
        GetPort(&saved);
        SetPort(world);
        const RGBColor blue{0, 0, 0xFFFF};
        RGBForeColor(&blue);
        PaintRect(&r);
        RGBColor dark{0, 0, 0};
        // The dark line's expected colour is asked of the theme at run time, so the tests do not
        // depend on one fixed shade.
        GetThemeBrushAsColor(40, 24, true, &dark);
        theme_dark = UInt32(dark.red >> 8) << 16 | UInt32(dark.green >> 8) << 8 | UInt32(dark.blue >> 8);
    }
    void TearDown() override {
        // The earlier port comes back before the world is disposed of, so that the current port is
        // never a disposed one.
        SetPort(saved);
        DisposeGWorld(world);
    }
    static UInt32 At(short h, short v) {
        RGBColor c;
        GetCPixel(h, v, &c);
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    }
    GWorldPtr world = nullptr;
    GrafPtr saved = nullptr;
    UInt32 theme_dark = 0;
    // Meets none of the rectangles used in the tests.
    Rect elsewhere{30, 30, 32, 32};
};

constexpr UInt32 kBlue = 0x0000FF;

TEST_F(Lines, AHorizontalRailDrawsFourCentredLinesEachWiderThanTheOneAbove) {
    const Rect r{2, 5, 6, 15};
    horizontal_rail_object rail(1, 0, nullptr, nullptr, &r, nullptr);
    // Drawn in the window's pass only, and there whatever the area redrawn.
    EXPECT_FALSE(rail.draw(nullptr, &elsewhere, kDrawOffscreen));
    EXPECT_EQ(At(8, 2), kBlue);
    EXPECT_TRUE(rail.draw(nullptr, &elsewhere, kDrawWindow));
    const UInt32 colours[] = {theme_dark, 0xFFFFFF, theme_dark, 0x000000};
    for (short i = 0; i < 4; ++i) {
        const short v = short(2 + i), from = short(5 + 3 - i), to = short(15 - 3 + i);
        EXPECT_EQ(At(from, v), colours[i]) << "line " << i;
        EXPECT_EQ(At(to, v), colours[i]) << "line " << i;
        EXPECT_EQ(At(short(from - 1), v), kBlue) << "line " << i;
        EXPECT_EQ(At(short(to + 1), v), kBlue) << "line " << i;
    }
    EXPECT_FALSE(rail.hit(nullptr));
}

TEST_F(Lines, AVerticalRailDrawsOnlyWhereTheAreaRedrawnMeetsIt) {
    const Rect r{0, 1, 10, 5};
    vertical_rail_object rail(1, 0, nullptr, nullptr, &r, nullptr);
    EXPECT_FALSE(rail.draw(nullptr, &elsewhere, kDrawWindow));
    EXPECT_EQ(At(1, 5), kBlue);
    Rect area{4, 0, 6, 40};
    EXPECT_TRUE(rail.draw(nullptr, &area, kDrawWindow));
    // Unlike the horizontal rail, the grey here is fixed and not the theme's. The area covers only
    // rows 4 and 5, yet rows 0 and 9 are painted: once the area meets the rail, it is drawn whole.
    const UInt32 colours[] = {0x808080, 0xFFFFFF, 0x808080, 0x000000};
    for (short i = 0; i < 4; ++i) {
        EXPECT_EQ(At(short(1 + i), 0), colours[i]);
        EXPECT_EQ(At(short(1 + i), 9), colours[i]);
    }
    EXPECT_EQ(At(5, 5), kBlue);
}

TEST_F(Lines, DividersDrawADarkAndAWhiteLine) {
    const Rect across{20, 2, 22, 30};
    horiz_divider_object h(1, 0, nullptr, nullptr, &across, nullptr);
    EXPECT_TRUE(h.draw(nullptr, &elsewhere, kDrawWindow));
    EXPECT_EQ(At(2, 20), theme_dark);
    EXPECT_EQ(At(30, 21), 0xFFFFFFu);
    const Rect down{2, 34, 12, 36};
    vertical_divider_object v(2, 0, nullptr, nullptr, &down, nullptr);
    EXPECT_FALSE(v.draw(nullptr, &elsewhere, kDrawWindow));
    EXPECT_TRUE(v.draw(nullptr, &v.bounds, kDrawWindow));
    // The lines include the bottom edge, row 12, and the white one lies just right of the dark.
    EXPECT_EQ(At(34, 12), theme_dark);
    EXPECT_EQ(At(35, 2), 0xFFFFFFu);
    // The height goes from 10 to 28 while the width stays 2, and bounds has to follow rect.
    v.IdealResize();
    EXPECT_EQ(v.rect.right - v.rect.left, 2);
    EXPECT_EQ(v.rect.bottom - v.rect.top, 28);
    EXPECT_TRUE(EqualRect(&v.bounds, &v.rect));
}

}  // namespace
