// The colour palette's wheel and the mixer's swatch strip as their helpers serve them: presses,
// keys, drawing and tooltips, and the strip's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/panels/ColorSwatchPanel.h"
#include "palettes/panels/ColorWheelPanel.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "tools/cursor/CCursor.h"
#include "tests/support/palettes/PalettesTesting.h"

namespace {

constexpr short kSide = 160;
const Rect kArea{0, 0, kSide, kSide};

std::string text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct Wheel : ::testing::Test {
    void SetUp() override {
        reset_color_road_hooks();
        cur_hsv_color = cur_rgb_color = nullptr;
        fore_hsv_color = 0x55FF8000, fore_rgb_color = hsv2rgb(0x55FF8000);
        back_hsv_color = 0x0000FF00, back_rgb_color = 0xFFFFFF;
        bColorInfoHSV = false;
        preinit_color_picker();
        make_primary_active(true);
        set_color_hsv(0x55FF8000, false);
        set_color_tooltip_shown(true);
    }
    // The tooltip switched off or the mode changed would stay so for a later test's commands.
    void TearDown() override { reset_color_wheel_panel(); }
    // A press at a point of the panel; without a window the press ends at once.
    void press(short h, short v) { wheel.OnHit(nullptr, kArea, Point{v, h}, 0, 0); }
    void draw(char** pic, short side) {
        const Rect r{0, 0, side, side};
        wheel.OnDirectDraw(pic, r, r);
    }
    CColorWheelBuddy wheel{nullptr};
};

TEST_F(Wheel, PressesInTheRingSetTheHueAndInTheTriangleSaturationAndLightness) {
    press(80, 150);  // in the ring below the centre: hue 0
    EXPECT_EQ(fore_hsv_color >> 24, 0u);
    EXPECT_EQ(fore_hsv_color & 0x00FFFF00u, 0x00FF8000u) << "saturation and lightness kept";
    press(5 + 2, 80);  // left of the centre, on the ring: a quarter turn clockwise
    EXPECT_NEAR(double(fore_hsv_color >> 24), 64, 2);
    // The triangle's apex is the pure hue; its left edge halfway down is grey.
    const UInt32 hue = fore_hsv_color & 0xFF000000u;
    float x = 0, y = 0;
    ASSERT_TRUE(wheel.marker(x, y));
    press(short(80 + 52), 80);
    EXPECT_EQ(fore_hsv_color & 0xFF000000u, hue) << "the hue stays";
    EXPECT_GE((fore_hsv_color >> 16) & 255, 240u);
    EXPECT_NEAR(double((fore_hsv_color >> 8) & 255), 128, 3);
    // Between the ring and the triangle nothing changes.
    const UInt32 before = fore_hsv_color;
    press(80, 80 - 54);
    EXPECT_EQ(fore_hsv_color, before);
}

TEST_F(Wheel, APressShowsTheArrow) {
    using Vexlo::Lumivar::CCursor;
    CCursor::set_cursor(CCursor::kBusy);
    press(80, 150);
    EXPECT_EQ(CCursor::current(), CCursor::kArrow) << "a drag of the wheel shows the arrow, whatever showed before";
}

TEST_F(Wheel, ArrowKeysMoveTheMarkerAndFarRightPinsItToTheApex) {
    press(70, 80);  // into the triangle
    float x0 = 0, y0 = 0, x = 0, y = 0;
    ASSERT_TRUE(wheel.marker(x0, y0));
    EXPECT_TRUE(wheel.OnKeyDown(31, shiftKey));  // down by ten
    ASSERT_TRUE(wheel.marker(x, y));
    EXPECT_FLOAT_EQ(x, x0);
    EXPECT_FLOAT_EQ(y, y0 + 10);
    // One pixel may not change the 8-bit colour; the marker moves all the same.
    EXPECT_TRUE(wheel.OnKeyDown(29, 0));
    ASSERT_TRUE(wheel.marker(x, y));
    EXPECT_FLOAT_EQ(x, x0 + 1);
    for (int i = 0; i < 30; ++i) wheel.OnKeyDown(29, shiftKey);
    EXPECT_EQ((fore_hsv_color >> 16) & 255, 255u);
    EXPECT_NEAR(double((fore_hsv_color >> 8) & 255), 128, 2);
    EXPECT_FALSE(wheel.OnKeyDown('a', 0)) << "only the arrows are the wheel's";
}

TEST_F(Wheel, DrawingRendersOncePerSizeAndTheTriangleOncePerHue) {
    pic_handle pic = make_new_pic(300, 300);
    ASSERT_TRUE(pic);
    fill_pic_rect(pic, &kArea, 0x00808080u);
    draw(pic, kSide);
    const int rings = wheel.ring_renders(), triangles = wheel.triangle_renders();
    EXPECT_EQ(rings, 1);  // the colour look only: the grey one waits until it shows
    EXPECT_EQ(triangles, 1);
    // The ring below the centre shows hue 0 at full saturation.
    const UInt32 ring = pic_pixels(pic)[size_t(kSide - 12) * 300 + kSide / 2];
    EXPECT_EQ(ring & 0xFF000000u, 0u) << "opaque";
    const UInt32 want = hsv2rgb(0x00FF8000u);
    for (int s = 0; s < 24; s += 8) EXPECT_NEAR(double(ring >> s & 255), double(want >> s & 255), 3) << s;
    draw(pic, kSide);
    EXPECT_EQ(wheel.ring_renders(), rings);
    EXPECT_EQ(wheel.triangle_renders(), triangles) << "nothing changed, nothing rendered";
    set_color_hsv(0x20FF8000u, false);
    draw(pic, kSide);
    EXPECT_EQ(wheel.ring_renders(), rings);
    EXPECT_EQ(wheel.triangle_renders(), triangles + 1) << "a new hue renders the colour triangle only";
    draw(pic, 300);
    EXPECT_EQ(wheel.size(), 300);
    EXPECT_EQ(wheel.ring_renders(), rings + 1);
    EXPECT_EQ(wheel.triangle_renders(), triangles + 2);
    // A grey brush shows the grey look: rendered once, then kept as the colour one is.
    static bool grey = true;
    ColorWheelServices services;
    services.grey_display = [] { return grey; };
    install_color_wheel_services(&services);
    draw(pic, 300);
    draw(pic, 300);
    EXPECT_EQ(wheel.ring_renders(), rings + 2);
    EXPECT_EQ(wheel.triangle_renders(), triangles + 3);
    grey = false;
    draw(pic, 300);
    EXPECT_EQ(wheel.ring_renders(), rings + 2) << "the colour look was kept";
    dispose_pic(pic);
}

TEST_F(Wheel, AGreyBrushDrawsTheWheelGreyWithoutMarkers) {
    static bool grey = true;
    ColorWheelServices s;
    s.grey_display = [] { return grey; };
    install_color_wheel_services(&s);
    pic_handle pic = make_new_pic(kSide, kSide);
    fill_pic_rect(pic, &kArea, 0x00FFFFFFu);
    draw(pic, kSide);
    int coloured = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        const UInt32 p = pic_pixels(pic)[i];
        if ((p >> 16 & 255) != (p & 255) || (p >> 8 & 255) != (p & 255)) ++coloured;
    }
    EXPECT_EQ(coloured, 0);
    // Half transparent over white: no ring pixel is darker than half way.
    const UInt32 ring = pic_pixels(pic)[size_t(kSide - 12) * kSide + kSide / 2];
    EXPECT_GE(ring & 255, 120u);
    dispose_pic(pic);
}

TEST_F(Wheel, TheTooltipNamesTheColourInTheInfoMode) {
    unsigned char t[256] = {0};
    set_color_rgb(0xFF0800, false);
    wheel.OnToolTip(kArea, Point{10, 10}, t);
    EXPECT_EQ(text(t), "R:255 G:8 B:0");
    bColorInfoHSV = true;
    wheel.OnToolTip(kArea, Point{10, 10}, t);
    const UInt32 hls = fore_hsv_color;
    EXPECT_EQ(text(t), "H:" + std::to_string(hls >> 24) + " S:" + std::to_string(hls >> 16 & 255) +
                           " V:" + std::to_string(hls >> 8 & 255));
    set_color_tooltip_shown(false);
    t[0] = 0;
    wheel.OnToolTip(kArea, Point{10, 10}, t);
    EXPECT_EQ(t[0], 0) << "no tooltip while it is hidden";
}

TEST_F(Wheel, TheModeIsKeptWhereThePreferencesKeepIt) {
    static short stored = 1;
    ColorWheelServices s;
    s.stored_mode = [] { return stored; };
    s.store_mode = [](short m) { stored = m; };
    install_color_wheel_services(&s);
    SetColorWheelOptions(kWheelOnly);
    EXPECT_EQ(color_wheel_mode(), kWheelOnly);
    EXPECT_EQ(stored, kWheelOnly);
    SetColorWheelOptions(ColorWheelMode(5));
    EXPECT_EQ(color_wheel_mode(), kWheelOnly) << "an unknown mode is refused";
    SetColorWheelOptions(kWheelAndInfo);
    EXPECT_EQ(stored, kWheelAndInfo);
    // The tooltip switch too: what the preferences hold decides, and the command's change lands there.
    static bool tip = false;
    s.stored_tooltip = [] { return tip; };
    s.store_tooltip = [](bool on) { tip = on; };
    install_color_wheel_services(&s);
    unsigned char t[256] = {0};
    wheel.OnToolTip(kArea, Point{10, 10}, t);
    EXPECT_EQ(t[0], 0) << "the preferences have the tooltip off";
    set_color_tooltip_shown(true);
    EXPECT_TRUE(tip);
    wheel.OnToolTip(kArea, Point{10, 10}, t);
    EXPECT_GT(t[0], 0);
}

// ---- the swatch strip

std::vector<int> indices(int width) {
    std::vector<int> out;
    for (const SwatchPlace& p : swatch_layout(width)) out.push_back(p.index);
    return out;
}

TEST(SwatchStrip, TheWidthChoosesWhichSwatchesShow) {
    std::vector<int> all(42);
    for (int i = 0; i < 42; ++i) all[size_t(i)] = i;
    EXPECT_EQ(indices(759), all);
    EXPECT_EQ(indices(219), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 34, 37, 38, 41}));
    const std::vector<SwatchPlace> places = swatch_layout(759);
    EXPECT_FLOAT_EQ(places.back().x + 15, 759) << "the last swatch ends at the strip's end";
    // Too narrow for two places: the spacing is no division by zero.
    for (int width : {3, 20, 35})
        for (const SwatchPlace& p : swatch_layout(width)) EXPECT_TRUE(std::isfinite(p.x)) << width;
}

TEST(SwatchStrip, ClicksTakeAColourAndCommandClicksStoreOne) {
    reset_color_road_hooks();
    preinit_color_picker();
    make_primary_active(true);
    auto& swatches = CColorMixCanvas::GetSwatchColours();
    swatches.Reset();
    CColorSwatchBuddy strip(nullptr);
    const Rect area{0, 0, 15, 219};
    const std::vector<SwatchPlace> places = swatch_layout(219);
    // Between the first two swatches nothing happens.
    const long current = swatches.GetCurrent();
    strip.OnHit(nullptr, area, Point{5, short(places[1].x - 1)}, 0, 0);
    EXPECT_EQ(swatches.GetCurrent(), current);
    strip.OnHit(nullptr, area, Point{5, short(places[8].x + 3)}, 0, 0);  // index 34
    EXPECT_EQ(swatches.GetCurrent(), 34);
    EXPECT_EQ(fore_rgb_color, swatches.GetColour(34) & 0x00FFFFFFu);
    set_color_rgb(0x123456, false);
    g_fSomethingChanged = false;
    strip.OnHit(nullptr, area, Point{5, short(places[0].x)}, 0, cmdKey);
    EXPECT_EQ(swatches.GetCurrent(), 0);
    EXPECT_EQ(swatches.GetColour(0), 0x123456u);
    EXPECT_TRUE(g_fSomethingChanged);
    unsigned char t[256] = {0};
    strip.OnToolTip(area, Point{5, short(places[0].x + 1)}, t);
    EXPECT_EQ(text(t), "R:18 G:52 B:86");
    swatches.Reset();
}

}  // namespace
