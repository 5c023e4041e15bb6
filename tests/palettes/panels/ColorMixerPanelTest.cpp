// The mixer pad's cursor and the tools the held keys stand for, and the palette area's limits.
#include <gtest/gtest.h>

#include "brushes/mixer/CColorMixCanvas.h"
#include "palettes/panels/ColorMixerPanel.h"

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

}  // namespace
