// The image hose into real pictures: which nozzle cell the ranks pick, where it lands, the
// corners of a turned cell worked by hand, the resampled cell, the mask target, what paints
// nothing, and a hose stroke through the engine with undo.
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/Mip/MipResampling.h"
#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/StructuredClone.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "brushes/engine/output/TransparencyCoding.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/SourceTree.h"
#include "tests/brushes/engine/output/LayerPng.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr short kRows = 300, kCols = 500;

// Cell k of the 4 x 3 grid of 10 x 8 cells: its red tells k.
UInt32 cell_colour(int k) { return UInt32(20 + 10 * k) << 16 | 0x4080; }

SInt32 fix(double x) { return SInt32(x * 65536.0); }

class ImageHose : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        InstallMipServices();
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(kRows, kCols, "", kWhite, false);
        // The document itself is painted: a layer kept clear where it is clear weighs paint by
        // its opacity, the document copies a cell exactly.
        lay = doc;
        nozzle = make_picture_scrap(24, 40, 0);
        ASSERT_TRUE(doc && lay && nozzle);
        std::vector<UInt32> row(40);
        for (short r = 0; r < 24; ++r) {
            for (int c = 0; c < 40; ++c) row[size_t(c)] = cell_colour(r / 8 * 4 + c / 10);
            RIP_pb_put(nozzle->pd, r, 0, 40, row.data());
        }
        undo = RIP_instance()->CreatePictureDatabase(kCols, kRows, kWhite, 0, 0, 0);
        copies.planes[0] = undo;
        use_document_pictures(&copies);
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        host.bdef.opacity_animator = host.bdef.grain_animator = kAnimatorNone;
        set_brush_state_opacity(0x10000);
        set_brush_state_grain(0x10000);
        for (UInt32*& b : bufs) b = static_cast<UInt32*>(std::malloc(10 * sizeof(UInt32)));
        buffer_width = 10;
        hose = {4, 10, 8, 12, 1, 1, 1, 0, &buffer_width, &bufs[0], &bufs[1], &bufs[2],
                &ranks[0], &ranks[1], &ranks[2], nozzle};
    }
    void TearDown() override {
        for (UInt32* b : bufs) std::free(b);
        undo->dispose_database();
        use_document_pictures(nullptr);
        dispose_picture_scrap(nozzle);
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    int store(double h, double v, SInt32 r1, SInt32 r2 = 0, SInt32 r3 = 0, SInt32 angle = 0,
              SInt32 scale = 0x10000, bool advance = true) {
        SInt32 pos[2] = {fix(h), fix(v)};
        changed = Rect{0, 0, 0, 0};
        return structured_clone_store(lay, pos, r1, r2, r3, angle, scale, &changed, advance, hose);
    }
    UInt32 pixel(short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(lay->pd, row, col, 1, &p);
        return p & 0x00FFFFFF;
    }
    // The pixels of the layer that are no longer white, as (row, column).
    std::set<std::pair<int, int>> painted() {
        std::set<std::pair<int, int>> out;
        std::vector<UInt32> row(kCols);
        for (short r = 0; r < kRows; ++r) {
            RIP_pb_get(lay->pd, r, 0, kCols, row.data());
            for (int c = 0; c < kCols; ++c)
                if ((row[size_t(c)] & 0x00FFFFFF) != kWhite) out.insert({r, c});
        }
        return out;
    }
    // The nozzle becomes one 40 x 30 cell, its left half red and its right half blue.
    void use_split_cell() {
        dispose_picture_scrap(nozzle);
        nozzle = make_picture_scrap(30, 40, 0);
        std::vector<UInt32> row(40);
        for (int c = 0; c < 40; ++c) row[size_t(c)] = c < 20 ? 0x00FF0000 : 0x000000FF;
        for (short r = 0; r < 30; ++r) RIP_pb_put(nozzle->pd, r, 0, 40, row.data());
        hose = {1, 40, 30, 1, 1, 1, 1, 0, &buffer_width, &bufs[0], &bufs[1], &bufs[2],
                &ranks[0], &ranks[1], &ranks[2], nozzle};
    }

    canvas* doc = nullptr;
    picture* lay = nullptr;
    layer* nozzle = nullptr;
    IPictureDatabase* undo = nullptr;
    DocumentUndoCopies copies;
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
    SInt16 buffer_width = 0;
    UInt32* bufs[3] = {};
    SInt16 ranks[3] = {};
    StructuredCloneParams hose{};
    Rect changed{};
};

TEST_F(ImageHose, TheRanksPickTheCellThatIsPlacedCentredOnThePoint) {
    struct Case {
        SInt16 index_rank, items[3];
        SInt32 ranks[3];
        int cell;
    };
    const Case cases[] = {
        {1, {12, 1, 1}, {0x8000, 0, 0}, 6},
        {2, {4, 3, 1}, {0x8000, 0xFFFF, 0}, 10},          // 2 + 2 x 4
        {3, {2, 2, 3}, {0xFFFF, 0, 0x8000}, 5},           // 1 + 2 x (0 + 1 x 2)
        {7, {4, 3, 1}, {0xFFFF, 0xFFFF, 0xFFFF}, 0},      // no such rank count
    };
    for (const Case& c : cases) {
        hose.index_rank = c.index_rank;
        hose.rank_1_items = c.items[0];
        hose.rank_2_items = c.items[1];
        hose.rank_3_items = c.items[2];
        ASSERT_EQ(store(100.0, 50.0, c.ranks[0], c.ranks[1], c.ranks[2]), 1) << c.cell;
        // The 10 x 8 cell's corner is at the rounded point less half the cell.
        EXPECT_EQ(changed.top, 46);
        EXPECT_EQ(changed.left, 95);
        EXPECT_EQ(changed.bottom, 54);
        EXPECT_EQ(changed.right, 105);
        EXPECT_EQ(pixel(46, 95), cell_colour(c.cell)) << c.cell;
        EXPECT_EQ(pixel(53, 104), cell_colour(c.cell)) << c.cell;
        EXPECT_EQ(pixel(45, 95), kWhite);
        EXPECT_EQ(pixel(53, 105), kWhite);
    }
    // The painted tiles were saved, each named by its column then its row.
    ASSERT_FALSE(host.touches.empty());
    EXPECT_EQ(host.touches[0].col, 0);
    EXPECT_EQ(host.touches[0].row, 0);
    EXPECT_TRUE(host.touches[0].save);
}

TEST_F(ImageHose, RanksWithoutAValueFollowTheirSequence) {
    hose.rank_1_items = 3;
    ranks[0] = 1;
    ASSERT_EQ(store(100.0, 50.0, kHoseRankUnset, 0, 0, 0, 0x10000, false), 1);
    EXPECT_EQ(ranks[0], 1);
    EXPECT_EQ(pixel(50, 100), cell_colour(1));
    for (int expected : {2, 0, 1}) {
        ASSERT_EQ(store(100.0, 50.0, kHoseRankUnset), 1);
        EXPECT_EQ(ranks[0], expected);
        EXPECT_EQ(pixel(50, 100), cell_colour(expected));
    }
}

TEST_F(ImageHose, TheGridSnapsTheCellsCorner) {
    hose.grid = 1;
    ASSERT_EQ(store(23.4, 17.7, 0), 1);
    // Corner (14, 18) moves to the cell grid: 8 x ((14 + 4) / 8), 10 x ((18 + 5) / 10).
    EXPECT_EQ(changed.top, 16);
    EXPECT_EQ(changed.left, 20);
    EXPECT_EQ(changed.bottom, 24);
    EXPECT_EQ(changed.right, 30);
}

TEST_F(ImageHose, ACellOutsideTheNozzleIsRefusedWithItsAlert) {
    hose.rank_1_items = 13;  // cell 12 would be a fourth row the nozzle does not have
    EXPECT_EQ(store(100.0, 50.0, 0xFFFF), 0);
    EXPECT_EQ(store(100.0, 50.0, -0x8000), 0);
    EXPECT_EQ(host.alerts, (std::vector<SInt16>{388, 388}));
    EXPECT_TRUE(host.touches.empty());
    EXPECT_TRUE(painted().empty());
}

TEST_F(ImageHose, NothingIsPaintedWithoutCellsOrRowBuffers) {
    const StructuredCloneParams good = hose;
    std::vector<StructuredCloneParams> bad(5, good);
    bad[0].cols = 0;
    bad[1].item_width = 0;
    bad[2].item_height = -8;
    UInt32* none = nullptr;
    bad[3].structured_clone_buf_2 = &none;
    bad[4].structured_clone_source = nullptr;
    for (size_t i = 0; i < bad.size(); ++i) {
        hose = bad[i];
        EXPECT_EQ(store(100.0, 50.0, 0), 0) << i;
        EXPECT_EQ(store(100.0, 50.0, 0, 0, 0, 0x2000, 0x18000), 0) << i;
    }
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_TRUE(host.touches.empty());
    EXPECT_TRUE(painted().empty());
}

TEST_F(ImageHose, TurnedAndScaledCellsHaveTheCornersWorkedByHand) {
    Afro afro;
    const Rect cell{0, 0, 30, 40};
    const SInt32 src_h = fix(20.5), src_v = fix(15.5);
    // A quarter turn about (100, 50): the cell's top right corner becomes the top.
    Rect b = afro.Prepare(&cell, fix(100), fix(50), src_h, src_v, 0x10000, 0x4000);
    const double quarter[4][2] = {{84.5, 30.5}, {114.5, 30.5}, {114.5, 70.5}, {84.5, 70.5}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(afro.corners[k][0], fix(quarter[k][0])) << k;
        EXPECT_EQ(afro.corners[k][1], fix(quarter[k][1])) << k;
    }
    EXPECT_EQ(b.top, 31);
    EXPECT_EQ(b.left, 85);
    EXPECT_EQ(b.bottom, 71);
    EXPECT_EQ(b.right, 115);
    // The maps take the centres to each other.
    SInt32 back[2];
    const SInt32 centre[2] = {fix(100), fix(50)};
    afro.inverse.TransformPoint(centre, back);
    EXPECT_NEAR(back[0], src_h, 4);
    EXPECT_NEAR(back[1], src_v, 4);

    // Twice the size, unturned: left 100 - 2 x 20.5, top 50 - 2 x 15.5.
    b = afro.Prepare(&cell, fix(100), fix(50), src_h, src_v, 0x20000, 0);
    EXPECT_EQ(b.top, 19);
    EXPECT_EQ(b.left, 59);
    EXPECT_EQ(b.bottom, 79);
    EXPECT_EQ(b.right, 139);
    // A scale below 1/256 counts as 1/256.
    afro.Prepare(&cell, fix(100), fix(50), src_h, src_v, 100, 0);
    EXPECT_EQ(afro.scale_h, 256);
    EXPECT_EQ(afro.scale_v, 256);
}

TEST_F(ImageHose, ATurnedCellIsResampledOntoItsRectangleAlone) {
    use_split_cell();
    ASSERT_EQ(store(100.0, 50.0, 0, 0, 0, 0x4000), 1);
    EXPECT_EQ(changed.top, 31);
    EXPECT_EQ(changed.left, 85);
    EXPECT_EQ(changed.bottom, 71);
    EXPECT_EQ(changed.right, 115);
    // Turned a quarter, the blue right half lies above the red left half.
    EXPECT_EQ(pixel(35, 100), 0x000000FFu);
    EXPECT_EQ(pixel(65, 100), 0x00FF0000u);
    // Every pixel of the rectangle is painted and none outside it.
    const auto p = painted();
    EXPECT_EQ(p.size(), 40u * 30u);
    for (const auto& [r, c] : p) {
        EXPECT_TRUE(r >= 31 && r < 71 && c >= 85 && c < 115) << r << "," << c;
    }
    keep_plane_png(lay->pd, kRows, kCols, "hose_turned");
}

TEST_F(ImageHose, AScaledCellIsSampledFromTheNozzlesPyramidByIndex) {
    nozzle->mip = new Mip;
    nozzle->mip->Create(nozzle, false, 4, 3);
    nozzle->mip->UpdateAll(nullptr);
    ASSERT_GT(nozzle->mip->LevelCount(), 1);
    ASSERT_EQ(store(100.0, 50.0, 0x8000, 0, 0, 0, 0x8000), 1);  // cell 6 at half size
    EXPECT_EQ(changed.bottom - changed.top, 4);
    EXPECT_EQ(changed.right - changed.left, 5);
    EXPECT_EQ(pixel(50, 100), cell_colour(6));
}

TEST_F(ImageHose, OpacityBelowFullMixesTheCellIn) {
    hose.rank_1_items = 1;  // cell 0, red 20
    set_brush_state_opacity(0x8000);
    ASSERT_EQ(store(100.0, 50.0, 0), 1);
    const UInt32 p = pixel(50, 100);
    EXPECT_NEAR(double(p >> 16), (255 + 20) / 2.0, 2);
    EXPECT_NEAR(double((p >> 8) & 0xFF), (255 + 0x40) / 2.0, 2);
    ASSERT_EQ(store(200.0, 50.0, 0, 0, 0, 0x1000), 1);  // and turned
    EXPECT_NEAR(double(pixel(50, 200) >> 16), (255 + 20) / 2.0, 2);
    set_brush_state_opacity(0x10000);
    ASSERT_EQ(store(300.0, 50.0, 0), 1);
    EXPECT_EQ(pixel(50, 300), cell_colour(0));
}

TEST_F(ImageHose, OnALayerTheCellPaintsItsTransparencyOrKeepsToTheSelection) {
    static const TransparencyCoding coding{trans_mask_decode, trans_mask_load, trans_mask_store};
    install_transparency_coding(&coding);
    layer* clear = make_picture_scrap(kRows, kCols, 0xFF000000);  // wholly transparent
    ASSERT_NE(clear, nullptr);
    host.main_drawing_picture = clear;
    auto at = [&](short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(clear->pd, row, col, 1, &p);
        return p;
    };
    SInt32 pos[2] = {fix(100), fix(50)};
    pBSR->write_transparency = 1;
    ASSERT_EQ(structured_clone_store(clear, pos, 0x8000, 0, 0, 0, 0x10000, &changed, true, hose), 1);
    // The opaque cell makes the layer opaque there, in the cell's colour.
    const UInt32 p = at(50, 100);
    EXPECT_EQ(p >> 24, 0u);
    for (int s : {16, 8, 0})
        EXPECT_NEAR(double((p >> s) & 0xFF), double((cell_colour(6) >> s) & 0xFF), 1) << s;
    EXPECT_EQ(at(50, 120), 0xFF000000u);
    // Kept to the selection: a row outside it takes nothing, a row inside it the cell. The
    // selection is the document's own top byte, as the program's host reads it.
    auto select = [&](UInt8 byte) {
        std::vector<UInt32> row(kCols);
        for (short r = 0; r < kRows; ++r) {
            RIP_pb_get(doc->pd, r, 0, kCols, row.data());
            for (UInt32& w : row) w = (w & 0x00FFFFFFu) | UInt32(byte) << 24;
            RIP_pb_put(doc->pd, r, 0, kCols, row.data());
        }
    };
    host.main_buffer = doc;
    pBSR->write_transparency = 0;
    pBSR->mask_mode = 2;
    pBSR->masked_target = 1;
    select(0);
    SInt32 away[2] = {fix(300), fix(50)};
    ASSERT_EQ(structured_clone_store(clear, away, 0x8000, 0, 0, 0, 0x10000, &changed, true, hose), 1);
    EXPECT_EQ(at(50, 300), 0xFF000000u);
    select(255);
    SInt32 turned[2] = {fix(400), fix(50)};
    ASSERT_EQ(structured_clone_store(clear, turned, 0x8000, 0, 0, 0x800, 0x10000, &changed, true, hose), 1);
    EXPECT_NEAR(double((at(50, 400) >> 16) & 0xFF), double(cell_colour(6) >> 16), 2);
    EXPECT_EQ(at(50, 400) >> 24, 0xFFu);  // the layer's transparency as it was
    pBSR->mask_mode = 1;
    pBSR->masked_target = 0;
    install_transparency_coding(nullptr);
    dispose_picture_scrap(clear);
}

TEST_F(ImageHose, ASelectedChannelTakesTheCellsGreyOnBothRoads) {
    picture_database channel;
    ASSERT_TRUE(new_mask_plane(channel, kCols, kRows, 0));
    mask_entry entry;
    host.selected_mask = &entry;
    host.mask_kind = 2;
    host.mask_database = channel;
    host.main_buffer = doc;
    ASSERT_EQ(store(100.0, 50.0, 0x8000), 1);  // cell 6
    ASSERT_EQ(store(300.0, 150.0, 0x8000, 0, 0, 0x3000, 0x18000), 1);
    const UInt32 c = cell_colour(6);
    const int grey = (30 * int(c >> 16) + 59 * 0x40 + 11 * 0x80 + 50) / 100;
    UInt8 k[2] = {};
    RIP_pb_get_mask_packed(channel, 50, 100, 1, &k[0], false);
    RIP_pb_get_mask_packed(channel, 150, 300, 1, &k[1], false);
    EXPECT_EQ(k[0], grey);
    EXPECT_EQ(k[1], grey);
    // The colour stays, and the mask's tiles (960 pixels wide) were the ones saved.
    EXPECT_TRUE(painted().empty());
    ASSERT_FALSE(host.touches.empty());
    for (const auto& t : host.touches) {
        EXPECT_EQ(t.db, static_cast<IPictureDatabase*>(channel));
        EXPECT_EQ(t.col, 0);
    }
    host.selected_mask = nullptr;
    host.main_buffer = nullptr;
    channel.dispose();
}

TEST_F(ImageHose, AHoseStrokeLaysCellsInSequenceAndUndoes) {
    BrushDefinition& b = host.bdef;
    b.stroke_type = 3;
    b.rank1_animator = kAnimatorSequential;
    b.rank2_animator = b.rank3_animator = kAnimatorNone;
    b.radius_animator = b.angle_animator = kAnimatorNone;
    b.radius = 4.5f;  // the mean cell side over two: the cells keep their size
    b.min_radius_fraction = 1.0f;
    b.advance = 2.0f;
    b.opacity = b.grain = 1.0f;
    b.base_angle = b.delta_angle = b.min_angle = 0;
    StrokeParams params{};
    std::vector<BrushSavePnt> path;
    for (int h = 40; h <= 440; h += 20) path.push_back({fix(h), fix(120.0), 0, 0x10000, 0, 0, 0, 0});
    run_stroke(path, params, hose);
    ASSERT_GT(host.dab_rects.size(), 5u);
    std::set<UInt32> colours;
    for (short c = 40; c < 440; ++c) colours.insert(pixel(120, c));
    EXPECT_GE(colours.size(), 6u);
    EXPECT_EQ(colours.count(cell_colour(1)), 1u);
    EXPECT_EQ(colours.count(cell_colour(2)), 1u);
    // The stroke crosses into the second tile column of the first tile row, and only that.
    std::set<std::pair<int, int>> tiles;
    for (const auto& t : host.touches) tiles.insert({t.col, t.row});
    EXPECT_EQ(tiles, (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
    Rect restored = {32767, 32767, -32767, -32767};
    lay->pd->SwapTileArrays(undo, false, restored);
    EXPECT_TRUE(painted().empty());
}

TEST_F(ImageHose, TheShippedVariantLaysTurnedCellsAlongADiagonalStroke) {
    use_split_cell();
    std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes/Basics/Image Hose.xml"));
    ASSERT_TRUE(host.bdef.open_from_XML(in, "Image Hose"));
    EXPECT_EQ(host.bdef.stroke_type, 3);
    StrokeParams params{};
    std::vector<BrushSavePnt> path;
    for (int k = 0; k <= 10; ++k)
        path.push_back({fix(100 + 15 * k), fix(100 + 15 * k), 0, 0x10000, 0, 0, 0, 0});
    run_stroke(path, params, hose);
    ASSERT_GT(host.dab_rects.size(), 2u);
    // Turned an eighth once the pen moves, each cell's rectangle is wider and taller than the
    // cell itself.
    for (size_t i = 1; i < host.dab_rects.size(); ++i) {
        const Rect& r = host.dab_rects[i];
        EXPECT_GT(r.right - r.left, 46);
        EXPECT_GT(r.bottom - r.top, 46);
    }
    std::set<UInt32> colours;
    for (const auto& [r, c] : painted()) colours.insert(pixel(short(r), short(c)));
    EXPECT_EQ(colours.count(0x00FF0000u), 1u);
    EXPECT_EQ(colours.count(0x000000FFu), 1u);
    keep_plane_png(lay->pd, kRows, kCols, "hose_variant");
    Rect restored = {32767, 32767, -32767, -32767};
    lay->pd->SwapTileArrays(undo, false, restored);
    EXPECT_TRUE(painted().empty());
}

}  // namespace
