// The path library's list on the shared list panel: every panel shows the library's items and
// its current item, a click or a choice made elsewhere moves the selection in all of them, and
// the list keeps its rows as tall as the previews while the grid shows the previews alone.
#include "palettes/panels/SelectionList.h"

#include <gtest/gtest.h>

#include <string>

#include "editing/selection/PathLibrary.h"
#include "platform/events/Events.h"
#include "tests/support/platform/TempFolder.h"
#include "platform/ui/MacWindows.h"
#include "tests/editing/selection/SelectionDocument.h"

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

}  // namespace
