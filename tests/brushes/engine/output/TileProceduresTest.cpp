/*
 * Calls regular_tile and grain_tile directly on tiles of a 500 by 500 picture, passing hand-built
 * tile records, so no tile walk takes part. In the clipping, kind and mask tests a recorder stands
 * in the vectorproc or impastovectorproc slot, and the assertions read the runs it collected in
 * gRuns. The last test installs the real pen_opacity and flat_overwrite and compares the whole
 * tile with a pixel-by-pixel model. Slots and host fields are global state, so a test sets them
 * before its call and mask settings go back to their usual values afterwards.
 */
#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/TileWalker.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/OpacityFormula.h"
#include "tests/brushes/engine/output/TestPens.h"

namespace {

// A copy of the message fields taken during the call. The tests compare the pointers as addresses
// and never read through them, so what the rows hold later does not matter.
struct Run {
    SInt16 x, y, count;
    UInt16 flags;
    UInt32* dest;
    UInt32* mask;
    UInt32* depth;
    bool grain;
};
// Global because the procedure slots take plain functions, which cannot carry a fixture pointer. A
// test that paints twice and counts runs must clear it in between.
std::vector<Run> gRuns;

void record_run(VectorBrushMessage* m, BrushStateRec*) {
    gRuns.push_back(
        {m->x, m->y, m->count, m->flags, m->dest, m->mask, m->depth, m->grain != nullptr});
}

// Stands in for the host's row reader. It fills the whole requested run with one value and insists
// on plane 5, so a request for another plane fails the test that installed it.
SInt16 selection_row(picture*, PictureLayerType plane, SInt16, SInt16, SInt16 count, UInt32* out) {
    EXPECT_EQ(plane, 5);
    for (int i = 0; i < count; ++i) out[i] = 0x80000000;
    return 0;
}

// Gives each test a fresh database and the recorder in vectorproc. A test that wants real painting
// must replace vectorproc after SetUp has run.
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
        // Tests here overwrite vectorproc, so set_pen_type runs before the base fixture is torn
        // down.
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
        // The size stays 240 even for a tile that hangs over the picture's edge. Cutting at column
        // 500 therefore has to come from the host's picture size, not from this record.
        t.width = t.height = 240;
        t.col = col;
        t.row = row;
        return t;
    }
    IPictureDatabase* db = nullptr;
    int page = 0;
    // The address of an int serves as an opaque picture handle; there is no picture object behind
    // it.
    picture* pic = reinterpret_cast<picture*>(&page);
};

TEST_F(TileProcedures, ADabIsCutToItsOverlapWithTheTile) {
    TestPen pen(20, 20, 10, 10);
    tileinfo t = tile(0, 0);
    // The point is the dab's top-left corner in the tile, vertical first; the pen's own origin of
    // 10, 10 is not applied again. Rows -10 to 9 leave 0 to 9, and columns 230 to 249 leave 230 to
    // 239, hence ten runs of ten pixels.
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
    // x is a picture coordinate, the tile's 480 plus column 0, while the count stops at picture
    // column 499.
    EXPECT_EQ(gRuns[0].x, 480);
    gRuns.clear();
    // Tile column 20 is picture column 500, the first one outside, so the dab yields no run at
    // all, not runs of zero length.
    regular_tile(pen.header(), Point{0, 20}, &t, pic, &host.BSR);
    EXPECT_TRUE(gRuns.empty());
}

TEST_F(TileProcedures, OnlyColourAndDepthWalksArePainted) {
    TestPen pen(4, 4, 0, 0);
    // Both procedures get the same three kinds, since each has to turn them away itself.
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
    // With a no-op in the colour slot, the four recorded runs can only have come through
    // impastovectorproc.
    vectorproc = vector_nop;
    regular_tile(pen.header(), Point{1, 2}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 4u);
    // The dab starts at row 1, column 2 of the tile, which is pixel 1 * 240 + 2 of the depth
    // plane.
    EXPECT_EQ(gRuns[0].depth, t.tile[2]->GetData() + 240 + 2);
    impastovectorproc = nullptr;
    depth->dispose_database();
}

TEST_F(TileProcedures, GrainAndSelectionRowsComeWithEachRun) {
    // These two settings show up together in the run's flags: the mask mode 2 in the low bits and
    // 0x8000 for the selection, giving 0x8002.
    host.BSR.masked_target = 1;
    host.BSR.mask_mode = 2;
    glbFunc.zvtGetPictureRow = selection_row;
    TestPen pen(2, 5, 0, 0);
    tileinfo t = tile(1, 1);
    grain_tile(pen.header(), Point{3, 7}, &t, pic, &host.BSR);
    ASSERT_EQ(gRuns.size(), 2u);
    EXPECT_EQ(gRuns[0].flags, 0x8002);
    EXPECT_TRUE(gRuns[0].grain);
    // With a selection the mask points into the shared row buffer at the run's tile column, so
    // mask and destination advance in step from column 7.
    EXPECT_EQ(gRuns[0].mask, frisket_tile_row + 7);
    EXPECT_EQ(gRuns[0].x, 240 + 7);
    EXPECT_EQ(gRuns[1].y, 240 + 4);
    glbFunc.zvtGetPictureRow = nullptr;
    host.BSR.masked_target = 0;
    host.BSR.mask_mode = 1;
}

TEST_F(TileProcedures, OpacityDabsFollowThePixelFormulaInEveryShapeAndPlace) {
    // Dabs of every width around the eight-pixel blocks, with uncovered edge rows and columns
    // and gaps, cut by the tile's and the picture's edges and ending on the tile's last pixels,
    // by the overwrite and opacity methods in each mask mode (the pixel's own alpha as the
    // mask): each covered pixel of the dab's part in the tile changes by its method's formula,
    // the opacity method's taking the next dither token in row order, and no other pixel of
    // the tile changes.
    struct Case {
        SInt16 rows, cols, v, h;  // the dab and its top-left corner in the tile
        SInt16 col, row;          // the tile
        int pad;                  // uncovered rows and columns around the covered part
    };
    const Case cases[] = {
        {1, 1, 5, 5, 0, 0, 0},      {2, 3, 0, 0, 0, 0, 0},       {3, 5, 9, 9, 0, 0, 1},
        {6, 6, 10, 20, 0, 0, 2},    {6, 6, 234, 234, 0, 0, 2},   {5, 4, 235, 236, 0, 0, 0},
        {7, 9, 100, 3, 0, 0, 1},    {12, 12, 50, 50, 0, 0, 3},   {12, 12, 228, 228, 0, 0, 0},
        {16, 16, 8, 224, 0, 0, 0},  {16, 17, 224, 223, 0, 0, 1}, {20, 20, -6, -7, 1, 1, 2},
        {9, 30, 231, 210, 0, 0, 1}, {3, 41, 1, 199, 0, 0, 0},    {40, 40, 220, 220, 0, 0, 3},
        {33, 33, 100, 5, 2, 0, 2},  {6, 6, 2, 18, 2, 0, 2},      {17, 16, 3, 3, 0, 0, 4},
        {30, 40, 50, 235, 0, 0, 2}, {30, 40, 50, -36, 0, 0, 2},
    };
    RIP::RRandomData* table = RIP::RRandomData::instance();
    // Both the model and the painting take their dither tokens from this table, so the test stops
    // here if it is not there.
    ASSERT_TRUE(table->table);
    host.BSR.write_transparency = 0;
    set_brush_state_opacity(0xB000);
    set_brush_state_cur_color(0x00FF2080);
    // Seeded once for all rounds: the sequence repeats from one test run to the next, yet every
    // round gets new coverage and pixels.
    TestRandom random{777};
    for (bool opacity : {true, false})
        for (SInt16 mode : {1, 2, 3})
            for (int round = 0; round < 4; ++round) {
                // The mask byte read from the document buffer itself, or from the layer.
                host.main_drawing_picture = reinterpret_cast<picture*>(&page);
                // Even rounds make picture and buffer the same pointer, odd rounds make them
                // differ.
                host.main_drawing_buffer = reinterpret_cast<picture*>(&page + round % 2);
                host.BSR.mask_mode = UInt8(mode);
                vectorproc = opacity ? pen_opacity : flat_overwrite;
                for (const Case& c : cases) {
                    // Coverage starts at 0, so the pad rows and columns stay uncovered. The 6 by 6
                    // dab at column 18 of tile column 2 covers just columns 20 and 21, past the
                    // picture's edge at 20, so it must change nothing.
                    TestPen pen(c.rows, c.cols, 0, 0, 0);
                    for (int i = c.pad; i < c.rows - c.pad; ++i)
                        for (int j = c.pad; j < c.cols - c.pad; ++j)
                            pen.bytes[8 + i * c.cols + j] = random() % 4 == 0 ? 0 : UInt8(random());
                    tileinfo t = tile(c.col, c.row);
                    UInt32* data = t.tile[0]->GetData();
                    for (int i = 0; i < 240 * 240; ++i) data[i] = random() ^ (random() << 16);
                    // Copied before painting. The model edits this copy, so pixels it skips must
                    // still hold their random values in the painted tile.
                    std::vector<UInt32> want(data, data + 240 * 240);
                    const int right = std::min(240, 500 - c.col * 240),
                              bottom = std::min(240, 500 - c.row * 240);
                    // A copy of the table's position. The model advances the copy and leaves the
                    // table alone, so the painting that follows starts from the same token.
                    SInt32* at = table->next;
                    for (int y = std::max(0, int(c.v)); y < std::min(bottom, c.v + c.rows); ++y)
                        for (int x = std::max(0, int(c.h)); x < std::min(right, c.h + c.cols);
                             ++x) {
                            const UInt8 cov = pen.bytes[8 + (y - c.v) * c.cols + (x - c.h)];
                            UInt32& q = want[y * 240 + x];
                            // Skipping comes before next_token, so an uncovered pixel uses up no
                            // token. Taking one here would shift the dither of every later covered
                            // pixel.
                            if (cov == 0) continue;
                            const SInt32 w =
                                formula_weight(opacity, mode, cov, UInt8(q >> 24), host.BSR);
                            blend_formula(q, w, opacity ? next_token(at, *table) : 16384,
                                          0x00FF2080);
                        }
                    regular_tile(pen.header(), Point{c.v, c.h}, &t, pic, &host.BSR);
                    const auto where = ::testing::Message()
                                       << (opacity ? "opacity" : "overwrite") << " mode " << mode
                                       << ", " << c.rows << "x" << c.cols << " at " << c.v << ","
                                       << c.h;
                    EXPECT_TRUE(std::equal(want.begin(), want.end(), data)) << where;
                    // Equal pixels are not enough: the painting must also leave the table where
                    // the model ended. For overwrite that means it has not moved.
                    EXPECT_EQ(table->next, at) << where;
                }
            }
    host.BSR.mask_mode = 1;
}

}  // namespace
