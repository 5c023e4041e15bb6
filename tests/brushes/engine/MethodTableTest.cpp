/*
 * Checks which store, tile and vector procedures set_pen_type() installs for a brush's method
 * number, and how the dab type, paint target, selected mask, depth type, clone type and plug-ins
 * change that choice. Most tests set fields of the brush definition, call install() and compare
 * the procedure pointers by address, without painting anything. The store pointer lives in the
 * host and the other pointers are engine globals that outlast a call, so install() overwrites the
 * main three with known values first. The last tests call the engine's transform, grain and pen
 * picture functions directly and compare exact numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "tests/brushes/engine/EngineTestHost.h"

namespace {

// The three procedures that work together for one method. They are compared as a unit, since a
// right store beside a wrong tile procedure is still a wrong method.
struct Installed {
    BrushStoreProc store;
    BrushTileProc tile;
    BrushVectorProc vector;
};

// Compares addresses. The tests wrap it in EXPECT_TRUE and print the method number, because raw
// function addresses would say little in a failure message.
bool operator==(const Installed& a, const Installed& b) {
    return a.store == b.store && a.tile == b.tile && a.vector == b.vector;
}

class MethodTable : public EngineTest {
protected:
    // The store is read from the host because the context record's storeproc points there; the
    // other two are the engine's own globals.
    Installed installed() const { return {host.storeproc, tileproc, vectorproc}; }
    // Installs a sentinel triple first, so that what a method leaves alone shows.
    Installed install(SInt16 method) {
        // random_store belongs to no method's expected triple in this file, so a method that
        // failed to set its store would be noticed.
        host.storeproc = random_store;
        tileproc = drop_clone_tile;
        vectorproc = vp_weaving;
        host.bdef.pen_type = method;
        set_pen_type();
        return installed();
    }
};

// Real procedures that do nothing, not null pointers. Comparing with them tells a deliberate
// choice to paint nothing from a pointer that was left alone.
constexpr Installed kNothing{store_nop, tile_nop, vector_nop};

// Runs the methods 1 to 39 on one host, each from fresh sentinel values, with no mask selected and
// an ordinary dab.
TEST_F(MethodTable, EveryMethodInstallsItsTriple) {
    struct Case {
        SInt16 method;
        Installed expected;
    };
    const Case cases[] = {
        {1, {pen_store, regular_tile, flat_overwrite}},
        {2, {pen_store, regular_tile, pen_opacity}},
        {3, {pen_store, regular_tile, pen_subtractive}},
        {4, {pen_store, grain_tile, grain_flat_opacity}},
        {5, {pen_store, grain_tile, grain_pen_opacity}},
        {6, {pen_store, grain_tile, grain_pen_subtractive}},
        {7, {pen_store, grain_tile, grain_threshold_overwrite}},
        {8, {pen_store, grain_tile, grain_bandpass_opacity}},
        {9, {pen_store, grain_tile, grain_bandpass_subtractive}},
        {10, {pen_store, regular_tile, bandpass_subtractive}},
        {11, {clone_store, regular_clone_tile, clone_pen_opacity}},
        {12, {clone_store, grain_clone_tile, grain_clone_opacity}},
        {13, {clone_store, regular_clone_tile, clone_flat_overwrite}},
        {14, {clone_store, grain_clone_tile, grain_clone_bandpass_opacity}},
        {15, {pen_mask_store, regular_mask_tile, mask_eraser}},
        {16, {pen_store, regular_tile, mask_colorize}},
        {17, {drop_store, drop_clone_tile, vp_weaving}},
        {18, {clone_store, drop_clone_tile, vp_weaving}},
        {19, {pen_store, regular_tile, pen_remove_density}},
        {20, {pen_store, regular_tile, pen_increase_density}},
        {21, {pen_store, grain_tile, grain_threshold_subtractive}},
        {22, {wet_store, grain_wet_tile, grain_wet_subtractive}},
        {23, {wet_store, grain_wet_tile, wet_remove_density}},
        {24, {wet_store, grain_wet_tile, wet_subtractive}},
        {25, {drop_store, drop_clone_tile, vp_weaving}},
        {26, {drop_store, drop_clone_tile, vp_weaving}},
        {27, {drop_store, drop_clone_tile, vp_weaving}},
        {28, {pen_mask_store, regular_mask_tile, pen_mask}},
        {29, {pen_mask_store, regular_mask_tile, flat_mask_overwrite}},
        {30, {pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask}},
        {31, {pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask}},
        {32, {pen_mask_store, grain_mask_tile, grain_pen_opacity_mask}},
        {33, {pen_mask_store, regular_mask_tile, pen_zbuf_mask}},
        {34, {pen_store, grain_tile, grain_colorize}},
        {35, {digital_wet_store, grain_digital_wet_tile, grain_digital_wet_subtractive}},
        {36, {digital_wet_store, grain_digital_wet_tile, digital_wet_remove_density}},
        {37, {digital_wet_store, grain_digital_wet_tile, digital_wet_diffuse_subtractive}},
        {38, {digital_wet_store, grain_digital_wet_tile, grain_digital_wet_subtractive}},
        {39, {digital_wet_store, grain_digital_wet_tile, grain_marker_opacity}},
    };
    // A layer as target with preserve-transparency off: the eraser method erases its mask.
    host.main_drawing_picture = reinterpret_cast<picture*>(&host.shorts[60]);
    // Unbound slots of the shorts array lend two distinct non-null addresses. Target and buffer
    // must differ, or method 15 would give pen_eraser instead of the mask_eraser expected in the
    // table.
    host.main_drawing_buffer = reinterpret_cast<picture*>(&host.shorts[61]);
    host.bdef.z_drawing_type = 0;
    host.bdef.clone_type = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(install(c.method) == c.expected) << "method " << c.method;
        // The flag must be switched both ways: method 22 sets it after 21 had it clear, and 25
        // clears it after 24. The digital wet methods 35 to 39 leave it false.
        EXPECT_EQ(host.bdef.wet, c.method >= 22 && c.method <= 24) << c.method;
        EXPECT_EQ(warpproc, nullptr) << c.method;  // clone-type 0
    }
    // Checked once, after the whole run. With depth type 0 a method such as 2 leaves the depth
    // store alone, so this is what the run as a whole left behind.
    EXPECT_EQ(impastostoreproc, &drop_depth_store);
}

TEST_F(MethodTable, GrainMethodsUseTheDirectionalGrainStoreOnSuchPaper) {
    host.directional_grain = true;
    // These are the methods that pair pen_store with grain_tile on ordinary paper. Only the store
    // is compared here.
    for (SInt16 m : {4, 5, 6, 7, 8, 9, 21, 34}) EXPECT_EQ(install(m).store, &dirgrain_store) << m;
    for (SInt16 m : {1, 2, 3, 10, 11}) EXPECT_NE(install(m).store, &dirgrain_store) << m;
}

TEST_F(MethodTable, TheEraserMethodFollowsTheTarget) {
    // The same picture as target and buffer: the pixels themselves are erased.
    EXPECT_TRUE(install(15) == (Installed{pen_store, regular_tile, pen_eraser}));
    // The buffer is still null from the fresh host, so a non-null target now differs from it and
    // the layer's mask is erased.
    host.main_drawing_picture = reinterpret_cast<picture*>(&host.shorts[60]);
    EXPECT_TRUE(install(15) == (Installed{pen_mask_store, regular_mask_tile, mask_eraser}));
    // Target and buffer still differ; preserving transparency alone brings back the erasing of
    // pixels.
    host.preserve_transparency = 1;
    EXPECT_TRUE(install(15) == (Installed{pen_store, regular_tile, pen_eraser}));
}

TEST_F(MethodTable, AnEraserDabAlwaysErases) {
    host.bdef.dab_type = 4;
    // With an ordinary dab, depth type 1 would install pen_depth_store and vp_pen. The null
    // pointers below therefore show that the eraser dab turns depth painting off.
    host.bdef.z_drawing_type = 1;
    // The sample covers plain, clone, wet and digital wet methods and two numbers that are no
    // built-in method; the dab type overrides them all.
    for (SInt16 m : {1, 2, 11, 22, 35, 0, 250}) {
        EXPECT_TRUE(install(m) == (Installed{eraser_store, eraser_tile, vector_nop})) << m;
        EXPECT_EQ(impastostoreproc, nullptr);
        EXPECT_EQ(impastovectorproc, nullptr);
        EXPECT_EQ(impastotileproc, &regular_tile);  // keeps its value
    }
}

// The clone type matters only to the clone methods 11 to 14. Types 2 to 6 share the affine
// procedure, 7 and 8 have their own, and 0, 1 and 9 go without a warp.
TEST_F(MethodTable, ClonesWarpByTheirCloneType) {
    struct Case {
        UInt8 type;
        BrushVectorProc warp;
    };
    const Case cases[] = {{0, nullptr},         {1, nullptr},           {2, affine_warpproc},
                          {3, affine_warpproc}, {4, affine_warpproc},   {5, affine_warpproc},
                          {6, affine_warpproc}, {7, bilinear_warpproc}, {8, perspective_warpproc},
                          {9, nullptr}};
    for (const Case& c : cases) {
        host.bdef.clone_type = c.type;
        for (SInt16 m : {11, 12, 13, 14}) {
            install(m);
            EXPECT_EQ(warpproc, c.warp) << int(c.type) << " method " << m;
        }
        // A plain method right after a clone method must clear the warp; after type 8, for
        // instance, perspective_warpproc would otherwise remain.
        install(2);
        EXPECT_EQ(warpproc, nullptr);
    }
}

// The depth procedures follow z_drawing_type, while the method stays 2 throughout.
TEST_F(MethodTable, DepthDrawingTypesInstallTheDepthTriple) {
    struct Case {
        SInt16 type;
        BrushStoreProc store;
        BrushTileProc tile;
        BrushVectorProc vector;
    };
    const Case cases[] = {{1, pen_depth_store, regular_tile, vp_pen},
                          {2, pen_depth_store, regular_tile, vp_pen_limit},
                          {3, pen_depth_store, grain_tile, vp_pen_grain},
                          {4, clone_depth_store, regular_clone_depth_tile, vp_clone},
                          {5, clone_depth_store, regular_clone_depth_tile, vp_weaving}};
    // The order counts: type 5 comes last, and the check after the loop expects its store to be
    // still there.
    for (const Case& c : cases) {
        host.bdef.z_drawing_type = c.type;
        install(2);
        EXPECT_EQ(impastostoreproc, c.store) << c.type;
        EXPECT_EQ(impastotileproc, c.tile) << c.type;
        EXPECT_EQ(impastovectorproc, c.vector) << c.type;
    }
    // Type 0 resets the vector procedure to null but not the store, so a store pointer that is set
    // does not mean that depth is being painted.
    host.bdef.z_drawing_type = 0;
    install(2);
    EXPECT_EQ(impastostoreproc, &clone_depth_store);  // left as it was
    EXPECT_EQ(impastovectorproc, nullptr);
}

// Adds a selected mask to the fixture. Painting into a mask needs a main buffer, a selected mask
// and a mask kind from 1 to 4 together.
class MaskPainting : public MethodTable {
protected:
    void SetUp() override {
        // Must run first, since it binds the host. It also calls set_pen_type() while no mask is
        // selected, so the mask takes effect only at the next install().
        MethodTable::SetUp();
        host.main_buffer = reinterpret_cast<canvas*>(&host.shorts[50]);
        host.selected_mask = reinterpret_cast<mask_entry*>(&host.shorts[51]);
        host.mask_kind = 2;  // a channel
    }
};

TEST_F(MaskPainting, EveryMethodPaintsIntoASelectedMask) {
    // Named because several methods fall together on a mask: 1, 13 and 29 all become the flat
    // overwrite, and 4, 5 and 32 the grain opacity.
    const Installed flat{pen_mask_store, regular_mask_tile, flat_mask_overwrite};
    const Installed pen{pen_mask_store, regular_mask_tile, pen_mask};
    const Installed grain_pen{pen_mask_store, grain_mask_tile, grain_pen_opacity_mask};
    const Installed threshold{pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask};
    const Installed bandpass{pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask};
    // The wet methods keep their store and tile procedures but get a vector procedure that does
    // nothing; the digital wet ones also fall back to the plain grain pair.
    const Installed wet{wet_store, grain_wet_tile, vector_nop};
    const Installed digital{pen_store, grain_tile, vector_nop};
    // The position is the method number, starting with 0, so an entry added or moved shifts the
    // expectation of each one after it.
    const Installed expected[40] = {
        kNothing,
        flat,
        pen,
        {pen_mask_store, regular_mask_tile, pen_subtractive_mask},
        grain_pen,
        grain_pen,
        {pen_mask_store, grain_mask_tile, grain_pen_subtractive_mask},
        threshold,
        bandpass,
        {pen_mask_store, grain_mask_tile, grain_bandpass_subtractive_mask},
        {pen_mask_store, regular_mask_tile, bandpass_subtractive_mask},
        pen,
        bandpass,
        flat,
        bandpass,
        {pen_mask_store, regular_mask_tile, mask_eraser},
        pen,
        pen,
        pen,
        pen,
        pen,
        {pen_mask_store, grain_mask_tile, grain_threshold_subtractive_mask},
        wet,
        wet,
        wet,
        pen,
        pen,
        pen,
        pen,
        flat,
        bandpass,
        threshold,
        grain_pen,
        {pen_mask_store, regular_mask_tile, pen_zbuf_mask},
        pen,
        digital,
        digital,
        digital,
        kNothing,
        kNothing,  // the markers have nothing to paint into a mask
    };
    for (SInt16 m = 0; m < 40; ++m) {
        // Asks for depth in each round and clears the store beforehand, so the null found
        // afterwards proves that nothing was installed.
        host.bdef.z_drawing_type = 1;
        impastostoreproc = nullptr;
        EXPECT_TRUE(install(m) == expected[m]) << "method " << m;
        EXPECT_EQ(impastostoreproc, nullptr) << m;  // no depth while painting a mask
    }
    host.bdef.dab_type = 4;  // nor the eraser dab's override
    EXPECT_TRUE(install(2) == pen);
}

TEST_F(MaskPainting, OnlyMaskKindsOneToFourArePainted) {
    // Kind 0 counts as no mask although selected_mask is still set, and the method paints into the
    // picture.
    host.mask_kind = 0;
    EXPECT_TRUE(install(2) == (Installed{pen_store, regular_tile, pen_opacity}));
    for (SInt16 kind : {1, 3, 4}) {
        host.mask_kind = kind;
        EXPECT_TRUE(install(2) == (Installed{pen_mask_store, regular_mask_tile, pen_mask}));
    }
    // The kind is 4 by now, which would be painted, so the missing main buffer is the only reason
    // for going back to the picture.
    host.main_buffer = nullptr;
    EXPECT_TRUE(install(2) == (Installed{pen_store, regular_tile, pen_opacity}));
}

// The built-in methods end at 39. Because install() plants its sentinels first, the no-op triple
// shows that the pointers were really replaced.
TEST_F(MethodTable, UnknownMethodsPaintNothingInsteadOfTheLastMethod) {
    for (SInt16 m : {0, -3, 40, 99, 100, 140, 32767}) EXPECT_TRUE(install(m) == kNothing) << m;
}

// Its address is all that matters; the tests do not run it.
void plugin_vector(VectorBrushMessage*, BrushStateRec*) {}

TEST_F(MethodTable, APluginMethodKeepsWhatItsPluginInstalled) {
    install(2);
    // Set directly and not through install(), whose sentinels and extra set_pen_type() call would
    // come before the plug-in has installed anything.
    host.bdef.pen_type = 120;
    // The argument 2 goes with pen_store and grain_tile beside the plug-in's procedure, as the
    // check below shows. The following set_pen_type() must leave all three alone.
    ASSERT_EQ(set_vector_proc(plugin_vector, 2), kBrushNoErr);
    set_pen_type();
    EXPECT_TRUE(installed() == (Installed{pen_store, grain_tile, plugin_vector}));
    // Back on a built-in method the plug-in's choice is gone, and a plug-in method whose
    // plug-in installed nothing paints nothing.
    EXPECT_TRUE(install(3) == (Installed{pen_store, regular_tile, pen_subtractive}));
    // The same number 120 kept the plug-in's procedures above; the built-in method in between made
    // the engine forget them.
    EXPECT_TRUE(install(120) == kNothing);
}

TEST_F(MethodTable, APluginStrokeTypeKeepsWhatItsPluginInstalled) {
    install(2);
    // The method stays at the built-in 2, so the stroke type alone makes the engine keep the
    // plug-in's procedures.
    host.bdef.stroke_type = 10;
    ASSERT_EQ(set_vector_proc(plugin_vector, 2), kBrushNoErr);
    set_pen_type();
    EXPECT_TRUE(installed() == (Installed{pen_store, grain_tile, plugin_vector}));
    // A built-in stroke type takes the method's own again; a plug-in stroke type whose plug-in
    // installed nothing paints by the method.
    host.bdef.stroke_type = 0;
    EXPECT_TRUE(install(2) == (Installed{pen_store, regular_tile, pen_opacity}));
    // Differs from method 120 without a plug-in, which paints nothing: here a usable method is
    // still there to fall back on.
    host.bdef.stroke_type = 11;
    EXPECT_TRUE(install(2) == (Installed{pen_store, regular_tile, pen_opacity}));
    host.bdef.stroke_type = 0;
}

TEST_F(MethodTable, StoreOnlyInstallers) {
    // The comb installer leaves no-op tile and vector procedures beside its store. For the other
    // two installers only the store is checked.
    set_comb_brush_type();
    EXPECT_TRUE(installed() == (Installed{comb_store, tile_nop, vector_nop}));
    set_clone_comb_brush_type();
    EXPECT_EQ(host.storeproc, &clone_comb_store);
    set_random_brush_type();
    EXPECT_EQ(host.storeproc, &random_store);
}

// The matrices are in 16.16 fixed point, where 0x10000 is 1. The forward one divides its last
// entry by the thinness and the backward one multiplies by it, so a thinness of 0.5 gives 2 and
// 0.5, and the two undo each other.
TEST_F(MethodTable, TransformFollowsAngleAndThinness) {
    auto expect = [](const SInt32(&m)[4], SInt32 a, SInt32 b, SInt32 c, SInt32 d) {
        EXPECT_EQ(m[0], a);
        EXPECT_EQ(m[1], b);
        EXPECT_EQ(m[2], c);
        EXPECT_EQ(m[3], d);
    };
    host.bdef.base_angle = 0;
    host.bdef.thinness = 1.0f;
    update_transform();
    expect(pdef_forwards, 0x10000, 0, 0, 0x10000);
    expect(pdef_backwards, 0x10000, 0, 0, 0x10000);
    host.bdef.thinness = 0.5f;
    update_transform();
    expect(pdef_forwards, 0x10000, 0, 0, 0x20000);
    expect(pdef_backwards, 0x10000, 0, 0, 0x8000);
    // A quarter turn makes one sine entry -1: -65536 + 0.5 is -65535.5, which truncates to -65535,
    // or -0xFFFF. The positive entry becomes exactly 0x10000.
    host.bdef.base_angle = float(M_PI / 2);
    host.bdef.thinness = 1.0f;
    update_transform();
    // trunc(v x 65536 + 0.5) takes negative values a unit towards zero.
    expect(pdef_forwards, 0, -0xFFFF, 0x10000, 0);
    expect(pdef_backwards, 0, 0x10000, -0xFFFF, 0);
}

TEST_F(MethodTable, AThinnessOfZeroFromAFileIsTheThinnestPen) {
    host.bdef.base_angle = 0;
    // Values closer to zero than 0.01 are taken as 0.01, which keeps the division finite: 1 / 0.01
    // gives the 100 below. Negative zero counts as positive.
    for (float k : {0.0f, -0.0f, 0.001f}) {
        host.bdef.thinness = k;
        update_transform();
        EXPECT_EQ(pdef_forwards[3], 100 * 0x10000) << k;
        EXPECT_EQ(pdef_backwards[3], 655) << k;  // 0.01 x 65536 + 0.5
    }
    // A small negative thinness is limited to -0.01, so its sign survives.
    host.bdef.thinness = -0.001f;
    update_transform();
    EXPECT_EQ(pdef_forwards[3], -100 * 0x10000 + 1);  // trunc(-6553600 + 0.5)
}

TEST_F(MethodTable, GrainLoadPixelWrapsOverTheGrainTile) {
    // Rows lie 8 bytes apart but only 6 columns belong to the grain, so wrapping must use the 6
    // and stepping between rows the 8.
    std::vector<char> bytes(8 * 3);
    // Each byte holds its own index, so a result names the cell that was read.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i);
    Ptr p = bytes.data();
    host.grain_body = &p;
    host.grain_ncols() = 6;
    host.grain_nrows() = 3;
    host.grain_x_ncols() = 8;
    // The first argument is the column: -1 wraps to column 5 of row 0. The next check wraps row -1
    // to row 2, which starts at byte 16.
    EXPECT_EQ(grain_load_pixel(-1, 0), 5);
    EXPECT_EQ(grain_load_pixel(0, -1), 16);
    // Column 7 wraps to 1 and row 4 to 1, giving byte 8 + 1.
    EXPECT_EQ(grain_load_pixel(7, 4), 8 + 1);
    // Far outside the tile the wrap still holds: -602 falls on column 4 and 302 on row 2.
    EXPECT_EQ(grain_load_pixel(-6 * 100 - 2, 3 * 100 + 2), 16 + 4);
    // The handle points at a local of this test, while the host lives on until the fixture is
    // destroyed.
    host.grain_body = nullptr;
}

TEST_F(MethodTable, PenPictureSamplesBilinearlyWithinItsEdges) {
    UInt8 bytes[] = {10, 20, 30, 40, 50, 60};  // 2 rows of 3
    UInt8* p = bytes;
    host.penpic_nrows() = 2;
    host.penpic_ncols() = 3;
    // Pixel centres lie at halves in 16.16 fixed point, so 0x8000 hits the first pixel exactly.
    // Position 0 lies before that centre and is held at the edge value.
    EXPECT_EQ(penpic_get_tmap(&p, 0x8000, 0x8000), 10);
    EXPECT_EQ(penpic_get_tmap(&p, 0, 0), 10);
    // Halfway between the first two centres across: (10 + 20) / 2 is 15. The next check does the
    // same downwards with 10 and 40.
    EXPECT_EQ(penpic_get_tmap(&p, 0x10000, 0x8000), 15);
    EXPECT_EQ(penpic_get_tmap(&p, 0x8000, 0x10000), 25);
    EXPECT_EQ(penpic_get_tmap(&p, 0x100000, 0x100000), 58);  // just inside the last pixel
    UInt8 one = 77;
    UInt8* q = &one;
    // A picture of one pixel has no neighbour to blend with, so any position must give that pixel.
    host.penpic_nrows() = 1;
    host.penpic_ncols() = 1;
    EXPECT_EQ(penpic_get_tmap(&q, 0x30000, 0x30000), 77);
}

TEST_F(MethodTable, GrainEffectWeakensTheGrainByTheAmount) {
    // The amount is 16.16 fixed point from 0 to 1: at 0 the grain vanishes into full strength 255,
    // and at 1 it comes through unchanged.
    EXPECT_EQ(grain_effect(100, 0), 255);
    EXPECT_EQ(grain_effect(100, 0x10000), 100);
    // Half the amount takes away half of the grain's distance from 255: 155 / 2 is 77 in whole
    // numbers, which leaves 178.
    EXPECT_EQ(grain_effect(100, 0x8000), 255 - (155 / 2));
}

}  // namespace
