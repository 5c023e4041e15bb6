/*
 * Sends whole strokes through the engine's entry points, first point, next points and draw end,
 * and checks where dabs land and what the stroke leaves behind. The brush definition and the
 * installed procedures decide whether points go to the ordinary dab pipeline, the rake, a plug-in,
 * a computed brush or a deformable head. Recorders at the far end fill gDabs, gPlaced and gEnds.
 * Engine globals such as phase and lastpoint carry state from one point to the next, so the order
 * of calls in a test is part of its meaning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "brushes/computed/CBrush.h"
#include "tests/brushes/computed/TestBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/deformable/CDeformableMedia.h"
#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/wet/DigitalWet.h"
#include "platform/core/FixMath.h"
#include "platform/core/Ticks.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

constexpr SInt32 kPixel = 0x10000;

std::vector<BrushSavePnt> gDabs;

// Keeps the position alone, and checks at every stored dab that the brush state names the same h
// as the location handed over.
void recording_store(pen_header*, Point, SInt32* location, picture*, BrushStateRec* state) {
    EXPECT_EQ(state->dab_h, location[0]);
    gDabs.push_back({location[0], location[1], 0, 0, 0, 0, 0, 0});
}

// Records what the dab pipeline stores: the position, and the pen values of the placed point.
std::vector<BrushSavePnt> gPlaced;
void recording_first(picture*, BrushTrackingState* state) { gPlaced.push_back(*state->pnt); }
void recording_next(BrushTrackingState* state) { gPlaced.push_back(*state->pnt); }
int gEnds = 0;
void recording_end() { ++gEnds; }

class StrokeEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gDabs.clear();
        gPlaced.clear();
        gEnds = 0;
        set_store_proc(recording_store);
        // The engine writes the stroke direction through this pointer, which lets the tests read
        // it back from the host.
        params.direc = &host.stroke_direc;
        // Dabs are only placed with a pen table to take them from.
        saved_rip = rip;
        rip = RIP_instance();
        host.bdef.min_radius_fraction = 1.0f;
        host.bdef.radius_log = 1.1f;
        ASSERT_EQ(build_brush(nullptr, nullptr), 0);
        host.picture_height = host.picture_width = 1000;
        host.main_drawing_picture = host.main_drawing_buffer = reinterpret_cast<picture*>(&page);
    }
    void TearDown() override {
        // The brush is disposed of while rip is still the instance it was built under; then the
        // global is handed back.
        dispose_brush();
        rip = saved_rip;
        EngineTest::TearDown();
    }
    IRIP* saved_rip = nullptr;
    int page = 0;

    // Takes pixels. Pen values other than pressure stay zero, so two such points differ in
    // position alone.
    BrushSavePnt point(double h, double v) {
        BrushSavePnt p{};
        p.h = SInt32(h * kPixel);
        p.v = SInt32(v * kPixel);
        p.pressure = 0x8000;
        return p;
    }
    // The engine is given the address of a local copy that ends with the call, so whatever it
    // needs for the next point has to be in its own storage, such as lastpoint.
    void first(BrushSavePnt p) { BrushEngine_brush_first_point(&p, params, clone, false); }
    void next(BrushSavePnt p) { BrushEngine_brush_next_point(&p, params, clone, false); }
    std::vector<SInt32> dab_h() const {
        std::vector<SInt32> h;
        for (const BrushSavePnt& p : gDabs) h.push_back(p.h);
        return h;
    }

    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(StrokeEntries, DabsFallAtTheSpacingAndThePhaseCarriesOver) {
    // Radius 4 and advance 0.25 space the dabs a pixel apart.
    first(point(10, 5));
    ASSERT_EQ(dab_h(), (std::vector<SInt32>{10 * kPixel}));
    next(point(12.5, 5));
    EXPECT_EQ(dab_h(), (std::vector<SInt32>{10 * kPixel, 11 * kPixel, 12 * kPixel}));
    // phase is the distance still to go before the next dab: the last one fell at 12, the pen is
    // at 12.5 and the next is due at 13.
    EXPECT_EQ(phase, kPixel / 2);
    next(point(12.75, 5));  // not yet
    EXPECT_EQ(gDabs.size(), 3u);
    EXPECT_EQ(phase, kPixel / 4);
    next(point(15, 5));
    // A dab falling exactly on the end point belongs to this step, which leaves a whole pixel
    // until the next one.
    EXPECT_EQ(dab_h(), (std::vector<SInt32>{10 * kPixel, 11 * kPixel, 12 * kPixel, 13 * kPixel,
                                            14 * kPixel, 15 * kPixel}));
    EXPECT_EQ(phase, kPixel);
    for (const BrushSavePnt& p : gDabs) EXPECT_EQ(p.v, 5 * kPixel);
    EXPECT_EQ(host.dab_rects.size(), gDabs.size());
    EXPECT_EQ(host.undo_starts, 1);
    BrushEngine_brush_draw_end();
}

TEST_F(StrokeEntries, TheMinimumAdvanceAndTheRadiusSetTheSpacing) {
    // The larger spacing wins: 0.25 * 4 is 1 pixel and the minimum is 2, so dabs fall at 0, 2 and
    // 4, and the one at 6 lies beyond the end at 5.
    host.bdef.min_advance = 2.0f;
    first(point(0, 0));
    next(point(0, 5));
    EXPECT_EQ(gDabs.size(), 3u);  // 0, 2 and 4 pixels down
    EXPECT_EQ(gDabs.back().v, 4 * kPixel);
    EXPECT_EQ(gDabs.back().h, 0);
    EXPECT_EQ(host.stroke_direc, FixATan2(0, 5 * kPixel));
    EXPECT_FLOAT_EQ(stroke_direction, FixATan2(0, 5 * kPixel) / 65536.0f);
}

TEST_F(StrokeEntries, ASqueezedTurnedPenIsSpacedByItsExtentAlongThePath) {
    // Turned a quarter and half as thin: half as long across the page as down it.
    host.bdef.base_angle = float(M_PI / 2);
    host.bdef.thinness = 0.5f;
    // The pen's transform is derived from the angle and thinness, so it must be recomputed after
    // they change, including the change back at the end.
    update_transform();
    first(point(0, 0));
    EXPECT_EQ(dab_spacing(kPixel, 0), kPixel / 2);
    EXPECT_NEAR(dab_spacing(0, kPixel), kPixel, 8);  // the matrix rounds -1 to -0xFFFF
    // Half-pixel spacing over 2 pixels gives 4 dabs after the first.
    next(point(2, 0));
    EXPECT_EQ(gDabs.size(), 1u + 4u);
    host.bdef.base_angle = 0;
    host.bdef.thinness = 1.0f;
    update_transform();
}

TEST_F(StrokeEntries, AStrokeEndsWhateverTheAdvance) {
    struct Case {
        float advance, min_advance;
    };
    // A spacing of zero or less would keep the walk from ever reaching the end of the step. These
    // pairs all fall back on 1/16 pixel, so 2 pixels take 32 dabs.
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{0, -3}, Case{-2, -2}}) {
        gDabs.clear();
        host.bdef.advance = c.advance;
        host.bdef.min_advance = c.min_advance;
        EXPECT_GT(dab_spacing(kPixel, 0), 0);
        first(point(0, 0));
        next(point(2, 0));
        // A sixteenth of a pixel apart: finer than any dab's sub-pixel placement.
        EXPECT_EQ(gDabs.size(), 1u + 32u) << c.advance << " " << c.min_advance;
        EXPECT_EQ(gDabs.back().h, 2 * kPixel);
    }
}

TEST_F(StrokeEntries, AStillPenPaintsNothingAndOnlyFlushesTheScreen) {
    first(point(3, 3));
    next(point(3.5, 3));
    SInt32 before = phase;
    // The screen counts as just drawn, so no flush is due yet.
    host.draw_extents_timestamp = TickCount();
    next(point(3.5, 3));
    EXPECT_EQ(phase, before);
    EXPECT_EQ(gDabs.size(), 1u);
    EXPECT_EQ(host.batch_flushes, 0);
    // 100 ticks, at about sixty a second, are more than a second and a half; that makes a flush
    // due although no dab was stored.
    host.draw_extents_timestamp = TickCount() - 100;
    next(point(3.5, 3));
    EXPECT_EQ(host.batch_flushes, 1);
    EXPECT_EQ(gDabs.size(), 1u);
}

TEST_F(StrokeEntries, ContinuousDepositionStoresADabWhereThePenRests) {
    host.bdef.continuous_time_deposition = true;
    host.bdef.min_advance = 0.75f;  // a pen at rest has no direction: the minimum spaces it
    first(point(3, 3));
    next(point(3.5, 3));
    ASSERT_EQ(gDabs.size(), 1u);
    next(point(3.5, 3));
    ASSERT_EQ(gDabs.size(), 2u);
    EXPECT_EQ(gDabs[1].h, SInt32(3.5 * kPixel));
    // The moving step left phase at half a pixel. The resting dab sets it to the minimum spacing,
    // 0.75, not to the 1 pixel that the radius would give along a path.
    EXPECT_EQ(phase, 3 * kPixel / 4);
}

TEST_F(StrokeEntries, PenValuesAreInterpolatedAndTurnsTakeTheShortWayRound) {
    BrushSavePnt a = point(0, 0), b = point(2, 0);
    // From 0.95 to 0.05 is a tenth of a turn forwards but nine tenths back. Halfway forwards is
    // exactly one turn, which bearing wraps to 0, while rotation may keep whole turns and read
    // 0x10000.
    a.bearing = SInt32(0.95 * 65536);
    b.bearing = SInt32(0.05 * 65536);
    a.rotation = SInt32(0.10 * 65536);
    b.rotation = SInt32(0.90 * 65536);
    a.pressure = 0;
    b.pressure = 0x10000;
    a.time = 7;
    b.time = 99;
    // Each stored dab sees the point placed for it.
    struct Probe {
        // lastpoint is moved to each placed dab before the store procedure runs, so a copy taken
        // here shows the interpolated pen values.
        static void store(pen_header*, Point, SInt32*, picture*, BrushStateRec*) {
            gPlaced.push_back(lastpoint);
        }
    };
    set_store_proc(Probe::store);
    gPlaced.clear();
    first(a);
    next(b);
    ASSERT_EQ(gPlaced.size(), 3u);
    const BrushSavePnt& mid = gPlaced[1];
    EXPECT_EQ(mid.h, kPixel);
    EXPECT_NEAR(mid.pressure, 0x8000, 2);
    EXPECT_NEAR(mid.bearing, 0, 4);         // through a whole turn, not back through a half
    EXPECT_NEAR(mid.rotation, 0x10000, 4);  // 0.1 up a turn to 1.1, then down to 0.9
    EXPECT_EQ(mid.time, 7);                 // carried, never interpolated
    // After the walk the last point is the input point itself.
    EXPECT_EQ(lastpoint.bearing, b.bearing);
    // last_v is not the v coordinate: b.v is 0, and 2 pixels is the length of the step.
    EXPECT_EQ(last_v, 2 * kPixel);
}

TEST_F(StrokeEntries, EachPenValueIsInterpolatedWhenItAloneChanges) {
    struct Probe {
        static void store(pen_header*, Point, SInt32*, picture*, BrushStateRec*) {
            gPlaced.push_back(lastpoint);
        }
    };
    set_store_proc(Probe::store);
    // Pointers to members let one loop vary a single value at a time. 0x2000 to 0x6000 is a
    // quarter turn, less than half, so bearing and rotation take the direct way too and all five
    // meet at 0x4000.
    SInt32 BrushSavePnt::*const values[] = {&BrushSavePnt::pressure, &BrushSavePnt::tilt,
                                            &BrushSavePnt::bearing, &BrushSavePnt::rotation,
                                            &BrushSavePnt::wheel};
    for (SInt32 BrushSavePnt::*value : values) {
        BrushSavePnt a = point(0, 0), b = point(2, 0);
        a.*value = 0x2000;
        b.*value = 0x6000;
        gPlaced.clear();
        first(a);
        next(b);
        ASSERT_EQ(gPlaced.size(), 3u);
        EXPECT_NEAR(gPlaced[1].*value, 0x4000, 2);
    }
}

TEST_F(StrokeEntries, MultiStrokesAndSelectionStrokesOwnTheirUndo) {
    // undo_starts is a running count: the first two strokes leave it at 0 and the plain one at the
    // end raises it to 1.
    host.bdef.stroke_type = 1;
    first(point(0, 0));
    EXPECT_EQ(host.undo_starts, 0);
    host.bdef.stroke_type = 0;
    params.stroking_selections = true;
    first(point(0, 0));
    EXPECT_EQ(host.undo_starts, 0);
    params.stroking_selections = false;
    first(point(0, 0));
    EXPECT_EQ(host.undo_starts, 1);
}

TEST_F(StrokeEntries, ARakeStrokeNeverReachesTheDabPipeline) {
    ASSERT_TRUE(init_bristles());  // as the engine's start-up makes them
    host.bdef.stroke_type = 2;
    first(point(0, 0));
    next(point(5, 0));
    BrushEngine_brush_draw_end();
    EXPECT_TRUE(gDabs.empty());
    // The rake opens its own undo step.
    EXPECT_EQ(host.undo_starts, 1);
    // The rake still moves lastpoint along, although no dab is stored.
    EXPECT_EQ(lastpoint.h, 5 * kPixel);
}

TEST_F(StrokeEntries, APluginsGeneralProceduresTakeTheWholeStroke) {
    // With these installed, input points go to the plug-in as they are, without spacing or
    // interpolation: three points in, three recorded.
    set_general_procs(recording_first, recording_next, recording_end);
    first(point(1, 1));
    next(point(4, 1));
    next(point(6, 1));
    BrushEngine_brush_draw_end();
    EXPECT_TRUE(gDabs.empty());
    ASSERT_EQ(gPlaced.size(), 3u);
    EXPECT_EQ(gPlaced[2].h, 6 * kPixel);
    EXPECT_EQ(gEnds, 1);
    // No dab tops phase up again, so it falls by the distance travelled, 3 pixels and then 2.
    EXPECT_EQ(phase, -5 * kPixel);
}

// A computed brush that logs its calls instead of painting. It notes whether a previous point was
// passed and copies the end position, rather than keeping pointers to tracking states it does not
// own.
struct RecordingBrush : TestBrush {
    struct Call {
        bool first;
        bool from;
        SInt32 to_h;
    };
    std::vector<Call> calls;
    int setups = 0, ends = 0;
    void SetUpStroke(picture*, canvas*, mask_entry*) override { ++setups; }
    void PaintVector(BrushTrackingState* from, BrushTrackingState* to, bool first, bool,
                     bool) override {
        calls.push_back({first, from != nullptr, to->pnt->h});
    }
    void EndStroke(CRect& changed) override {
        ++ends;
        changed = CRect(0, 0, 4, 4);
    }
};

TEST_F(StrokeEntries, AComputedBrushPaintsOnceThePenHasMovedAQuarterRadius) {
    RecordingBrush brush;
    CBrushInit();
    // The brush is a local of this test, so the host's pointer to it is cleared at the end, before
    // the brush goes away.
    host.fBrushGlobals->current = &brush;
    host.bdef.dab_type = 9;
    host.bdef.boost = 2.0f;  // a quarter of radius 4, times 2: two pixels
    host.bdef.depth = 0.5f;
    params.playback = true;
    // During this playback the offset is added to the points, so h 0 arrives as 100 and 2.5 as
    // 102.5.
    params.ox = 100 * kPixel;
    first(point(0, 0));
    ASSERT_EQ(brush.calls.size(), 1u);
    EXPECT_TRUE(brush.calls[0].first);
    EXPECT_FALSE(brush.calls[0].from);
    EXPECT_EQ(brush.calls[0].to_h, 100 * kPixel);
    EXPECT_EQ(brush.setups, 1);
    // The same depth is kept in two scales: 0.5 is 0x8000 in 16.16 and 0x80 in 8.8.
    EXPECT_EQ(host.BSR.depth, 0x8000);
    EXPECT_EQ(host.BSR.depth_8_8, 0x80);
    next(point(1.5, 0));
    EXPECT_EQ(brush.calls.size(), 1u);
    next(point(2.5, 0));
    ASSERT_EQ(brush.calls.size(), 2u);
    EXPECT_TRUE(brush.calls[1].from);
    EXPECT_EQ(brush.calls[1].to_h, SInt32(102.5 * kPixel));
    next(point(3.5, 0));
    EXPECT_EQ(brush.calls.size(), 2u);  // measured from the last painted point
    BrushEngine_brush_draw_end();
    EXPECT_EQ(brush.ends, 1);
    EXPECT_TRUE(gDabs.empty());
    host.fBrushGlobals->current = nullptr;
}

TEST_F(StrokeEntries, TheFirstPointSetsTheBrushStateForTheStroke) {
    // Two different addresses, so the picture and its buffer are distinct; the last block makes
    // them equal to reach the layer-mask case.
    host.main_drawing_picture = reinterpret_cast<picture*>(&host.shorts[60]);
    host.main_drawing_buffer = reinterpret_cast<picture*>(&host.shorts[61]);
    host.bdef.smoothing = 1.5f;
    host.bdef.z_drawing_mask = 0x0302;
    host.bdef.z_drawing_type = 0x0104;
    host.bdef.behavior_flags = 0x10;
    host.bdef.clone_sample = true;
    struct Case {
        SInt16 mode;
        SInt8 mask_mode;
        UInt8 masked;
    };
    // Mode 1 leaves the target unmasked; 2 and 3 keep their number as the mask mode, and 7 is
    // treated as 2.
    for (Case c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 3, 1}, Case{7, 2, 1}}) {
        host.drawing_mode = c.mode;
        first(point(0, 0));
        EXPECT_EQ(host.BSR.mask_mode, c.mask_mode) << c.mode;
        EXPECT_EQ(host.BSR.masked_target, c.masked) << c.mode;
    }
    EXPECT_EQ(host.BSR.paper_color, host.paper_color);
    EXPECT_EQ(host.BSR.smoothing, 0x18000);
    EXPECT_EQ(host.BSR.smoothing_8_8, 0x180);
    // Just the low byte is kept: 0x0302 gives 0x02 and 0x0104 gives 0x04.
    EXPECT_EQ(host.BSR.z_drawing_mask, 0x02);
    EXPECT_EQ(host.BSR.z_drawing_type, 0x04);
    EXPECT_EQ(host.BSR.random_clone_lookup, 1);
    EXPECT_EQ(host.BSR.clone_sample, 1);
    // A single point has no direction yet; 100.0, or 0x64 in 16.16, lies far outside the radians
    // an arctangent returns.
    EXPECT_EQ(host.stroke_direc, 0x640000);
    EXPECT_FLOAT_EQ(stroke_direction, 100.0f);
    EXPECT_EQ(stroke_pressure, 0x8000);

    // Into a layer mask of the same picture: masked, colour only.
    host.main_drawing_buffer = host.main_drawing_picture;
    host.main_drawing_mask = reinterpret_cast<mask_entry*>(&host.shorts[62]);
    host.mask_kind = 4;
    host.drawing_mode = 2;
    first(point(0, 0));
    EXPECT_EQ(host.BSR.masked_target, 1);
    // Drawing into the mask overrides the brush, whose 0x0302 would give 2.
    EXPECT_EQ(host.BSR.z_drawing_mask, 1);
}

TEST_F(StrokeEntries, ADigitalWetBrushGivesThePictureItsWetObject) {
    host.main_drawing_picture = reinterpret_cast<picture*>(&host.shorts[60]);
    host.picture_height = host.picture_width = 0;
    host.bdef.pen_type = 36;
    first(point(0, 0));
    ASSERT_NE(host.digital_wet, nullptr);
    DigitalWet* made = host.digital_wet;
    first(point(0, 0));
    EXPECT_EQ(host.digital_wet, made);  // kept; its plane cannot be made without a size
    // A non-null digital_wet therefore does not mean there is a usable plane; WetDBValid is what
    // tells.
    EXPECT_FALSE(DigitalWet::WetDBValid(host.main_drawing_picture));
}

TEST_F(StrokeEntries, ADeformableBrushFollowsTheRawPoints) {
    // This flag has the first point create the deformable brush, which lives until the draw end
    // and is null again afterwards.
    host.bdef.behavior_flags = 0x400000;
    first(point(0, 0));
    ASSERT_NE(pDeformableBitmapBrush, nullptr);
    EXPECT_TRUE(pDeformableBitmapBrush->initialized());
    // The stand-alone adapter drives a head of one spine through the stroke.
    ASSERT_NE(pDeformableBitmapBrush->media(), nullptr);
    EXPECT_EQ(pDeformableBitmapBrush->media()->SpineCount(), 1);
    next(point(1, 0));
    next(point(1, 0));
    // Position is in whole pixels, not 16.16, and the repeated point leaves it where it was.
    EXPECT_EQ(pDeformableBitmapBrush->media()->Position()[0], 1);
    BrushEngine_brush_draw_end();
    EXPECT_EQ(pDeformableBitmapBrush, nullptr);

    // The behaviour flag is still set, so this shows that installed procedures take precedence
    // over it.
    set_general_procs(recording_first, recording_next, recording_end);
    first(point(0, 0));
    EXPECT_EQ(pDeformableBitmapBrush, nullptr);  // a plug-in's stroke has none
}

}  // namespace
