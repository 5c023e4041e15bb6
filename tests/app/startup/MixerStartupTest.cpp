// The mixer pad as start-up binds it: the dropper sets and records the current colour, and the
// pad's colours reach the current colour set that the brush engine reads.
#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "palettes/panels/ColorSets.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tests/brushes/mixer/ScriptedPen.h"
#include "window/document/ViewFixture.h"

namespace {

class MixerStartup : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_TRUE(start_brush_engine_for_tests());
        ASSERT_EQ(g_ColorMixCanvas.SetupColorMixCanvas(), kMixerNoErr);
        clear_color_set();
    }
    void TearDown() override {
        g_ColorMixCanvas.DoMixerPaletteClear(false);
        clear_color_set();
        kill_all_sessions();
        ViewTest::TearDown();
        end_brush_engine_for_tests();
    }
};

TEST_F(MixerStartup, TheDropperSetsAndRecordsTheColour) {
    reinterpret_cast<UInt32*>(g_ColorMixCanvas.Canvas()->RowPointer(800))[800] = 0xFF3366CC;
    session_channel* recording = token_start(0, 1);
    ASSERT_NE(recording, nullptr);
    recording->flags |= kChannelReceivesBroadcast;
    const Rect area{0, 0, 100, 200};  // window point (100, 50) is pad pixel (800, 800)
    g_ColorMixCanvas.Sample(Point{0, 0}, area, ScriptedPen({Point{50, 100}}));
    EXPECT_EQ(*glbLumivar.fore_rgb_color, 0x003366CCu);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*recording->buffer);
    ASSERT_GE(recording->capacity - recording->room, 12);
    EXPECT_EQ(bytes[1], 7);  // the colour token, for the primary colour
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[9] << 16 | bytes[10] << 8 | bytes[11], 0x3366CC);
}

TEST_F(MixerStartup, ThePadsColoursBecomeTheEnginesColourSet) {
    g_ColorMixCanvas.SetCanvasColor(0xFFFFFFFF);
    reinterpret_cast<UInt32*>(g_ColorMixCanvas.Canvas()->RowPointer(10))[10] = 0xFF000000;
    ASSERT_TRUE(g_ColorMixCanvas.DoMixerColorSet());
    EXPECT_EQ(*glbLumivar.n_colors_in_set, 2);
    EXPECT_EQ(*glbLumivar.color_set_handle, current_color_set());
}

}  // namespace
