// Strokes through the three stroke entries into a layer of a real document: pixels, the tiles
// touched and saved for undo, wrap-around copies, and a picture of the result.
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/Jitter.h"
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
    // Along the path the ink builds up; it crosses the tile edge at column 240.
    for (short col : {short(120), short(239), short(240), short(380)}) {
        const UInt32 p = pixel(pd, 150, col);
        EXPECT_NEAR(double((p >> 16) & 0xFF), 0x20, 12) << col;
        EXPECT_NEAR(double(p & 0xFF), 0x80, 12) << col;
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
    if (!pool->GetTempFileOpen()) ASSERT_TRUE(pool->open_temp_file(false));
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
