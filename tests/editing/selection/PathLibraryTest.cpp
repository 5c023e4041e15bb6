#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "document/undo/UndoPerform.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/SelectionCommands.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/editing/selection/SelectionDocument.h"

namespace {

constexpr SInt32 kPx = 65536;

// A bare point array in its stored form: the points, then the first again.
std::vector<UInt8> point_array(std::initializer_list<std::pair<double, double>> pixels) {
    std::vector<UInt8> d;
    auto put = [&](double v) {
        UInt8 b[4];
        WriteBigEndian32(b, UInt32(SInt32(v * kPx)));
        d.insert(d.end(), b, b + 4);
    };
    for (const auto& [x, y] : pixels) {
        put(x);
        put(y);
    }
    put(pixels.begin()->first);
    put(pixels.begin()->second);
    return d;
}


int black(const std::vector<UInt32>& pixels) {
    int n = 0;
    for (UInt32 p : pixels) n += p == 0xFF000000;
    return n;
}

// Point arrays that hold no whole point, or no segment, are refused like damaged blocks.
TEST(PathLibraryData, OnlyWholePointArraysAndSoundBlocksAreRead) {
    std::vector<UInt8> square = point_array({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Bounds b;
    ASSERT_TRUE(stored_paths_bounds(square, &b));
    EXPECT_EQ(b.max_x, 10 * kPx);
    for (size_t cut : {1u, 4u, 7u}) {
        std::vector<UInt8> bad(square.begin(), square.end() - long(cut));
        EXPECT_FALSE(stored_paths_bounds(bad, &b)) << cut;
    }
    EXPECT_FALSE(stored_paths_bounds(std::vector<UInt8>(8, 0), &b)) << "one point is no path";
    std::vector<UInt8> block = packed_rectangle(2, 3, 12, 8);
    ASSERT_TRUE(stored_paths_bounds(block, &b));
    EXPECT_EQ(b.min_y, 3 * kPx);
    block[7] = 9;  // claims nine records
    EXPECT_FALSE(stored_paths_bounds(block, &b));
}

// A line through a vertex counts it once, a level edge adds nothing, and no more than 50
// crossings are kept.
TEST(PathLibraryData, CrossingsCountVerticesOnceAndStopAtFifty) {
    const std::vector<UInt8> diamond = point_array({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    EXPECT_EQ(stored_paths_crossings(diamond, 5 * kPx).size(), 2u);
    const std::vector<UInt8> square = point_array({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(stored_paths_crossings(square, 0).size(), 0u) << "the top edge lies on the line";
    EXPECT_EQ(stored_paths_crossings(square, 5 * kPx).size(), 2u);
    std::vector<std::pair<double, double>> comb;
    for (int i = 0; i < 40; ++i) {
        comb.push_back({2.0 * i, 0});
        comb.push_back({2.0 * i + 1, 10});
    }
    std::vector<UInt8> d;
    for (const auto& [x, y] : comb) {
        UInt8 w[8];
        WriteBigEndian32(w, UInt32(SInt32(x * kPx)));
        WriteBigEndian32(w + 4, UInt32(SInt32(y * kPx)));
        d.insert(d.end(), w, w + 8);
    }
    d.insert(d.end(), d.begin(), d.begin() + 8);
    EXPECT_EQ(stored_paths_crossings(d, 5 * kPx).size(), 50u);
}

// A packed block's preview is drawn from its stored segments (not blank); a path twice as wide
// as high fills the width and stands centred in the height.
TEST(PathLibraryData, PreviewsFitThePathsAndCentreThem) {
    std::vector<UInt32> pixels;
    ASSERT_TRUE(render_stored_paths(packed_rectangle(0, 0, 20, 10), 30, pixels));
    ASSERT_EQ(pixels.size(), 900u);
    EXPECT_GT(black(pixels), 300);
    auto at = [&](int x, int y) { return pixels[size_t(y * 30 + x)]; };
    EXPECT_EQ(at(1, 15), 0xFF000000u);
    EXPECT_EQ(at(28, 15), 0xFF000000u);
    EXPECT_EQ(at(15, 3), 0xFFFFFFFFu) << "above the centred band";
    EXPECT_EQ(at(15, 26), 0xFFFFFFFFu) << "below it";
    EXPECT_FALSE(render_stored_paths(std::vector<UInt8>(13, 1), 30, pixels));
    EXPECT_EQ(black(pixels), 0);
}

class PathLibrary : public SelectionDocument {
protected:
    void SetUp() override { MakeDocument(60, 80); }
    void TearDown() override {
        close_path_library();
        SelectionDocument::TearDown();
    }
    TestTempFolder folder;
};

// Assuring an item makes the library only inside the folder and only when asked to; the item
// then shows with a preview, and a second assure leaves the library as it is.
TEST_F(PathLibrary, AssureCreatesOnlyInTheFolderAndOnlyWhenAsked) {
    const std::vector<UInt8> data = packed_rectangle(0, 0, 10, 10);
    for (const char* bad : {"../up.frs", "a/b.frs", "..", ""})
        EXPECT_FALSE(assure_path_item(false, folder.path(), bad, "Square", data)) << bad;
    EXPECT_FALSE(assure_path_item(true, folder.path(), "lib.frs", "Square", data));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/lib.frs")) << "check only made a file";
    EXPECT_FALSE(assure_path_item(false, folder.path(), "lib.frs", "Bad", std::vector<UInt8>(12, 0)));
    ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Square", data));
    EXPECT_TRUE(assure_path_item(true, folder.path(), "lib.frs", "Square", data));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    ASSERT_EQ(path_library_items().size(), 1u);
    const path_item item = path_library_items()[0];
    EXPECT_EQ(item.name, "Square");
    EXPECT_GE(item.id, 1024);
    std::vector<UInt32> preview;
    ASSERT_TRUE(path_item_preview(item.id, preview));
    EXPECT_GT(black(preview), 500);
    close_path_library();
    EXPECT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Square", packed_rectangle(0, 0, 5, 5)));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    EXPECT_EQ(path_library_items().size(), 1u);
}

// The selected paths saved as an item place into another document as one rendered, selected
// path with the item's name, moved by the offset; undo takes it away.
TEST_F(PathLibrary, ASavedItemPlacesIntoADocumentWithUndo) {
    ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Seed", packed_rectangle(0, 0, 4, 4)));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 50}, 0, true));
    EXPECT_EQ(save_path_item(doc, std::string(32, 'x')), 0) << "a name of 32 characters";
    const short id = save_path_item(doc, "Box");
    ASSERT_NE(id, 0);
    EXPECT_EQ(path_item_named("Box"), id);
    EXPECT_EQ(path_library_items().size(), 2u);
    delete_all_friskets(doc);
    ASSERT_TRUE(install_path_item(doc, BPoint{5 * kPx, 2 * kPx}, id));
    ASSERT_EQ(Paths(), 1);
    frisket* f = Path(0);
    EXPECT_NE(f->flags & kFrisketSelected, 0);
    EXPECT_NE(f->flags & kFrisketRendered, 0);
    EXPECT_EQ(f->bounds.min_x, 25 * kPx);
    EXPECT_EQ(f->bounds.min_y, 12 * kPx);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->name + 1), f->name[0]), "Box");
    EXPECT_FALSE(install_path_item(doc, BPoint{0, 0}, 7)) << "no such item";
    undo(false);
    EXPECT_EQ(Paths(), 0);
}

// Placing an item takes the old selection away first: with the path adjuster current its paths'
// hotspots and the marquee are hidden before those paths go, so no inverted squares stay behind.
TEST_F(PathLibrary, PlacingAnItemHidesTheOldPathsHotspotsAndMarqueeFirst) {
    static char area;
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    const SelectionServices kept = selection_services();
    SelectionServices s = kept;
    s.current_tool = [] { return kPathAdjusterTool; };
    install_selection_services(&s);
    ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Seed", packed_rectangle(0, 0, 4, 4)));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 50}, 0, true));
    ASSERT_EQ(doc->selection_flags[kSelMarqueeShown], 1);
    set_frisket_hotspot_display(doc, true);
    ASSERT_TRUE(install_path_item(doc, BPoint{0, 0}, path_library_items()[0].id));
    EXPECT_FALSE(frisket_hotspots_shown);
    EXPECT_EQ(doc->selection_flags[kSelMarqueeShown], 0);
    ASSERT_EQ(Paths(), 1);
    EXPECT_EQ(Path(0)->bounds.max_x, 4 * kPx);
    set_frisket_hotspot_display(doc, false);
    install_selection_services(&kept);
    doc->edit_area = nullptr;
}

// Opening a library brings its previews in step: a preview under an old name is made again, one
// whose item is gone is removed.
TEST_F(PathLibrary, OpeningBringsThePreviewsInStep) {
    ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Square", packed_rectangle(0, 0, 10, 10)));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    const short id = path_library_items()[0].id;
    const short file = path_library_file();
    const short saved = CurResFile();
    UseResFile(file);
    Handle preview = Get1Resource(kPathPreviewType, id);
    ASSERT_NE(preview, nullptr);
    SetResInfo(preview, id, reinterpret_cast<const unsigned char*>("\x03Old"));
    std::memset(*preview + 8, 0, 900 * 4);
    ChangedResource(preview);
    Handle orphan = NewHandle(8 + 900 * 4);
    AddResource(orphan, kPathPreviewType, 4000, reinterpret_cast<const unsigned char*>("\x06Orphan"));
    UpdateResFile(file);
    UseResFile(saved);
    close_path_library();
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    std::vector<UInt32> pixels;
    ASSERT_TRUE(path_item_preview(id, pixels));
    EXPECT_GT(black(pixels), 500);
    EXPECT_FALSE(path_item_preview(4000, pixels));
}

}  // namespace

namespace {

// Keys of the display strings older libraries stored.
bool legacy_key(const std::string& name, std::string& key) {
    if (name != "Triangle") return false;
    key = "<str t=17600 i=003>";
    return true;
}

// An item stored under its key is found by the display string older scripts name it by; the
// list's current item is one the library has, and another library forgets it.
TEST_F(PathLibrary, OldNamesFindTheirKeysAndTheCurrentItemFollowsTheLibrary) {
    PathLibraryServices s;
    s.legacy_key = legacy_key;
    install_path_library_services(&s);
    const std::vector<UInt8> data = packed_rectangle(0, 0, 10, 10);
    ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "<str t=17600 i=003>", data));
    EXPECT_TRUE(assure_path_item(true, folder.path(), "lib.frs", "Triangle", data));
    EXPECT_FALSE(assure_path_item(true, folder.path(), "lib.frs", "Moon", data));
    ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    EXPECT_EQ(path_library_items().size(), 1u) << "the old name added nothing";
    std::string name = "Triangle";
    EXPECT_TRUE(is_legacy_frisket(name));
    EXPECT_EQ(name, "<str t=17600 i=003>");
    name = "Moon";
    EXPECT_FALSE(is_legacy_frisket(name));
    EXPECT_EQ(name, "Moon");
    const short id = path_library_items()[0].id;
    EXPECT_FALSE(set_path(short(id + 1)));
    EXPECT_EQ(current_path_item(), 0);
    ASSERT_TRUE(set_path(id));
    EXPECT_EQ(current_path_item_name(), "<str t=17600 i=003>");
    ASSERT_TRUE(assure_path_item(false, folder.path(), "other.frs", "Dot", data));
    ASSERT_TRUE(open_path_library(folder.path() + "/other.frs"));
    EXPECT_EQ(current_path_item(), 0);
    install_path_library_services(nullptr);
}

}  // namespace
