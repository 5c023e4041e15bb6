// Bristle brushes: the layouts of camel hair, flat, spray and knife, and strokes of each kind
// painted through the engine's entries into a document layer, with undo and a picture each.
#include <cmath>

#include "brushes/computed/CBristleBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

constexpr UInt32 kInk = 0x00203070;

picture* gSampled = nullptr;
UInt32 sample_layer(picture*, SInt32 x, SInt32 y) {
    UInt32 p = 0x00FFFFFF;
    const SInt32 h = x >> 16, v = y >> 16;
    if (gSampled && h >= 0 && v >= 0 && h < gSampled->width && v < gSampled->height)
        RIP_pb_get(gSampled->pd, SInt16(v), SInt16(h), 1, &p);
    return p;
}

class BristleBrushes : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        host.use_application_resources();
        gSampled = lay;
        glbFunc.pb_get_cubic_tmap_alpha = sample_layer;
        BrushDefinition& b = host.bdef;
        b.radius = 8.0f;
        b.min_radius_fraction = 1.0f;
        b.feature_size = 1.0f;
        b.opacity = 1.0f;
        b.resat = 1.0f;
        b.bleed = 0;
        b.damping = 0;
        b.jitter = 0;
        b.spread = 0.5f;
        b.bristle_random_size = b.bristle_random_volume = 0;
        b.radius_animator = b.angle_animator = b.opacity_animator = kAnimatorNone;
        b.jitter_animator = b.bleed_animator = b.resat_animator = b.depth_animator = kAnimatorNone;
        host.fore_rgb_color = kInk;
        CBrushInit();
    }
    void TearDown() override {
        glbFunc.pb_get_cubic_tmap_alpha = nullptr;
        gSampled = nullptr;
        ComputedDocument::TearDown();
    }
    CBristleBrush* choose(SInt32 dab_type) {
        host.bdef.dab_type = dab_type;
        rendered_brush_update();
        return dynamic_cast<CBristleBrush*>(host.fBrushGlobals->current);
    }
    // Painted pixels of a row or column between two places.
    int painted_in_column(short col, short from, short to) {
        int n = 0;
        for (short r = from; r < to; ++r) n += rgb(r, col) != kWhite;
        return n;
    }
    void undo_and_check(std::initializer_list<std::pair<short, short>> places) {
        std::vector<UInt32> row(kWidth);
        for (short r = 0; r < kHeight; ++r) {
            RIP_pb_get(copies.planes[0], r, 0, kWidth, row.data());
            RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        }
        for (auto [r, c] : places) EXPECT_EQ(rgb(r, c), kWhite) << r << "," << c;
    }
};

TEST_F(BristleBrushes, EveryBristleKindIsInTheTable) {
    for (int t : {0, 1, 9, 10, 14, 15})
        EXPECT_NE(dynamic_cast<CBristleBrush*>(host.fBrushes[t]), nullptr) << t;
    for (int t : {6, 11, 16}) EXPECT_NE(dynamic_cast<CKnifeBrush*>(host.fBrushes[t]), nullptr) << t;
    for (int t : {7, 12, 17}) EXPECT_NE(dynamic_cast<CSprayBrush*>(host.fBrushes[t]), nullptr) << t;
    // Without the program's speckle table a bristle brush cannot be made; a knife needs none.
    host.application_rsrcid() = -1;
    EXPECT_EQ(CBristleBrush::Create(0, host.fBrushGlobals), nullptr);
    EXPECT_EQ(CSprayBrush::Create(7, host.fBrushGlobals), nullptr);
    CBrush* knife = CKnifeBrush::Create(6, host.fBrushGlobals);
    EXPECT_NE(knife, nullptr);
    delete knife;
}

TEST_F(BristleBrushes, TheLayoutFollowsRadiusAndSpacing) {
    CBristleBrush* brush = choose(5);
    ASSERT_NE(brush, nullptr);
    const SInt32 at_one = brush->Speckles().bristle_count;
    EXPECT_GT(at_one, 50);
    host.bdef.feature_size = 0.1f;
    brush->SetUp();
    const SInt32 at_tenth = brush->Speckles().bristle_count;
    EXPECT_GT(at_tenth, at_one);
    host.bdef.feature_size = 0;  // no spacing is the tenth of a pixel
    brush->SetUp();
    EXPECT_EQ(brush->Speckles().bristle_count, at_tenth);
    // A huge radius is capped near ten thousand bristles over a smaller disc.
    host.bdef.radius = 1000;
    brush->SetUp();
    const TSpeckleDef& big = brush->Speckles();
    EXPECT_GT(big.bristle_count, 9000);
    EXPECT_LE(big.bristle_count, 10200);
    float far = 0;
    for (SInt32 i = 0; i < big.bristle_count; ++i)
        far = std::max(far, std::hypot(big.bristles[i].offset_x, big.bristles[i].offset_y));
    EXPECT_LT(far, 1000);
    // A tiny brush still has its one bristle, at the centre.
    host.bdef.radius = 0.01f;
    host.bdef.feature_size = 5;
    brush->SetUp();
    ASSERT_EQ(brush->Speckles().bristle_count, 1);
    EXPECT_EQ(brush->Speckles().bristles[0].offset_x, 0);
    // The same variant lays out the same bristles again.
    host.bdef.radius = 8;
    host.bdef.feature_size = 1;
    brush->SetUp();
    const float x0 = brush->Speckles().bristles[3].offset_x, w0 = brush->Speckles().bristles[3].weight;
    brush->SetUp();
    EXPECT_EQ(brush->Speckles().bristles[3].offset_x, x0);
    EXPECT_EQ(brush->Speckles().bristles[3].weight, w0);
    // Mean colour: the bristles' colours weighted; black when nothing weighs.
    EXPECT_EQ(brush->GetColor(), kInk);
    TSpeckleDef& s = const_cast<TSpeckleDef&>(brush->Speckles());
    for (SInt32 i = 0; i < s.bristle_count; ++i) s.bristles[i].weight = 0;
    EXPECT_EQ(brush->GetColor(), 0u);
}

TEST_F(BristleBrushes, TheKnifeStandsItsBristlesInARow) {
    struct Case {
        float radius, spacing;
        SInt32 count;
    };
    for (const Case& c : {Case{10, 1, 20}, Case{10, 0, 200}, Case{0.2f, 1, 1}}) {
        host.bdef.radius = c.radius;
        host.bdef.feature_size = c.spacing;
        CBristleBrush* knife = choose(7);
        ASSERT_NE(knife, nullptr);
        EXPECT_EQ(knife->Speckles().bristle_count, c.count) << c.radius << " " << c.spacing;
    }
    host.bdef.radius = 10;
    host.bdef.feature_size = 1;
    CBristleBrush* knife = choose(7);
    BrushSavePnt p{50 << 16, 60 << 16, 0, 0x10000, 0, 0, 0, 0x4000};
    BrushTrackingState s{&p, 0, 0, 0};
    knife->ComputeBristles(nullptr, &s, false);
    const TBristlePoint* b = knife->Speckles().bristles;
    EXPECT_FLOAT_EQ(b[0].cur_x, 50);
    EXPECT_FLOAT_EQ(b[19].cur_x, 31);  // away from the pen towards negative x
    EXPECT_FLOAT_EQ(b[19].cur_y, 60);
    // Rotation at a quarter turn: a quarter turn less a quarter turn leaves the row as it was.
    host.bdef.angle_animator = kAnimatorRotation;
    knife->ComputeBristles(nullptr, &s, false);
    EXPECT_NEAR(b[19].cur_x, 31, 1e-3);
    EXPECT_NEAR(b[19].cur_y, 60, 1e-3);
}

TEST_F(BristleBrushes, TheSprayConeLandsAroundThePenAndLeansWithTheTilt) {
    host.bdef.radius = 10;
    CBristleBrush* spray = choose(8);
    ASSERT_NE(spray, nullptr);
    const auto footprint = [&](SInt32 tilt, bool option) {
        BrushSavePnt p{100 << 16, 100 << 16, 0, 0x10000, tilt, 0, 0, 0};
        BrushTrackingState s{&p, 0, 0, 0};
        spray->ComputeBristles(nullptr, &s, option);
        double sum_x = 0, far = 0;
        const TSpeckleDef& sp = spray->Speckles();
        for (SInt32 i = 0; i < sp.bristle_count; ++i) {
            sum_x += sp.bristles[i].cur_x - 100;
            far = std::max(far, std::hypot(sp.bristles[i].cur_x - 100.0, sp.bristles[i].cur_y - 100.0));
        }
        return std::pair{sum_x / sp.bristle_count, far};
    };
    const auto [upright_mean, upright_far] = footprint(0, false);
    EXPECT_NEAR(upright_mean, 0, 0.5);
    EXPECT_LE(upright_far, 10.01);
    EXPECT_GT(upright_far, 8);
    host.bdef.spread = 0.2f;  // the spread does not change an upright footprint
    EXPECT_NEAR(footprint(0, false).second, upright_far, 0.01);
    const auto [leaning, leaning_far] = footprint(0x8000, false);  // 45 degrees, bearing 0
    EXPECT_LT(leaning, -2);
    EXPECT_GT(leaning_far, upright_far);
    EXPECT_NEAR(footprint(0x8000, true).first, -leaning, 1e-3);  // the Option key mirrors it
    EXPECT_NEAR(footprint(0xC000, false).first, footprint(0x8001, false).first, 0.05);
}

TEST_F(BristleBrushes, ACamelHairStrokePaintsItsBristlesAndCanBeUndone) {
    ASSERT_NE(choose(5), nullptr);
    stroke({{100, 150}, {150, 150.5}, {200, 151}, {300, 150}, {400, 150}});
    // The middle of the band carries the ink; outside the radius the layer stays white.
    EXPECT_GE(painted_in_column(250, 138, 162), 10);
    EXPECT_EQ(painted_in_column(250, 100, 138), 0);
    EXPECT_EQ(painted_in_column(250, 163, 200), 0);
    const UInt32 mid = rgb(150, 250);
    EXPECT_NEAR(double(mid & 0xFF), 0x70, 40);
    EXPECT_LT(mid & 0xFF, 0xFFu);
    EXPECT_EQ(rgb(150, 60), kWhite);
    EXPECT_EQ(rgb(150, 440), kWhite);
    bool saved[3] = {};
    for (const auto& t : host.touches) {
        EXPECT_TRUE(t.save);
        if (t.col < 3) saved[t.col] = true;
    }
    EXPECT_TRUE(saved[0] && saved[1]);  // the stroke crosses the tile edge at 240
    keep_png(lay->pd, "bristle-camel-hair");
    undo_and_check({{150, 250}, {150, 120}, {148, 350}});
}

TEST_F(BristleBrushes, AFlatBrushScalesOnlyAcrossWithTheSize) {
    host.bdef.radius = 10;
    host.bdef.min_radius_fraction = 0.3f;
    host.bdef.radius_animator = kAnimatorPressure;
    ASSERT_NE(choose(6), nullptr);
    stroke({{150, 60}, {150, 100}, {150, 140}}, 0x10000);   // down the picture, full pressure
    stroke({{350, 60}, {350, 100}, {350, 140}}, 0x0);       // light pressure
    const auto painted_in_row = [&](short row, short from, short to) {
        int n = 0;
        for (short c = from; c < to; ++c) n += rgb(row, c) != kWhite;
        return n;
    };
    // Across the stroke (x) a flat brush keeps its min-radius-fraction width whatever the
    // pressure; along y it shrinks with the size, so both strokes are equally wide.
    EXPECT_NEAR(painted_in_row(100, 130, 170), painted_in_row(100, 330, 370), 2);
    EXPECT_GT(painted_in_row(100, 130, 170), 0);
    keep_png(lay->pd, "bristle-flat");
    undo_and_check({{100, 150}, {100, 350}});
}

TEST_F(BristleBrushes, ImpastoBristlesRaiseTheDepthPlaneAlongTheirLines) {
    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, 0x8000, 0, false,
                                               0, 0));
    host.depth_valid = true;
    host.bdef.z_drawing_mask = 3;  // colour and depth
    host.bdef.depth = 0.5f;
    glbFunc.pb_get_tmap_dd = [](picture*, SInt32, SInt32) { return 0x8000u; };
    ASSERT_NE(choose(5), nullptr);
    stroke({{100, 100}, {200, 100}, {300, 100}});
    UInt32 d = 0;
    RIP_pb_get(lay->dd, 100, 200, 1, &d);
    EXPECT_GT(d, 0x8000u);
    RIP_pb_get(lay->dd, 130, 200, 1, &d);
    EXPECT_EQ(d, 0x8000u);
    EXPECT_NE(rgb(100, 200), kWhite);
    // The depth copy of the undo record holds the flat canvas the stroke raised.
    RIP_pb_get(copies.planes[2], 100, 200, 1, &d);
    EXPECT_EQ(d, 0x8000u);
    glbFunc.pb_get_tmap_dd = nullptr;
}

TEST_F(BristleBrushes, ASprayStrokeAndAKnifeStroke) {
    host.bdef.radius = 10;
    ASSERT_NE(choose(8), nullptr);
    stroke({{100, 80}, {200, 80}, {300, 80}});
    EXPECT_GT(painted_in_column(200, 65, 95), 5);
    EXPECT_EQ(painted_in_column(200, 30, 68), 0);
    EXPECT_EQ(painted_in_column(200, 93, 130), 0);

    ASSERT_NE(choose(7), nullptr);  // a knife of 20 bristles one pixel apart
    stroke({{300, 150}, {300, 200}, {300, 250}});
    const auto painted_in_row = [&](short row, short from, short to) {
        int n = 0;
        for (short c = from; c < to; ++c) n += rgb(row, c) != kWhite;
        return n;
    };
    EXPECT_GE(painted_in_row(200, 279, 302), 18);  // the row trails to the left of the pen
    EXPECT_EQ(painted_in_row(200, 303, 340), 0);
    EXPECT_EQ(painted_in_row(200, 240, 278), 0);
    keep_png(lay->pd, "bristle-spray-and-knife");
    undo_and_check({{80, 200}, {200, 290}});
}

TEST_F(BristleBrushes, WithoutResaturationTheBristlesSmearWhatTheyPickUp) {
    std::vector<UInt32> red(60, 0x00C00000);
    for (short r = 130; r < 170; ++r) RIP_pb_put(lay->pd, r, 100, 60, red.data());
    host.bdef.resat = 0;
    host.bdef.bleed = 0.5f;
    ASSERT_NE(choose(5), nullptr);
    stroke({{130, 150}, {170, 150}, {210, 150}, {250, 150}});
    // Paint taken from the red patch is laid beyond it, fading as white is picked up.
    const UInt32 just_after = rgb(150, 175), later = rgb(150, 240);
    EXPECT_GT((just_after >> 16) & 0xFF, 0x80u);
    EXPECT_LT(just_after & 0xFF, 0xF0u);
    EXPECT_GE(later & 0xFF, just_after & 0xFF);
    keep_png(lay->pd, "bristle-smear");
}

TEST_F(BristleBrushes, LiquidInkBristlesLayMergingInkIntoAnInkLayerOnly) {
    const Rect all{0, 0, kHeight, kWidth};
    liquid_ink_layer* ink = liquid_ink_layer::Create(nullptr, &all);
    ASSERT_NE(ink, nullptr);
    BrushDefinition& b = host.bdef;
    b.liquid_ink_type = kInkPlusColor;
    b.bristle_fraction = 0;
    b.feature_size = 200;  // metaballs of about 2.6 pixels
    b.advance = 0.5f;
    b.smoothness = 1;
    b.volume = 1;
    b.min_volume = 1;
    b.volume_animator = 1;
    b.random_size = b.random_volume = 0;
    host.main_drawing_picture = ink;
    ASSERT_NE(choose(14), nullptr);
    host.touches.clear();
    stroke({{100, 150}, {200, 150}, {300, 150}});
    // One unbroken band of ink along the path, in the ink's colour.
    int covered = 0;
    for (short c = 120; c < 280; ++c) covered += (pixel(ink->pd, 150, c) >> 24) < 128;
    EXPECT_EQ(covered, 160);
    EXPECT_EQ(pixel(ink->wd, 150, 200) & 0x00FFFFFF, kInk);
    EXPECT_EQ(pixel(ink->pd, 60, 200) >> 24, 255u);
    EXPECT_FALSE(host.touches.empty());
    keep_png(ink->pd, "bristle-liquid-ink");
    // The same brush on an image layer paints nothing.
    host.main_drawing_picture = lay;
    ASSERT_NE(choose(14), nullptr);
    stroke({{100, 150}, {200, 150}, {300, 150}});
    EXPECT_EQ(rgb(150, 200), kWhite);
    dispose_picture_scrap(ink);
}

}  // namespace
