/*
 * Checks how a brush's colour well is charged, mixed and refilled, against a host that hands out
 * preset pixels and records the loads of picture colour. well_init gives the well its first
 * colour; well_preproc then mixes that colour toward the brush colour for one dab, leaves the mix
 * in host.BSR.cur_color and makes the bleed pick-up; well_postproc returns the well colour after
 * the dab. The tests pass the well colour along by hand as an argument. Clone brushes read a
 * source picture instead.
 */
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/PaintWells.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// pnt holds 16.16 positions with h first, while Point takes v first, so Point{34, 12} is the same
// place as pnt. state points at pnt, so a change of pnt.pressure reaches the next well_preproc.
class Wells : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host.main_drawing_picture = host.main_drawing_buffer = pic;
        host.bdef.resat = 0.5f;
        host.bdef.bleed = 0;
        host.bdef.wet = false;
        host.bdef.resat_animator = kAnimatorNone;
        host.bdef.bleed_animator = kAnimatorNone;
        host.BSR.pick_up_underlying = 0;
        host.BSR.write_transparency = 0;
    }
    picture* pic = reinterpret_cast<picture*>(&marker);
    int marker = 0;
    BrushSavePnt pnt{12 << 16, 34 << 16, 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState state{&pnt, 0, 0x10000, 0};
};

TEST_F(Wells, FullResaturationKeepsTheBrushColour) {
    host.bdef.resat = 1.0f;
    EXPECT_EQ(well_init(&pnt, 0x00112233, false, false), 0x00112233u);
    // At resaturation 1.0 the picture adds nothing to the well, so it must not even be read.
    EXPECT_TRUE(host.loads.empty());
    host.BSR.cur_color = 0x00112233;
    well_preproc(Point{34, 12}, 0x40000, 0x00FFFFFF, 1.0f, &state);
    EXPECT_EQ(host.BSR.cur_color, 0x00112233u);
}

TEST_F(Wells, NoResaturationChargesTheWellWithTheColourUnderThePen) {
    host.bdef.resat = 0;
    host.sampled_pixel = 0x00405060;
    EXPECT_EQ(well_init(&pnt, 0x00FFFFFF, false, false), 0x00405060u);
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].plane, 0);
    EXPECT_EQ(host.loads[0].h, 12);
    EXPECT_EQ(host.loads[0].v, 34);
    // Every dab then paints with the well colour.
    host.BSR.cur_color = 0x00FFFFFF;
    well_preproc(Point{34, 12}, 0x40000, 0x00405060, 0, &state);
    EXPECT_EQ(host.BSR.cur_color, 0x00405060u);
}

TEST_F(Wells, ResaturationMixesTheWellTowardTheBrush) {
    host.BSR.cur_color = 0x00FF0000;
    well_preproc(Point{0, 0}, 0x40000, 0x000000FF, 0.5f, &state);
    // Halfway between 0 and 255 is 127.5, cut to 127 (0x7F) in both red and blue.
    EXPECT_EQ(host.BSR.cur_color, 0x007F007Fu);
    host.bdef.resat_animator = kAnimatorPressure;  // pressure 0: the well colour itself
    pnt.pressure = 0;
    // cur_color is both input and output, and the call before left its mix there, so the brush
    // colour has to be set again.
    host.BSR.cur_color = 0x00FF0000;
    well_preproc(Point{0, 0}, 0x40000, 0x000000FF, 0.5f, &state);
    EXPECT_EQ(host.BSR.cur_color, 0x000000FFu);
}

TEST_F(Wells, EachDabsMixFollowsItsOwnWellColourAndFraction) {
    // Dabs in turn, each changing one input of the one before (or none): every dab is mixed
    // from its own inputs, even where the colours differ only in the alpha byte.
    struct Dab {
        UInt32 well, color;
        float resat;
    };
    // The steps include an exact repeat, one-bit colour changes, -0.0f before 0.0f and changes of
    // the alpha byte alone, so a mix wrongly carried over from the dab before can show.
    const Dab dabs[] = {{0x000000FF, 0x00FF0000, 0.5f}, {0x000000FF, 0x00FF0000, 0.5f},
                        {0x000000FE, 0x00FF0000, 0.5f}, {0x000000FE, 0x00FF0001, 0.5f},
                        {0x000000FE, 0x00FF0001, 0.25f}, {0x000000FE, 0x00FF0001, -0.0f},
                        {0x000000FE, 0x00FF0001, 0.0f}, {0xFF0000FE, 0x00FF0001, 0.0f},
                        {0x000000FE, 0x00FF0001, 0.0f}, {0x00808080, 0x00808080, 0.75f},
                        {0x00808080, 0x11808080, 0.75f}, {0x00808080, 0x00808080, 0.75f}};
    for (const Dab& d : dabs) {
        host.BSR.cur_color = d.color;
        well_preproc(Point{0, 0}, 0x40000, d.well, d.resat, &state);
        // -0.0f > 0 is false, so negative zero becomes plain 0.0f for the expected mix.
        const float t = d.resat > 0 ? d.resat : 0.0f;
        EXPECT_EQ(host.BSR.cur_color, mix_colors_float(d.well, d.color, t))
            << std::hex << d.well << " " << d.color << " " << d.resat;
    }
}

TEST_F(Wells, FullBleedLeavesThePickUpInTheWell) {
    host.bdef.bleed = 1.0f;
    host.median_pixel = 0x00ABCDEF;
    host.BSR.cur_color = 0x00102030;
    // The pick-up is loaded in this call, so it has to come before well_postproc. At bleed 1.0
    // nothing of the old well colour, 0, is left.
    well_preproc(Point{5, 6}, 0x30000, 0, 1.0f, &state);
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].radius, 0x30000);
    EXPECT_EQ(well_postproc(&state), 0x00ABCDEFu);
    // Wet brushes pick up from the wet plane.
    host.bdef.wet = true;
    well_preproc(Point{5, 6}, 0x30000, 0, 1.0f, &state);
    EXPECT_EQ(host.loads.back().plane, 1);
}

TEST_F(Wells, InsideALayerMaskTheWellSamplesGrey) {
    host.bdef.resat = 0;
    host.main_drawing_mask = reinterpret_cast<mask_entry*>(&marker);
    host.mask_kind = 4;
    host.sampled_pixel = 0x80000000;
    // The 0x80 in the top byte of the sample is the mask value, repeated in red, green and blue.
    EXPECT_EQ(well_init(&pnt, 0x00FF0000, false, false), 0x00808080u);
    EXPECT_EQ(host.loads.back().plane, -5);
}

TEST_F(Wells, CloneWellsAndSamplesReadTheSourceAtTheDocumentPoint) {
    EXPECT_EQ(well_init(&pnt, 0, true, false), 1u);  // no source: near-black
    host.clone_source = pic;
    int layer = 0;
    host.main_drawing_picture = reinterpret_cast<picture*>(&layer);
    host.org_h = 100;
    host.org_v = 200;
    host.sampled_pixel = 0x00445566;
    EXPECT_EQ(well_init(&pnt, 0, true, false), 0x00445566u);
    EXPECT_EQ(host.loads.back().plane, -1);
    // The layer's origin is added to the pen position to reach the document point: 12 + 100 here
    // and 34 + 200 below.
    EXPECT_EQ(host.loads.back().h, 112);
    EXPECT_EQ(host.loads.back().v, 234);
    SInt32 loc[2] = {pnt.h, pnt.v};
    host.source_is_canvas = true;
    // Returns no colour: the sample goes to both the brush state and the host's foreground colour.
    clone_sample_color(loc);
    EXPECT_EQ(host.loads.back().plane, -3);
    EXPECT_EQ(host.loads.back().radius, host.cur_radius);
    EXPECT_EQ(host.BSR.cur_color, 0x00445566u);
    EXPECT_EQ(host.fore_rgb_color, 0x00445566u);
}

}  // namespace
