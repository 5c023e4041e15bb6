// The shipped Blenders and the shipped rake read from their files and stroked through the stroke
// entries into a layer of a real document: the Blenders pull the colour stripes under them
// along the stroke, the rake lays separate bristle lines, and each stroke is undone exactly.
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ClassicBristles.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"
#include "tests/SourceTree.h"
#include "tests/brushes/engine/DocumentHost.h"
#include "tests/brushes/engine/EngineTestHost.h"
#include "tests/brushes/engine/output/LayerPng.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF, kRed = 0x00C02020, kBlue = 0x002040C0, kInk = 0x00808080;
constexpr short kHeight = 300, kWidth = 500, kStripe = 8;

class SmearStroke : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        IRIP::GetTileManager()->SetPhysicalMemoryUsage(50);
        saved_rip = rip;
        rip = RIP_instance();
        doc = make_picture(kHeight, kWidth, "", kWhite, false);
        ASSERT_NE(doc, nullptr);
        lay = make_picture_scrap(kHeight, kWidth, kWhite);
        ASSERT_NE(lay, nullptr);
        for (IPictureDatabase*& c : copies.planes)
            c = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        use_document_pictures(&copies);
        InstallMipServices();
        ASSERT_TRUE(init_cubic_tables());
        host.main_drawing_picture = lay;
        host.main_drawing_buffer = doc;
        host.main_drawing_undo = &undo_on;
        params.direc = &host.stroke_direc;
        ASSERT_TRUE(init_bristles());
    }
    void TearDown() override {
        dispose_brush();
        use_document_pictures(nullptr);
        RIP_SetPictureAccess(nullptr);
        RIP_SetMipResampling(MipResampling{nullptr, nullptr, nullptr});
        picture::destroy_mip = nullptr;
        for (IPictureDatabase* c : copies.planes) c->dispose_database();
        dispose_picture_scrap(lay);
        dispose_picture(doc);
        rip = saved_rip;
        EngineTest::TearDown();
    }
    void variant(const std::string& category, const std::string& name) {
        std::ifstream in(SourceTreePath("resources/brushes/Lumivar Brushes/" + category + "/" + name + ".xml"));
        ASSERT_TRUE(host.bdef.open_from_XML(in, name.c_str())) << name;
        set_pen_type();
        ASSERT_EQ(build_brush(nullptr, nullptr), kBuildBrushDone) << name;
        set_brush_state_cur_color(kInk);
        host.fore_rgb_color = kInk;
    }
    void stripes() {
        std::vector<UInt32> row(kWidth);
        for (int c = 0; c < kWidth; ++c) row[c] = (c / kStripe) % 2 ? kBlue : kRed;
        for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
    }
    void stroke(double v, double from = 100, double to = 300) {
        std::vector<BrushSavePnt> path;
        SInt32 t = 0;
        for (double h = from; h <= to; h += 4)
            path.push_back({SInt32(h * 65536), SInt32(v * 65536), t += 2, 0x10000, 0, 0, 0, 0});
        *glbLumivar.last_dab_color = stroke_wells_init(&path[0], pBSR->cur_color, false, false);
        run_stroke(path, params, clone);
    }
    std::vector<UInt32> layer_pixels() {
        std::vector<UInt32> all(kHeight * kWidth);
        for (short r = 0; r < kHeight; ++r) RIP_pb_get(lay->pd, r, 0, kWidth, all.data() + r * kWidth);
        return all;
    }
    UInt32 at(short row, short col) {
        UInt32 p = 0;
        RIP_pb_get(lay->pd, row, col, 1, &p);
        return p & 0x00FFFFFF;
    }
    // The stroke is taken back from the undo record's copy: the layer is what it was.
    void undo_gives_back(const std::vector<UInt32>& before) {
        Rect changed = {32767, 32767, -32767, -32767};
        lay->pd->SwapTileArrays(copies.planes[0], false, changed);
        EXPECT_TRUE(layer_pixels() == before);
    }

    canvas* doc = nullptr;
    layer* lay = nullptr;
    DocumentUndoCopies copies;
    int undo_on = 1;
    IRIP* saved_rip = nullptr;
    StrokeParams params{};
    StructuredCloneParams clone{};
};

// Dragged to the right over the stripes, each Blender carries the colours behind each dab on
// over the next stripes: along the stroke's middle they no longer alternate from red to blue,
// while away from the stroke nothing changes.
TEST_F(SmearStroke, TheShippedBlendersDragTheStripesAlongTheStroke) {
    for (const char* name : {"Hard Blender", "Grainy Hard Blender", "Just Add Water", "Grainy Water"}) {
        SCOPED_TRACE(name);
        stripes();
        const std::vector<UInt32> before = layer_pixels();
        copies.planes[0]->dispose_database();
        copies.planes[0] = RIP_instance()->CreatePictureDatabase(kWidth, kHeight, 0, 0, 0, 0);
        host.touches.clear();
        variant("Blenders", name);
        stroke(150);
        keep_plane_png(lay->pd, kHeight, kWidth, (std::string("blender ") + name).c_str());
        int changed = 0, low = 255, high = 0;
        for (short c = 160; c < 280; ++c) {
            const UInt32 p = at(150, c);
            changed += p != before[150 * kWidth + c];
            low = std::min(low, int((p >> 16) & 0xFF));
            high = std::max(high, int((p >> 16) & 0xFF));
        }
        EXPECT_GT(changed, 100);
        EXPECT_LT(high - low, 0xC0 - 0x20) << low << " .. " << high;
        EXPECT_EQ(at(100, 200), before[100 * kWidth + 200]);
        EXPECT_EQ(at(150, 400), before[150 * kWidth + 400]);
        ASSERT_FALSE(host.touches.empty());
        for (const auto& t : host.touches) EXPECT_TRUE(t.save);
        undo_gives_back(before);
    }
}

// Dragged from bare paper straight across a band of paint, each Blender moves the band's paint
// along and mixes it: what lay at the stroke's start is not carried through the band (no
// channel of paper through it), and the paint reaches past the band's far edge. On bare paper
// a Blender lays no more than its own tint once (none, untinted), however closely its dabs lie.
TEST_F(SmearStroke, TheShippedBlendersMoveThePaintTheyMeetAndLayNoGreyOnPaper) {
    constexpr UInt32 kDark = 0x002A2A2A;
    constexpr short kBandFrom = 200, kBandTo = 260;
    struct Case {
        const char* name;
        double tint;  // the variant's opacity: how far one dab tints toward the colour
    } cases[] = {{"Hard Blender", 0.03},
                 {"Grainy Hard Blender", 0.03},
                 {"Just Add Water", 0},
                 {"Grainy Water", 0}};
    auto red_of = [](UInt32 p) { return int((p >> 16) & 0xFF); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool band : {true, false}) {
            std::vector<UInt32> row(kWidth);
            for (int col = 0; col < kWidth; ++col)
                row[col] = band && col >= kBandFrom && col < kBandTo ? kBlue : kWhite;
            for (short r = 0; r < kHeight; ++r) RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
            variant("Blenders", c.name);
            set_brush_state_cur_color(kDark);
            host.fore_rgb_color = kDark;
            stroke(150, 100, 340);
            keep_plane_png(
                lay->pd, kHeight, kWidth,
                (std::string("blender across ") + (band ? "a band " : "paper ") + c.name).c_str());
            if (band) {
                // Along the stroke's middle the band's far half keeps paint, nearer its blue than
                // the paper's white, and the paint moved on past the band's end.
                int wiped = 0, moved = 0;
                for (short r = 146; r <= 154; ++r) {
                    for (short col = kBandFrom + 30; col < kBandTo; ++col)
                        wiped += red_of(at(r, col)) > 0x90;
                    for (short col = kBandTo; col < kBandTo + 20; ++col)
                        moved += red_of(at(r, col)) < 0xE0;
                }
                EXPECT_EQ(wiped, 0);
                EXPECT_GT(moved, 20);
            } else {
                const int lowest = int(std::lround(255 - c.tint * (255 - 0x2A))) - 1;
                int darkest = 255;
                for (short r = 100; r < 200; ++r)
                    for (short col = 80; col < 380; ++col)
                        darkest = std::min(darkest, red_of(at(r, col)));
                EXPECT_GE(darkest, lowest);
            }
        }
    }
}

// The interpolating Blenders take a dab's samples from the program's run entry, which reads
// what they reach as one block; the stroke is the same, pixel for pixel, as with the samples
// taken one position at a time.
TEST_F(SmearStroke, BlendersPaintTheSameThroughTheRunEntry) {
    ASSERT_NE(glbFunc.zvtGetPicturePixelsInterp, nullptr);
    const auto run_entry = glbFunc.zvtGetPicturePixelsInterp;
    std::vector<UInt32> row(kWidth);
    for (const char* name : {"Just Add Water", "Grainy Water", "Hard Blender"}) {
        SCOPED_TRACE(name);
        std::vector<UInt32> result[2];
        for (int one_by_one = 0; one_by_one < 2; ++one_by_one) {
            for (short r = 0; r < kHeight; ++r) {
                for (int c = 0; c < kWidth; ++c) row[c] = (UInt32(c * 7 + r * 13) * 2654435761u) & 0x00FFFFFFu;
                RIP_pb_put(lay->pd, r, 0, kWidth, row.data());
            }
            glbFunc.zvtGetPicturePixelsInterp = one_by_one ? nullptr : run_entry;
            variant("Blenders", name);
            host.stroke_direc = 0;
            stroke(150, 20, 480);
            stroke(60);
            result[one_by_one] = layer_pixels();
        }
        glbFunc.zvtGetPicturePixelsInterp = run_entry;
        int wrong = 0;
        for (size_t k = 0; k < result[0].size(); ++k) wrong += result[0][k] != result[1][k];
        EXPECT_EQ(wrong, 0);
    }
}

// Across the middle of the stroke the rake leaves painted lines with paper between them.
TEST_F(SmearStroke, TheShippedRakeLaysSeparateBristleLines) {
    const std::vector<UInt32> before = layer_pixels();
    variant("Basics", "Bristle Rake");
    stroke(150);
    keep_plane_png(lay->pd, kHeight, kWidth, "rake");
    int lines = 0;
    bool in_line = false;
    for (short r = 110; r < 190; ++r) {
        const bool painted = at(r, 200) != kWhite;
        if (painted && !in_line) ++lines;
        in_line = painted;
    }
    EXPECT_GE(lines, 5);
    EXPECT_LE(lines, 7);
    EXPECT_EQ(at(150, 60), kWhite);
    EXPECT_EQ(at(100, 200), kWhite);
    EXPECT_EQ(host.undo_starts, 1);
    undo_gives_back(before);
}

// The program's pixel and row entries on a real layer: rows clipped to the picture, edge
// pixels for positions beyond it, a pixel centre read back exactly, the read-only numbers
// refused, and the depth touch reaching the depth plane as well.
TEST_F(SmearStroke, ThePictureEntriesReadAndWriteTheLayersPlanes) {
    stripes();
    UInt32 row[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(glbFunc.zvtPutPictureRow(lay, 0, 10, -2, 6, row), 0);
    EXPECT_EQ(at(10, 0), 3u);
    EXPECT_EQ(at(10, 3), 6u);
    EXPECT_NE(glbFunc.zvtPutPictureRow(lay, 2, 10, 0, 6, row), 0);
    EXPECT_NE(glbFunc.zvtPutPictureRow(lay, 5, 10, 0, 6, row), 0);
    UInt32 out[3] = {9, 9, 9};
    EXPECT_EQ(glbFunc.zvtGetPictureRow(lay, 0, 10, kWidth - 1, 3, out), 0);
    EXPECT_EQ(out[0], (((kWidth - 1) / kStripe) % 2) ? kBlue : kRed);
    EXPECT_EQ(out[1], 0u);
    UInt32 p = 0;
    EXPECT_EQ(glbFunc.zvtGetPicturePixel(lay, 0, &p, -5, 10), 0);
    EXPECT_EQ(p, 3u);
    EXPECT_EQ(glbFunc.zvtGetPicturePixelInterp(lay, 0, &p, 20 * 65536 + 32768, 40 * 65536 + 32768), 0);
    EXPECT_EQ(p & 0x00FFFFFF, kRed);
    EXPECT_NE(glbFunc.zvtGetPicturePixel(lay, 2, &p, 0, 0), 0);

    ASSERT_TRUE(picture_database::new_database(lay->dd, lay, kWidth, kHeight, lay->pd));
    host.touches.clear();
    Rect r{250, 230, 260, 250};  // across a tile edge
    EXPECT_EQ(glbFunc.zvtTouchRect(&r, lay, 4), 0);
    int colour = 0, depth = 0;
    for (const auto& t : host.touches) {
        colour += t.db == lay->pd.get();
        depth += t.db == lay->dd.get();
        EXPECT_TRUE(t.save);
    }
    EXPECT_EQ(colour, 2);
    EXPECT_EQ(depth, 2);
}

// The rows entries read and write each row as the row entries do: across tile edges and past
// every edge of the picture.
TEST_F(SmearStroke, TheRowsEntriesReadAndWriteWhatEachRowDoes) {
    stripes();
    ASSERT_NE(glbFunc.zvtGetPictureRows, nullptr);
    struct Case {
        PictureLayerType plane;
        SInt16 row, rows, column, count;
    } cases[] = {{0, 230, 20, 225, 30}, {0, -3, 8, -4, 12}, {0, kHeight - 5, 9, kWidth - 7, 12},
                 {0, -2, kHeight + 4, 0, kWidth}, {0, kHeight, 2, 0, 4}, {0, 236, 8, 236, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << " at " << c.row << "," << c.column);
        std::vector<UInt32> block(size_t(c.rows) * size_t(c.count), 7u), row(size_t(c.count));
        EXPECT_EQ(glbFunc.zvtGetPictureRows(lay, c.plane, c.row, c.rows, c.column, c.count, block.data()), 0);
        for (SInt16 r = 0; r < c.rows; ++r) {
            std::fill(row.begin(), row.end(), 7u);
            EXPECT_EQ(glbFunc.zvtGetPictureRow(lay, c.plane, SInt16(c.row + r), c.column, c.count, row.data()), 0);
            EXPECT_TRUE(std::equal(row.begin(), row.end(), block.begin() + size_t(r) * size_t(c.count))) << "row " << r;
        }
    }
    ASSERT_NE(glbFunc.zvtPutPictureRows, nullptr);
    auto picture_pixels = [&] {
        std::vector<UInt32> all(size_t(kHeight) * kWidth);
        for (short r = 0; r < kHeight; ++r)
            glbFunc.zvtGetPictureRow(lay, 0, r, 0, kWidth, all.data() + size_t(r) * kWidth);
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "written at " << c.row << "," << c.column);
        std::vector<UInt32> block(size_t(c.rows) * size_t(c.count));
        std::iota(block.begin(), block.end(), 0x10000u);
        stripes();
        EXPECT_EQ(glbFunc.zvtPutPictureRows(lay, 0, c.row, c.rows, c.column, c.count, block.data()),
                  0);
        const std::vector<UInt32> by_block = picture_pixels();
        stripes();
        for (SInt16 r = 0; r < c.rows; ++r)
            glbFunc.zvtPutPictureRow(lay, 0, SInt16(c.row + r), c.column, c.count,
                                     block.data() + size_t(r) * c.count);
        EXPECT_TRUE(by_block == picture_pixels());
    }
    UInt32 px[4] = {};
    EXPECT_NE(glbFunc.zvtPutPictureRows(lay, 2, 0, 2, 0, 2, px), 0);
    EXPECT_NE(glbFunc.zvtPutPictureRows(lay, 5, 0, 2, 0, 2, px), 0);
}


// Dragged down across a thin band of paint, narrower than the brush, each Blender moves the
// band's paint on below it and carries no paper through it: of the band's lower half under the
// stroke no pixel ends nearer the paper's white than the paint it held.
TEST_F(SmearStroke, TheShippedBlendersDraggedAcrossAThinBandWipeNoPaperThroughIt) {
    constexpr short kX = 250, kY = 150, kHalf = 6, kReach = 16;
    auto sum = [](UInt32 p) { return int(p & 0xFF) + int(p >> 8 & 0xFF) + int(p >> 16 & 0xFF); };
    for (const char* name : {"Hard Blender", "Grainy Hard Blender", "Just Add Water", "Grainy Water"}) {
        SCOPED_TRACE(name);
        std::vector<UInt32> row(kWidth, kWhite), band(kWidth, kWhite);
        std::fill(band.begin() + 150, band.begin() + 350, kBlue);
        for (short r = 0; r < kHeight; ++r)
            RIP_pb_put(lay->pd, r, 0, kWidth, (std::abs(r - kY) <= kHalf ? band : row).data());
        const std::vector<UInt32> before = layer_pixels();
        variant("Blenders", name);
        std::vector<BrushSavePnt> path;
        SInt32 t = 0;
        for (double v = kY - 45; v <= kY + 45; v += 3.75)
            path.push_back({SInt32(kX * 65536), SInt32(v * 65536), t += 2, 0x10000, 0, 0, 0, 0});
        *glbLumivar.last_dab_color = stroke_wells_init(&path[0], pBSR->cur_color, false, false);
        run_stroke(path, params, clone);
        keep_plane_png(lay->pd, kHeight, kWidth, (std::string("blender down a thin band ") + name).c_str());
        int painted = 0, wiped = 0, moved = 0;
        for (int y = kY; y < kY + kHalf; ++y)
            for (int x = kX - kReach; x <= kX + kReach; ++x) {
                ++painted;
                wiped += sum(at(short(y), short(x))) > (sum(before[y * kWidth + x]) + 3 * 255) / 2;
            }
        for (int y = kY + kHalf + 1; y <= kY + kHalf + kReach; ++y) moved += at(short(y), kX) != kWhite;
        EXPECT_EQ(wiped, 0) << "of " << painted << " painted pixels";
        EXPECT_GT(moved, kReach / 2) << "pixels below the band that took its paint";
    }
}

}  // namespace
