/*
 * Checks which tiles for_all_tiles_touching_rect visits, how pen_store turns a dab into per-tile
 * calls, and how clipped_pic_get treats pixels outside the picture. The picture is 500 by 500, so
 * its 240-pixel tiles form a grid of three by three. Walks report to record_visit, and pen_store
 * reaches record_tile through the tileproc slot; both append to globals that SetUp empties. Undo
 * and canvas touches are counted by the test host.
 */
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/DabOutput.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/TileWalker.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

// The lock state is sampled inside the callback, because after the walk it would no longer tell
// what the procedure saw.
struct Visit {
    SInt16 row, col, h_org, v_org;
    bool resident_and_locked;
};
std::vector<Visit> gVisits;

void record_visit(contextinfo*, tileinfo* t) {
    gVisits.push_back({t->row, t->col, t->h_org, t->v_org,
                       t->tile[0] != nullptr && t->tile[0]->GetFlag(ITile::kLocked)});
}

// The origin is the dab's top-left corner relative to the tile, so it is negative when the dab
// began in an earlier tile.
struct TileCall {
    Point origin;
    SInt16 col, row;
};
std::vector<TileCall> gTileCalls;
void record_tile(pen_header*, Point origin, tileinfo* t, picture*, BrushStateRec*) {
    gTileCalls.push_back({origin, t->col, t->row});
}

class TileWalker : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gVisits.clear();
        gTileCalls.clear();
        db = RIP_instance()->CreatePictureDatabase(500, 500, 0x00FFFFFF, 0, 0, 0);
        ASSERT_NE(db, nullptr);
        host.databases[0] = db;
        host.picture_height = host.picture_width = 500;
        // Picture and buffer are the same handle here, so the tests paint straight into the
        // document.
        host.main_drawing_picture = host.main_drawing_buffer = pic;
    }
    void TearDown() override {
        db->dispose_database();
        EngineTest::TearDown();
    }
    // The context points at the by-value parameter r, which lives until the walk has returned.
    void walk(Rect r, SInt16 kind = kTileKindColour) {
        contextinfo c{pic, kind, &r, &host.BSR, nullptr};
        for_all_tiles_touching_rect(&c, record_visit);
    }
    IPictureDatabase* db = nullptr;
    int page = 0;
    picture* pic = reinterpret_cast<picture*>(&page);
};

TEST_F(TileWalker, VisitsTheTouchedTilesRowByRowEachLocked) {
    // The rectangle runs from 235 to 245 both ways and so crosses the tile border at 240 on each
    // axis, touching two rows and two columns.
    walk(Rect{235, 235, 245, 245});
    ASSERT_EQ(gVisits.size(), 4u);
    const SInt16 order[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gVisits[i].row, order[i][0]);
        EXPECT_EQ(gVisits[i].col, order[i][1]);
        EXPECT_EQ(gVisits[i].h_org, order[i][1] * 240);
        EXPECT_EQ(gVisits[i].v_org, order[i][0] * 240);
        EXPECT_TRUE(gVisits[i].resident_and_locked);
    }
}

TEST_F(TileWalker, EdgesRoundTowardZeroAndClampToTheGrid) {
    walk(Rect{10, -20, 20, 0});  // right edge 0 still names column 0
    ASSERT_EQ(gVisits.size(), 1u);
    EXPECT_EQ(gVisits[0].col, 0);
    gVisits.clear();
    // -500 / 240 gives -2, which is clamped to column 0; the right edge 100 is in column 0 too, so
    // one tile is visited.
    walk(Rect{10, -500, 20, 100});
    ASSERT_EQ(gVisits.size(), 1u);
    gVisits.clear();
    // 800 / 240 is 3, past the last column 2. In the next walk both row edges give -1. Clamping
    // must not pull either rectangle back onto an edge tile.
    walk(Rect{10, 800, 20, 900});  // beyond the grid of three columns
    walk(Rect{-300, 10, -250, 20});
    EXPECT_TRUE(gVisits.empty());
}

TEST_F(TileWalker, KindsWithoutTheirPlanesVisitNothing) {
    walk(Rect{0, 0, 10, 10}, 5);
    walk(Rect{0, 0, 10, 10}, 7);
    walk(Rect{0, 0, 10, 10}, kTileKindDepth);  // no depth plane
    walk(Rect{0, 0, 10, 10}, kTileKindWet);
    EXPECT_TRUE(gVisits.empty());
    // A selected channel stops colour painting by a brush that is not digital wet.
    host.main_drawing_mask = reinterpret_cast<mask_entry*>(&page);
    host.mask_kind = 2;
    walk(Rect{0, 0, 10, 10});
    EXPECT_TRUE(gVisits.empty());
    // The mask pointer stays set, so the visit that follows shows that the kind of mask, not its
    // presence, stopped the walk.
    host.mask_kind = 0;
    walk(Rect{0, 0, 10, 10});
    EXPECT_EQ(gVisits.size(), 1u);
    // Mask painting of the transparency addresses the mask byte of each pixel.
    host.mask_kind = 1;
    walk(Rect{0, 0, 10, 10}, kTileKindMask);
    // The walk leaves this addressing in the brush state: four bytes from pixel to pixel, starting
    // at byte 3.
    EXPECT_EQ(host.BSR.pixel_step, 4);
    EXPECT_EQ(host.BSR.byte_offset, 3);
}

TEST_F(TileWalker, PenStoreTouchesEachTileForUndoBeforeItsProcedure) {
    IPictureDatabase* undo = RIP_instance()->CreatePictureDatabase(500, 500, 0, 0, 0, 0);
    host.undo_database = undo;
    host.undo_saving = true;
    int stroke_undo = 1;
    host.main_drawing_undo = &stroke_undo;
    tileproc = record_tile;
    TestPen pen(10, 10, 5, 5);
    // The pen's origin of 5, 5 puts the corner at 235, 235. Tile (0, 0) sees it there, and tile
    // (1, 1) sees it at 235 - 240 = -5.
    pen_store(pen.header(), Point{240, 240}, nullptr, pic, &host.BSR);
    ASSERT_EQ(host.touches.size(), 4u);
    EXPECT_TRUE(host.touches[0].save);
    // The canvas is touched once for the whole dab, while the undo touches come once per tile.
    EXPECT_EQ(host.canvas_touches, 1);
    ASSERT_EQ(gTileCalls.size(), 4u);
    EXPECT_EQ(gTileCalls[0].origin.v, 235);
    EXPECT_EQ(gTileCalls[0].origin.h, 235);
    EXPECT_EQ(gTileCalls[3].origin.v, -5);
    EXPECT_EQ(gTileCalls[3].origin.h, -5);
    // Without an undo record the touch fails and the tile is left unpainted.
    host.touches.clear();
    gTileCalls.clear();
    host.undo_database = nullptr;
    pen_store(pen.header(), Point{100, 100}, nullptr, pic, &host.BSR);
    // The attempt is still logged for the one tile under the dab, but its tile procedure is not
    // called.
    EXPECT_EQ(host.touches.size(), 1u);
    EXPECT_TRUE(gTileCalls.empty());
    undo->dispose_database();
    // The host must not keep the address of the local stroke_undo once the test returns.
    host.main_drawing_undo = nullptr;
    set_pen_type();
}

// The store normal_store calls takes the dab's whole rectangle from it, not the clipped one it
// reports; a store called on its own afterwards finds its own dab's.
TEST_F(TileWalker, PenStoreThroughNormalStoreWalksTheWholeDab) {
    tileproc = record_tile;
    *glbLumivar.storeproc = pen_store;
    TestPen pen(10, 10, 5, 5);
    // The same position as the point, in 16.16 fixed point: 0x20000 is 2.0.
    SInt32 loc[2] = {0x20000, 0x20000};
    Rect changed;
    ASSERT_TRUE(normal_store(pen.handle(), Point{2, 2}, loc, pic, &changed));
    // The reported rectangle is clipped to the picture, though the dab starts at 2 - 5 = -3. Tile
    // origins taken from the clipped one would shift the dab by three pixels.
    EXPECT_EQ(changed.top, 0);
    EXPECT_EQ(changed.left, 0);
    ASSERT_EQ(gTileCalls.size(), 1u);
    EXPECT_EQ(gTileCalls[0].origin.v, -3);
    EXPECT_EQ(gTileCalls[0].origin.h, -3);
    // A rectangle left over from normal_store would give a single call near tile (0, 0). This dab
    // spans columns 235 to 244, so two calls must follow.
    pen_store(pen.header(), Point{100, 240}, nullptr, pic, &host.BSR);
    ASSERT_EQ(gTileCalls.size(), 3u);
    EXPECT_EQ(gTileCalls[1].origin.v, 95);
    EXPECT_EQ(gTileCalls[1].origin.h, 235);
    EXPECT_EQ(gTileCalls[2].origin.h, -5);
    EXPECT_EQ(host.canvas_touches, 2);
    set_pen_type();
}

TEST_F(TileWalker, PenStoreAboveThePictureDoesNothing) {
    tileproc = record_tile;
    TestPen pen(10, 10, 5, 5);
    // The dab covers rows -11 to -2. Division toward zero would place both -11 and -1 in tile row
    // 0, so the tile arithmetic alone would not turn this dab away.
    pen_store(pen.header(), Point{-6, 100}, nullptr, pic, &host.BSR);  // bottom -1
    EXPECT_EQ(host.canvas_touches, 0);
    EXPECT_TRUE(host.touches.empty());
    EXPECT_TRUE(gTileCalls.empty());
    set_pen_type();
}

TEST_F(TileWalker, ClippedRowsKeepTheBufferOutsideThePicture) {
    std::vector<UInt32> row(500);
    // Each pixel holds its own column number, so a value read back tells where it came from.
    for (int i = 0; i < 500; ++i) row[i] = UInt32(i);
    RIP_pb_put(db, 7, 0, 500, row.data());
    std::vector<UInt32> buffer(20, 0xDEADBEEF);
    // Columns -5 to -1 do not exist, so the first five entries keep their filler and entry 5
    // receives column 0.
    clipped_pic_get(pic, 7, -5, 20, buffer.data());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(buffer[i], 0xDEADBEEFu);
    for (int i = 5; i < 20; ++i) EXPECT_EQ(buffer[i], UInt32(i - 5));
    buffer.assign(20, 1);
    clipped_pic_get(pic, 500, 0, 20, buffer.data());  // below the picture
    // Five columns remain from 495, so entry 4 gets column 499 and entry 5 keeps the filler 1.
    // That filler also shows that the read below the picture wrote nothing there.
    clipped_pic_get(pic, 7, 495, 20, buffer.data());
    EXPECT_EQ(buffer[4], 499u);
    EXPECT_EQ(buffer[5], 1u);
}

}  // namespace
