// The path library's list on the shared list panel: every panel shows the library's items and
// its current item, a click or a choice made elsewhere moves the selection in all of them, and
// the list keeps its rows as tall as the previews while the grid shows the previews alone.
#include "palettes/panels/SelectionList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathTransforms.h"
#include "editing/selection/SelectionCommands.h"
#include "palettes/classic/UpdateTable.h"
#include "tests/support/palettes/PalettesTesting.h"
#include "platform/events/Events.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/MacWindows.h"
#include "window/document/SavePortHelper.h"
#include "tests/editing/selection/SelectionDocument.h"
#include "tests/window/document/ViewFixture.h"

namespace {

class SelectionListPanel : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six"})
            ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", name, packed_rectangle(0, 0, 10, 10)));
        ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
        ASSERT_EQ(path_library_items().size(), 6u);
        const Rect bounds{100, 100, 300, 300};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    }
    void TearDown() override {
        if (window) DisposeWindow(window);
        close_path_library();
    }
    // A press and its release already queued, so that the press tracks nothing.
    void Click(CSelectionBuddy& panel, Point at, long when) {
        PostEvent(mouseUp, 0);
        panel.OnHit(window, area, at, when, 0);
    }
    short id_of(size_t i) const { return path_library_items()[i].id; }

    TestTempFolder folder;
    WindowRef window = nullptr;
    // Four rows of 34 pixels, the scroll bar column at the right.
    const Rect area{0, 0, 140, 182};
};

TEST_F(SelectionListPanel, EveryPanelShowsTheLibrarysCurrentItemAndFollowsAChoice) {
    CSelectionBuddy list(true), paper_list(true);
    list.ResetData();
    EXPECT_EQ(CSelectionBuddy::getInstance(), &paper_list);
    EXPECT_EQ(selection_list_count(), 6);
    EXPECT_EQ(list.Selected(), 1u);
    EXPECT_EQ(current_path_item(), id_of(0));
    // A click on the third row makes its item the library's current one, in both panels.
    Click(list, Point{short(2 * kSelectionRowHeight + 10), 40}, 1000);
    EXPECT_EQ(list.Selected(), 3u);
    EXPECT_EQ(paper_list.Selected(), 3u);
    EXPECT_EQ(selection_list_current(), 2);
    EXPECT_EQ(current_path_item(), id_of(2));
    EXPECT_TRUE(list.GetSelectedIcon());
    // Below the last item, or on the scroll bar column, nothing is hit.
    EXPECT_EQ(selection_list_row_at(area, Point{10, 175}), -1);
    unsigned char text[256] = {};
    list.OnToolTip(area, Point{short(kSelectionRowHeight + 5), 40}, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), path_library_items()[1].name);
    // A choice made elsewhere scrolls each panel to the item.
    list.OnDraw(window, area);
    paper_list.OnDraw(window, area);
    ASSERT_EQ(list.VisibleRows(), 4u);
    ASSERT_TRUE(sel_set_current(5));
    EXPECT_EQ(list.Selected(), 6u);
    EXPECT_EQ(paper_list.Selected(), 6u);
    EXPECT_EQ(list.FirstRow(), 2u);
    EXPECT_EQ(selection_list_top(), 2);
    EXPECT_EQ(selection_list_row_at(area, Point{10, 40}), 2);
    EXPECT_EQ(current_path_item(), id_of(5));
    EXPECT_FALSE(sel_set_current(6));
    EXPECT_FALSE(sel_set_current(-1));
    // Read again, the library's current item stays the selected one.
    redo_friskets();
    EXPECT_EQ(list.Selected(), 6u);
    EXPECT_EQ(current_path_item(), id_of(5));
}

// Choosing an item tells the controls of "Current Selection" its name, then has them drawn again.
TEST_F(SelectionListPanel, AChosenItemSendsItsNameToTheCurrentSelectionControls) {
    TextUpdateProbe shown;
    constexpr short kCurrentSelection = 376;
    CSelectionBuddy list(true);
    list.ResetData();
    insert_into_update_array(kCurrentSelection, &shown);
    Click(list, Point{short(2 * kSelectionRowHeight + 10), 40}, 1000);
    remove_from_update_array(kCurrentSelection, &shown);
    EXPECT_EQ(list.Selected(), 3u);
    // The name once, before the controls are drawn (the library's own change draws them too).
    ASSERT_GE(shown.said.size(), 2u);
    EXPECT_EQ(shown.said[0], "Three");
    EXPECT_EQ(std::count(shown.said.begin(), shown.said.end(), "Three"), 1);
    EXPECT_EQ(shown.said.back(), "update");
}

// Another library opened starts at its first item, though its items share the ids of the
// last one's; the same library read again keeps its current item.
TEST_F(SelectionListPanel, AnotherLibraryStartsAtItsFirstItem) {
    CSelectionBuddy list(true);
    list.ResetData();
    ASSERT_TRUE(sel_set_current(2));
    redo_friskets();
    EXPECT_EQ(list.Selected(), 3u);
    TestTempFolder other;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        ASSERT_TRUE(assure_path_item(false, other.path(), "lib.frs", name, packed_rectangle(0, 0, 10, 10)));
    ASSERT_TRUE(open_path_library(other.path() + "/lib.frs"));
    ASSERT_EQ(path_library_items()[2].id, id_of(2));
    list.ResetData();
    EXPECT_EQ(list.Selected(), 1u);
    EXPECT_EQ(current_path_item(), id_of(0));
    close_path_library();
}

TEST_F(SelectionListPanel, TheListKeepsItsRowHeightAndTheGridShowsFiveAcross) {
    CSelectionBuddy list(true);
    list.ResetData();
    EXPECT_EQ(list.Mode(), 1);
    EXPECT_EQ(list.Columns(), 1u);
    EXPECT_EQ(list.CellSize(), UInt32(kSelectionRowHeight + 1));
    ASSERT_TRUE(list.ChangeMode(2));
    EXPECT_EQ(list.Columns(), 5u);
    EXPECT_EQ(list.CellSize(), 35u);
    EXPECT_FALSE(list.ChangeMode(2));
    EXPECT_FALSE(list.ChangeMode(3));
    // The grid's second cell across is the second item.
    Click(list, Point{10, 34 + 10}, 1000);
    EXPECT_EQ(current_path_item(), id_of(1));
    ASSERT_TRUE(list.ChangeMode(1));
    EXPECT_EQ(list.CellSize(), UInt32(kSelectionRowHeight + 1));
    EXPECT_EQ(list.Columns(), 1u);
}

// An item dragged out of the list onto a document's window is outlined at its paths' size and
// placed there as the selection, its paths centred where the pointer was released.
class SelectionTearOff : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_TRUE(assure_path_item(false, folder.path(), "lib.frs", "Box", packed_rectangle(20, 30, 60, 50)));
        ASSERT_TRUE(open_path_library(folder.path() + "/lib.frs"));
    }
    void TearDown() override {
        close_path_library();
        ViewTest::TearDown();
    }
    TestTempFolder folder;
};

TEST_F(SelectionTearOff, AnItemDraggedOntoADocumentIsPlacedWhereItWasReleased) {
    CSelectionBuddy list(true);
    list.ResetData();
    ASSERT_EQ(list.Selected(), 1u);
    short height = 0, width = 0;
    EXPECT_FALSE(list.TearOffSetup(&height, &width)) << "no document view";
    Shown& s = Show(200, 100);
    canvas::main_buffer = s.doc;
    s.doc->edit_area = s.area;
    ASSERT_TRUE(list.TearOffSetup(&height, &width));
    const double zoom = double(s.doc->view_scale ? s.doc->view_scale : 0x10000) / 65536.0;
    EXPECT_EQ(height, short(std::lround(20 * zoom)));
    EXPECT_EQ(width, short(std::lround(40 * zoom)));
    // Released over the window's content, over the picture's middle.
    const Point release{250, 400};
    list.TearOff(release);
    Bounds b{0, 0, 0, 0};
    compute_frisket_queue_bounds(&s.doc->friskets, &b);
    ASSERT_LE(b.min_x, b.max_x) << "a selection placed";
    Point local = release;
    {
        SavePortHelper port(s.window);
        GlobalToLocal(&local);
    }
    long under[2] = {0, 0};
    s.area->window_point_to_picture_fixed(&local, under);
    const double centre_x = (double(b.min_x) + b.max_x) / 2 / 65536, centre_y = (double(b.min_y) + b.max_y) / 2 / 65536;
    EXPECT_NEAR(centre_x, under[0] / 65536.0, 1.0 / zoom);
    EXPECT_NEAR(centre_y, under[1] / 65536.0, 1.0 / zoom);
    EXPECT_NEAR((b.max_x - b.min_x) / 65536.0, 40, 1);
    // Outside any document window nothing is placed.
    clear_selection(s.doc);
    list.TearOff(Point{5, 5});
    EXPECT_TRUE(!s.doc->friskets.next || emptyqueue(&s.doc->friskets));
    canvas::main_buffer = nullptr;
}

}  // namespace
