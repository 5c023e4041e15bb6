// The drop-down list selector and the drop-down slider in the shared selector window, on the
// stopped clock with input fed as the screen gives it.
#include "palettes/classic/DropDownList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "palettes/classic/CustomPalettes.h"
#include "palettes/classic/DropDownSlider.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MenuTracking.h"
#include "tests/platform/events/EventTestSupport.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/Monitors.h"
#include "window/objects/WindowObjects.h"

namespace {

void pascal(StringPtr out, const std::string& s) {
    out[0] = UInt8(s.size());
    std::memcpy(out + 1, s.data(), s.size());
}
std::string text(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "<none>"; }

// A selector of named items, counting its choices.
class Items : public CDropDownListControl {
public:
    explicit Items(std::vector<std::string> keys, short settings = 1) : CDropDownListControl(0), keys_(std::move(keys)) {
        settings_id_ = settings;
        ReadSettings();
        ResetData();
    }
    void ResetData() override {
        for (CellInfo* c : items_) delete c;
        items_.clear();
        for (const std::string& k : keys_) {
            auto* c = new CellInfo;
            pascal(c->key, k);
            c->icon = NewPictureBlock(30, 30);
            items_.push_back(c);
        }
        count_ = items_.size();
    }
    void OnSelectionChanged() override { chosen.push_back(long(GetSelectedIndex())); }
    void UseMenu(MenuRef menu) { menu_ = menu; }
    std::vector<long> chosen;
    std::vector<std::string> keys_;
};

std::map<short, CDropDownListControl::ControlState> g_saved;
int g_reads = 0, g_writes = 0;
const DropDownSettingsStore kStore{
    [](short id, CDropDownListControl::ControlState* s) {
        ++g_reads;
        const auto found = g_saved.find(id);
        if (found == g_saved.end()) return false;
        *s = found->second;
        return true;
    },
    [](short id, const CDropDownListControl::ControlState& s) {
        ++g_writes;
        g_saved[id] = s;
        return true;
    }};

class DropDownLists : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        Monitors::instance().recalculate();
        const Rect bounds{0, 0, 1, 1};
        ASSERT_EQ(CreateNewWindow(kModalWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
        object = new SelectorWindowObject;
        attach_object(window, object);
        glSelectorWindow = window;
        glpSelectorObject = object;
        g_saved.clear();
        g_reads = g_writes = 0;
        install_drop_down_settings(&kStore);
    }
    void TearDown() override {
        install_drop_down_settings(nullptr);
        install_drop_down_workspace_filter(nullptr);
        attach_object(window, nullptr);
        delete object;
        glpSelectorObject = nullptr;
        glSelectorWindow = nullptr;
        DisposeWindow(window);
        EventsFixture::TearDown();
    }
    // A click on the open list at a point local to the selector window, as the screen gives it.
    void ClickOn(CDropDownListControl& d, Point local) {
        // The release of a click the list left is the main loop's.
        FlushEvents(everyEvent, 0);
        const Rect c = ContentOf(window);
        Mouse(kEventMouseDown, short(c.left + local.h), short(c.top + local.v));
        Mouse(kEventMouseUp, short(c.left + local.h), short(c.top + local.v));
        EventRecord taken{};
        GetNextEvent(mDownMask, &taken);
        Press(d, local);
    }
    // The press on the open list, the input that follows it fed already.
    void Press(CDropDownListControl& d, Point local) {
        EventRecord e{};
        e.what = mouseDown;
        e.where = local;
        d.mouse_down_event(&e);
    }
    short Height() {
        const Rect c = ContentOf(window);
        return short(c.bottom - c.top);
    }
    WindowRef window = nullptr;
    SelectorWindowObject* object = nullptr;
    const Rect control{100, 100, 130, 140};
};

TEST_F(DropDownLists, ItemsAreFoundByTheirExactBytesAndTheFirstOfTwinsWins) {
    Items d({"Round", "Flat", "round", "Flat", ""});
    Str255 k;
    struct Case {
        const char* key;
        long index;
    } cases[] = {{"Round", 0}, {"round", 2}, {"Flat", 1}, {"ROUND", -1}, {"Roun", -1}, {"", 4}};
    for (const Case& c : cases) {
        pascal(k, c.key);
        EXPECT_EQ(d.GetIndexByKey(k), c.index) << c.key;
    }
    ASSERT_TRUE(d.SelectByIndex(3));
    pascal(k, "FLAT");
    EXPECT_FALSE(d.SelectByKey(k));
    EXPECT_FALSE(d.SelectByKey(nullptr));
    EXPECT_EQ(d.GetSelectedIndex(), 3u);
    pascal(k, "Flat");
    EXPECT_TRUE(d.SelectByKey(k));
    EXPECT_EQ(d.GetSelectedIndex(), 1u);
    d.setName("Flat", "Wide");
    EXPECT_EQ(text(d.GetDisplayName(1)), "Wide");
    EXPECT_EQ(text(d.GetDisplayName(3)), "Flat");
    EXPECT_FALSE(d.SelectByIndex(5));
    EXPECT_EQ(text(d.GetKey(9)), "");
    EXPECT_EQ(d.GetDisplayName(9), nullptr);
}

TEST_F(DropDownLists, AnEmptySelectorHasNoItemAndOpensEmpty) {
    Items d({});
    EXPECT_FALSE(d.SelectByIndex(0));
    EXPECT_EQ(text(d.GetKey(0)), "");
    EXPECT_EQ(d.GetDisplayName(0), nullptr);
    d.ShowListWindow(control);
    EXPECT_TRUE(d.is_open());
    EXPECT_EQ(d.cell_at(Point{10, 10}), -1);
}

// The closed control's arrow: its widest row 5 pixels above the control's bottom, from 2 pixels
// inside the button to 2 inside the control's right, one pixel narrower at each end a row
// lower; on a wide button it stops at the control's bottom.
TEST_F(DropDownLists, TheClosedControlsArrowPointsDownFromFiveAboveItsBottom) {
    Items d({"a"});
    const struct {
        Rect rect;
        std::vector<Point> black, not_black;  // h, v as Point{v, h}
    } cases[] = {
        // button 20..32: rows 15 (22..29), 16, 17, 18 (25..26)
        {{0, 0, 20, 32}, {{15, 22}, {15, 29}, {16, 23}, {18, 25}, {18, 26}}, {{14, 22}, {12, 22}, {15, 30}, {18, 24}, {19, 25}}},
        // button 20..44: rows 15 (22..41) on to the bottom, none below it
        {{0, 0, 20, 44}, {{15, 22}, {19, 26}, {19, 37}}, {{20, 31}, {21, 31}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.right);
        const Rect whole{0, 0, 40, 60};
        GWorldPtr world = nullptr;
        ASSERT_EQ(NewGWorld(&world, 32, &whole), noErr);
        GrafPtr saved = CurrentPort();
        SetPort(world);
        EraseRect(&whole);
        d.OnDraw(nullptr, c.rect, false);
        const PixMap* pm = *GetGWorldPixMap(world);
        for (Point p : c.black) EXPECT_EQ(GetPixel32(pm, p.h, p.v) & 0xFFFFFF, 0u) << p.h << "," << p.v;
        for (Point p : c.not_black) EXPECT_NE(GetPixel32(pm, p.h, p.v) & 0xFFFFFF, 0u) << p.h << "," << p.v;
        SetPort(saved);
        DisposeGWorld(world);
    }
}

TEST_F(DropDownLists, TheLayoutFollowsTheModeAndOpensUnderTheControl) {
    Items d({"a", "b", "c", "d", "e", "f", "g"});
    // List mode: 20 rows of 175 x 21.
    EXPECT_EQ(d.display_mode(), 1);
    EXPECT_EQ(d.view_rect().bottom, 4 + 21 * 20);
    EXPECT_EQ(d.view_rect().right, 4 + 175);
    EXPECT_EQ(d.menu_rect().left, d.view_rect().right + 17);
    EXPECT_EQ(d.grow_rect().left, d.view_rect().right + 17);
    d.ShowListWindow(control);
    const Rect c = ContentOf(window);
    EXPECT_EQ(c.right - c.left, d.menu_rect().right + 5);
    EXPECT_EQ(c.bottom - c.top, d.view_rect().bottom + 5);
    EXPECT_EQ(c.top, control.bottom + 1);
    EXPECT_EQ(c.left, control.left + 1);
    EXPECT_TRUE(IsWindowVisible(window));
    // The grid: 4 rows of 5 cells of 35, for the 7 items 4 rows still.
    EXPECT_EQ(d.RedoList(2), 2);
    EXPECT_EQ(d.view_rect().right, 4 + 5 * 35);
    EXPECT_EQ(d.view_rect().bottom, 4 + 4 * 35);
    EXPECT_EQ(Height(), d.view_rect().bottom + 5);
    EXPECT_EQ(d.RedoList(2), 2);
    EXPECT_EQ(d.RedoList(7), 0);
    EXPECT_EQ(d.display_mode(), 2);
}

TEST_F(DropDownLists, APressFindsCellsInsideTheViewOnlyAndAChoiceClosesTheList) {
    Items d({"a", "b", "c", "d", "e", "f", "g"});
    d.ShowListWindow(control);
    d.RedoList(2);
    const Rect v = d.view_rect();
    struct Case {
        Point at;
        long index;
    } cases[] = {{{short(v.top + 1), short(v.left + 1)}, 0},  {{v.top, short(v.left + 10)}, -1},
                 {{short(v.top + 10), v.left}, -1},           {{short(v.top + 10), short(v.left + 36)}, 1},
                 {{short(v.top + 40), short(v.left + 40)}, 6}, {{short(v.top + 40), short(v.left + 80)}, -1}};
    for (const Case& c : cases) EXPECT_EQ(d.cell_at(c.at), c.index) << c.at.h << "," << c.at.v;
    // Past the last item: nothing chosen, the list stays open.
    ClickOn(d, Point{short(v.top + 40), short(v.left + 80)});
    EXPECT_TRUE(d.is_open());
    EXPECT_TRUE(d.chosen.empty());
    ClickOn(d, Point{short(v.top + 40), short(v.left + 40)});
    EXPECT_FALSE(d.is_open());
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(d.chosen.size(), 1u);
    EXPECT_EQ(d.chosen[0], 6);
    EXPECT_EQ(d.list(), nullptr);
}

// The screen's pop-up menus as the tests see them: where each opened, and the pick it gives.
class PopUps : public MenuTracker {
public:
    PopUps() : before_(SetMenuTracker(this)) {}
    ~PopUps() override { SetMenuTracker(before_); }
    bool TitleBounds(MenuRef, Rect*) override { return false; }
    long TrackMenu(MenuRef, const Rect&) override { return 0; }
    long TrackPopUp(MenuRef menu, Point topLeft, MenuItemIndex) override {
        opened.push_back(topLeft);
        return MenuPickCode(GetMenuID(menu), pick);
    }
    void MenuBarChanged() override {}
    std::vector<Point> opened;
    MenuItemIndex pick = 0;

private:
    MenuTracker* before_;
};

// The mode menu opens at the press on the screen, not at the press's place in the list window,
// and its choice switches the mode and is kept.
TEST_F(DropDownLists, TheModeMenuOpensAtThePressOnTheScreenAndItsChoiceIsKept) {
    Items d({"a", "b", "c", "d", "e", "f", "g"}, 15);
    MenuRef modes = NewMenu(3322, reinterpret_cast<ConstStr255Param>("\x04View"));
    AppendMenu(modes, reinterpret_cast<ConstStr255Param>("\x09List;Grid"));
    d.UseMenu(modes);
    d.ShowListWindow(control);
    PopUps screen;
    screen.pick = 2;
    const Point press{short(d.menu_rect().top + 3), short(d.menu_rect().left + 3)};
    Press(d, press);
    const Rect c = ContentOf(window);
    ASSERT_EQ(screen.opened.size(), 1u);
    EXPECT_EQ(screen.opened[0].h, c.left + press.h);
    EXPECT_EQ(screen.opened[0].v, c.top + press.v);
    EXPECT_EQ(d.display_mode(), 2);
    ASSERT_EQ(g_saved.count(15), 1u);
    EXPECT_EQ(g_saved[15].mode, 2);
    DisposeMenu(modes);
}

// A name pops up over a cell after the pointer rested there more than 10 ticks, but not while a
// movable modal dialog is up.
TEST_F(DropDownLists, ANamePopsUpOverARestingPointerButNotUnderAMovableModalDialog) {
    Items d({"Round", "Flat"});
    d.ShowListWindow(control);
    const bool tips = get_tool_tips_on();
    set_tool_tips_on(true);
    const Point over{short(d.view_rect().top + 5), short(d.view_rect().left + 5)};
    for (const UInt8 modal : {UInt8(1), UInt8(0)}) {
        in_moveable_modal = modal;
        dispose_global_tool_tip();
        EventRecord e{};
        e.what = nullEvent;
        e.where = Point{0, 0};
        d.update_tooltip(&e);  // elsewhere first: the rest starts at the cell
        e.where = over;
        TestSetTickCount(2000);
        d.update_tooltip(&e);
        d.update_tooltip(&e);
        TestSetTickCount(2011);
        d.update_tooltip(&e);
        EXPECT_EQ(get_global_tool_tip() != nullptr, modal == 0) << int(modal);
        if (!modal) EXPECT_EQ(global_tool_tip_text(), "Round");
    }
    in_moveable_modal = 0;
    dispose_global_tool_tip();
    set_tool_tips_on(tips);
}

TEST_F(DropDownLists, ADragOutOfACellReachesTheDropAndAClickElsewhereClosesTheList) {
    Items d({"a", "b", "c"});
    d.ShowListWindow(control);
    const Rect c = ContentOf(window);
    const Point cell{short(d.view_rect().top + 30), short(d.view_rect().left + 20)};
    // The first cell too may be dragged out.
    Mouse(kEventMouseDown, short(c.left + cell.h), short(c.top + cell.v));
    Mouse(kEventMouseDragged, short(c.left + cell.h + 150), short(c.top + cell.v + 40));
    Mouse(kEventMouseUp, short(c.left + cell.h + 150), short(c.top + cell.v + 40));
    EventRecord e{};
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));
    Press(d, cell);
    EXPECT_EQ(CustomPalettes::last_drop().control, &d);
    EXPECT_EQ(CustomPalettes::last_drop().index, 1);
    EXPECT_FALSE(CustomPalettes::last_drop().had_command);
    EXPECT_TRUE(d.chosen.empty());
    EXPECT_TRUE(d.is_open());
    deactivate_selector_window(window);
    EXPECT_FALSE(d.is_open());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(d.list(), nullptr);
    EXPECT_TRUE(d.chosen.empty());
}

TEST_F(DropDownLists, TheGrowBoxMovesInWholeCellsAndNeverPastTheItems) {
    Items d({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u",
             "v"}, 11);
    d.ShowListWindow(control);
    d.RedoList(2);
    auto drag = [&](short dv) {
        const Rect c = ContentOf(window);
        const Point g{short((d.grow_rect().top + d.grow_rect().bottom) / 2), short((d.grow_rect().left + d.grow_rect().right) / 2)};
        Mouse(kEventMouseDown, short(c.left + g.h), short(c.top + g.v));
        Mouse(kEventMouseDragged, short(c.left + g.h), short(c.top + g.v + dv));
        Mouse(kEventMouseUp, short(c.left + g.h), short(c.top + g.v + dv));
        EventRecord e{};
        GetNextEvent(mDownMask, &e);
        Press(d, g);
    };
    const short start = Height();
    drag(-40);
    EXPECT_EQ(Height(), start - 35);
    drag(20);  // less than a cell
    EXPECT_EQ(Height(), start - 35);
    drag(200);  // a cell a move
    EXPECT_EQ(Height(), start);
    drag(200);  // 22 items need 5 rows: one more only
    EXPECT_EQ(Height(), start + 35);
    drag(200);
    EXPECT_EQ(Height(), start + 35);
    drag(-300);  // never below 100 pixels
    EXPECT_GE(Height(), 100 - 35);
    EXPECT_EQ(d.view_rect().bottom + 5, Height());
    // Written after each grow, and read back by another of the same id.
    ASSERT_EQ(g_saved.count(11), 1u);
    EXPECT_EQ(g_saved[11].mode, 2);
    Items again({"a"}, 11);
    EXPECT_EQ(again.display_mode(), 2);
    EXPECT_EQ(again.view_rect().bottom, d.view_rect().bottom);
}

TEST_F(DropDownLists, SettingsIdOneIsNeverReadOrWrittenAndABadSavedStateIsRefusedOrFitted) {
    Items none({"a", "b"});
    none.ShowListWindow(control);
    none.RedoList(2);
    none.WriteSettings();
    EXPECT_EQ(g_reads, 0);
    EXPECT_EQ(g_writes, 0);
    // A mode outside 1..3 is ignored as a whole.
    g_saved[12] = {7, Rect{4, 4, 60, 60}};
    Items odd({"a"}, 12);
    EXPECT_EQ(odd.display_mode(), 1);
    EXPECT_EQ(odd.view_rect().bottom, 4 + 21 * 20);
    // A rectangle larger than the screen is fitted to it.
    g_saved[13] = {2, Rect{4, 4, 30000, 179}};
    Items tall({"a"}, 13);
    EXPECT_EQ(tall.display_mode(), 2);
    EXPECT_LE(tall.view_rect().bottom + 5, 768);
    EXPECT_EQ((tall.view_rect().bottom - tall.view_rect().top) % 35, 0);
}

// Reading a control's saved state writes the settings only when the state had to be fitted:
// every write makes the next control's reading open the settings file again.
TEST_F(DropDownLists, ASavedStateIsWrittenBackOnlyWhenItHadToBeFitted) {
    struct Case {
        const char* name;
        CDropDownListControl::ControlState saved;
        int writes;
    };
    for (const Case& c : {Case{"a list as saved", {1, Rect{4, 4, 214, 174}}, 0},
                          Case{"a grid as saved", {2, Rect{4, 4, 144, 179}}, 0},
                          Case{"taller than the screen", {2, Rect{4, 4, 30000, 179}}, 1},
                          Case{"no rectangle", {1, Rect{4, 4, 4, 90}}, 1}}) {
        g_saved.clear();
        g_saved[14] = c.saved;
        g_writes = 0;
        Items read({"a", "b"}, 14);
        read.ShowListWindow(control);
        EXPECT_EQ(g_writes, c.writes) << c.name;
        EXPECT_EQ(read.display_mode(), c.saved.mode) << c.name;
        // What is stored afterwards is what the control shows.
        const CDropDownListControl::ControlState now = g_saved[14];
        EXPECT_EQ(now.mode, c.saved.mode) << c.name;
        EXPECT_EQ(now.view.bottom, read.view_rect().bottom) << c.name;
        EXPECT_EQ(now.view.right, read.view_rect().right) << c.name;
    }
}

TEST_F(DropDownLists, TheWorkspaceFilterMayDropTheSelectedItem) {
    install_drop_down_workspace_filter([](std::vector<CDropDownListControl::CellInfo*>& items, const std::string&,
                                          const std::string&) {
        while (items.size() > 1) {
            delete items.back();
            items.pop_back();
        }
    });
    Items d({"a", "b", "c"});
    d.SelectByIndex(2);
    d.ApplyFilter();
    EXPECT_EQ(d.GetCellCount(), 1u);
    EXPECT_EQ(d.GetSelectedIndex(), 0u);
}

TEST_F(DropDownLists, CellsCloneTheirPicturesByteForByte) {
    CDropDownListControl::CellInfo c;
    pascal(c.key, "k");
    c.icon = NewPictureBlock(30, 30);
    ASSERT_NE(c.icon, nullptr);
    (*c.icon)[100] = 7;
    CDropDownListControl::CellInfo* copy = c.clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->icon, c.icon);
    EXPECT_EQ(GetHandleSize(copy->icon), 8 + 30 * 30 * 4);
    EXPECT_EQ((*copy->icon)[100], 7);
    EXPECT_EQ(copy->preview_icon, nullptr);
    EXPECT_EQ(text(copy->key), "k");
    delete copy;
}

// ---- the slider

int g_changes = 0;

TEST_F(DropDownLists, TheSliderStepsByTheArrowKeysWithinItsRangeAndLeavesOtherKeys) {
    SInt32 value = 0;
    const Rect r{1, 0, 13, 100};
    slider* s = make_slider(&r, 0, 100, &value, window, [] { ++g_changes; }, nullptr, nullptr, 30, false);
    ASSERT_NE(s, nullptr);
    auto owned = std::make_unique<CDropDownSliderControl>(s, nullptr);
    CDropDownSliderControl& popup = *owned;
    struct Case {
        UInt32 message;
        SInt32 from, to;
        short taken;
    } cases[] = {{0x7C1D, 0, 30, 1},   {0x7E1E, 80, 100, 1}, {0x7C1D, 100, 100, 1}, {0x7B1C, 20, 0, 1},
                 {0x7D1F, 0, 0, 1},    {0x7D1F, 50, 20, 1},  {0x240D, 50, 50, 0},   {0x7C1C, 50, 50, 0}};
    for (const Case& c : cases) {
        value = c.from;
        g_changes = 0;
        EventRecord e{};
        e.what = keyDown;
        e.message = long(c.message);
        EXPECT_EQ(popup.key_down_event(&e), c.taken) << std::hex << c.message;
        EXPECT_EQ(value, c.to) << std::hex << c.message;
        EXPECT_EQ(g_changes, c.taken) << std::hex << c.message;
    }
    // Shown without the button down: it stays up for keys, 100 x 12, fitted to the screen.
    EXPECT_EQ(popup.ShowSlider(Point{760, 1000}), 0);
    const Rect c = ContentOf(window);
    EXPECT_EQ(c.right - c.left, 100);
    EXPECT_EQ(c.bottom - c.top, 12);
    EXPECT_LE(c.right, 1024);
    EXPECT_LE(c.bottom, 768);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(object->delegate, &popup);
    owned.reset();
    EXPECT_EQ(object->delegate, nullptr);
    dispose_slider(s);
}

}  // namespace
