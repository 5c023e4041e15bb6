// The slicer's grid: lines added where they may go, cells found and measured, groups made,
// grown and dissolved as lines come and go with every number kept consistent, the file names of
// states and types, the relative path from page to images, and the packed block read back whole
// or refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/app/builtin/SlicerTestHost.h"

using namespace ImageSlicer;
using slicer_test_host::SlicerTest;

namespace {

std::vector<UInt8> packed(const InstanceData& d) {
    std::vector<UInt8> b(size_t(d.PackedSize()));
    d.PackInto(b.data());
    return b;
}

void set16(std::vector<UInt8>& b, size_t at, int v) {
    b[at] = UInt8(v >> 8);
    b[at + 1] = UInt8(v);
}

class ImageSlicerModel : public SlicerTest {};

}  // namespace

TEST_F(ImageSlicerModel, LinesSplitTheLayerIntoCellsMeasuredWithTheirLinePixels) {
    InstanceData d;
    Make(d, 200, 300);
    EXPECT_EQ(d.NbRows(), 1);
    EXPECT_EQ(d.NbCols(), 1);
    EXPECT_EQ(d.GetSlice(1)->GetFileName(), "slice1");
    Rect r;
    d.GetSliceRect(1, &r);
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{0, 0, 199, 299}));

    // Lines on the edges, or where one lies already, change nothing.
    for (int16_t x : {int16_t(200), int16_t(100), int16_t(100), int16_t(0), int16_t(299)})
        ASSERT_EQ(d.AddPointInTheWeb(x, 0), kNoErr);
    ASSERT_EQ(d.NbCols(), 3);
    EXPECT_EQ(d.GetVerticalPoint(1), 100);
    EXPECT_EQ(d.GetVerticalPoint(2), 200);
    ExpectConsistent(d);
    EXPECT_EQ(d.GetSlice(3)->GetFileName(), "slice3");

    const struct {
        int16_t x;
        int16_t column;
    } kPoints[] = {{0, 1}, {100, 1}, {101, 2}, {200, 2}, {201, 3}, {299, 3}};
    for (const auto& p : kPoints) {
        int16_t cell = 0, row = 0, column = 0;
        d.GetSliceInfoByCoord(p.x, 50, &cell, &row, &column);
        EXPECT_EQ(column, p.column) << p.x;
        EXPECT_EQ(cell, p.column) << p.x;
        EXPECT_EQ(row, 1);
    }
    const struct {
        int16_t cell, left, right, inner_left, inner_right;
    } kRects[] = {{1, 0, 99, 0, 98}, {2, 100, 199, 101, 198}, {3, 200, 299, 201, 299}};
    for (const auto& k : kRects) {
        Rect outer, inner;
        d.GetSliceRect(k.cell, &outer);
        d.GetSliceIntRect(k.cell, &inner);
        EXPECT_EQ(outer.left, k.left) << k.cell;
        EXPECT_EQ(outer.right, k.right) << k.cell;
        EXPECT_EQ(inner.left, k.inner_left) << k.cell;
        EXPECT_EQ(inner.right, k.inner_right) << k.cell;
        EXPECT_EQ(outer.bottom, 199);
    }
    d.GetSliceRect(1, 3, &r);
    EXPECT_EQ(r.right, 299);
    // No more cells than their 16-bit numbers reach.
    // A stored grid of 181 x 181 cells of no image, then a line more.
    std::vector<UInt8> block(14);
    set16(block, 6, 181);
    set16(block, 8, 181);
    set16(block, 10, 181 * 181);
    for (int pass = 0; pass < 2; ++pass)
        for (int v = 1; v <= 180; ++v) block.insert(block.end(), {UInt8(0), UInt8(v)});
    for (int i = 1; i <= 181 * 181; ++i)
        block.insert(block.end(), {UInt8(i >> 8), UInt8(i), 0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    InstanceData wide;
    wide.SetLayerSize(300, 300);
    ASSERT_EQ(wide.UnPackData(block.data(), int32_t(block.size())), kNoErr);
    ASSERT_EQ(wide.NbSlices(), 181 * 181);
    EXPECT_EQ(wide.AddPointInTheWeb(200, 0), kCantErr);
    EXPECT_EQ(wide.NbCols(), 181);
    ExpectConsistent(wide);

    // The nearest line, a tie keeping the lower number; without edges only the lines count.
    const struct {
        int16_t v;
        bool edges;
        int16_t line;
    } kNearest[] = {{10, true, 0},   {10, false, 1}, {150, false, 1},
                    {151, false, 2}, {290, true, 3}, {290, false, 2}};
    for (const auto& k : kNearest) EXPECT_EQ(d.GetClosestLine(k.v, false, k.edges), k.line) << k.v;
    EXPECT_EQ(d.GetClosestLine(10, true, false), -1) << "no horizontal line";
}

TEST_F(ImageSlicerModel, TheLayersSizesAndPlaceComeFromTheHost) {
    slicer_test_host::install(layer, 40, 60);
    InstanceData d;
    int marker = 0;
    d.InitFloaterAttributes(&marker);
    EXPECT_TRUE(d.attributesReady);
    EXPECT_EQ(d.floater, &marker);
    EXPECT_EQ(d.resultPicture, &layer);
    EXPECT_EQ(d.layerHeight, 40);
    EXPECT_EQ(d.layerWidth, 60);
    EXPECT_EQ(d.documentHeight, 80);
    EXPECT_EQ(d.documentWidth, 90);
    EXPECT_EQ(d.globalRect.top, 5);
    EXPECT_EQ(d.globalRect.left, 7);
    EXPECT_FALSE(d.contentReady);
    EXPECT_TRUE(d.capitals) << "a new grid writes capitals";
    EXPECT_FALSE(d.rollovers);
}

TEST_F(ImageSlicerModel, GroupsAreAnchoredAtTheirFirstCellAndGrowWithLinesThroughThem) {
    InstanceData d;
    Make(d, 300, 300, {100, 200}, {100, 200});
    // Anchored at cell 7 (row 3, column 1), reaching column 2 of cell 2 but no row above.
    d.GroupSlices(7, 2);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 7, 7, 0}));
    // A group over another dissolves the other whole, also outside the new rectangle.
    d.GroupSlices(1, 5);
    d.GroupSlices(5, 9);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0, 5, 5, 0, 5, 5}));
    int16_t rows = 0, columns = 0;
    d.GetSliceRowsCols(5, &rows, &columns);
    EXPECT_EQ(rows * 10 + columns, 22);
    d.GetSliceRowsCols(6, &rows, &columns);
    EXPECT_EQ(rows * 10 + columns, 0);
    d.GetSliceRowsCols(1, &rows, &columns);
    EXPECT_EQ(rows * 10 + columns, 11);
    Rect r;
    d.GetSliceRect(9, &r);  // a member stands for its group
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
              (std::vector<int>{100, 100, 299, 299}));
    EXPECT_EQ(d.GetSliceNumberOfGroup(5), 5);
    EXPECT_EQ(d.GetSliceNumberOfGroup(6), 7);
    EXPECT_EQ(d.GetGroupNumberOfSlice(9), 6);

    // A line through the group's second column makes it three columns wide; the copies are
    // named after their positions and carry the group's master.
    d.GetSlice(6)->SetFileName("logo");
    ASSERT_EQ(d.AddPointInTheWeb(250, 0), kNoErr);
    ExpectConsistent(d);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 0, 0, 0, 6, 6, 6, 0, 6, 6, 6}));
    d.GetSliceRowsCols(6, &rows, &columns);
    EXPECT_EQ(rows * 10 + columns, 23);
    EXPECT_EQ(d.GetSlice(7)->GetFileName(), "logo");
    EXPECT_EQ(d.GetSlice(8)->GetFileName(), "slice8");
    EXPECT_EQ(d.GetSlice(12)->GetFileName(), "slice12");
    // A row line through it makes it three rows high.
    ASSERT_EQ(d.AddPointInTheWeb(0, 250), kNoErr);
    ExpectConsistent(d);
    d.GetSliceRowsCols(6, &rows, &columns);
    EXPECT_EQ(rows * 10 + columns, 33);
}

TEST_F(ImageSlicerModel, RenumberingKeepsGroupsWhoseOldAndNewNumbersMeet) {
    // Columns 2 and 3 are groups of two rows (masters 2 and 3); a line in column 1 moves group
    // 2 to master 3 before group 3 is renumbered, and the two stay apart.
    InstanceData d;
    Make(d, 100, 300, {100, 200}, {50});
    d.GroupSlices(2, 5);
    d.GroupSlices(3, 6);
    ASSERT_EQ(Masters(d), (std::vector<int16_t>{0, 2, 3, 0, 2, 3}));
    ASSERT_EQ(d.AddPointInTheWeb(50, 0), kNoErr);
    ExpectConsistent(d);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 0, 3, 4, 0, 0, 3, 4}));
    // And back: removing the line renumbers them down again.
    d.RemoveCol(1);
    ExpectConsistent(d);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{0, 2, 3, 0, 2, 3}));
}

TEST_F(ImageSlicerModel, RemovingALineRemovesTheCellsRightOfOrBelowItAndTheGroupsTheyMastered) {
    const struct {
        const char* what;
        int16_t line;
        std::vector<int16_t> masters;
    } kCases[] = {
        {"the line left of the group takes its master", 1, {0, 0, 0}},
        {"a line inside the group shrinks it", 2, {0, 2, 2}},
        {"the last line inside the group", 3, {0, 2, 2}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.what);
        InstanceData d;
        Make(d, 100, 240, {60, 120, 180});
        d.GroupSlices(2, 4);
        d.RemoveCol(k.line);
        ExpectConsistent(d);
        EXPECT_EQ(Masters(d), k.masters);
        EXPECT_EQ(d.GetSlice(3)->GetFileName(), "slice3") << "automatic names follow the numbers";
    }
    // A group spanning a removed row line keeps its cells above it; the rows below move up.
    InstanceData d;
    Make(d, 300, 100, {50}, {100, 200});
    d.GroupSlices(1, 3);
    d.GroupSlices(5, 6);
    d.RemoveRow(1);
    ExpectConsistent(d);
    EXPECT_EQ(Masters(d), (std::vector<int16_t>{1, 0, 3, 3}));
    EXPECT_EQ(d.GetHorizontalPoint(1), 200);
    // Reset leaves one default cell that keeps its texts.
    d.GetSlice(1)->SetAltText("kept");
    d.GetSlice(1)->SetSliceFileType(kSliceJpeg);
    d.Reset();
    EXPECT_EQ(d.NbSlices(), 1);
    EXPECT_EQ(d.GetSlice(1)->GetSliceFileType(), kSliceGif);
    EXPECT_EQ(d.GetSlice(1)->master, 0);
    EXPECT_EQ(d.GetSlice(1)->AltText(), "kept");
}

TEST_F(ImageSlicerModel, FileNamesCarryTheStateSuffixOnlyWithRolloversAndStayInTheirFolder) {
    InstanceData d;
    Make(d, 10, 10);
    SliceData& s = *d.GetSlice(1);
    s.rolloverStates = 2;
    EXPECT_EQ(s.GetCompleteFileName(1, false), "slice1.gif");
    EXPECT_EQ(s.GetCompleteFileName(1, true), "slice1_over.gif");
    EXPECT_EQ(s.GetCompleteFileName(0, true), "slice1_normal.gif");
    EXPECT_EQ(s.GetFileNameWithState(3, true), "slice1_status");
    const struct {
        int16_t type;
        const char* name;
        bool options;
    } kTypes[] = {{kSliceNoImage, "slice1.err", false},
                  {kSliceJpeg, "slice1.jpg", true},
                  {kSliceGif, "slice1.gif", true},
                  {kSliceTiff, "slice1.tif", false}};
    for (const auto& k : kTypes) {
        s.SetSliceFileType(k.type);
        EXPECT_EQ(s.GetCompleteFileName(2, false), k.name);
        EXPECT_EQ(s.options != nullptr, k.options) << k.name;
    }
    s.SetSliceFileType(kSliceJpeg);
    EXPECT_FLOAT_EQ(s.jpegOptions->quality, 0.65f);
    // A name never leads out of the images folder.
    EXPECT_TRUE(s.SetFileName("../../etc/evil"));
    EXPECT_EQ(s.GetFileName(), ".._.._etc_evil");
    EXPECT_TRUE(s.SetFileName(std::string("a\0b", 3)));
    EXPECT_EQ(s.GetFileName(), "a_b");
    EXPECT_FALSE(s.SetFileName(".."));
    EXPECT_FALSE(s.SetFileName("."));
    EXPECT_FALSE(s.SetFileName(""));
    EXPECT_EQ(s.GetFileName(), "a_b");
    EXPECT_FALSE(s.autoName);
    s.SetSliceIndex(4);
    EXPECT_EQ(s.GetFileName(), "a_b") << "a name of the user's stays";
    EXPECT_TRUE(s.SetFileName(std::string(300, 'n')));
    EXPECT_EQ(s.GetFileName().size(), 254u);
    // The page's name likewise.
    EXPECT_FALSE(d.SetHtmlFile("/site", ".."));
    EXPECT_TRUE(d.SetHtmlFile("/site", "../index.html"));
    EXPECT_EQ(d.HtmlFilePath(), "/site/.._index.html");
    EXPECT_FALSE(d.SetImagesFolderPath(std::string("/a\0b", 4)));
    EXPECT_FALSE(d.SetImagesFolderPath("/" + std::string(300, 'x')));
}

TEST_F(ImageSlicerModel, TheRelativePathLeadsFromThePageFolderToTheImages) {
    const struct {
        const char* images;
        const char* page;
        const char* path;
    } kCases[] = {
        {"/site/img", "/site/pages/index.html", "../img/"},
        {"/site/img/", "/site/img/index.html", ""},
        {"/site/pages/img", "/site/pages/index.html", "img/"},
        {"/site/imgs", "/site/img/index.html", "../imgs/"},
        {"/site/a/b/img", "/site/c/d/index.html", "../../a/b/img/"},
        {"/a/img", "/b/index.html", "/a/img/"},
        {"img", "index.html", "img/"},
    };
    InstanceData d;
    for (const auto& k : kCases) {
        ASSERT_TRUE(d.SetImagesFolderPath(k.images));
        ASSERT_TRUE(d.SetHtmlFilePath(k.page));
        EXPECT_EQ(d.GetRelativePath(), k.path) << k.images << " from " << k.page;
    }
}

TEST_F(ImageSlicerModel, APackedGridReadsBackWhole) {
    InstanceData d;
    Make(d, 120, 160, {40, 100}, {30, 90});
    d.GroupSlices(5, 9);
    d.rollovers = true;
    d.capitals = false;
    d.sharedGifPalette = true;
    d.SetExportCurrentState(1);
    ASSERT_TRUE(d.SetImagesFolderPath("/site/img"));
    ASSERT_TRUE(d.SetHtmlFilePath("/site/index.html"));
    SliceData& a = *d.GetSlice(2);
    a.SetFileName(std::string(200, 'f'));
    a.SetAltText(std::string(200, 'a'));
    a.SetUrl(std::string(200, 'u'));
    a.SetSliceFileType(kSliceJpeg);
    *a.jpegOptions = JpegOptions{0.9f, 0.25f, true};
    a.rolloverStates = 2;
    SliceData& g = *d.GetSlice(3);
    *g.gifOptions = GifSliceOptions{8, true, false, true, false, true, 0x01020304};
    d.GetSlice(4)->SetSliceFileType(kSliceTiff);
    d.GetSlice(7)->SetSliceFileType(kSliceNoImage);
    const std::vector<UInt8> block = packed(d);

    void* handle = d.PackData();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetHandleSize(static_cast<Handle>(handle)), Size(block.size()));
    EXPECT_EQ(std::memcmp(*static_cast<Handle>(handle), block.data(), block.size()), 0);
    DisposeHandle(static_cast<Handle>(handle));

    std::vector<UInt8> stored = block;
    stored[0] = 0x5A;  // the reserved byte is ignored
    InstanceData e;
    e.SetLayerSize(120, 160);
    ASSERT_EQ(e.UnPackData(stored.data(), int32_t(stored.size())), kNoErr);
    EXPECT_EQ(packed(e), block);
    EXPECT_EQ(Masters(e), Masters(d));
    EXPECT_TRUE(e.rollovers);
    EXPECT_FALSE(e.capitals);
    EXPECT_TRUE(e.sharedGifPalette);
    EXPECT_EQ(e.GetExportCurrentState(), 1);
    EXPECT_EQ(e.GetSlice(2)->Url(), std::string(200, 'u'));
    EXPECT_FLOAT_EQ(e.GetSlice(2)->jpegOptions->smoothing, 0.25f);
    EXPECT_TRUE(e.GetSlice(2)->jpegOptions->progressive);
    EXPECT_EQ(e.GetSlice(3)->gifOptions->reserved, 0x01020304);
    EXPECT_EQ(e.GetSlice(3)->gifOptions->bits, 8);
    EXPECT_EQ(e.GetSlice(4)->options, nullptr);
    EXPECT_EQ(e.HtmlFilePath(), "/site/index.html");
    // Once filled, a second block is not read.
    ASSERT_EQ(e.UnPackData(stored.data(), 12), kNoErr);
    EXPECT_EQ(e.NbSlices(), 9);
}

TEST_F(ImageSlicerModel, ABlockThatTheGridCannotHaveIsRefusedWhole) {
    // Two cells side by side, no paths: the vertical line at 14, cell 1 at 16 with its options
    // at 25 and its file name at 37.
    InstanceData d;
    Make(d, 50, 200, {100});
    const std::vector<UInt8> block = packed(d);
    ASSERT_EQ(block[37], 6);  // "slice1"
    const struct {
        const char* what;
        void (*change)(std::vector<UInt8>&);
    } kCases[] = {
        {"more cells than rows x columns", [](std::vector<UInt8>& b) { set16(b, 10, 3); }},
        {"no columns", [](std::vector<UInt8>& b) { set16(b, 6, 0); }},
        {"a line on the layer's edge", [](std::vector<UInt8>& b) { set16(b, 14, 199); }},
        {"a line at 0", [](std::vector<UInt8>& b) { set16(b, 14, 0); }},
        {"a cell numbered out of place", [](std::vector<UInt8>& b) { set16(b, 16, 2); }},
        {"a master after its member", [](std::vector<UInt8>& b) { set16(b, 18, 2); }},
        {"an unknown file type", [](std::vector<UInt8>& b) { set16(b, 20, 7); }},
        {"three rollover states", [](std::vector<UInt8>& b) { set16(b, 22, 3); }},
        {"an export state beyond mouse-down", [](std::vector<UInt8>& b) { set16(b, 2, 5); }},
        {"a file name longer than its buffer", [](std::vector<UInt8>& b) { b[37] = 255; }},
        {"a file name of ..",
         [](std::vector<UInt8>& b) {
             b[37] = 2;
             b[38] = b[39] = '.';
             b.erase(b.begin() + 40, b.begin() + 44);
         }},
    };
    for (const auto& k : kCases) {
        std::vector<UInt8> bad = block;
        k.change(bad);
        InstanceData e;
        e.SetLayerSize(50, 200);
        EXPECT_EQ(e.UnPackData(bad.data(), int32_t(bad.size())), kBadParameterErr) << k.what;
        EXPECT_FALSE(e.contentReady) << k.what;
        EXPECT_EQ(e.NbSlices(), 0) << k.what;
    }
    // Unsorted lines, in a grid of two lines.
    InstanceData two;
    Make(two, 50, 200, {50, 100});
    std::vector<UInt8> unsorted = packed(two);
    std::swap(unsorted[14], unsorted[16]);
    std::swap(unsorted[15], unsorted[17]);
    InstanceData e;
    e.SetLayerSize(50, 200);
    EXPECT_EQ(e.UnPackData(unsorted.data(), int32_t(unsorted.size())), kBadParameterErr);
    // Every block cut short is refused.
    for (size_t n = 0; n < block.size(); ++n) {
        InstanceData cut;
        cut.SetLayerSize(50, 200);
        ASSERT_EQ(cut.UnPackData(block.data(), int32_t(n)), kBadParameterErr) << n;
    }
    // A stored name holding '/' is kept in its folder.
    std::vector<UInt8> slash = block;
    slash[38] = '/';
    InstanceData f;
    f.SetLayerSize(50, 200);
    ASSERT_EQ(f.UnPackData(slash.data(), int32_t(slash.size())), kNoErr);
    EXPECT_EQ(f.GetSlice(1)->GetFileName(), "_lice1");
}
