/*
 * Drives dab_of_paint for one dab at a time and checks what reaches the store procedure, which
 * rectangle comes back and what the brush state holds afterwards. The fixture installs
 * record_store, builds a small pen table and calls through put(); record_store appends to gStores,
 * which SetUp empties. Levels are captured inside the store call because the colours and the
 * replay flag are put back before dab_of_paint returns. Tests change host fields between calls, so
 * the order of steps within a test matters.
 */
#include <vector>

#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/SingleDabs.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

struct Store {
    Point pt;
    SInt32 grain, opacity;
    UInt32 color;
    UInt8 replaying;
};
std::vector<Store> gStores;
void record_store(pen_header*, Point pt, SInt32*, picture*, BrushStateRec* s) {
    gStores.push_back({pt, s->grain, s->opacity, s->cur_color, *glbLumivar.replaying_stroke});
}

// Fractions are 16.16: 0x8000 is a half and 0x10000 the whole.
constexpr SInt32 kHalf = 0x8000, kWhole = 0x10000;

// A table of the tests' own: n_rad pens of one phase, each a 3 × 3 dab round its middle.
class SingleDabs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gStores.clear();
        host.picture_height = host.picture_width = 100;
        host.main_drawing_picture = host.main_drawing_buffer = pic;
        BrushDefinition& b = host.bdef;
        b.opacity = 1.0f;
        // With 0.8 outside the 0.3 to 0.6 range, the result tells which was used: a fraction of a
        // half gives 0.4, or 26214, from the grain alone, but 0.45, or 29491, from the range.
        b.grain = 0.8f;
        b.min_grain = 0.3f;
        b.max_grain = 0.6f;
        b.radius_animator = b.angle_animator = kAnimatorNone;
        b.opacity_animator = b.grain_animator = b.depth_animator = kAnimatorNone;
        b.z_drawing_mask = 1;
        set_store_proc(record_store);
        host.clone_source = nullptr;
        host.fore_rgb_color = 0x00102030;
        pBSR->cur_color = 0x00102030;
        make_table(1);
    }
    void TearDown() override {
        // The host points into this fixture's vector, so the pointer is cleared before the base
        // class tears down.
        host.pen_vector = nullptr;
        EngineTest::TearDown();
    }
    void make_table(SInt16 n_rad) {
        // The pens get their final count before any address is taken; growing the vector later
        // would leave dangling pointers in table. Pen i has a radius of i + 1 pixels.
        pens.assign(size_t(n_rad), aa_pen{});
        table.clear();
        for (size_t i = 0; i < pens.size(); ++i) {
            pens[i].radius = SInt32(i + 1) << 16;
            pens[i].phases = 1;
            pens[i].pens[0] = dab.handle();
            table.push_back(&pens[i]);
        }
        host.pen_vector = table.data();
        host.nvector() = n_rad;
        host.n_rad_steps() = n_rad;
        host.n_ang_steps() = 1;
    }
    Rect put(double h, double v, SInt32 size, SInt32 grain, SInt32 opacity) {
        SInt32 loc[2] = {SInt32(h * 65536), SInt32(v * 65536)};
        Rect changed{1, 1, 1, 1};
        dab_of_paint(loc, &changed, size, 0, grain, opacity, 0, 0, 0, false, clone);
        return changed;
    }
    int page = 0;
    // These addresses serve as non-null identities; record_store never reads through them.
    picture* pic = reinterpret_cast<picture*>(&page);
    int source_page = 0;
    TestPen dab{3, 3, 1, 1};
    std::vector<aa_pen> pens;
    std::vector<aa_pen*> table;
    StructuredCloneParams clone{};
};

bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(SingleDabs, GrainAndOpacityComeFromTheFractionsWithoutTheGrainRange) {
    const Rect changed = put(50, 40, 0, kHalf, kHalf);
    ASSERT_EQ(gStores.size(), 1u);
    EXPECT_EQ(gStores[0].grain, 26214);  // 0.5 × 0.8, not within 0.3 .. 0.6
    EXPECT_EQ(gStores[0].opacity, kHalf);
    EXPECT_EQ(gStores[0].replaying, 1);
    EXPECT_EQ(*glbLumivar.replaying_stroke, 0);
    EXPECT_EQ(gStores[0].pt.h, 50);
    EXPECT_EQ(gStores[0].pt.v, 40);
    // The order is top, left, bottom, right, the last two exclusive: a 3 x 3 dab centred on h 50,
    // v 40 covers rows 39 to 41 and columns 49 to 51.
    EXPECT_TRUE(same(changed, Rect{39, 49, 42, 52}));
    // The brush state keeps the dab's levels; the colours are given back.
    EXPECT_EQ(pBSR->grain, 26214);
    EXPECT_EQ(pBSR->cur_color, 0x00102030u);
    EXPECT_EQ(host.fore_rgb_color, 0x00102030u);
}

TEST_F(SingleDabs, OutOfRangeFractionsAndMissingPensPlaceNothingWrong) {
    make_table(4);
    // Fractions are held to 0..1: size 3 picks the last of four pens, grain 5 counts as 1 and
    // opacity -1 as 0.
    put(10, 10, 3 * kWhole, 5 * kWhole, -kWhole);
    ASSERT_EQ(gStores.size(), 1u);
    EXPECT_EQ(*glbLumivar.cur_radius, 4 << 16);  // the largest pen, no further
    EXPECT_EQ(gStores[0].grain, 52429);          // the whole brush grain
    EXPECT_EQ(gStores[0].opacity, 0);
    put(10, 10, -kWhole, kHalf, kHalf);
    EXPECT_EQ(*glbLumivar.cur_radius, 1 << 16);
    // No pens: nothing stored, and the changed rectangle is the empty one at the dab.
    gStores.clear();
    host.pen_vector = nullptr;
    host.bdef.radius = 8.0f;
    host.bdef.min_radius_fraction = 0.5f;
    // The empty rectangle sits at the position rounded to nearest: 30.2 gives 30 and 20.6 gives
    // 21.
    const Rect none = put(20.6, 30.2, kHalf, kHalf, kHalf);
    EXPECT_TRUE(gStores.empty());
    EXPECT_TRUE(same(none, Rect{30, 21, 30, 21}));
    EXPECT_EQ(*glbLumivar.cur_radius, 6 << 16);  // 8 × (0.5 + 0.5 × 0.5)
    // A table that claims more steps than pens is never read past.
    make_table(2);
    // A whole size now asks for the ninth step while nvector still says 2, so no pen is picked and
    // no dab is stored.
    host.n_rad_steps() = 9;
    put(20, 20, kWhole, kHalf, kHalf);
    EXPECT_TRUE(gStores.empty());
}

TEST_F(SingleDabs, TheChangedRectangleJoinsEveryStoredWrapCopy) {
    host.pattern_on = true;
    host.pattern_mode = 1;
    // Centred on the corner, the dab reaches from -1 to 2; its alias at 100 would cover 99 to 102
    // and is cut at 100.
    const Rect changed = put(0, 0, 0, kWhole, kWhole);
    // The dab itself unclipped, its aliases right, below and diagonally clipped to the picture.
    EXPECT_EQ(gStores.size(), 4u);
    EXPECT_TRUE(same(changed, Rect{-1, -1, 100, 100}));
}

TEST_F(SingleDabs, CloneDrivenValuesSampleTheSourceOnlyWhenNeeded) {
    host.clone_source = reinterpret_cast<picture*>(&source_page);
    set_identity_mapping();
    host.sampled_pixel = 0x00FF0000;  // red: luminance 0.3
    host.bdef.radius_animator = kAnimatorClone;
    put(10, 10, kWhole, kWhole, kWhole);
    EXPECT_TRUE(host.loads.empty());  // one radius step: nothing to choose by the source
    host.bdef.grain_animator = kAnimatorClone;
    // Full grain lets the sampled level through unscaled; 77 * 257 = 19789, the factor 257
    // stretching 0..255 to 0..65535.
    host.bdef.grain = 1.0f;
    put(10, 10, kWhole, kWhole, kWhole);
    ASSERT_FALSE(host.loads.empty());
    EXPECT_EQ(host.loads[0].h, 10);
    EXPECT_EQ(host.loads[0].v, 10);
    EXPECT_EQ(gStores.back().grain, 77 * 257);  // (255 × 30 + 50) / 100 = 77
}

TEST_F(SingleDabs, ACloneSamplingBrushWithoutASourceStoresNothing) {
    host.bdef.clone_sample = true;
    host.clone_source = nullptr;
    // With nothing to sample, the dab is dropped before the brush state takes its levels, so the
    // grain keeps its earlier value.
    const SInt32 grain_before = pBSR->grain;
    put(10, 10, kWhole, kHalf, kHalf);
    EXPECT_TRUE(gStores.empty());
    EXPECT_EQ(pBSR->grain, grain_before);
    EXPECT_EQ(pBSR->cur_color, 0x00102030u);
    // With a source the dab takes its colour, and the brush's colour is given back after.
    host.clone_source = reinterpret_cast<picture*>(&source_page);
    set_identity_mapping();
    host.sampled_pixel = 0x00445566;
    put(10, 10, kWhole, kHalf, kHalf);
    ASSERT_EQ(gStores.size(), 1u);
    EXPECT_EQ(gStores[0].color, 0x00445566u);
    EXPECT_EQ(pBSR->cur_color, 0x00102030u);
}

TEST_F(SingleDabs, TheImageHoseGoesToItsCellStore) {
    host.bdef.stroke_type = 3;
    // This stroke type needs no pen table and bypasses the store procedure, so the rectangle comes
    // back empty at the dab.
    host.pen_vector = nullptr;
    const Rect changed = put(30, 30, kHalf, kHalf, kHalf);
    EXPECT_TRUE(gStores.empty());
    EXPECT_TRUE(same(changed, Rect{30, 30, 30, 30}));
}

}  // namespace
