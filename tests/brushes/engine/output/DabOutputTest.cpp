/*
 * Follows a dab from a stroke point to the store procedure: choosing a pen from the table,
 * choosing its sub-pixel phase, clipping to the picture, setting the levels and reporting the
 * rectangle. Recording procedures stand in for the real stores, so the tests check where and how
 * often a dab would be drawn, not its pixels. The fixture owns the pens and lends the host a
 * pointer to their table, which must be rebuilt with make_table() when the step counts change.
 * Most cases change the shared point or the host's brush settings and then call place() or
 * evaluate_pen().
 */
#include <vector>

#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

// Globals, because the store procedures are plain function pointers and cannot carry a fixture
// with them.
std::vector<Point> gStores, gDepthStores;
void record_store(pen_header*, Point pt, SInt32*, picture*, BrushStateRec*) {
    gStores.push_back(pt);
}
void record_depth_store(pen_header*, Point pt, SInt32*, picture*, BrushStateRec*) {
    gDepthStores.push_back(pt);
}

// A pen table of the tests' own: n_rad x n_ang pens, each of one phase holding a 3 x 3 dab.
class DabOutput : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The recordings outlive a test, so leftovers from the one before would upset the counts.
        gStores.clear();
        gDepthStores.clear();
        host.picture_height = host.picture_width = 100;
        host.main_drawing_picture = host.main_drawing_buffer = pic;
        host.bdef.resat = 1.0f;
        host.bdef.bleed = 0;
        host.bdef.opacity = 1.0f;
        host.bdef.grain = 1.0f;
        host.bdef.radius_animator = host.bdef.angle_animator = kAnimatorNone;
        host.bdef.opacity_animator = host.bdef.grain_animator = kAnimatorNone;
        host.bdef.depth_animator = kAnimatorNone;
        // A mask of 1 asks for colour without depth; 2 is depth alone and 3 is both.
        host.bdef.z_drawing_mask = 1;
        set_store_proc(record_store);
        stroke_resat = 1.0f;  // as a stroke of this brush starts
    }
    void TearDown() override {
        // The pointer leads into this fixture's table, so the host must let go of it before the
        // vector is destroyed.
        host.pen_vector = nullptr;
        EngineTest::TearDown();
    }
    // The table must hold n_rad x n_ang entries to agree with the step counts given to the host.
    void make_table(SInt16 n_rad, SInt16 n_ang) {
        // Sized in one go before any address is taken; growing it later would leave the pointers
        // in table dangling.
        pens.assign(size_t(n_rad) * n_ang, aa_pen{});
        table.clear();
        for (size_t i = 0; i < pens.size(); ++i) {
            // Radii are 16.16, so pen 0 has radius 1, pen 1 radius 2 and so on.
            pens[i].radius = SInt32(i + 1) << 16;
            pens[i].phases = 1;
            pens[i].pens[0] = dab.handle();
            // The pen's own index serves as a mark that shows whose matrix was copied.
            pens[i].backwards[0] = SInt32(i);
            table.push_back(&pens[i]);
        }
        host.pen_vector = table.data();
        host.nvector() = SInt16(pens.size());
        host.n_rad_steps() = n_rad;
        host.n_ang_steps() = n_ang;
    }
    // Takes picture coordinates and converts them to 16.16. The position travels through pnt,
    // which state points to, so changes a test makes to pnt.pressure reach the dab too.
    void place(double h, double v) {
        pnt.h = SInt32(h * 65536);
        pnt.v = SInt32(v * 65536);
        output_point(&state, params, clone);
    }
    int page = 0;
    picture* pic = reinterpret_cast<picture*>(&page);
    // The arguments are rows, columns, then the rows above and columns left of the dab's position:
    // this dab reaches from one pixel before its position to one after.
    TestPen dab{3, 3, 1, 1};
    std::vector<aa_pen> pens;
    std::vector<aa_pen*> table;
    BrushSavePnt pnt{0, 0, 0, 0x10000, 0, 0, 0, 0};
    BrushTrackingState state{&pnt, 0, 0x10000, 0};
    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(DabOutput, WithoutAPenTableNoDabIsStored) {
    host.pen_vector = nullptr;  // disposed of, or a build that failed or was cancelled
    host.nvector() = 3;
    place(50, 50);
    EXPECT_TRUE(gStores.empty());
    EXPECT_TRUE(host.dab_rects.empty());
    make_table(1, 1);
    host.nvector() = 0;  // a table of no pens, one step each way
    EXPECT_EQ(evaluate_pen(&state), nullptr);
    make_table(2, 1);
    host.n_rad_steps() = 5;  // steps left larger than the table: never read past it
    // Full pressure asks for the last of 5 steps, index 4, in a table of two pens; the answer must
    // be null rather than a read beyond the end.
    pnt.pressure = 0x10000;
    host.bdef.radius_animator = kAnimatorPressure;
    EXPECT_EQ(evaluate_pen(&state), nullptr);
}

TEST_F(DabOutput, ThePenIsPickedByTheRadiusAndAngleSteps) {
    make_table(1, 1);
    // backwards is shared by the stroke, so a marker value shows whether evaluate_pen() overwrites
    // it.
    backwards[0] = 77;
    EXPECT_EQ(evaluate_pen(&state), &pens[0]);
    EXPECT_EQ(backwards[0], 77);  // one angle: the stroke's own matrix is kept
    make_table(5, 1);
    host.bdef.radius_animator = kAnimatorPressure;
    pnt.pressure = 0x8000;
    // Half pressure over steps 0 to 4 lands on index 2.
    EXPECT_EQ(evaluate_pen(&state), &pens[2]);
    pnt.pressure = 0x10000;
    EXPECT_EQ(evaluate_pen(&state), &pens[4]);
    make_table(1, 4);
    host.bdef.angle_animator = kAnimatorAngle;
    state.dir_h = state.dir_v = 0;  // a pen that has not moved has no direction
    EXPECT_EQ(evaluate_pen(&state), nullptr);
    host.bdef.angle_animator = kAnimatorPressure;
    pnt.pressure = 0x10000;
    EXPECT_EQ(evaluate_pen(&state), &pens[3]);
    // With several angles the chosen pen's matrix replaces the stroke's; 3 is the mark
    // make_table() gave that pen.
    EXPECT_EQ(backwards[0], 3);
}

TEST_F(DabOutput, ASubPixelPositionPicksItsPhase) {
    aa_pen pen{};
    pen.phases = 4;
    TestPen dabs[16] = {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0},
                        {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0},
                        {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0},
                        {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}};
    // Four phases each way need 16 dabs, with the horizontal phase varying fastest.
    for (int k = 0; k < 16; ++k) pen.pens[k] = dabs[k].handle();
    SInt32 loc[2] = {SInt32(10.3 * 65536), SInt32(20.0 * 65536)};
    Point pt;
    pen_header** out = nullptr;
    aa_brush_coerce(loc, &pen, &pt, &out);
    // 10.3 x 4 rounds to 41; 41 >> 2 gives pixel 10 and 41 & 3 gives phase 1.
    EXPECT_EQ(pt.h, 10);  // H = 41
    EXPECT_EQ(pt.v, 20);
    EXPECT_EQ(out, pen.pens[1]);
    loc[1] = SInt32(20.5 * 65536);  // V = 82: phase 1 + 4 x 2
    aa_brush_coerce(loc, &pen, &pt, &out);
    EXPECT_EQ(out, pen.pens[9]);
    // Halves go up, not away from zero, so -0.5 becomes 0 and not -1.
    EXPECT_EQ(longtrueround(-0.5), 0);
    EXPECT_EQ(longtrueround(2.5), 3);
}

TEST_F(DabOutput, PhasesRoundHalfwayPositionsUpEverywhere) {
    // Halfway positions, both sides of zero and the ends of the 16.16 range, at every phase
    // count: the rounding of loc / 65536 x n taken in doubles.
    const SInt32 locs[] = {0,       1,           -1,          0x1000,      -0x1000,
                           0x2000,  -0x2000,     0x8000,      -0x8000,     0x7FFF,
                           -0x7FFF, 0x18000,     -0x18000,    0x1FFF,      -0x1FFF,
                           0x35C28, -0x35C28,    0x7FFFFFFF,  -0x7FFFFFFF, SInt32(0x80000000u),
                           0x7FFF8000, SInt32(0x80008000u)};
    TestPen dab{1, 1, 0, 0};
    aa_pen pen{};
    for (SInt16 n = 1; n <= kMaxPenPhases; ++n) {
        pen.phases = n;
        // The shift is the whole part of log2 of n, so counts that are no power of two follow the
        // shift and mask rather than a division. With n = 3 and a position of 1.5, H is 4.5
        // rounded to 5, the pixel is 5 >> 1 = 2 and the phase is 5 & 2 = 2.
        const SInt32 shift = n >= 8 ? 3 : n >= 4 ? 2 : n >= 2 ? 1 : 0;
        for (SInt32 h : locs)
            for (SInt32 v : {SInt32(0), h, SInt32(-0x4000)}) {
                SInt32 loc[2] = {h, v};
                const SInt32 H = longtrueround(h / 65536.0 * n), V = longtrueround(v / 65536.0 * n);
                // Every slot but the expected one is null, so a wrong phase shows up as a wrong
                // handle. With a single phase all slots hold the dab, and the choice of slot is
                // not tested.
                for (int k = 0; k < 64; ++k) pen.pens[k] = n > 1 ? nullptr : dab.handle();
                const SInt32 phase = n <= 1 ? 0 : (H & (n - 1)) + n * (V & (n - 1));
                pen.pens[phase] = dab.handle();
                Point pt{};
                pen_header** out = nullptr;
                aa_brush_coerce(loc, &pen, &pt, &out);
                // The cast matters at the ends of the range: 0x7FFFFFFF with one phase rounds to
                // 32768, which becomes -32768 in 16 bits.
                EXPECT_EQ(pt.h, SInt16(H >> shift)) << n << " " << h;
                EXPECT_EQ(pt.v, SInt16(V >> shift)) << n << " " << v;
                EXPECT_EQ(out, dab.handle()) << n << " " << h << " " << v;
            }
    }
}

TEST_F(DabOutput, TiltIsAveragedFromTheTwentySixthSample) {
    PointSmoother s;
    // The first 25 samples come back unchanged: 24 zeros, then a one.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(s.GetSmoothPointParam(i < 24 ? 0.0 : 1.0), i < 24 ? 0.0 : 1.0);
    // From here the result is the mean of the latest 25 samples, now 23 zeros and two ones.
    EXPECT_DOUBLE_EQ(s.GetSmoothPointParam(1.0), 2.0 / 25);
    s.Clear();
    // Clearing also restarts the count, so the next sample is returned as it is.
    EXPECT_EQ(s.GetSmoothPointParam(0.7), 0.7);
}

TEST_F(DabOutput, CopiesThatMissThePictureStoreNothing) {
    make_table(1, 1);
    TestPen p(4, 4, 0, 0);
    Rect r;
    SInt32 loc[2] = {0, 0};
    EXPECT_FALSE(normal_store(p.handle(), Point{100, 10}, loc, pic, &r));  // top = height
    // Point lists v before h. Four rows from -4 end at row 0, which is exclusive, so nothing is
    // visible.
    EXPECT_FALSE(normal_store(p.handle(), Point{-4, 10}, loc, pic, &r));   // bottom = 0
    EXPECT_TRUE(gStores.empty());
    // The unclipped dab spans rows 98 to 102 and columns -2 to 2; the returned rectangle keeps
    // just the part inside the 100 x 100 picture.
    EXPECT_TRUE(normal_store(p.handle(), Point{98, -2}, loc, pic, &r));
    EXPECT_EQ(r.top, 98);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 100);
    EXPECT_EQ(r.right, 2);
}

TEST_F(DabOutput, ImpastoWithoutColourRunsOnlyTheDepthStore) {
    host.depth_valid = true;
    impastovectorproc = vector_nop;
    impastostoreproc = record_depth_store;
    host.bdef.z_drawing_mask = 2;
    TestPen p(2, 2, 0, 0);
    Rect r;
    SInt32 loc[2] = {0x50000, 0x60000};
    ASSERT_TRUE(normal_store(p.handle(), Point{6, 5}, loc, pic, &r));
    EXPECT_TRUE(gStores.empty());
    EXPECT_EQ(gDepthStores.size(), 1u);
    // The store state receives the position before rounding: 0x50000 is 5.0 in 16.16.
    EXPECT_EQ(host.BSR.dab_h, 0x50000);
    host.bdef.z_drawing_mask = 3;
    normal_store(p.handle(), Point{6, 5}, loc, pic, &r);
    EXPECT_EQ(gStores.size(), 1u);
    EXPECT_EQ(gDepthStores.size(), 2u);
    // These are globals and would otherwise carry over into later tests.
    impastovectorproc = nullptr;
    impastostoreproc = nullptr;
}

TEST_F(DabOutput, EachDabIsEvaluatedAndItsColourVariationForgotten) {
    make_table(1, 1);
    host.bdef.opacity = 0.5f;
    host.bdef.opacity_animator = kAnimatorPressure;
    pnt.pressure = 0x8000;
    set_brush_state_cur_color(0x00112233);
    host.fore_rgb_color = 0x00112233;
    // Changes the colour for m equal to 3 alone, and its return value tells the caller whether it
    // did.
    host.colormodifyproc = [](SInt32 m, BrushTrackingState*, UInt32* c) {
        if (m == 3) *c = 0x00FF0000;
        return m == 3;
    };
    // The changed colour exists only while the dab is stored, so it has to be checked from inside
    // the store procedure.
    set_store_proc([](pen_header*, Point pt, SInt32*, picture*, BrushStateRec* s) {
        gStores.push_back(pt);
        EXPECT_EQ(s->cur_color, 0x00FF0000u);
    });
    place(10.2, 20.7);
    ASSERT_EQ(gStores.size(), 1u);
    EXPECT_EQ(gStores[0].h, 10);
    EXPECT_EQ(gStores[0].v, 21);
    EXPECT_EQ(host.BSR.opacity, 0x4000);  // half of half
    EXPECT_EQ(host.cur_radius, 0x10000);  // the pen's radius
    // After the dab both colours are back, so the next dab varies from the brush's own colour and
    // not from the last variation.
    EXPECT_EQ(host.BSR.cur_color, 0x00112233u);
    EXPECT_EQ(host.fore_rgb_color, 0x00112233u);
    EXPECT_EQ(host.printable_checks, 1);
    ASSERT_EQ(host.dab_rects.size(), 1u);
    // The position rounds to row 21, column 10, and the dab begins one pixel before it each way.
    EXPECT_EQ(host.dab_rects[0].top, 20);
    EXPECT_EQ(host.dab_rects[0].left, 9);
}

// Dabs in a row that share their inputs share their levels; a change of any input between two
// dabs gives the second dab its own.
TEST_F(DabOutput, EachDabsGrainOpacityAndDepthFollowItsOwnInputs) {
    make_table(1, 1);
    host.bdef.min_grain = 0.0f;
    host.bdef.max_grain = 1.0f;
    host.bdef.depth = 1.0f;
    host.bdef.opacity_animator = kAnimatorPressure;
    pnt.pressure = 0x10000;
    struct Step {
        const char* what;
        void (*change)(EngineTestHost&, BrushSavePnt&);
        SInt32 grain, opacity, depth;
    };
    // Changes add up from row to row: opacity stays at 0x4000 after its own step because pressure
    // and opacity are both still half. Reordering the rows would change the expected values.
    const Step steps[] = {
        {"first dab", [](EngineTestHost&, BrushSavePnt&) {}, 0x10000, 0x10000, 0x10000},
        {"same inputs", [](EngineTestHost&, BrushSavePnt&) {}, 0x10000, 0x10000, 0x10000},
        {"pressure", [](EngineTestHost&, BrushSavePnt& p) { p.pressure = 0x8000; }, 0x10000,
         0x8000, 0x10000},
        {"opacity", [](EngineTestHost& h, BrushSavePnt&) { h.bdef.opacity = 0.5f; }, 0x10000,
         0x4000, 0x10000},
        {"grain range", [](EngineTestHost& h, BrushSavePnt&) { h.bdef.max_grain = 0.5f; },
         0x8000, 0x4000, 0x10000},
        {"depth", [](EngineTestHost& h, BrushSavePnt&) { h.bdef.depth = 0.25f; }, 0x8000, 0x4000,
         0x4000},
        {"inverted depth",
         [](EngineTestHost& h, BrushSavePnt&) { h.bdef.behavior_flags |= kInvertDepth; }, 0x8000,
         0x4000, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(host, pnt);
        // Wrong values are planted before each dab, so levels shared with the previous dab must
        // still be written out again.
        host.BSR.grain = host.BSR.opacity = host.BSR.depth = -1;
        host.BSR.opacity_257 = host.BSR.grain_257 = 0;
        place(10.2, 20.7);
        EXPECT_EQ(host.BSR.grain, s.grain);
        EXPECT_EQ(host.BSR.opacity, s.opacity);
        EXPECT_EQ(host.BSR.depth, s.depth);
        EXPECT_EQ(host.BSR.depth_8_8, SInt16(UInt32(s.depth) >> 8));
        // Maps 0 to 0x10000 onto 0 to 257 with rounding: 0x8000 gives 128.5, which becomes 129,
        // and 0x4000 gives 64.25, which becomes 64.
        EXPECT_EQ(host.BSR.opacity_257, UInt16((SInt64(s.opacity) * 257 + 0x8000) >> 16));
        EXPECT_EQ(host.BSR.grain_257, UInt16((SInt64(s.grain) * 257 + 0x8000) >> 16));
    }
}

TEST_F(DabOutput, WrapAroundCopiesAreStoredAndReported) {
    make_table(1, 1);
    host.pattern_on = true;
    place(99, 50);  // over the right edge: again at the left
    ASSERT_EQ(gStores.size(), 2u);
    // The dab covers columns 98 to 100 of a picture 100 wide, so its copy lies one picture width
    // to the left, at 99 - 100 = -1.
    EXPECT_EQ(gStores[1].h, -1);
    EXPECT_EQ(host.dab_rects.size(), 2u);
}

TEST_F(DabOutput, TheMaximumRectangleHoldsEveryDab) {
    Rect r;
    host.pen_vector = nullptr;
    host.nvector() = 0;
    // Without pens the rectangle must come out empty and not keep what r held.
    dab_max_rect(&r, 5, 5);
    EXPECT_EQ(r.bottom, 0);
    make_table(2, 1);
    TestPen big(7, 5, 2, 4);
    pens[1].pens[0] = big.handle();
    dab_max_rect(&r, 0, 0);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.bottom, 5);
    // The right edge comes from the small pen, 3 - 1 = 2, since the big one reaches only 5 - 4 =
    // 1; the other three edges come from the big pen. The rectangle is thus a union and not the
    // largest pen's own.
    EXPECT_EQ(r.right, 2);
}

}  // namespace
