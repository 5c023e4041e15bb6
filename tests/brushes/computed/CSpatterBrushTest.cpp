// Spatter brushes: their particle and pixel marks drawn directly, and strokes of every mark kind
// sprayed through the engine's entries into a document layer with a fixed seed, with undo and a
// picture each.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/computed/CSpatterBrush.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/StrokeCap.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "core/CRandom.h"
#include "tests/brushes/computed/ComputedFixture.h"

namespace {

bool same(const CRect& a, const CRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

constexpr UInt32 kInk = 0x00203070;

class SpatterBrushes : public ComputedDocument {
protected:
    void SetUp() override {
        ComputedDocument::SetUp();
        BrushDefinition& b = host.bdef;
        b.radius = 10.0f;
        b.min_radius_fraction = 1.0f;
        b.feature_size = 1.5f;
        b.opacity = 1.0f;
        b.flow = 40;
        b.min_flow = 1;
        b.jitter = 0;
        b.spread = 0.5f;
        b.profile = 6;
        b.bleed = 0;
        b.brush_source = 0;
        b.radius_animator = b.opacity_animator = b.jitter_animator = kAnimatorNone;
        b.flow_animator = b.feature_size_animator = b.depth_animator = kAnimatorNone;
        host.fore_rgb_color = kInk;
        CBrushInit();
    }
    CSpatterBrush* choose(SInt32 dab_type) {
        host.bdef.dab_type = dab_type;
        rendered_brush_update();
        host.fBrushGlobals->random->SetSeed(1234);
        return dynamic_cast<CSpatterBrush*>(host.fBrushGlobals->current);
    }
    // Painted pixels, and the farthest of them from a horizontal path at row 150.
    std::pair<int, double> painted(short from, short to) {
        int n = 0;
        double far = 0;
        for (short r = 0; r < kHeight; ++r)
            for (short c = from; c < to; ++c)
                if (rgb(r, c) != kWhite) {
                    ++n;
                    far = std::max(far, std::fabs(r - 150.0));
                }
        return {n, far};
    }
};

TEST_F(SpatterBrushes, EverySpatterKindIsInTheTable) {
    for (int t : {2, 3, 8, 13, 18})
        EXPECT_NE(dynamic_cast<CSpatterBrush*>(host.fBrushes[t]), nullptr) << t;
}

TEST_F(SpatterBrushes, ParticlesAndPixelsCoverTheirDiscAndPixel) {
    std::vector<CPixel> pixels(16 * 16);
    CPicture target;
    target.Init(16, 16, pixels.data());
    const auto clear = [&] {
        for (CPixel& p : pixels) p.Put(kWhite);
    };
    const auto value = [&](int x, int y) { return pixels[y * 16 + x].Get() & 0x00FFFFFF; };
    const CPixel ink = [] {
        CPixel p;
        p.Put(kInk);
        return p;
    }();
    CRect changed;
    clear();
    CSpatterBrush::RenderParticle(&target, false, false, false, 8, 8, ink, 6, 1, 2, changed, 0, 0,
                                  nullptr);
    EXPECT_TRUE(same(changed, CRect(5, 5, 11, 11)));
    EXPECT_EQ(value(8, 8), kInk);  // the full middle
    EXPECT_EQ(value(11, 8), kWhite);  // the rim is outside
    EXPECT_NE(value(10, 8), kWhite);
    EXPECT_NE(value(10, 8), kInk);  // the falloff thins toward the rim
    // Part of a disc centred outside the target still lands; a disc wholly outside does not.
    clear();
    CSpatterBrush::RenderParticle(&target, false, false, false, -1, 4, ink, 6, 1, 2, changed, 0, 0,
                                  nullptr);
    EXPECT_TRUE(same(changed, CRect(1, 0, 7, 2)));
    EXPECT_NE(value(0, 4), kWhite);
    CSpatterBrush::RenderParticle(&target, false, false, false, -5, 4, ink, 6, 1, 2, changed, 0, 0,
                                  nullptr);
    EXPECT_TRUE(changed.Null());
    // A particle below a pixel between the integer positions covers none of them.
    clear();
    CSpatterBrush::RenderParticle(&target, false, false, false, 4.5f, 4.5f, ink, 0.8f, 1, 2,
                                  changed, 0, 0, nullptr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(pixels[i].Get() & 0xFFFFFF, kWhite);
    // A pixel mark rounds to the nearest column and row.
    CSpatterBrush::RenderPixel(&target, false, 2.5f, 6.4f, ink, 1, changed, 0, 0, nullptr);
    EXPECT_TRUE(same(changed, CRect(6, 3, 7, 4)));
    EXPECT_EQ(value(3, 6), kInk);
    CSpatterBrush::RenderPixel(&target, false, 15.6f, 2, ink, 1, changed, 0, 0, nullptr);
    EXPECT_TRUE(changed.Null());
}

TEST_F(SpatterBrushes, AStreakRisesToTheMarkOpacityAtItsMiddle) {
    CSpatterBrush::StreakColour s;
    s.opacityScale = 0x8000;
    s.colour.Put(kInk);
    CPixel colour;
    colour.Put(0);
    SInt32 opacity = 0;
    for (auto [t, expected] : {std::pair{0, 0}, {0x4000, 0x4000}, {0x8000, 0x8000},
                               {0xC000, 0x4000}, {0x10000, 0}}) {
        CSpatterBrush::GradientProc(&s, t, colour, opacity);
        EXPECT_EQ(opacity, expected) << t;
        EXPECT_EQ(colour.Get(), kInk);  // a plain colour source takes the mark colour
    }
}

TEST_F(SpatterBrushes, EachMarkKindSpraysInsideTheConeAndCanBeUndone) {
    struct Case {
        SInt32 dab_type;
        const char* name;
        int least;
    };
    for (const Case& k : {Case{9, "spatter-particles", 40}, Case{10, "spatter-pixels", 20},
                          Case{11, "spatter-streaks", 20}, Case{23, "spatter-watercolour", 40}}) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(choose(k.dab_type), nullptr);
        host.touches.clear();
        stroke({{100, 150}, {200, 150}, {300, 150}});
        const auto [n, far] = painted(0, kWidth);
        EXPECT_GE(n, k.least);
        // Upright, every ray lands within radius × (tan spread × cot spread) of the path; a
        // streak reaches as far again, at half the height.
        EXPECT_LE(far, 10 + 2 + 0.5);
        EXPECT_GT(far, 4);
        EXPECT_FALSE(host.touches.empty());
        for (const auto& t : host.touches) EXPECT_TRUE(t.save);
        keep_png(lay->pd, k.name);
        // Every painted pixel was saved white for undo first; putting the copy back clears it.
        int restored = 0;
        for (short r = 0; r < kHeight; ++r)
            for (short c = 0; c < kWidth; ++c)
                if (rgb(r, c) != kWhite) {
                    const UInt32 before = pixel(copies.planes[0], r, c);
                    EXPECT_EQ(before & 0x00FFFFFF, kWhite) << r << "," << c;
                    RIP_pb_put(lay->pd, r, c, 1, &before);
                    ++restored;
                }
        EXPECT_EQ(restored, n);
    }
}

TEST_F(SpatterBrushes, ALiquidInkSprayOffAnInkLayerPaintsNothing) {
    ASSERT_NE(choose(18), nullptr);
    stroke({{100, 150}, {200, 150}, {300, 150}});
    EXPECT_EQ(painted(0, kWidth).first, 0);
}

TEST_F(SpatterBrushes, ALiquidInkSprayLaysDropsThatTheInkLayerShowsAndSavesForUndo) {
    const Rect all{0, 0, kHeight, kWidth};
    liquid_ink_layer* ink = liquid_ink_layer::Create(nullptr, &all);
    ASSERT_NE(ink, nullptr);
    host.main_drawing_picture = ink;
    host.bdef.liquid_ink_type = kInkPlusColor;
    host.bdef.volume = 1;
    host.bdef.smoothness = 0.5f;
    ASSERT_NE(choose(18), nullptr);
    host.touches.clear();
    stroke({{100, 150}, {200, 150}, {300, 150}});
    int inked = 0;
    double far = 0;
    for (short r = 0; r < kHeight; ++r)
        for (short c = 0; c < kWidth; ++c)
            if ((pixel(ink->pd, r, c) >> 24) < 255) {
                ++inked;
                far = std::max(far, std::fabs(r - 150.0));
                EXPECT_EQ(pixel(ink->wd, r, c) & 0x00FFFFFF, kInk) << r << "," << c;
            }
    EXPECT_GT(inked, 40);
    EXPECT_LE(far, 10 + 2 + 1.5 * 1.5 + 1);  // the cone's reach and a drop's outer radius
    EXPECT_FALSE(host.touches.empty());
    keep_png(ink->pd, "spatter-liquid-ink");
    host.main_drawing_picture = lay;
    dispose_picture_scrap(ink);
}

// An airbrush on a watercolour layer lays grey dye and water where its particles land and wakes
// the layer, so that the dye flows and shows; rendered, its marks are grey, as it painted.
TEST_F(SpatterBrushes, AnAirbrushOnAWatercolourLayerLaysDyeTheLayerShows) {
    ASSERT_TRUE(load_colormix_tables());
    water_color_layer* wet = water_color_layer::Create(doc, nullptr);
    ASSERT_NE(wet, nullptr);
    host.main_drawing_picture = wet;
    host.fore_rgb_color = 0x002A2A2A;
    host.bdef.wetness = 38;
    for (SInt32 dab_type : {9, 23}) {
        SCOPED_TRACE(dab_type);
        wet->idle = 1;
        ASSERT_NE(choose(dab_type), nullptr);
        stroke({{100, 150}, {200, 150}, {300, 150}});
        EXPECT_EQ(wet->idle, 0);  // the stroke's dye moves again
        EXPECT_EQ(wet->stroke_laid_dye, 1);
        EXPECT_LE(wet->active_rect.top, 150);
        EXPECT_GE(wet->active_rect.bottom, 150);
        wet->draw_R(nullptr, false);
        int dyed = 0, coloured = 0;
        for (short r = 130; r < 170; ++r)
            for (short c = 90; c < 310; ++c) {
                const UInt32 d = pixel(wet->fd, r, c);
                if (d == 0) continue;
                ++dyed;
                const UInt32 p = pixel(wet->pd, r, c);
                const int R = (p >> 16) & 0xFF, G = (p >> 8) & 0xFF, B = p & 0xFF;
                if (std::max({R, G, B}) - std::min({R, G, B}) > 30) ++coloured;
            }
        EXPECT_GT(dyed, 40);
        EXPECT_EQ(coloured, 0);
    }
    host.main_drawing_picture = lay;
    dispose_picture_scrap(wet);
}

TEST_F(SpatterBrushes, APenLyingFlatSpraysOnlyRaysThatReachThePaper) {
    ASSERT_NE(choose(9), nullptr);
    host.bdef.radius = 2;
    stroke({{100, 150}, {200, 150}, {300, 150}}, 0x10000, 0x10000);  // a quarter turn of tilt
    EXPECT_GT(painted(0, kWidth).first, 0);
}

}  // namespace

namespace {

// The farthest channel of a pixel from white.
int from_white(UInt32 p) {
    int d = 0;
    for (int k = 0; k < 24; k += 8) d = std::max(d, 255 - int((p >> k) & 0xFF));
    return d;
}

// A spray at 20 % passed over the same place again and again takes no pixel more than a fifth of
// the way to its colour: its marks are held by the stroke's cap, as a dab is; uncapped they build
// up far past it.
TEST_F(SpatterBrushes, ASprayAtAFifthOpacityTakesNoPixelPastAFifthOfTheWay) {
    constexpr short kOpacityMethod = 2;
    const int way = from_white(kInk), fifth = (way + 4) / 5;
    for (SInt32 dab_type : {9, 10, 11}) {
        SCOPED_TRACE(dab_type);
        const auto spray = [&](bool capped) {
            for (short r = 0; r < kHeight; ++r) {
                std::vector<UInt32> white(kWidth, kWhite);
                RIP_pb_put(lay->pd, r, 0, kWidth, white.data());
            }
            switch_stroke_cap(capped);
            ASSERT_NE(choose(dab_type), nullptr);
            host.bdef.pen_type = kOpacityMethod;
            host.bdef.opacity = 0.2f;
            host.bdef.flow = 400;
            stroke({{100, 150}, {300, 150}, {100, 150}, {300, 150}, {100, 150}, {300, 150}});
            switch_stroke_cap(true);
        };
        spray(false);
        int uncapped = 0;
        for (short c = 100; c < 300; ++c) uncapped = std::max(uncapped, from_white(rgb(150, c)));
        spray(true);
        int capped = 0;
        for (short r = 120; r < 180; ++r)
            for (short c = 80; c < 320; ++c) capped = std::max(capped, from_white(rgb(r, c)));
        EXPECT_GT(uncapped, fifth + 1);
        EXPECT_LE(capped, fifth + 1) << "of " << way;
        EXPECT_GE(capped, fifth - 2);
    }
}

// The pixels capped sprays leave, as the cap's plain per-pixel hold of computed marks left them
// (the hashes were taken from that code): each spray kind at opacities low and high, back and
// forth over a striped layer, so that the marks meet pixels of many start values.
TEST_F(SpatterBrushes, CappedSpraysLeaveThePixelsThePlainHoldLeft) {
    constexpr short kOpacityMethod = 2;
    struct Case {
        SInt32 dab_type;
        float opacity;
        UInt64 hash;
    };
    const Case cases[] = {
        {9, 0.2f, 0x907c7e550f544d15ull},  {9, 0.6f, 0xb46eb10dd0be13f9ull},
        {10, 0.2f, 0xd93e84e71cb7d431ull}, {10, 0.6f, 0x5b80ab09fdd4817bull},
        {11, 0.2f, 0x2eff5bd24a6226c2ull}, {11, 0.6f, 0xf110e40a4a2a73a2ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dab_type) + " at " + std::to_string(c.opacity));
        std::vector<UInt32> row(kWidth);
        for (short r = 0; r < kHeight; ++r) {
            for (short x = 0; x < kWidth; ++x)
                row[size_t(x)] = (x / 7 + r / 5) % 3 ? kWhite : 0x00A0B0C0;
            RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        }
        ASSERT_NE(choose(c.dab_type), nullptr);
        host.bdef.pen_type = kOpacityMethod;
        host.bdef.opacity = c.opacity;
        host.bdef.flow = 400;
        RIP::RRandomData* random = RIP::RRandomData::instance();
        random->Reset(1);
        random->next = random->table;
        stroke({{100, 150}, {300, 160}, {120, 140}, {280, 150}});
        UInt64 hash = 1469598103934665603ull;
        for (short r = 0; r < kHeight; ++r) {
            RIP_pb_get(lay->pd, r, 0, kWidth, row.data());
            for (UInt32 p : row) hash = (hash ^ p) * 1099511628211ull;
        }
        EXPECT_EQ(hash, c.hash);
    }
}

// Capped sprays whose small marks list the pixels they change leave what the same sprays leave
// with every mark's rectangle copied before and compared after: marks small and large (past the
// list's room), across the tiles' seams both ways, over a layer of many start values.
TEST_F(SpatterBrushes, CappedSpraysListingTheirMarksLeaveWhatTheirCopiedRectanglesLeave) {
    constexpr short kOpacityMethod = 2;
    const auto hash_of = [&](float size, float opacity, bool listed) {
        std::vector<UInt32> row(kWidth);
        for (short r = 0; r < kHeight; ++r) {
            for (short x = 0; x < kWidth; ++x)
                row[size_t(x)] = (x / 5 + r / 3) % 4 ? 0x00E0D0C0 : 0x00406080;
            RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
        }
        host.bdef.feature_size = size;
        EXPECT_NE(choose(9), nullptr);
        host.bdef.pen_type = kOpacityMethod;
        host.bdef.opacity = opacity;
        host.bdef.flow = 300;
        RIP::RRandomData* random = RIP::RRandomData::instance();
        random->Reset(1);
        random->next = random->table;
        switch_marks_listed(listed);
        stroke({{200, 200}, {290, 280}, {210, 270}, {300, 215}, {230, 250}});
        switch_marks_listed(true);
        UInt64 hash = 1469598103934665603ull;
        for (short r = 0; r < kHeight; ++r) {
            RIP_pb_get(lay->pd, r, 0, kWidth, row.data());
            for (UInt32 p : row) hash = (hash ^ p) * 1099511628211ull;
        }
        return hash;
    };
    for (const float size : {1.0f, 1.5f, 2.5f, 5.0f})
        for (const float opacity : {0.2f, 0.5f}) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(opacity));
            EXPECT_EQ(hash_of(size, opacity, true), hash_of(size, opacity, false));
        }
}

}  // namespace
