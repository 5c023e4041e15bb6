// Strokes through the three stroke entries into a layer of a real document: pixels, the tiles
// touched and saved for undo, wrap-around copies, and a picture of the result.
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/engine/output/StrokeCap.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/LayerPng.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF, kInk = 0x00204080;

class DocumentStroke : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(300, 500, "", kWhite, false);
        ASSERT_NE(doc, nullptr);
        lay = make_picture_scrap(300, 500, kWhite);
        ASSERT_NE(lay, nullptr);
        undo = RIP_instance()->CreatePictureDatabase(500, 300, kWhite, 0, 0, 0);
        copies.planes[0] = undo;
        use_document_pictures(&copies);
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;

        BrushDefinition& b = host.bdef;
        b.radius = 6.0f;
        b.min_radius_fraction = 1.0f;
        b.radius_log = 1.1f;
        b.profile = kProfileRounded;
        b.pen_type = 2;
        b.opacity = 0.5f;
        b.grain = 1.0f;
        b.resat = 1.0f;
        b.bleed = 0;
        b.advance = 0.15f;
        b.opacity_animator = kAnimatorPressure;
        b.radius_animator = b.angle_animator = b.grain_animator = kAnimatorNone;
        b.depth_animator = kAnimatorNone;
        b.z_drawing_mask = 1;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        set_brush_state_cur_color(kInk);
        host.fore_rgb_color = kInk;
    }
    void TearDown() override {
        dispose_brush();
        undo->dispose_database();
        use_document_pictures(nullptr);
        dispose_picture_scrap(lay);
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    void stroke(std::initializer_list<std::pair<double, double>> points, SInt32 pressure) {
        std::vector<BrushSavePnt> path;
        for (auto [h, v] : points)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), 0, pressure, 0, 0, 0, 0});
        run_stroke(path, params, clone);
    }
    std::vector<UInt32> layer_pixels() {
        std::vector<UInt32> all(300 * 500);
        for (short r = 0; r < 300; ++r) RIP_pb_get(lay->pd, r, 0, 500, all.data() + r * 500);
        return all;
    }
    UInt32 pixel(IPictureDatabase* db, short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(db, row, col, 1, &p);
        return p & 0x00FFFFFF;
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
    IPictureDatabase* undo = nullptr;
    DocumentUndoCopies copies;
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
    StrokeParams params{};
    StructuredCloneParams clone{};
};

TEST_F(DocumentStroke, AStrokePaintsAcrossTilesAndCanBeUndone) {
    stroke({{100.3, 150.2}, {200.1, 150.6}, {300.7, 149.8}, {400.2, 150.1}}, 0x10000);
    IPictureDatabase* pd = lay->pd;
    // Along the path the ink at 50 % opacity takes the paper half of the way to it, however
    // the dabs overlap; it crosses the tile edge at column 240.
    for (short col : {short(120), short(239), short(240), short(380)}) {
        const UInt32 p = pixel(pd, 150, col);
        EXPECT_NEAR(double((p >> 16) & 0xFF), (0xFF + 0x20) / 2.0, 2) << col;
        EXPECT_NEAR(double(p & 0xFF), (0xFF + 0x80) / 2.0, 2) << col;
    }
    EXPECT_EQ(pixel(pd, 150, 60), kWhite);   // before the stroke
    EXPECT_EQ(pixel(pd, 100, 200), kWhite);  // beside it
    EXPECT_EQ(pixel(pd, 150, 450), kWhite);  // after it
    // Every touched tile was saved before its first change, and only those.
    bool tile0 = false, tile1 = false;
    for (const auto& t : host.touches) {
        EXPECT_TRUE(t.save);
        EXPECT_EQ(t.row, 0);
        tile0 |= t.col == 0;
        tile1 |= t.col == 1;
        EXPECT_LT(t.col, 2);
    }
    EXPECT_TRUE(tile0 && tile1);
    EXPECT_GT(host.dab_rects.size(), 200u);
    EXPECT_EQ(host.undo_starts, 1);

    keep_plane_png(pd, 300, 500, "stroke");

    // Undo: the saved tiles hold the picture as it was; putting them back restores it.
    for (short col : {short(120), short(240)}) EXPECT_EQ(pixel(undo, 150, col), kWhite);
    Rect changed = {32767, 32767, -32767, -32767};
    pd->SwapTileArrays(undo, false, changed);
    EXPECT_TRUE(layer_pixels() == std::vector<UInt32>(300 * 500, kWhite));
}

// Each stroke its own record: one across a tile edge, one through a tile corner, one wrapped
// over the picture's edge and down across a tile row; undone one by one and redone, the layer
// is each time exactly what it was.
TEST_F(DocumentStroke, StrokesAcrossTileEdgesUndoAndRedoExactly) {
    std::vector<IPictureDatabase*> records;
    std::vector<std::vector<UInt32>> states{layer_pixels()};
    auto record = [&](std::initializer_list<std::pair<double, double>> points) {
        records.push_back(RIP_instance()->CreatePictureDatabase(500, 300, kWhite, 0, 0, 0));
        copies.planes[0] = records.back();
        stroke(points, 0x10000);
        states.push_back(layer_pixels());
        EXPECT_TRUE(states.back() != states[states.size() - 2]);
    };
    record({{100.3, 150.2}, {250.1, 150.6}, {330.7, 149.8}});
    record({{200.4, 200.3}, {239.6, 239.8}, {280.2, 280.9}});
    doc->pattern_flag = 1;
    doc->pattern_type = 1;
    record({{496.5, 200.2}, {497.1, 280.4}});
    EXPECT_NE(pixel(lay->pd, 260, 1), kWhite);  // the copy over the left edge
    Rect changed = {32767, 32767, -32767, -32767};
    for (size_t i = records.size(); i-- > 0;) {
        lay->pd->SwapTileArrays(records[i], false, changed);
        EXPECT_TRUE(layer_pixels() == states[i]) << "undo " << i;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        lay->pd->SwapTileArrays(records[i], false, changed);
        EXPECT_TRUE(layer_pixels() == states[i + 1]) << "redo " << i;
    }
    copies.planes[0] = undo;
    for (IPictureDatabase* r : records) r->dispose_database();
}

// Strokes saved block by block as they first reach each part of a tile: a second and third
// record over the same tiles, a change of another kind inside a record, and every tile of the
// layer and the records written to the paging file and dropped between steps; each undo and
// redo gives back exactly the layer as it was.
TEST_F(DocumentStroke, StrokesOverTheSameTilesStayExactWithTheirTilesPagedOut) {
    ITileManager* pool = IRIP::GetTileManager();
    if (!pool->GetTempFileOpen()) {
        ASSERT_TRUE(pool->open_temp_file(false));
    }
    auto page_out = [&] {
        std::vector<ITile*> resident;
        for (ITile* t = pool->FirstTile(); t; t = pool->NextTile(t))
            if (t->GetControl() && !t->GetFlag(ITile::kLocked)) resident.push_back(t);
        for (ITile* t : resident) ASSERT_TRUE(pool->flush_tile(t, true));
    };
    std::vector<IPictureDatabase*> records;
    std::vector<std::vector<UInt32>> states{layer_pixels()};
    auto record = [&](std::initializer_list<std::pair<double, double>> points, float radius) {
        host.bdef.radius = radius;
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
        records.push_back(RIP_instance()->CreatePictureDatabase(500, 300, kWhite, 0, 0, 0));
        copies.planes[0] = records.back();
        stroke(points, 0x10000);
        page_out();
    };
    record({{100.3, 150.2}, {250.1, 150.6}, {330.7, 149.8}}, 6.0f);
    states.push_back(layer_pixels());
    record({{120.2, 152.4}, {238.9, 241.3}, {300.4, 230.8}}, 1.5f);
    // Another change inside the same record, to a tile of it far from the stroke.
    const UInt32 dot = 0x00123456;
    RIP_pb_put(lay->pd, 20, 20, 1, &dot);
    states.push_back(layer_pixels());
    record({{226.6, 100.2}, {245.1, 260.7}, {480.3, 20.9}}, 4.0f);
    states.push_back(layer_pixels());
    bool partial = false;
    for (IPictureDatabase* r : records)
        for (int i = 0; i < r->GetEntryCount(); ++i) partial |= r->GetTileControl(i)->IsPartial();
    EXPECT_TRUE(partial);
    Rect changed = {32767, 32767, -32767, -32767};
    for (size_t i = records.size(); i-- > 0;) {
        lay->pd->SwapTileArrays(records[i], false, changed);
        page_out();
        EXPECT_TRUE(layer_pixels() == states[i]) << "undo " << i;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        lay->pd->SwapTileArrays(records[i], false, changed);
        page_out();
        EXPECT_TRUE(layer_pixels() == states[i + 1]) << "redo " << i;
    }
    copies.planes[0] = undo;
    for (IPictureDatabase* r : records) r->dispose_database();
}

// Small dabs painted their own short way and through the walk: strokes of radii 1 to 8 at
// sub-pixel positions along and across tile edges, through a tile corner, off the picture's
// edges and over its clipped last tiles, wrapped by a pattern, at several opacities and
// pressures, squeezed and turning, each in its own record; with undo and without. Both ways
// leave every pixel, each record's saved blocks, every undo and redo, the changed rectangles
// and the tiles touched the same.
TEST_F(DocumentStroke, SmallDabsPaintTheSameTheirOwnWayAsThroughTheWalk) {
    struct Step {
        float radius, opacity;
        bool turning;
        std::vector<BrushSavePnt> path;
    };
    auto at = [](double h, double v, double pressure) {
        return BrushSavePnt{SInt32(h * 65536), SInt32(v * 65536), 0, SInt32(pressure * 65536),
                            0,           0,           0, 0};
    };
    const std::vector<Step> steps = {
        {1.0f, 1.0f, false, {at(100.3, 150.2, 1), at(250.1, 150.6, 1), at(330.7, 149.8, 1)}},
        {1.5f, 0.5f, false, {at(225.4, 228.3, 0.7), at(239.6, 239.8, 1), at(252.2, 251.9, 0.4)}},
        {2.3f, 0.25f, false, {at(238.7, 10.2, 1), at(241.2, 299.4, 0.6)}},
        {3.0f, 1.0f, false, {at(-2.6, 120.3, 1), at(30.1, -1.7, 0.9)}},
        {4.0f, 0.7f, false, {at(470.2, 230.1, 0.3), at(499.6, 299.3, 1), at(520.0, 250.0, 1)}},
        {5.5f, 0.05f, false, {at(236.1, 236.4, 1), at(244.7, 236.2, 1), at(244.3, 244.9, 1)}},
        {7.0f, 1.0f, true, {at(60.2, 240.3, 0.8), at(200.5, 236.6, 0.2), at(300.1, 245.8, 1)}},
        {8.0f, 0.4f, false, {at(479.5, 30.3, 1), at(481.1, 200.7, 0.5)}},
    };
    struct Outcome {
        std::vector<std::vector<UInt32>> layers;  // after each stroke, then each undo and redo
        std::vector<std::vector<UInt64>> saved;   // each record's entries: flags and blocks
        std::vector<Rect> rects;
        std::vector<EngineTestHost::Touch> touches;
        UInt64 short_way = 0;
    };
    auto paint = [&](bool short_way, bool with_undo) {
        Outcome out;
        use_small_dab_path(short_way);
        RIP::RRandomData::instance()->Reset(4242);
        layer* l = make_picture_scrap(300, 500, kWhite);
        std::swap(l, lay);
        host.main_drawing_picture = lay;
        host.main_drawing_undo = with_undo ? &undo_on : nullptr;
        host.dab_rects.clear();
        host.touches.clear();
        doc->pattern_flag = 0;
        const UInt64 before = small_dabs_painted();
        std::vector<IPictureDatabase*> records;
        for (size_t i = 0; i < steps.size(); ++i) {
            BrushDefinition& b = host.bdef;
            b.radius = steps[i].radius;
            b.opacity = steps[i].opacity;
            b.thinness = steps[i].turning ? 0.5f : 1.0f;
            b.delta_angle = steps[i].turning ? 3.0f : 0.0f;
            b.angle_animator = steps[i].turning ? kAnimatorPressure : kAnimatorNone;
            EXPECT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
            records.push_back(RIP_instance()->CreatePictureDatabase(500, 300, kWhite, 0, 0, 0));
            copies.planes[0] = records.back();
            doc->pattern_flag = i == steps.size() - 1;  // the last one wraps
            doc->pattern_type = 1;
            run_stroke(steps[i].path, params, clone);
            out.layers.push_back(layer_pixels());
        }
        for (IPictureDatabase* r : records) {
            std::vector<UInt64> entries;
            for (int i = 0; i < r->GetEntryCount(); ++i) {
                const ITileControl* e = r->GetTileControl(i);
                const UndoBlocks blocks = e->GetSavedBlocks();
                entries.push_back(UInt64(e->IsUndone()) | UInt64(e->IsPartial()) << 1);
                entries.insert(entries.end(), blocks.w, blocks.w + 4);
            }
            out.saved.push_back(entries);
        }
        if (with_undo) {
            Rect changed = {32767, 32767, -32767, -32767};
            for (size_t i = records.size(); i-- > 0;) {
                lay->pd->SwapTileArrays(records[i], false, changed);
                out.layers.push_back(layer_pixels());
            }
            for (IPictureDatabase* r : records) {
                lay->pd->SwapTileArrays(r, false, changed);
                out.layers.push_back(layer_pixels());
            }
        }
        out.rects = host.dab_rects;
        out.touches = host.touches;
        out.short_way = small_dabs_painted() - before;
        copies.planes[0] = undo;
        for (IPictureDatabase* r : records) r->dispose_database();
        std::swap(l, lay);
        host.main_drawing_picture = lay;
        dispose_picture_scrap(l);
        return out;
    };
    // The short way is the uncapped dab's: a capped stroke paints each run from its start values.
    switch_stroke_cap(false);
    for (bool with_undo : {true, false}) {
        const Outcome walk = paint(false, with_undo), own = paint(true, with_undo);
        use_small_dab_path(true);
        EXPECT_EQ(walk.short_way, 0u);
        EXPECT_GT(own.short_way, own.rects.size() / 2) << "most dabs take the short way";
        EXPECT_LT(own.short_way, own.rects.size()) << "the largest dabs take the walk";
        ASSERT_EQ(own.layers.size(), walk.layers.size());
        for (size_t i = 0; i < own.layers.size(); ++i)
            EXPECT_TRUE(own.layers[i] == walk.layers[i]) << "state " << i << " undo " << with_undo;
        EXPECT_TRUE(own.saved == walk.saved);
        ASSERT_EQ(own.rects.size(), walk.rects.size());
        for (size_t i = 0; i < own.rects.size(); ++i) {
            const Rect &a = own.rects[i], &b = walk.rects[i];
            EXPECT_TRUE(a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
                        a.right == b.right)
                << i;
        }
        ASSERT_EQ(own.touches.size(), walk.touches.size());
        for (size_t i = 0; i < own.touches.size(); ++i) {
            EXPECT_EQ(own.touches[i].col, walk.touches[i].col);
            EXPECT_EQ(own.touches[i].row, walk.touches[i].row);
            EXPECT_EQ(own.touches[i].save, walk.touches[i].save);
        }
        if (with_undo) {
            EXPECT_TRUE(own.layers.back() == own.layers[steps.size() - 1]);
        }
    }
}

TEST_F(DocumentStroke, PressureDrivesTheOpacity) {
    stroke({{50, 50}, {150, 50}}, 0x10000);
    stroke({{50, 100}, {150, 100}}, 0x2000);
    const UInt32 hard = pixel(lay->pd, 50, 100), soft = pixel(lay->pd, 100, 100);
    EXPECT_LT((hard >> 16) & 0xFF, (soft >> 16) & 0xFF);
    EXPECT_NE(soft, kWhite);
}

TEST_F(DocumentStroke, APatternRepeatsTheStrokeAcrossItsEdges) {
    doc->pattern_flag = 1;  // the buffer's layout governs the layer painted in it
    doc->pattern_type = 1;
    stroke({{496, 100}, {496, 140}}, 0x10000);
    EXPECT_NE(pixel(lay->pd, 120, 496), kWhite);
    EXPECT_NE(pixel(lay->pd, 120, 1), kWhite);  // the copy over the left edge
    EXPECT_EQ(pixel(lay->pd, 120, 250), kWhite);
}

TEST_F(DocumentStroke, SizeFollowsPressureWhileJitterAndColourVariabilityVaryEachDab) {
    BrushDefinition& b = host.bdef;
    b.radius = 8.0f;
    b.min_radius_fraction = 0.25f;
    b.radius_animator = kAnimatorPressure;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    ASSERT_GT(host.n_rad_steps(), 1);
    b.jitter = 1.0f;
    b.jitter_animator = kAnimatorNone;
    b.color_variability_type = 1;  // RGB: red by h-jitter
    b.h_jitter = 0.5f;
    b.s_jitter = b.v_jitter = 0;
    b.graduation_animator = kAnimatorNone;
    set_standard_store_level_procs();
    set_rnd_seed(99);
    // Thin where the pen is light, full where it presses.
    stroke({{40, 60}, {240, 60}}, 0x2000);
    stroke({{40, 200}, {240, 200}}, 0x10000);
    auto painted_rows = [&](short col, short from, short to) {
        int n = 0;
        for (short r = from; r < to; ++r) n += pixel(lay->pd, r, col) != kWhite;
        return n;
    };
    EXPECT_LT(painted_rows(140, 30, 90), painted_rows(140, 170, 230));
    // Jitter spreads the dabs up to a radius off the path; the reds differ from dab to dab.
    EXPECT_GT(painted_rows(140, 170, 230), 16);
    std::set<UInt32> reds;
    for (short c = 60; c < 220; c += 3) reds.insert(pixel(lay->pd, 200, c) >> 16);
    EXPECT_GT(reds.size(), 3u);
    EXPECT_EQ(host.fore_rgb_color, kInk);  // no variation carried into the next dab
}

TEST_F(DocumentStroke, AfterTheTableIsDisposedAStrokePaintsNothing) {
    host.bdef.thinness = 0.5f;  // squeezed and turning: a table of several steps
    host.bdef.delta_angle = 3.0f;
    host.bdef.angle_animator = kAnimatorPressure;
    ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone);
    dispose_brush();
    EXPECT_EQ(host.nvector(), 0);
    EXPECT_EQ(host.n_rad_steps(), 1);
    EXPECT_EQ(host.n_ang_steps(), 1);
    EXPECT_EQ(host.n_squeeze_steps(), 1);
    stroke({{100, 100}, {200, 100}}, 0x10000);
    EXPECT_EQ(pixel(lay->pd, 100, 150), kWhite);
    EXPECT_TRUE(host.dab_rects.empty());
}

}  // namespace
