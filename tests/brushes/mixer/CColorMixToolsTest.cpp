// The mixer pad's oil brush and palette knife: their sizes, modes and the profiles across the
// brush that their set-up builds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/CColorMixTools.h"
#include "tests/brushes/mixer/ScriptedPen.h"

namespace {

TEST(MixerTools, ProfilesAreSymmetricAndFallOffToTheSides) {
    CColorMixOilPaint oil;
    CColorMixSmearTool knife;
    EXPECT_EQ(oil.Type(), 0u);
    EXPECT_EQ(knife.Type(), 1u);
    EXPECT_FLOAT_EQ(oil.ToolSize(), 40.0f);
    EXPECT_TRUE(oil.CleanBrush());
    ASSERT_EQ(oil.SetupTool(), 0);
    ASSERT_EQ(knife.SetupTool(), 0);
    const float oilEdge[] = {0.0022f, 0.0058f, 0.0142f, 0.0319f, 0.0657f, 0.1244f,
                             0.2163f, 0.3453f, 0.5063f, 0.6819f, 0.8435f, 0.9584f};
    for (int j = 0; j < 12; ++j) EXPECT_NEAR(oil.EdgeProfile(j), oilEdge[j], 0.00006f) << j;
    const float stiff[] = {0.7f, 0.44f, 0.284f, 0.1904f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(oil.Stiffness(j), stiff[j], 1e-5f) << j;
        EXPECT_NEAR(knife.Stiffness(j), stiff[j], 1e-5f) << j;
    }
    EXPECT_GT(oil.Stiffness(30), 0.05f);
    EXPECT_FLOAT_EQ(oil.Stiffness(31), 0.05f);
    const float knifeEdge[] = {0.0f, 0.2f, 0.36f, 0.488f};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(knife.EdgeProfile(j), knifeEdge[j], 1e-6f) << j;
    EXPECT_NEAR(knife.EdgeProfile(20), 1 - std::pow(0.8, 20), 1e-6);
    for (int j : {12, 21, 49}) EXPECT_FLOAT_EQ(oil.EdgeProfile(j), 1.0f);
    for (int j : {21, 49}) EXPECT_FLOAT_EQ(knife.EdgeProfile(j), 1.0f);
    for (int j = 0; j < 50; ++j) {
        EXPECT_EQ(oil.EdgeProfile(j), oil.EdgeProfile(99 - j));
        EXPECT_EQ(oil.Stiffness(j), oil.Stiffness(99 - j));
        EXPECT_EQ(knife.EdgeProfile(j), knife.EdgeProfile(99 - j));
    }
}

TEST(MixerTools, ThePadDrivesBothTools) {
    CColorMixCanvas pad;
    EXPECT_FLOAT_EQ(pad.OilTool().ToolSize(), 24.0f);
    EXPECT_FLOAT_EQ(pad.KnifeTool().ToolSize(), 24.0f);
    pad.SetMixerBrushSize(60.0f);
    EXPECT_FLOAT_EQ(pad.MixerBrushSize(), 60.0f);
    EXPECT_FLOAT_EQ(pad.KnifeTool().ToolSize(), 60.0f);
    EXPECT_FALSE(pad.IsSubtractiveMode());
    pad.ToggleMixingMode();
    EXPECT_TRUE(pad.IsSubtractiveMode());
    EXPECT_TRUE(pad.KnifeTool().IsSubtractiveMode());
    pad.SetDabReversal(true);
    EXPECT_TRUE(pad.OilTool().DabReversal());
    EXPECT_FALSE(pad.KnifeTool().DabReversal());
    // The set-up builds both tools' profiles; choosing a painting tool builds its own again.
    EXPECT_EQ(pad.OilTool().EdgeProfile(49), 0.0f);
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    EXPECT_EQ(pad.OilTool().EdgeProfile(49), 1.0f);
    EXPECT_EQ(pad.KnifeTool().EdgeProfile(49), 1.0f);
    EXPECT_EQ(pad.SelectTool(1), kMixerNoErr);
    EXPECT_EQ(pad.GetSelectedTool(), 1);
}

// A pad in a 200 x 100 palette area at 100 %: window point (h, v) is pad pixel
// (700 + h, 750 + v).
class MixerStroke : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr); }
    static MixerPointerPoll Pen(std::vector<Point> points) { return ScriptedPen(points); }
    // A drag along the row v from h0 to h1 in steps of 3 pixels.
    SInt32 Drag(short v, short h0, short h1) {
        std::vector<Point> points;
        for (short h = h0 + 3; h <= h1; h += 3) points.push_back(Point{v, h});
        return pad.ColorMixCanvasLDown(Point{0, 0}, &area, Point{v, h0}, 0, Pen(points));
    }
    UInt32 At(int x, int y) const {
        return reinterpret_cast<const UInt32*>(pad.Canvas()->RowPointer(short(y)))[x];
    }
    int Painted(int top, int bottom, int left, int right) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += (At(x, y) >> 24) != 0;
        return n;
    }
    CColorMixCanvas pad;
    const Rect area{0, 0, 100, 200};
};

TEST_F(MixerStroke, TheOilBrushPaintsItsStrokeOnThePad) {
    pad.SelectTool(0);
    ASSERT_EQ(Drag(50, 40, 160), kMixerNoErr);
    EXPECT_FALSE(pad.InStroke());
    // Black paint (the current colour) along the stroke, 24 pixels wide, nothing far from it.
    EXPECT_GT(Painted(795, 806, 780, 840), 500);
    EXPECT_EQ(At(810, 800) & 0x00FFFFFF, 0u);
    EXPECT_GT(At(810, 800) >> 24, 0u);
    EXPECT_EQ(Painted(830, 900, 700, 900), 0);
    EXPECT_EQ(Painted(700, 770, 700, 900), 0);
    EXPECT_EQ(pad.OilTool().StrokeCount(), 1);
    EXPECT_EQ(pad.InvStartRow(), LONG_MAX);  // the changed spans were handed on and reset
    // A click that does not move lays the round first dab only.
    ASSERT_EQ(pad.ColorMixCanvasLDown(Point{0, 0}, &area, Point{20, 100}, 0, Pen({})), kMixerNoErr);
    EXPECT_GT(At(800, 770) >> 24, 0u);
    EXPECT_EQ(Painted(740, 752, 700, 900), 0);  // outside the dab's square
}

TEST_F(MixerStroke, TheKnifePushesPaintAndStartsClean) {
    pad.SelectTool(1);
    ASSERT_EQ(Drag(50, 40, 160), kMixerNoErr);
    EXPECT_EQ(Painted(700, 900, 700, 900), 0);  // bare pad: nothing to push
    for (int i = 0; i < 100; ++i) EXPECT_EQ(pad.KnifeTool().Well(i), 0u) << i;
    // Across a band of red paint the knife's middle wells take it up and lay it beyond.
    for (int y = 700; y < 900; ++y)
        for (int x = 780; x < 800; ++x)
            reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(short(y)))[x] = 0xFFFF0000;
    ASSERT_EQ(Drag(50, 60, 160), kMixerNoErr);
    EXPECT_GT(pad.KnifeTool().Well(50) >> 24, 0u);
    EXPECT_EQ(pad.KnifeTool().Amount(50) > 0, true);
    EXPECT_GT(Painted(795, 806, 805, 830), 0);
}

TEST_F(MixerStroke, WithBrushLoadingTheBrushTakesTheMixerBrushsWells) {
    pad.SelectTool(0);
    pad.ToggleUseMixerBrushLoading();
    ASSERT_EQ(Drag(50, 40, 120), kMixerNoErr);
    EXPECT_TRUE(pad.MixerBrushLoaded());
    EXPECT_TRUE(pad.ChargeWellFromMixer());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(pad.FlatWell(i), pad.OilTool().Well(i)) << i;
    pad.ToggleUseMixerBrushLoading();
    pad.InvalidateMixerWells();
}

TEST_F(MixerStroke, AHairpinTurnStaysInItsBand) {
    pad.SelectTool(0);
    std::vector<Point> points;
    for (short h = 43; h <= 120; h += 3) points.push_back(Point{50, h});
    for (short h = 117; h >= 60; h -= 3) points.push_back(Point{50, h});
    const bool before = pad.OilTool().DabReversal();
    ASSERT_EQ(pad.ColorMixCanvasLDown(Point{0, 0}, &area, Point{50, 40}, 0, Pen(points)),
              kMixerNoErr);
    EXPECT_NE(pad.OilTool().DabReversal(), before);  // the wells run the other way after it
    EXPECT_GT(Painted(795, 806, 750, 820), 500);
    EXPECT_EQ(Painted(830, 900, 700, 900), 0);
    EXPECT_EQ(Painted(700, 770, 700, 900), 0);
    EXPECT_EQ(Painted(700, 900, 850, 900), 0);  // the turn at 820 plus the end cap
}

TEST_F(MixerStroke, AKnifeStrokeLeavesPaintAwayFromItAlone) {
    // The knife lays no round first dab, so its first quad has nothing to put back.
    reinterpret_cast<UInt32*>(pad.Canvas()->RowPointer(5))[5] = 0xFF00FF00;
    pad.SelectTool(1);
    ASSERT_EQ(Drag(50, 40, 160), kMixerNoErr);
    EXPECT_EQ(At(5, 5), 0xFF00FF00u);
}

TEST(MixerTools, AStrokeThatLeadsInStraightCanMoveOn) {
    CColorMixCanvas pad;
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    CColorMixOilPaint oil;
    oil.SetToolSize(24.0f);
    ASSERT_EQ(oil.SetupTool(), 0);
    // Pen-down well ahead of the last dab, in the same direction: a lead-in quad, no round dab.
    EXPECT_EQ(oil.MouseMove(&pad, CColorMixTabletPoint{600, 600, 0, 0, 0}), 0);
    EXPECT_EQ(oil.MouseMove(&pad, CColorMixTabletPoint{620, 600, 0, 0, 0}), 0);
    ASSERT_EQ(oil.ToolDown(&pad, CColorMixTabletPoint{640, 600, 0, 0, 0}), 0);
    EXPECT_GT(reinterpret_cast<const UInt32*>(pad.Canvas()->RowPointer(600))[630] >> 24, 0u);
    EXPECT_EQ(oil.ToolMove(&pad, CColorMixTabletPoint{650, 600, 0, 0, 0}), 0);
    EXPECT_EQ(oil.ToolMove(&pad, CColorMixTabletPoint{660, 600, 0, 0, 0}), 0);
    EXPECT_EQ(oil.ToolUp(&pad, CColorMixTabletPoint{660, 600, 0, 0, 0}), 0);
}

TEST(MixerTools, MovesNeedTheFirstDabsBuffer) {
    CColorMixCanvas pad;
    ASSERT_EQ(pad.SetupColorMixCanvas(), kMixerNoErr);
    CColorMixOilPaint oil;
    EXPECT_EQ(oil.ToolMove(&pad, CColorMixTabletPoint{10, 10, 0, 0, 0}), kMixerParamErr);
    // Without an area the click is refused.
    EXPECT_EQ(pad.ColorMixCanvasLDown(Point{0, 0}, nullptr, Point{0, 0}, 0, nullptr),
              kMixerParamErr);
}

}  // namespace
