/*
 * Drives the list panel and the image portfolio panel with made-up points, presses and reset
 * calls, then checks which item is selected, which cells are hit and what is reported back. The
 * panels reach the outside through installed tables of callbacks, so a test installs its table
 * first, makes the panel second and takes the table out last. The mode callbacks here work on an
 * in-memory map and a write counter, both cleared before each test. Item numbers start at 1, and 0
 * means that nothing is selected.
 */
#include "palettes/panels/ListBuddy.h"
#include "palettes/panels/ImageList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "palettes/classic/DropDownList.h"
#include "palettes/classic/UpdateTable.h"
#include "tests/support/palettes/PalettesTesting.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"

namespace {

std::map<short, short>& stored() {
    static std::map<short, short> s;
    return s;
}
int gWrites = 0;

// The read callback returns false for an unknown id and leaves the mode untouched, so the panel
// has to fall back on its own. The write callback counts each call, which lets a test prove that
// nothing was saved.
const ListPanelSettingsStore kStore{
    [](short id, short* mode) {
        auto it = stored().find(id);
        if (it == stored().end()) return false;
        *mode = it->second;
        return true;
    },
    [](short id, short mode) {
        ++gWrites;
        stored()[id] = mode;
        return true;
    }};

// A panel of named items, counting what the list asks of it.
struct Panel : CListBuddy {
    explicit Panel(int n) : CListBuddy(true) {
        // The 7 is the id the mode is kept under, and the 2 is the mode the panel takes when
        // nothing is kept there.
        Configure(7, 2, 1, 0);
        for (int i = 0; i < n; ++i) {
            auto* item = new CListItem;
            const std::string key = "item " + std::to_string(i + 1);
            // Keys are Pascal strings: a length byte, then the characters with no terminator.
            // "item 12" is stored as 7 followed by seven bytes.
            item->key[0] = UInt8(key.size());
            std::memcpy(item->key + 1, key.data(), key.size());
            AddItem(item);
        }
    }
    void OnChange() override { ++changes; }
    void DoubleClick() override { ++doubles; }
    int changes = 0, doubles = 0;
};

// Images of the portfolio named by their keys.
void add_images(std::vector<std::unique_ptr<CImageListItem>>& items, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto item = std::make_unique<CImageListItem>();
        item->key[0] = UInt8(std::strlen(name));
        std::memcpy(item->key + 1, name, item->key[0]);
        items.push_back(std::move(item));
    }
}

class ListPanel : public ::testing::Test {
protected:
    void SetUp() override {
        stored().clear();
        gWrites = 0;
        // This has to come before any panel is made, because making one already reads the kept
        // mode.
        install_list_panel_settings(&kStore);
        const Rect bounds{100, 100, 300, 300};
        ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    }
    void TearDown() override {
        install_list_panel_settings(nullptr);
        if (window) DisposeWindow(window);
    }
    // Static so that the static Click can pass it on; each SetUp puts a new window here.
    static inline WindowRef window = nullptr;
    // The panel's area: 5 cells of 35 at a pitch of 34, with the scroll bar column.
    const Rect area{0, 0, 140, 182};
    // A press and its release already queued, so that the press tracks nothing.
    static void Click(Panel& p, const Rect& r, Point at, long when) {
        PostEvent(mouseUp, 0);
        p.OnHit(window, r, at, when, 0);
    }
};

TEST_F(ListPanel, PointsMapToTheCellsDrawnThereAtEitherMode) {
    Panel p(12);
    struct Case {
        // Neighbouring cells share a pixel line, and the two directions settle it differently: h =
        // 34 still belongs to the first column, while v = 34 already belongs to the second row.
        // The index counts cells, not items: (70, 140) is row 2, column 4, so 2 * 5 + 4 + 1 = 15,
        // although the panel holds only 12 items. Points past the fifth column or below the area
        // give -1.
        short v, h;
        long index;
    } grid[] = {{0, 0, 1}, {10, 33, 1}, {10, 34, 1}, {10, 35, 2}, {33, 10, 1}, {34, 10, 6}, {70, 140, 15},
                {10, 170, 5}, {10, 171, -1}, {140, 10, -1}};
    for (const Case& c : grid) EXPECT_EQ(p.MapPointToIndex(area, Point{c.v, c.h}), c.index) << c.v << "," << c.h;
    Rect cell{};
    // Item 7 is in the second row and second column, so it starts at 34 both ways and ends at 34 +
    // 35 = 69.
    ASSERT_TRUE(p.CellRect(area, 7, true, cell));
    EXPECT_EQ(cell.top, 34);
    EXPECT_EQ(cell.left, 34);
    EXPECT_EQ(cell.bottom, 69);
    EXPECT_EQ(cell.right, 69);
    ASSERT_TRUE(p.ChangeMode(1));
    // In mode 1 a cell is 25 high, so v = 30 falls in the second row, and the single column
    // reaches across to the scroll bar, so h = 150 still hits it.
    EXPECT_EQ(p.MapPointToIndex(area, Point{30, 150}), 2);
    ASSERT_TRUE(p.CellRect(area, 2, true, cell));
    EXPECT_EQ(cell.right, area.right - CListBuddy::kScrollBarWidth);
}

TEST_F(ListPanel, ModesSwitchOnceAndAreKeptUnderTheSettingsId) {
    Panel p(3);
    EXPECT_EQ(p.Mode(), 2);
    // Neither the mode already shown nor the unknown mode 3 is accepted, and a refused change must
    // not write to the store.
    EXPECT_FALSE(p.ChangeMode(2));
    EXPECT_FALSE(p.ChangeMode(3));
    EXPECT_EQ(gWrites, 0);
    ASSERT_TRUE(p.ChangeMode(1));
    EXPECT_EQ(p.Columns(), 1u);
    EXPECT_EQ(p.CellSize(), 25u);
    EXPECT_EQ(p.VisibleRows(), 5u);
    EXPECT_EQ(stored()[7], 1);
    Panel again(3);
    again.ReadSettings();
    EXPECT_EQ(again.Mode(), 1);
    // The map is emptied twice: first so that the new panel starts in mode 2, then to remove the 1
    // that ChangeMode has just saved. ReadSettings then finds nothing and goes back to the
    // configured 2.
    stored().clear();
    Panel fresh(3);
    fresh.ChangeMode(1);
    stored().clear();
    fresh.ReadSettings();
    EXPECT_EQ(fresh.Mode(), 2);
}

// A panel made, as the palettes are read at start-up, shows the mode it was last left in.
TEST_F(ListPanel, APanelMadeTakesTheModeKeptUnderItsSettingsId) {
    for (const short kept : {short(1), short(2)}) {
        stored()[7] = kept;
        Panel p(3);
        EXPECT_EQ(p.Mode(), kept);
        EXPECT_EQ(p.Columns(), kept == 1 ? 1u : 5u);
    }
    // The loop fills the map directly, not through the store, so any count here would come from
    // the panel writing back what it had only read.
    EXPECT_EQ(gWrites, 0);
}

TEST_F(ListPanel, ResetKeepsTheSelectionInRangeAndScrollsItIntoView) {
    Panel empty(0);
    empty.SetSelected(0);
    empty.ResetData();
    EXPECT_EQ(empty.Selected(), 0u);
    Panel p(40);
    // One past the last item: the reset falls back to item 1 and reports a single change.
    p.SetSelected(41);
    p.ResetData();
    EXPECT_EQ(p.Selected(), 1u);
    EXPECT_EQ(p.changes, 1);
    // Row 30 / 5 = 6, less (4 + 2) / 2: row 3 first; the range ends at 8 - 4.
    p.SetSelected(30);
    p.ResetData();
    EXPECT_EQ(p.FirstRow(), 3u);
    // 40 / 5 = 8, less 3 gives row 5, which is past the end of the range, so the first row stops
    // at 4.
    p.SetSelected(40);
    p.ResetData();
    EXPECT_EQ(p.FirstRow(), 4u);
}

TEST_F(ListPanel, TheTooltipIsTheRawKeyAndAnEmptyPanelHasNone) {
    Panel p(2);
    unsigned char text[256] = {};
    p.OnToolTip(area, Point{10, 40}, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "item 2");
    Panel empty(0);
    // A leftover length is planted to show that the empty panel really writes a zero length.
    text[0] = 9;
    empty.OnToolTip(area, Point{10, 10}, text);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(empty.GetSelectedIcon(), nullptr);
}

TEST_F(ListPanel, ClicksSelectAndOnlyTwoNearPressesInTimeMakeADoubleClick) {
    Panel p(6);
    Click(p, area, Point{10, 40}, 100);
    EXPECT_EQ(p.Selected(), 2u);
    EXPECT_EQ(p.changes, 1);
    EXPECT_EQ(p.doubles, 0);
    Click(p, area, Point{12, 42}, 101);  // 2 pixels away
    EXPECT_EQ(p.doubles, 1);
    EXPECT_EQ(p.changes, 2);  // the selected item clicked again
    Click(p, area, Point{15, 42}, 102);  // 3 pixels away
    EXPECT_EQ(p.doubles, 1);
    // The place is the same as that of the press at 102, and the gap is GetDblTime() + 1, so time
    // alone rules out the double click.
    Click(p, area, Point{15, 42}, long(103 + GetDblTime()));  // too late
    EXPECT_EQ(p.doubles, 1);
    // Past the last item nothing changes.
    Click(p, area, Point{60, 100}, 400);
    // The point (60, 100) is in row 1, column 2, which is cell 8 of a panel with 6 items.
    EXPECT_EQ(p.Selected(), 2u);
    EXPECT_FALSE(p.TornOff());
}

// The image portfolio's panel: an item is dragged out as the outline its source gives (none
// without one), and a double click places the selected item into the view.
std::vector<std::string> gPlaced;
TEST_F(ListPanel, APortfolioImageDoubleClickedIsPlacedInTheViewAndDraggedAsItsOutline) {
    static const ImageListSource source{
        [](std::vector<std::unique_ptr<CImageListItem>>& items) { add_images(items, {"Rose", "Leaf"}); },
        nullptr, [](const CImageListItem&, Point) {},
        [](const CImageListItem& item, short* height, short* width) {
            *height = short(10 * item.key[0]);
            *width = 20;
            // Only keys starting with L have an outline. Rose gets false even though its sizes
            // have been filled in.
            return item.key[1] == 'L';
        },
        [](const CImageListItem& item) {
            gPlaced.emplace_back(reinterpret_cast<const char*>(item.key + 1), item.key[0]);
        }};
    install_image_list_source(&source);
    gPlaced.clear();
    {
        // The inner block ends the list's life before the source it draws on is taken out.
        CImageListBuddy list(false);
        list.ResetData();
        ASSERT_EQ(list.ItemCount(), 2u);
        short height = 0, width = 0;
        list.SetSelected(1);
        EXPECT_FALSE(list.TearOffSetup(&height, &width)) << "no outline for Rose";
        list.SetSelected(2);
        ASSERT_TRUE(list.TearOffSetup(&height, &width));
        // Ten for each letter of "Leaf", which shows that the selected item was the one asked
        // about.
        EXPECT_EQ(height, 40);
        EXPECT_EQ(width, 20);
        PostEvent(mouseUp, 0);
        list.OnHit(window, area, Point{10, 40}, 100, 0);
        EXPECT_TRUE(gPlaced.empty());
        PostEvent(mouseUp, 0);
        list.OnHit(window, area, Point{11, 41}, 101, 0);
        EXPECT_EQ(gPlaced, std::vector<std::string>{"Leaf"});
    }
    install_image_list_source(nullptr);
}

// Choosing an image tells the controls of "Current Image" its shown name (the key's display
// string), then has them drawn again.
TEST_F(ListPanel, AChosenImageSendsItsShownNameToTheCurrentImageControls) {
    TextUpdateProbe shown;
    static const ImageListSource source{
        [](std::vector<std::unique_ptr<CImageListItem>>& items) { add_images(items, {"rose", "leaf"}); },
        nullptr, nullptr, nullptr, nullptr};
    install_image_list_source(&source);
    install_drop_down_display_string([](const std::string& key) { return key == "leaf" ? std::string("Green Leaf") : key; });
    insert_into_update_array(kCurrentImageCategory, &shown);
    {
        CImageListBuddy list(false);
        list.ResetData();
        ASSERT_EQ(list.ItemCount(), 2u);
        PostEvent(mouseUp, 0);
        list.OnHit(window, area, Point{10, 40}, 100, 0);  // the second cell
        EXPECT_EQ(list.Selected(), 2u);
    }
    // The probe is a local whose address was registered, so it has to leave the array before the
    // test returns.
    remove_from_update_array(kCurrentImageCategory, &shown);
    install_drop_down_display_string(nullptr);
    install_image_list_source(nullptr);
    // There was one click but there are two pairs: the list also announces its first item unasked.
    // "rose" has no display string of its own and passes through unchanged.
    EXPECT_EQ(shown.said, (std::vector<std::string>{"rose", "update", "Green Leaf", "update"}));
}

}  // namespace
