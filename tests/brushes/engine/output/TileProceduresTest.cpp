#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/TileWalker.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

struct Run {
    SInt16 x, y, count;
    UInt16 flags;
    UInt32* dest;
    UInt32* mask;
    UInt32* depth;
    bool grain;
};
std::vector<Run> gRuns;

void record_run(VectorBrushMessage* m, BrushStateRec*) {
    gRuns.push_back(
        {m->x, m->y, m->count, m->flags, m->dest, m->mask, m->depth, m->grain != nullptr});
}

SInt16 selection_row(picture*, PictureLayerType plane, SInt16, SInt16, SInt16 count, UInt32* out) {
    EXPECT_EQ(plane, 5);
    for (int i = 0; i < count; ++i) out[i] = 0x80000000;
    return 0;
}

class TileProcedures : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gRuns.clear();
        db = RIP_instance()->CreatePictureDatabase(500, 500, 0, 0, 0, 0);
        host.picture_height = host.picture_width = 500;
        vectorproc = record_run;
    }
    void TearDown() override {
        db->dispose_database();
        set_pen_type();
        EngineTest::TearDown();
    }
    // The tile record the walker would give for tile (col, row).
    tileinfo tile(SInt16 col, SInt16 row, SInt16 kind = kTileKindColour) {
        tileinfo t{};
        t.db[0] = db;
        t.tile[0] = db->load_tile(col, row, false, false);
        t.kind = kind;
        t.h_org = SInt16(col * 240);
        t.v_org = SInt16(row * 240);
        t.width = t.height = 240;
        t.col = col;
        t.row = row;
        return t;
    }
    IPictureDatabase* db = nullptr;
    int page = 0;
    picture* pic = reinterpret_cast<picture*>(&page);
};

TEST_F(TileProcedures, ADabIsCutToItsOverlapWithTheTile) {
    TestPen pen(20, 20, 10, 10);
    tileinfo t = tile(0, 0);
    regular_tile(pen.header(), Point{-10, 230}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 10u);
    UInt32* data = t.tile[0]->GetData();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(gRuns[i].y, i);
        EXPECT_EQ(gRuns[i].x, 230);
        EXPECT_EQ(gRuns[i].count, 10);
        EXPECT_EQ(gRuns[i].dest, data + i * 240 + 230);
        EXPECT_EQ(gRuns[i].mask, gRuns[i].dest);  // no selection: the destination itself
        EXPECT_EQ(gRuns[i].flags, 1);
        EXPECT_FALSE(gRuns[i].grain);
    }
}

TEST_F(TileProcedures, ThePictureEdgeClipsTheLastTile) {
    TestPen pen(4, 40, 0, 0);
    tileinfo t = tile(2, 0);  // columns 480..719 of a 500-wide picture
    regular_tile(pen.header(), Point{0, 0}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 4u);
    EXPECT_EQ(gRuns[0].count, 20);
    EXPECT_EQ(gRuns[0].x, 480);
    gRuns.clear();
    regular_tile(pen.header(), Point{0, 20}, &t, pic, &host.BSR);
    EXPECT_TRUE(gRuns.empty());
}

TEST_F(TileProcedures, OnlyColourAndDepthWalksArePainted) {
    TestPen pen(4, 4, 0, 0);
    for (SInt16 kind : {SInt16(1), SInt16(6), SInt16(2)}) {
        tileinfo t = tile(0, 0, kind);
        regular_tile(pen.header(), Point{0, 0}, &t, pic, &host.BSR);
        grain_tile(pen.header(), Point{0, 0}, &t, pic, &host.BSR);
    }
    EXPECT_TRUE(gRuns.empty());
    // The depth pass runs the depth procedure on the depth plane's row.
    IPictureDatabase* depth = RIP_instance()->CreatePictureDatabase(500, 500, 0, 0, 0, 0);
    tileinfo t = tile(0, 0, kTileKindDepth);
    t.db[2] = depth;
    t.tile[2] = depth->load_tile(0, 0, false, false);
    impastovectorproc = record_run;
    vectorproc = vector_nop;
    regular_tile(pen.header(), Point{1, 2}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 4u);
    EXPECT_EQ(gRuns[0].depth, t.tile[2]->GetData() + 240 + 2);
    impastovectorproc = nullptr;
    depth->dispose_database();
}

TEST_F(TileProcedures, GrainAndSelectionRowsComeWithEachRun) {
    host.BSR.masked_target = 1;
    host.BSR.mask_mode = 2;
    glbFunc.zvtGetPictureRow = selection_row;
    TestPen pen(2, 5, 0, 0);
    tileinfo t = tile(1, 1);
    grain_tile(pen.header(), Point{3, 7}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_EQ(gRuns[0].flags, 0x8002);
    EXPECT_TRUE(gRuns[0].grain);
    EXPECT_EQ(gRuns[0].mask, frisket_tile_row + 7);
    EXPECT_EQ(gRuns[0].x, 240 + 7);
    EXPECT_EQ(gRuns[1].y, 240 + 4);
    glbFunc.zvtGetPictureRow = nullptr;
    host.BSR.masked_target = 0;
    host.BSR.mask_mode = 1;
}

}  // namespace
