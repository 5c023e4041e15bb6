// The colour-set window's list: its columns never more than fit the screen, its rows every
// swatch's, and the noise a swatch with variability is drawn with.
#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/panels/ColorSetWindow.h"

#include <cstring>
#include <vector>

namespace {

TEST(ColorSetWindow, TheListHoldsEverySwatchInColumnsThatFitTheScreen) {
    struct Case {
        SInt16 cols, width, height, textheight, spacing;
        long n;
        short screen;
        short columns, rows, cell_width, cell_height;
    };
    for (const Case c : {Case{8, 16, 16, 0, 1, 20, 1000, 8, 3, 17, 17},
                         // A thousand columns of 32 do not fit 1000 pixels: (1000 - 16) / 33.
                         Case{1000, 32, 32, 14, 1, 100, 1000, 29, 4, 33, 47},
                         Case{0, 8, 8, 0, 0, 0, 1000, 1, 1, 8, 8},
                         Case{4, 300, 8, 0, 0, 5, 200, 1, 5, 300, 8}}) {
        ColorSetLayout l;
        l.cols = c.cols;
        l.width = c.width;
        l.height = c.height;
        l.textheight = c.textheight;
        l.spacing = c.spacing;
        const ColorSetWindowGrid g = color_set_window_grid(l, c.n, c.screen);
        EXPECT_EQ(g.columns, c.columns) << c.cols;
        EXPECT_EQ(g.rows, c.rows) << c.cols;
        EXPECT_EQ(g.cell.h, c.cell_width) << c.cols;
        EXPECT_EQ(g.cell.v, c.cell_height) << c.cols;
        EXPECT_GE(long(g.columns) * g.rows, c.n);
    }
}

// The window opens where the interface data kept it, and tells the data its place and whether it
// shows, so that the next run opens it there again.
TEST(ColorSetWindow, OpensWhereTheInterfaceDataKeptIt) {
    const std::vector<char> saved = interface_data();
    save_interface_data_header h{};
    h.version = kInterfaceStateVersion;
    h.color_set_rect = Rect{300, 400, 380, 520};
    h.color_set_shown = 1;
    interface_data().assign(sizeof h, 0);
    std::memcpy(interface_data().data(), &h, sizeof h);
    Rect place{0, 0, 0, 0};
    bool shown = true;
    if (!color_set_window()) {
        ASSERT_TRUE(color_set_window_place(&place, &shown)) << "the place kept, before the window is made";
        EXPECT_EQ(place.top, 300);
        EXPECT_EQ(place.left, 400);
        EXPECT_FALSE(shown);
    }
    ParsedColorSet set;
    set.layout = ColorSetLayout{1, 3, 20, 20, 0, 1};
    set.entries.resize(3);
    for (UInt32 i = 0; i < 3; ++i) set.entries[i].color = 0x101010u * (i + 1);
    ASSERT_TRUE(replace_color_set(set));
    if (color_set_window_visible()) toggle_color_set_window();
    toggle_color_set_window();
    ASSERT_TRUE(color_set_window_visible());
    ASSERT_TRUE(color_set_window_place(&place, &shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(place.top, 300) << "opened where it was kept";
    EXPECT_EQ(place.left, 400) << "opened where it was kept";
    toggle_color_set_window();
    ASSERT_TRUE(color_set_window_place(&place, &shown));
    EXPECT_FALSE(shown);
    interface_data() = saved;
    clear_color_set();
}

TEST(ColorSetWindow, NoiseMovesOnlyTheVariedChannelsAndStaysInRange) {
    const UInt32 colour = 0x804020;
    const SInt32 none[3] = {0, 0, 0};
    const double mid[3] = {0.5, 0.5, 0.5}, low[3] = {0, 0, 0}, high[3] = {0.999, 0.999, 0.999};
    EXPECT_EQ(color_set_noise_pixel(colour, none, low), hsv2rgb(rgb2hsv(colour)) & 0xFFFFFF);
    // r = 0.5 moves nothing whatever the variability.
    const SInt32 full[3] = {65536, 65536, 65536};
    EXPECT_EQ(color_set_noise_pixel(colour, full, mid), color_set_noise_pixel(colour, none, mid));
    // Value pushed past its ends is held to black and to the brightest.
    const SInt32 value_only[3] = {0, 0, 65536};
    EXPECT_EQ(color_set_noise_pixel(colour, value_only, low), 0u);
    const UInt32 bright = color_set_noise_pixel(colour, value_only, high);
    EXPECT_EQ(std::max({bright >> 16 & 0xFF, bright >> 8 & 0xFF, bright & 0xFF}), 255u);
    // The value is the lightness of the colour's HLS word, as the brush varies it: a pure red
    // pushed up goes to white, not to the red it already is at its brightest.
    const UInt32 lightest = color_set_noise_pixel(0xFF0000, value_only, high);
    EXPECT_GE(std::min({lightest >> 16 & 0xFF, lightest >> 8 & 0xFF, lightest & 0xFF}), 250u);
    // A half turn of hue from red gives cyan.
    const SInt32 hue_only[3] = {32768, 0, 0};
    const UInt32 turned = color_set_noise_pixel(0xFF0000, hue_only, low);
    EXPECT_LT(turned >> 16 & 0xFF, 8u);
    EXPECT_GT(turned & 0xFF, 240u);
}

}  // namespace
