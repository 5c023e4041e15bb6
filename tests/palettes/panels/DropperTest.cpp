// The dropper's sampling, its modifier rules and its one token a press, and the system colour
// picker behind the colour squares.
#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/panels/Dropper.h"
#include "tests/support/platform/Answerer.h"

namespace {

std::vector<UInt32> g_tokens;
UInt32 g_words[2];
int g_samples = 0;
UInt32 g_keys[4];

// A document the hooks never look into.
canvas* const kDoc = reinterpret_cast<canvas*>(0x1000);

struct Dropper : ::testing::Test {
    void SetUp() override {
        ColorRoadHooks& h = color_road_hooks();
        h = ColorRoadHooks{};
        h.brush_word = [](int w) { return &g_words[w]; };
        h.set_brush_color = [](int w, UInt32 rgb) { g_words[w] = rgb; };
        h.rec_color_change = [](short primary, UInt32 rgb) { g_tokens.push_back(UInt32(primary) << 24 | rgb); };
        DropperHooks& d = dropper_hooks();
        d = DropperHooks{};
        // The picture's colour is its point: red the horizontal, green the vertical.
        d.composited = [](canvas*, Point at) {
            ++g_samples;
            return 0xFF000000u | UInt32(at.h & 255) << 16 | UInt32(at.v & 255) << 8;
        };
        d.get_keys = [](UInt32 keys[4]) {
            for (int i = 0; i < 4; ++i) keys[i] = g_keys[i];
        };
        for (UInt32& k : g_keys) k = 0;
        cur_hsv_color = cur_rgb_color = nullptr;
        preinit_color_picker();
        // Black on white with the primary active, whatever the tests before left.
        make_primary_active(true);
        set_fg_bg_colors(0x000000, 0xFFFFFF);
        g_tokens.clear();
        g_samples = 0;
        droppering = droppering_mask = false;
    }
    void TearDown() override {
        reset_color_road_hooks();
        dropper_hooks() = DropperHooks{};
    }
    static DocEvent at(short h, short v, UInt32 modifiers = 0) {
        DocEvent e(static_cast<WindowRef>(nullptr));
        e.canvas_ = kDoc;
        e.winPoint = WinPoint(h, v);
        e.docPoint = DocPoint(h, v);
        e.modifiers = modifiers;
        return e;
    }
    static void press_key(UInt8 k) { reinterpret_cast<UInt8*>(g_keys)[k >> 3] |= UInt8(1 << (k & 7)); }
};

TEST_F(Dropper, ADragSamplesEachNewPointAndRecordsOneTokenAtTheRelease) {
    dropper_down(at(10, 20), false);
    EXPECT_TRUE(droppering);
    EXPECT_EQ(fore_rgb_color, 0x0A1400u);
    EXPECT_EQ(fore_hsv_color, rgb2hsv(0x0A1400));
    for (short x = 11; x < 40; ++x) dropper_move(at(x, 20), false);
    EXPECT_EQ(g_samples, 30);
    // The same window point again samples nothing.
    dropper_move(at(39, 20), false);
    EXPECT_EQ(g_samples, 30);
    EXPECT_TRUE(g_tokens.empty());
    dropper_up(at(39, 20), false);
    EXPECT_FALSE(droppering);
    EXPECT_EQ(g_tokens, (std::vector<UInt32>{0x01000000u | 0x271400u}));
}

TEST_F(Dropper, MultiColourLoadingChangesNoColour) {
    dropper_down(at(10, 20), true);
    dropper_move(at(11, 20), true);
    dropper_up(at(11, 20), true);
    EXPECT_EQ(g_samples, 0);
    EXPECT_EQ(fore_rgb_color, 0u);
    EXPECT_TRUE(g_tokens.empty());
}

TEST_F(Dropper, OnlyShiftAloneSamplesTheMaskAndNoMaskGivesTheCurrentColoursTopByte) {
    EXPECT_TRUE(dropper_shift_alone(0x0200));
    EXPECT_TRUE(dropper_shift_alone(0x0200 | 0x0400));  // Caps Lock is not counted
    EXPECT_FALSE(dropper_shift_alone(0x0200 | 0x0800));
    EXPECT_FALSE(dropper_shift_alone(0));
    *cur_rgb_color = 0x7F123456;
    dropper_down(at(10, 20, 0x0200), false);
    EXPECT_TRUE(droppering_mask);
    EXPECT_EQ(fore_rgb_color, 0x7F7F7F7Fu);
    EXPECT_EQ(g_samples, 0);
}

TEST_F(Dropper, OptionAndAFunctionKeyChooseTheBrushColour) {
    EXPECT_EQ(get_dropper_color_selector(), kActiveColor);
    press_key(122);  // F1 without Option counts for nothing
    EXPECT_EQ(get_dropper_color_selector(), kActiveColor);
    press_key(58);
    EXPECT_EQ(get_dropper_color_selector(), kPrimaryColor);
    for (UInt32& k : g_keys) k = 0;
    press_key(58);
    press_key(120);
    EXPECT_EQ(get_dropper_color_selector(), kSecondaryColor);
    // With the primary active, the primary pair shows the pick and the brush's secondary
    // colour takes it.
    g_words[0] = 0x111111;
    dropper_down(at(200, 100), false);
    EXPECT_EQ(fore_rgb_color, 0xC86400u);
    EXPECT_EQ(g_words[1], 0xC86400u);
    EXPECT_EQ(g_words[0], 0x111111u);
}

TEST_F(Dropper, TheSquaresOpenTheSystemPickerAndTakeANewColourOnly) {
    DialogAnswerer answers;
    answers.PickColor(0x336699).PickColor(0x336699).Cancel(AskKind::ColorPicker);
    EXPECT_TRUE(bkg_color_dblclick());
    EXPECT_EQ(back_rgb_color, 0x336699u);
    EXPECT_EQ(back_hsv_color, rgb2hsv(0x336699));
    EXPECT_FALSE(primary_is_active());
    EXPECT_EQ(g_words[1], 0x336699u);
    // The colour already set: handled, nothing changes and nothing is recorded.
    g_words[1] = 0;
    EXPECT_TRUE(bkg_color_dblclick());
    EXPECT_EQ(g_words[1], 0u);
    EXPECT_FALSE(cur_color_dblclick());
    EXPECT_TRUE(g_tokens.empty());
    ASSERT_EQ(answers.asked().size(), 3u);
    EXPECT_EQ(answers.asked()[0].detail, "FFFF FFFF FFFF");
    EXPECT_TRUE(answers.failures().empty());
}

}  // namespace
