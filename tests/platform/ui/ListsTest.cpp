#include <string>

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
