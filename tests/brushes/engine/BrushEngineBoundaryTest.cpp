/*
 * Checks that the engine works on the state of the host bound to it, and that its setters derive
 * the right values from that state. The engine reaches the host's fields by address, so a test
 * writes a field of host, calls an engine function and reads the result from host or from the
 * engine's own tileproc and vectorproc. Tests of the procedure slots call set_pen_type where they
 * need a known starting set of store, tile and vector procedures. Tests of the buffers set the
 * sizes in host before they call allocate_brush_buffers.
 */
#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/IRIP.h"
#include "brushes/computed/CBrush.h"
#include "tests/brushes/computed/TestBrush.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "platform/core/MacMemory.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

using BrushEngineBoundary = EngineTest;

TEST_F(BrushEngineBoundary, BindingLetsThePigmentTablesLoadIntoTheRecord) {
    ASSERT_EQ(pBSR, &host.BSR);
    // The table is null until load_colormix_tables fills the record through pBSR, so the mix below
    // has to come after the load. The record then holds the pigment library's own table addresses,
    // not copies.
    EXPECT_EQ(pBSR->absorption_table, nullptr);
    ASSERT_TRUE(load_colormix_tables());
    EXPECT_EQ(host.BSR.absorption_table, Zoziruva::getAbsorptionTable());
    EXPECT_EQ(host.BSR.density_table, Zoziruva::getDensityTable());
    // Mixing a grey with itself darkens it, from 0x80 to 0x40 in each channel, where a plain
    // average would leave it at 0x80.
    EXPECT_EQ(colormix1(0x00808080, 0x00808080, 65535), 0x00404040u);
}

TEST_F(BrushEngineBoundary, TheEngineSeesTheApplicationsGlobalsThroughTheRecord) {
    // The records were local to bind() and are gone; the engine holds addresses, not values.
    EXPECT_EQ(&engine_bdef(), &host.bdef);
    const SInt32 dir = 0x10000;
    // Radii are 16.16 fixed point: 0x40000 is 4, and 4 * 0.25 gives a spacing of 1, or 0x10000.
    // With radius 8 and advance 0.5 the same call gives 4, which it could not do if the engine had
    // kept the earlier values.
    host.cur_radius = 0x40000;
    EXPECT_EQ(dab_spacing(dir, 0), 0x10000);  // advance 0.25 of radius 4
    host.cur_radius = 0x80000;
    host.bdef.advance = 0.5f;
    EXPECT_EQ(dab_spacing(dir, 0), 0x40000);
    // The setter writes through the bound address, so the new procedure shows up in the host's own
    // slot.
    set_store_proc(pen_store);
    EXPECT_EQ(host.storeproc, &pen_store);
}

// The bodies are empty because the tests only compare the addresses of these two procedures.
void plugin_vector(VectorBrushMessage*, BrushStateRec*) {}
void plugin_store(pen_header*, Point, SInt32*, picture*, BrushStateRec*) {}

// Types 1 to 7 each pick a store and a tile. Types 1 and 2 share pen_store, and 3 and 4 share
// clone_store, so only the tile tells the regular one of such a pair from the grain one.
TEST_F(BrushEngineBoundary, SetVectorProcInstallsTheStoreAndTileOfItsType) {
    struct Case {
        SInt32 type;
        BrushStoreProc store;
        BrushTileProc tile;
    };
    const Case cases[] = {
        {1, pen_store, regular_tile},         {2, pen_store, grain_tile},
        {3, clone_store, regular_clone_tile}, {4, clone_store, grain_clone_tile},
        {5, wet_store, grain_wet_tile},       {6, pen_mask_store, regular_mask_tile},
        {7, pen_mask_store, grain_mask_tile}};
    for (const Case& c : cases) {
        // Puts the method's own procedures back before each case, so that a match cannot be left
        // over from the case before.
        set_pen_type();
        EXPECT_EQ(set_vector_proc(plugin_vector, c.type), kBrushNoErr) << c.type;
        EXPECT_EQ(host.storeproc, c.store) << c.type;
        EXPECT_EQ(tileproc, c.tile) << c.type;
        EXPECT_EQ(vectorproc, &plugin_vector) << c.type;
    }

    set_pen_type();  // method 2: pen_store, regular_tile, pen_opacity
    // Type 8 replaces the vector procedure alone; the store and tile stay those of the pen method.
    EXPECT_EQ(set_vector_proc(plugin_vector, 8), kBrushNoErr);
    EXPECT_EQ(host.storeproc, &pen_store);
    EXPECT_EQ(tileproc, &regular_tile);
    EXPECT_EQ(vectorproc, &plugin_vector);

    set_pen_type();
    // Types 9 and 0, just outside the range, are refused and leave the vector and tile procedures
    // as set_pen_type installed them.
    EXPECT_EQ(set_vector_proc(plugin_vector, 9), kBrushParamErr);
    EXPECT_EQ(set_vector_proc(plugin_vector, 0), kBrushParamErr);
    EXPECT_EQ(vectorproc, &pen_opacity);
    EXPECT_EQ(tileproc, &regular_tile);

    // A valid type without a procedure still replaces the store and tile.
    EXPECT_EQ(set_vector_proc(nullptr, 3), kBrushParamErr);
    // An error does not mean that nothing changed: the store and tile are now those of type 3 and
    // only the vector procedure is the old one. A caller that gets kBrushParamErr has to set the
    // slots again if it needs the earlier set.
    EXPECT_EQ(host.storeproc, &clone_store);
    EXPECT_EQ(tileproc, &regular_clone_tile);
    EXPECT_EQ(vectorproc, &pen_opacity);
}

TEST_F(BrushEngineBoundary, SlotAccessorsRoundTripAndAnEmptyStoreBecomesTheSafeOne) {
    BrushStoreProc store = nullptr;
    EXPECT_EQ(set_store_proc(plugin_store), kBrushNoErr);
    get_store_proc(&store);
    EXPECT_EQ(store, &plugin_store);
    // Null is accepted as a store and becomes store_nop, so the slot still holds something that
    // can be called.
    EXPECT_EQ(set_store_proc(nullptr), kBrushNoErr);
    get_store_proc(&store);
    EXPECT_EQ(store, &store_nop);

    BrushVectorProc vector = nullptr;
    get_vector_proc(&vector);
    EXPECT_EQ(vector, vectorproc);

    // Lambdas without captures convert to plain function pointers, so they fit the slots, and the
    // casts below give the pointers to compare with.
    auto first = [](picture*, BrushTrackingState*) {};
    auto next = [](BrushTrackingState*) {};
    auto end = [] {};
    set_general_procs(first, next, end);
    BrushFirstPointProc f = nullptr;
    BrushNextPointProc n = nullptr;
    BrushEndProc e = nullptr;
    get_general_procs(&f, &n, &e);
    EXPECT_EQ(f, static_cast<BrushFirstPointProc>(first));
    EXPECT_EQ(n, static_cast<BrushNextPointProc>(next));
    EXPECT_EQ(e, static_cast<BrushEndProc>(end));

    auto loc = [](SInt32*, BrushTrackingState*) {};
    set_loc_modify_proc(loc);
    BrushLocModifyProc l = nullptr;
    get_loc_modify_proc(&l);
    EXPECT_EQ(l, static_cast<BrushLocModifyProc>(loc));
    auto color = [](SInt32, BrushTrackingState*, UInt32*) { return true; };
    set_color_modify_proc(color);
    EXPECT_EQ(host.colormodifyproc, static_cast<BrushColorModifyProc>(color));
}

// The fields first get values other than the defaults, so that a reset can be told from a field
// that init never wrote.
TEST_F(BrushEngineBoundary, BrushInitResetsTheBrushAndInstallsAProcedureForEverySlot) {
    host.bdef.pen_type = 22;
    host.bdef.dab_type = 7;
    host.bdef.radius = 30.0f;
    host.bdef.opacity = 0.3f;
    host.bdef.variant_name[0] = 3;
    host.use_application_resources();
    ASSERT_TRUE(BrushEngine_brush_init(*RIP_instance()));
    EXPECT_EQ(host.bdef.pen_type, 0);
    EXPECT_EQ(host.bdef.dab_type, 0);
    EXPECT_EQ(host.bdef.variant_name[0], 0);
    EXPECT_FLOAT_EQ(host.bdef.radius, 4.0f);
    EXPECT_FLOAT_EQ(host.bdef.radius_log, 1.01f);
    EXPECT_FLOAT_EQ(host.bdef.thinness, 1.0f);
    EXPECT_FLOAT_EQ(host.bdef.opacity, 0.3f);  // other fields keep what they held
    EXPECT_FALSE(host.bdef.wet);
    ASSERT_NE(host.fBrushGlobals, nullptr);
    // Method 0 is no method: its slots paint nothing rather than being empty.
    EXPECT_EQ(host.storeproc, &store_nop);
    EXPECT_EQ(tileproc, &tile_nop);
    EXPECT_EQ(vectorproc, &vector_nop);
}

using BrushStateSetters = EngineTest;

// Each form is opacity times its factor, rounded to nearest: half of 16447 is 8223.5 and is kept
// as 8224, half of 257 is 128.5 and is kept as 129. Opacity above 1 is not clamped in general:
// 0x20000 doubles the scaled forms, and only opacity_16 is held at 0xFFFF.
TEST_F(BrushStateSetters, OpacityKeepsItsScaledForms) {
    struct Case {
        SInt32 op;
        UInt16 f16447, f516, f258, f16, f257;
    };
    const Case cases[] = {{0x10000, 16447, 516, 258, 0xFFFF, 257},
                          {0x8000, 8224, 258, 129, 0x8000, 129},
                          {0, 0, 0, 0, 0, 0},
                          {0x20000, 32894, 1032, 516, 0xFFFF, 514}};
    for (const Case& c : cases) {
        set_brush_state_opacity(c.op);
        EXPECT_EQ(host.BSR.opacity, c.op);
        EXPECT_EQ(host.BSR.opacity_16447, c.f16447) << c.op;
        EXPECT_EQ(host.BSR.opacity_516, c.f516) << c.op;
        EXPECT_EQ(host.BSR.opacity_258, c.f258) << c.op;
        EXPECT_EQ(host.BSR.opacity_16, c.f16) << c.op;
        EXPECT_EQ(host.BSR.opacity_257, c.f257) << c.op;
    }
}

// The input runs from 0 to 0x10000 and is interpolated between min_grain and max_grain, so with
// 0.25 and 0.75 the ends land on 0x4000 and 0xC000. The scaled forms are taken from the mapped
// grain, not from the input.
TEST_F(BrushStateSetters, GrainIsMappedIntoTheVariantsGrainRange) {
    host.bdef.min_grain = 0.25f;
    host.bdef.max_grain = 0.75f;
    set_brush_state_grain(0);
    EXPECT_EQ(host.BSR.grain, 0x4000);
    set_brush_state_grain(0x10000);
    EXPECT_EQ(host.BSR.grain, 0xC000);
    EXPECT_EQ(host.BSR.grain_16, 0xC000);
    EXPECT_EQ(host.BSR.grain_16447, (0xC000 * 16447 + 0x8000) >> 16);
    // 0.75 * 257 is 192.75, which rounds to 193.
    EXPECT_EQ(host.BSR.grain_257, 193);
    host.bdef.min_grain = 0.0f;
    host.bdef.max_grain = 1.0f;
    set_brush_state_grain(0x10000);
    EXPECT_EQ(host.BSR.grain_16447, 16447);
    EXPECT_EQ(host.BSR.grain_516, 516);
    EXPECT_EQ(host.BSR.grain_258, 258);
    // A full grain of 0x10000 does not fit in 16 bits, so this form is held at 0xFFFF instead of
    // wrapping to 0.
    EXPECT_EQ(host.BSR.grain_16, 0xFFFF);
}

TEST_F(BrushStateSetters, ColoursAndAColourChange) {
    set_brush_state_cur_color(0x00123456);
    set_brush_state_bkg_color(0x00ABCDEF);
    EXPECT_EQ(host.BSR.cur_color, 0x00123456u);
    EXPECT_EQ(host.BSR.bkg_color, 0x00ABCDEFu);

    // Counts SetUp calls, to show which dab types are set up again when the colour changes.
    struct CountingBrush : TestBrush {
        int setups = 0;
        void SetUp() override { ++setups; }
    } brush;
    CBrushInit();
    host.fBrushGlobals->current = &brush;
    host.fore_rgb_color = 0x00FF8000;
    brush_color_change();
    EXPECT_EQ(host.fBrushGlobals->color.Get(), 0x00FF8000u);
    EXPECT_EQ(brush.setups, 0);  // a dab brush
    EXPECT_EQ(host.mixer_invalidations, 1);
    EXPECT_EQ(host.BSR.cur_color, 0x00123456u);  // the colour paths set it beside
    host.bdef.dab_type = 9;
    brush_color_change();
    EXPECT_EQ(brush.setups, 1);
    // The brush is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    host.fBrushGlobals->current = nullptr;
}

TEST_F(BrushStateSetters, BuffersAreSizedFromThePenTableBounds) {
    host.clone_buf_height() = 10;
    host.clone_buf_width() = 12;
    host.wellbuf_rect = Rect{-5, -6, 5, 7};
    allocate_brush_buffers();
    struct Case {
        Ptr buffer;
        Size size;
    };
    // The clone buffers take four bytes a cell: 10 * 12 * 4 is 480. The well rectangle is 10 high
    // (-5 to 5) and 13 wide (-6 to 7), and 10 * 13 * 4 is 520.
    const Case cases[] = {{clone_buf, 480},     {clone_buf2, 480},     {clone_composite_buf, 200},
                          {grain_buf, 12},      {wellbuf, 520},        {wellbuf2, 520},
                          {wellbuf_depth, 520}, {wellbuf2_depth, 520}, {grain_buf_1, 168},
                          {grain_buf_2, 120}};
    for (const Case& c : cases) {
        ASSERT_NE(c.buffer, nullptr);
        EXPECT_EQ(GetPtrSize(c.buffer), c.size);
    }
    // A second call sizes the buffer afresh, even when it shrinks: 10 * 2 * 4 is 80.
    host.clone_buf_width() = 2;
    allocate_brush_buffers();
    EXPECT_EQ(GetPtrSize(clone_buf), 80);
}

// All the buffers are allocated first and then the two clone buffers are taken away, so
// test_brush_buffers_allocated depends only on whether the current variant needs those two.
TEST_F(BrushStateSetters, OnlyBrushesThatCloneThroughADabNeedTheCloneBuffers) {
    host.clone_buf_height() = 1;
    host.clone_buf_width() = 1;
    host.wellbuf_rect = Rect{0, 0, 1, 1};
    allocate_brush_buffers();
    DisposePtr(clone_buf);
    clone_buf = nullptr;
    DisposePtr(clone_buf2);
    clone_buf2 = nullptr;

    host.bdef.pen_type = 11;  // CloneOpacity
    set_pen_type();
    EXPECT_TRUE(clone_buf_needed());
    EXPECT_FALSE(test_brush_buffers_allocated());
    host.bdef.dab_type = 5;  // a computed dab clones without the buffer
    EXPECT_FALSE(clone_buf_needed());
    EXPECT_TRUE(test_brush_buffers_allocated());
    host.bdef.dab_type = 0;
    host.bdef.stroke_type = 3;  // the image hose
    EXPECT_FALSE(clone_buf_needed());
    host.bdef.stroke_type = 0;

    host.bdef.pen_type = 4;
    host.directional_grain = true;
    set_pen_type();
    EXPECT_TRUE(clone_buf_needed());
    EXPECT_FALSE(clone_buf2_needed());
    // The second buffer is needed only once the target is masked; directional grain by itself asks
    // for the first.
    host.BSR.masked_target = 1;
    EXPECT_TRUE(clone_buf2_needed());
    // Four bytes are the full size of a 1 by 1 clone buffer. With clone_buf alone the test still
    // fails, since this variant needs both.
    clone_buf = NewPtr(4);
    EXPECT_FALSE(test_brush_buffers_allocated());
    clone_buf2 = NewPtr(4);
    EXPECT_TRUE(test_brush_buffers_allocated());
}

TEST_F(BrushStateSetters, VariantQueries) {
    EXPECT_FALSE(use_deformable_brush());
    host.bdef.behavior_flags = 0x400000;
    EXPECT_TRUE(use_deformable_brush());
    for (SInt16 m : {38, 39}) {
        host.bdef.pen_type = m;
        EXPECT_TRUE(host.bdef.is_marker_brush());
    }
    host.bdef.pen_type = 37;
    EXPECT_FALSE(host.bdef.is_marker_brush());
    for (SInt32 t : {8, 17, 22}) {
        host.bdef.dab_type = t;
        EXPECT_TRUE(host.bdef.is_bristle_spray_brush());
    }
    // 7 and 9 sit on either side of 8, so a range check in place of the separate values would fail
    // here.
    for (SInt32 t : {7, 9, 32, 40}) {
        host.bdef.dab_type = t;
        EXPECT_FALSE(host.bdef.is_bristle_spray_brush());
    }
}

}  // namespace
