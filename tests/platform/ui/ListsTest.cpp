#include <algorithm>
#include <string>
#include <vector>

#include "platform/events/EventTestSupport.h"
#include "platform/ui/Lists.h"

namespace {

class Lists : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, kWindowStandardDocumentAttributes);
        const Rect view{10, 10, 58, 110};  // three rows of 16
        const Rect data{0, 0, 0, 1};
        list = LNew(&view, &data, Point{16, 0}, 0, w, true, false, false, true);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < 10; ++i) {
            const short row = LAddRow(1, 32767, list);
            const std::string s = "row " + std::to_string(i);
            LSetCell(s.data(), short(s.size()), Cell{row, 0}, list);
        }
    }
    void TearDown() override {
        LDispose(list);
        KillControls(w);
        DisposeWindow(w);
        EventsFixture::TearDown();
    }
    std::string Selected() {
        Cell c{0, 0};
        if (!LGetSelect(true, &c, list)) return "(none)";
        char text[32];
        short n = sizeof text;
        LGetCell(text, &n, c, list);
        return std::string(text, size_t(n));
    }
    WindowRef w = nullptr;
    ListHandle list = nullptr;
};

TEST_F(Lists, AClickSelectsOneCellATwiceClickedCellIsADoubleClickAndTheBarScrolls) {
    EXPECT_EQ(LRowCount(list), 10);
    EXPECT_EQ(Selected(), "(none)");
    EXPECT_FALSE(LClick(Point{20, 30}, 0, list));  // the second row in view
    EXPECT_EQ(Selected(), "row 0");
    EXPECT_FALSE(LClick(Point{28, 30}, 0, list));
    EXPECT_EQ(Selected(), "row 1");
    EXPECT_TRUE(LClick(Point{29, 40}, 0, list));  // the same cell again at once
    // The scroll bar's lower half pages down: the first row in view is now row 2.
    LClick(Point{50, 115}, 0, list);
    EXPECT_FALSE(LClick(Point{12, 30}, 0, list));
    EXPECT_EQ(Selected(), "row 2");
    EXPECT_EQ(GetControl32BitValue((*list)->vScroll), 2);
    // Scrolling stops at the last page; deleting every row leaves nothing selected.
    LScroll(0, 100, list);
    EXPECT_EQ((*list)->visible.top, 7);
    Cell far{9, 0};
    LSetSelect(true, far, list);
    EXPECT_EQ(Selected(), "row 9");
    LDelRow(0, 0, list);
    EXPECT_EQ(LRowCount(list), 0);
    EXPECT_EQ(Selected(), "(none)");
    short n = 10;
    LGetCell(nullptr, &n, Cell{0, 0}, list);
    EXPECT_EQ(n, -1);
}

}  // namespace

namespace {

// A list of two columns drawn by a definition procedure, with several cells selectable.
std::vector<std::string> g_messages;
void recording_definition(short message, Boolean selected, Rect* box, Cell cell, const void* data, short length,
                          ListHandle) {
    std::string m = std::to_string(message);
    if (message == lDrawMsg && box && data)
        m += " " + std::to_string(cell.v) + "," + std::to_string(cell.h) + (selected ? " lit " : " ") +
             std::string(static_cast<const char*>(data), size_t(length));
    g_messages.push_back(m);
}

class ManyCellLists : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        g_messages.clear();
        LInstallDefinition(128, recording_definition);
        w = Window(kDocumentWindowClass, Rect{100, 100, 300, 400}, kWindowStandardDocumentAttributes);
        const Rect view{10, 10, 58, 110};  // three rows of 16, two columns of 50
        const Rect data{0, 0, 6, 1};
        list = LNew(&view, &data, Point{16, 50}, 128, w, true, false, false, true);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(LAddColumn(1, 5, list), 1);
        for (short v = 0; v < 6; ++v)
            for (short h = 0; h < 2; ++h) {
                const char bytes[3] = {char('a' + v), '\0', char('0' + h)};  // bytes, a NUL among them
                LSetCell(bytes, 3, Cell{v, h}, list);
            }
        (*list)->selFlags = 0;
    }
    void TearDown() override {
        LDispose(list);
        LInstallDefinition(128, nullptr);
        KillControls(w);
        DisposeWindow(w);
        EventsFixture::TearDown();
    }
    std::string Selection() {
        std::string out;
        for (Cell c{0, 0}; LGetSelect(true, &c, list);) {
            out += std::to_string(c.v) + "," + std::to_string(c.h) + " ";
            if (++c.h >= LColumnCount(list)) c = Cell{short(c.v + 1), 0};
        }
        return out;
    }
    WindowRef w = nullptr;
    ListHandle list = nullptr;
};

TEST_F(ManyCellLists, CellsHoldBytesInColumnsDrawnByTheirDefinition) {
    EXPECT_EQ(LColumnCount(list), 2);
    EXPECT_EQ(g_messages.front(), "0");  // initialised once
    char got[8];
    short n = 2;
    LGetCell(got, &n, Cell{1, 1}, list);
    EXPECT_EQ(std::string(got, size_t(n)), std::string("b\0", 2));
    LAddToCell("xy", 2, Cell{1, 1}, list);
    n = sizeof got;
    LGetCell(got, &n, Cell{1, 1}, list);
    EXPECT_EQ(std::string(got, size_t(n)), std::string("b\0001xy", 5));
    LClrCell(Cell{1, 1}, list);
    n = sizeof got;
    LGetCell(got, &n, Cell{1, 1}, list);
    EXPECT_EQ(n, 0);
    Rect box;
    LRect(&box, Cell{1, 1}, list);
    EXPECT_EQ(box.left, 60);
    EXPECT_EQ(box.top, 26);
    // A click in the second column selects there, and the procedure draws it lit.
    g_messages.clear();
    LClick(Point{30, 70}, 0, list);
    EXPECT_EQ(Selection(), "1,1 ");
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "1 1,1 lit "), g_messages.end());
    LDelColumn(1, 0, list);
    EXPECT_EQ(LColumnCount(list), 1);
    n = sizeof got;
    LGetCell(got, &n, Cell{0, 0}, list);
    EXPECT_EQ(std::string(got, size_t(n)), std::string("a\0001", 3));  // the second column moved over
    LDispose(list);
    list = nullptr;
    EXPECT_EQ(g_messages.back(), "3");  // closed
}

TEST_F(ManyCellLists, ModifiersAndFlagsShapeTheSelection) {
    struct Case {
        UInt32 flags;
        std::vector<std::pair<Point, EventModifiers>> clicks;
        const char* want;
    } cases[] = {
        {0, {{{12, 20}, 0}, {{44, 70}, shiftKey}}, "0,0 0,1 1,0 1,1 2,0 2,1 "},          // a rectangle
        {lNoRect, {{{12, 70}, 0}, {{44, 20}, shiftKey}}, "0,1 1,0 1,1 2,0 "},            // along the rows
        {0, {{{12, 20}, 0}, {{44, 20}, cmdKey}, {{12, 20}, cmdKey}}, "2,0 "},          // toggled apart
        {lNoDisjoint, {{{12, 20}, 0}, {{44, 20}, cmdKey}}, "2,0 "},
        {lNoExtend, {{{12, 20}, 0}, {{44, 20}, shiftKey}}, "2,0 "},
        {lOnlyOne, {{{12, 20}, 0}, {{44, 20}, shiftKey | cmdKey}}, "2,0 "},
    };
    for (const Case& c : cases) {
        LDelRow(0, 0, list);
        LAddRow(6, 0, list);
        (*list)->selFlags = c.flags;
        for (const auto& [at, mods] : c.clicks) LClick(at, mods, list);
        EXPECT_EQ(Selection(), c.want) << "flags " << c.flags;
    }
}

TEST_F(ManyCellLists, ADragBelowTheListScrollsItAndSelectsOnTheWay) {
    (*list)->selFlags = lExtendDrag;
    LClick(Point{12, 20}, 0, list);  // row 0
    for (int i = 0; i < 5; ++i) LDragTo(Point{90, 20}, 0, list);
    EXPECT_EQ((*list)->visible.top, 3);  // as far as the last row
    EXPECT_EQ(Selection(), "0,0 1,0 2,0 3,0 4,0 5,0 ");
    LDragTo(Point{0, 20}, 0, list);  // above it: back up by one
    EXPECT_EQ((*list)->visible.top, 2);
    EXPECT_EQ(Selection(), "0,0 1,0 2,0 ");
    (*list)->selFlags = lOnlyOne;
    LDragTo(Point{44, 20}, 0, list);  // inside: the one cell under the mouse
    EXPECT_EQ(Selection(), "4,0 ");
}

// A list made taller shows more rows and its scroll bar follows; made shorter with the last rows
// in view, it keeps no empty rows below them.
TEST_F(ManyCellLists, ResizingTheViewMovesTheBarAndKeepsTheRowsInView) {
    LScroll(0, 3, list);
    EXPECT_EQ((*list)->visible.top, 3);
    LSize(100, 96, list);  // six rows of 16
    EXPECT_EQ((*list)->rView.bottom, 10 + 96);
    EXPECT_EQ((*list)->visible.top, 0);
    EXPECT_EQ((*list)->visible.bottom, 6);
    Rect bar{0, 0, 0, 0};
    GetControlBounds((*list)->vScroll, &bar);
    EXPECT_EQ(bar.bottom, 10 + 96 + 1);
    EXPECT_EQ(bar.left, 110);
    LSize(100, 32, list);  // two rows
    EXPECT_EQ((*list)->visible.bottom - (*list)->visible.top, 2);
    LScroll(0, 9, list);
    EXPECT_EQ((*list)->visible.top, 4);
}

}  // namespace
