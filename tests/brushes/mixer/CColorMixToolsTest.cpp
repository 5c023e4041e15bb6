// The mixer pad's oil brush and palette knife: their sizes, modes and the profiles across the
// brush that their set-up builds.
#include <gtest/gtest.h>

#include <cmath>

#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/mixer/CColorMixTools.h"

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

}  // namespace
