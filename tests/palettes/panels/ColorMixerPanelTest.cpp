// The mixer pad's cursor and the tools the held keys stand for, and the palette area's limits.
#include <gtest/gtest.h>

#include "brushes/library/BrushControlValues.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/CColorMixTools.h"
#include "palettes/panels/ColorMixerPanel.h"
#include "platform/events/EventTestSupport.h"

namespace {

class MixerCursor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g_ColorMixCanvas.SetupColorMixCanvas(), kMixerNoErr);
        saveTool = -1;
    }
    void TearDown() override {
        g_ColorMixCanvas.SelectTool(0);
        saveTool = -1;
    }
};

TEST_F(MixerCursor, HeldKeysChooseToolsUntilLetGo) {
    const struct {
        SInt32 selected;
        UInt32 modifiers;
        bool space;
        SInt32 held;
        short cursor;
    } cases[] = {
        {0, optionKey, false, 2, 204},        // option: the dropper
        {0, cmdKey, false, 1, 215},           // command swaps the brush for the knife
        {1, cmdKey, false, 0, 206},           // and the knife for the brush
        {0, 0, true, 5, 205},                 // space alone pans
        {0, cmdKey, true, 4, 208},            // space and command zoom in
        {1, cmdKey | optionKey, true, 4, 209},  // with option out
        {3, 0, false, 3, 255},                // nothing held: the tool's own cursor
    };
    for (const auto& c : cases) {
        g_ColorMixCanvas.SelectTool(UInt32(c.selected));
        saveTool = -1;
        EXPECT_EQ(GetMixerPaletteCursor(c.modifiers, c.space), c.cursor) << c.selected << " " << c.modifiers;
        EXPECT_EQ(g_ColorMixCanvas.GetSelectedTool(), c.held);
        GetMixerPaletteCursor(0, false);  // let go
        EXPECT_EQ(g_ColorMixCanvas.GetSelectedTool(), c.selected);
        EXPECT_EQ(saveTool, -1);
    }
}

TEST_F(MixerCursor, TheKnifeHeldByCommandStaysWhileItIsHeld) {
    g_ColorMixCanvas.SelectTool(0);
    GetMixerPaletteCursor(cmdKey, false);
    EXPECT_EQ(GetMixerPaletteCursor(cmdKey, false), 215);  // asked again: still the knife
    EXPECT_EQ(saveTool, 0);
    GetMixerPaletteCursor(0, false);
    EXPECT_EQ(g_ColorMixCanvas.GetSelectedTool(), 0);
}

TEST(MixerArea, LimitsAndBrushSize) {
    CColorMixerBuddy buddy(nullptr);
    short a = 0, b = 0, c = 0, d = 0;
    buddy.GetLimits(a, b, c, d);
    EXPECT_EQ(a, 180);
    EXPECT_EQ(b, 800);
    EXPECT_EQ(c, 220);
    EXPECT_EQ(d, 800);
    SetMixerBrushSize(40 << 16);
    EXPECT_FLOAT_EQ(g_ColorMixCanvas.MixerBrushSize(), 40.0f);
    SetMixerBrushSize(24 << 16);
}

// A stroke on the pad carries its pressure to the tool: the mouse's is the brush's mouse pressure.
class MixerPadStroke : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400},
                   kWindowStandardDocumentAttributes);
        ASSERT_EQ(g_ColorMixCanvas.SetupColorMixCanvas(), kMixerNoErr);
        ASSERT_EQ(g_ColorMixCanvas.SelectTool(0), kMixerNoErr);
        kept_pressure = global_mouse_pressure;
    }
    void TearDown() override {
        global_mouse_pressure = kept_pressure;
        DisposeWindow(w);
        EventsFixture::TearDown();
    }
    // The content starts at (100, 100) global.
    static Point G(short h, short v) { return Point{short(v + 100), short(h + 100)}; }
    WindowRef w = nullptr;
    Fixed kept_pressure = 0;
};

TEST_F(MixerPadStroke, AMouseStrokeCarriesTheBrushsMousePressure) {
    for (const Fixed pressure : {Fixed(0x4000), Fixed(0xC000)}) {
        global_mouse_pressure = pressure;
        Click(G(40, 50), {G(80, 50), G(120, 52), G(160, 55)});
        EventRecord e = Next(mDownMask);
        SetPortWindowPort(w);
        GlobalToLocal(&e.where);
        MixerLButtonDown(w, Rect{0, 0, 100, 200}, &e);
        EXPECT_FLOAT_EQ(g_ColorMixCanvas.OilTool().MaxPressure(), float(pressure) / 65536.0f)
            << pressure;
    }
}

}  // namespace
