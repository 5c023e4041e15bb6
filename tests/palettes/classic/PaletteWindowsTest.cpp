// Palette windows: which object a press goes to, pages and collapsing, and the geometry that
// keeps palettes together: snapping to screens and palettes, snapped groups, docking the bars.
#include "palettes/classic/PaletteWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "palettes/PaletteFixture.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "window/display/Monitors.h"
#include "window/document/EditWindow.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"

namespace {

// An object that says what it was asked.
struct Probe : palette_obj {
    Probe(palette* p, palette_state* s, const Rect& r, UInt32 f, bool takes)
        : palette_obj(0, 99, f, p, s, &r, nullptr), takes_(takes) {}
    bool hit(EventRecord*) override {
        ++hits;
        return takes_;
    }
    void ShowHide(bool show) override { shown.push_back(show); }
    void OnPaletteVisibilityChange(bool visible) override { visibility.push_back(visible); }
    int hits = 0;
    std::vector<bool> shown, visibility;
    bool takes_;
};

class PaletteWindows : public PaletteFixture {
protected:
    void SetUp() override {
        PaletteFixture::SetUp();
        Monitors::instance().recalculate();
        screen = Monitors::instance().getRect(0);
    }
    void TearDown() override {
        for (auto& p : extra) {
            remqueue(&p->link);
            if (CPaletteMgr::GetAt(p->number) == p.get()) CPaletteMgr::SetAt(p->number, nullptr);
            DisposeWindow(p->window);
        }
        extra.clear();
        PaletteFixture::TearDown();
    }
    // A shown palette whose structure has its top-left at the point, in the list of palettes.
    palette* Palette(short number, short left, short top, short width, short height, bool side = false) {
        auto p = std::make_unique<palette>();
        p->number = number;
        p->width = width, p->height = height;
        Rect content{top, left, short(top + height), short(left + width)};
        WindowAttributes a = kWindowStandardFloatingAttributes | (side ? kWindowSideTitlebarAttribute : 0);
        EXPECT_EQ(CreateNewWindow(kFloatingWindowClass, a, &content, &p->window), noErr);
        ShowWindow(p->window);
        const PaletteFrame f = palette_frame(p.get());
        MoveWindow(p->window, short(left + f.left), short(top + f.top), false);
        insqueue(palettes()->previous, &p->link);
        CPaletteMgr::SetAt(number, p.get());
        extra.push_back(std::move(p));
        return extra.back().get();
    }
    int ContentWidth() const {
        Rect c;
        GetWindowBounds(window, kWindowContentRgn, &c);
        return c.right - c.left;
    }
    static Rect Structure(const palette* p) {
        Rect r;
        GetWindowBounds(p->window, kWindowStructureRgn, &r);
        return r;
    }
    Rect screen{0, 0, 0, 0};
    std::vector<std::unique_ptr<palette>> extra;
};

TEST_F(PaletteWindows, APressGoesToTheTopmostObjectThatTakesClicks) {
    const Rect r{0, 0, 40, 40};
    auto* below = new Probe(&owner, &page, r, kObjTakesClicks, true);
    auto* passive = new Probe(&owner, &page, r, 0, true);
    auto* declines = new Probe(&owner, &page, r, kObjTakesClicks, false);
    for (Probe* o : {below, passive, declines}) {
        page.objects.PushBack(o);
        made.emplace_back(o);
    }
    // The document's zoom field being typed into is taken once a control has acted.
    static int commits;
    commits = 0;
    EditWindowServices services;
    services.commit_edit_window_scale = [] { ++commits; };
    install_edit_window_services(&services);
    EventRecord e{};
    e.where = Point{10, 10};
    palette_mouse_down(&owner, &e);
    // The last that takes clicks is asked first; it declines, so the next below is asked.
    EXPECT_EQ(declines->hits, 1);
    EXPECT_EQ(passive->hits, 0);
    EXPECT_EQ(below->hits, 1);
    EXPECT_EQ(commits, 1);
    e.where = Point{50, 50};
    palette_mouse_down(&owner, &e);
    EXPECT_EQ(below->hits, 1);
    EXPECT_EQ(commits, 1);
    install_edit_window_services(nullptr);
}

TEST_F(PaletteWindows, PagesShowTheirObjectsAndAnUnknownPageChangesNothingElse) {
    palette_state second;
    second.number = 2;
    second.owner = &owner;
    second.width = 300, second.height = 40;
    insqueue(owner.states.previous, &second.link);
    auto* first = new Probe(&owner, &page, Rect{0, 0, 10, 10}, 0, false);
    auto* other = new Probe(&owner, &second, Rect{0, 0, 10, 10}, 0, false);
    page.objects.PushBack(first);
    second.objects.PushBack(other);
    made.emplace_back(first);
    change_palette_state(&owner, 2, false);
    EXPECT_EQ(owner.current_state, &second);
    EXPECT_EQ(first->shown, std::vector<bool>{false});
    EXPECT_EQ(other->shown, std::vector<bool>{true});
    EXPECT_EQ(ContentWidth(), 300);
    change_palette_state(&owner, 9, false);
    EXPECT_EQ(owner.current_state, &second);
    EXPECT_EQ(owner.current_state_number, 2);
    EXPECT_EQ(other->shown, (std::vector<bool>{true, false}));
    TQueue::Remove(other);
    delete other;
    remqueue(&second.link);
    owner.current_state = &page;
    owner.current_state_number = 1;
}

TEST_F(PaletteWindows, TheZoomBoxCollapsesAndExpandsOrShowsNoPage) {
    owner.flags = kPaletteCollapsible;
    page.collapsed_height = 16;
    temp_switch_palette_states(&owner);  // nothing while no palette is listed
    EXPECT_FALSE(page.collapsed);
    palette* listed = Palette(8, 600, 300, 50, 50);
    (void)listed;
    temp_switch_palette_states(&owner);
    EXPECT_TRUE(page.collapsed);
    Rect c;
    GetWindowBounds(window, kWindowContentRgn, &c);
    EXPECT_EQ(c.bottom - c.top, 16);
    temp_switch_palette_states(&owner);
    EXPECT_FALSE(page.collapsed);
    GetWindowBounds(window, kWindowContentRgn, &c);
    EXPECT_EQ(c.bottom - c.top, 60);
    // Without collapsed sizes the zoom box shows no page.
    page.collapsed_height = 0;
    temp_switch_palette_states(&owner);
    EXPECT_EQ(owner.current_state, nullptr);
    EXPECT_EQ(owner.current_state_number, 0);
    owner.current_state = &page;
    owner.current_state_number = 1;
}

// A page switch asked to bring its palette forward, and the zoom box, put the palette's window
// object in front of the other palettes' (right after the list's first), as a show does.
TEST_F(PaletteWindows, APageSwitchAndTheZoomBoxBringThePaletteForward) {
    palette* front = Palette(8, 600, 300, 50, 50);
    palette* other = Palette(9, 700, 300, 50, 50);
    attach_palette_window(front);
    attach_palette_window(&owner);
    attach_palette_window(other);
    compiled_interface_object* mine = palette_window_object(&owner);
    auto to_back = [&] {
        unlink_object(mine);
        link_object_after(palette_window_object(other), mine);
    };
    auto after_first = [&] { return first_window_object() && first_window_object()->next() == mine; };
    to_back();
    // The page's size is drawn unclipped by the object whose press switched it.
    const Rect narrow{0, 0, 5, 5};
    ClipRect(&narrow);
    change_palette_state(&owner, 1, false);
    RgnHandle clip = NewRgn();
    GetClip(clip);
    Rect bounds, port;
    GetRegionBounds(clip, &bounds);
    DisposeRgn(clip);
    GetWindowPortBounds(window, &port);
    EXPECT_TRUE(EqualRect(&bounds, &port));
    EXPECT_EQ(palette_window_object(other)->next(), mine);  // not asked: left where it was
    change_palette_state(&owner, 1, true);
    EXPECT_TRUE(after_first());
    to_back();
    owner.flags = kPaletteCollapsible;
    page.collapsed_height = 16;
    temp_switch_palette_states(&owner);
    EXPECT_TRUE(page.collapsed);
    EXPECT_TRUE(after_first());
    // Collapsed sizes below zero are no sizes, but neither are they the zero that shows no page.
    page.collapsed = 0;
    page.collapsed_height = -1;
    temp_switch_palette_states(&owner);
    EXPECT_EQ(owner.current_state, &page);
    EXPECT_FALSE(page.collapsed);
    for (palette* p : {front, &owner, other}) detach_palette_window(p);
}

TEST_F(PaletteWindows, ScreenEdgesPullWithinSixteenPixels) {
    struct Case {
        short gap;
        short moved;
    } cases[] = {{10, 10}, {16, 16}, {17, 0}, {-8, -8}};
    for (const Case& c : cases) {
        Rect r{short(screen.top + 300), short(screen.right - c.gap - 100), short(screen.top + 400),
               short(screen.right - c.gap)};
        const Rect before = r;
        EXPECT_TRUE(rect_snap_to(r));
        EXPECT_EQ(r.left - before.left, c.moved) << c.gap;
        EXPECT_EQ(r.top, before.top);
    }
}

TEST_F(PaletteWindows, APaletteDroppedBelowAnotherLandsUnderItAligned) {
    palette* other = Palette(8, 400, 300, 120, 80);
    const Rect o = Structure(other);
    // 10 below it, 9 to the right: just below, left edges aligned.
    Rect r{short(o.bottom + 10), short(o.left + 9), short(o.bottom + 60), short(o.left + 69)};
    rect_snap_to(r);
    EXPECT_EQ(r.top, o.bottom);
    EXPECT_EQ(r.left, o.left);
    // 12 to its right, a little lower: just right of it, tops aligned.
    r = Rect{short(o.top + 5), short(o.right + 12), short(o.top + 55), short(o.right + 112)};
    rect_snap_to(r);
    EXPECT_EQ(r.left, o.right);
    EXPECT_EQ(r.top, o.top);
    // The palette being moved is no edge for itself.
    r = o;
    OffsetRect(&r, 5, 0);
    rect_snap_to(r, other);
    EXPECT_EQ(r.left, o.left + 5);
    // A hidden palette is no edge either.
    HideWindow(other->window);
    r = Rect{short(o.bottom + 10), short(o.left + 9), short(o.bottom + 60), short(o.left + 69)};
    rect_snap_to(r);
    EXPECT_EQ(r.top, o.bottom + 10);
    // Within reach of both its left and its right edge, the right edge wins.
    ShowWindow(other->window);
    r = Rect{short(o.bottom + 10), short(o.left + 9), short(o.bottom + 60), short(o.right + 4)};
    rect_snap_to(r);
    EXPECT_EQ(r.right, o.right);
}

TEST_F(PaletteWindows, SnappedPalettesFormAGroupOfAtMostTwentyFive) {
    palette* top = Palette(8, 300, 200, 100, 40);
    const Rect t = Structure(top);
    palette* middle = Palette(9, 300, t.bottom, 100, 40);
    const Rect m = Structure(middle);
    palette* bottom = Palette(10, 300, m.bottom, 100, 40);
    palette* apart = Palette(11, 700, 200, 100, 40);
    EXPECT_TRUE(palettes_are_snapped_together(top, middle));
    EXPECT_TRUE(palettes_are_snapped_together(bottom, middle));
    EXPECT_FALSE(palettes_are_snapped_together(top, bottom));
    EXPECT_FALSE(palettes_are_snapped_together(top, apart));
    palette* group[kMaxSnapGroup];
    int count = 0;
    compute_palettes_already_snapped_to(top, group, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(group[0], top);
    // A row of thirty side by side still gives 25.
    short left = 20;
    for (short n = 20; n < 50; ++n) {
        palette* p = Palette(n, left, 600, 30, 30);
        left = Structure(p).right;
    }
    compute_palettes_already_snapped_to(CPaletteMgr::GetAt(20), group, count);
    EXPECT_EQ(count, kMaxSnapGroup);
}

TEST_F(PaletteWindows, ShiftDraggingMovesTheSnappedColumnAndAPlainDragOnePalette) {
    palette* top = Palette(8, 300, 200, 100, 40);
    palette* below = Palette(9, 300, Structure(top).bottom, 100, 40);
    attach_palette_window(top);
    auto drag = [&](UInt16 modifiers, short dh, short dv) {
        const Rect s = Structure(top);
        Rect c;
        GetWindowBounds(top->window, kWindowContentRgn, &c);
        const Point grip{short((s.top + c.top) / 2), short((s.left + s.right) / 2)};
        Mouse(kEventMouseDown, grip.h, grip.v);
        EventRecord down{};
        GetNextEvent(mDownMask, &down);
        Mouse(kEventMouseDragged, short(grip.h + dh / 2), short(grip.v + dv / 2));
        Mouse(kEventMouseDragged, short(grip.h + dh), short(grip.v + dv));
        Mouse(kEventMouseUp, short(grip.h + dh), short(grip.v + dv));
        down.where = grip;
        down.modifiers = modifiers;
        palette_window_object(top)->drag(&down);
    };
    // The column goes by what the dragged palette moved, snapping on the way included.
    Rect before = Structure(below), topBefore = Structure(top);
    drag(shiftKey, 100, 120);
    const short dh = short(Structure(top).left - topBefore.left), dv = short(Structure(top).top - topBefore.top);
    EXPECT_GT(dh, 80);
    EXPECT_GT(dv, 100);
    EXPECT_EQ(Structure(below).left, before.left + dh);
    EXPECT_EQ(Structure(below).top, before.top + dv);
    EXPECT_TRUE(palettes_are_snapped_together(top, below));
    before = Structure(below);
    topBefore = Structure(top);
    drag(0, 200, 0);
    EXPECT_GT(Structure(top).left, topBefore.left + 180);
    EXPECT_EQ(Structure(below).left, before.left);
    detach_palette_window(top);
}

TEST_F(PaletteWindows, ThePropertyBarDocksAcrossTheTopBesideTheBrushSelector) {
    palette* bar = Palette(3, screen.left, screen.top, 900, 36, true);
    const PaletteFrame f = palette_frame(bar);
    palette* selector = Palette(2, short(screen.right - 240), screen.top, 220, 48, true);
    const short selectorWidth = short(Structure(selector).right - Structure(selector).left);
    MoveWindow(selector->window, short(screen.right - selectorWidth + palette_frame(selector).left),
               short(screen.top + palette_frame(selector).top), false);
    adjust_docking_windows();
    const short full = short(screen.right - screen.left - f.left - f.right);
    EXPECT_EQ(bar->width, full - selectorWidth);
    EXPECT_EQ(bar->height, kDockedBarHeight);
    EXPECT_EQ(Structure(bar).left, screen.left);
    EXPECT_EQ(Structure(bar).top, screen.top);
    EXPECT_EQ(Structure(selector).right, screen.right);
    // With the selector hidden the bar spans the screen.
    HideWindow(selector->window);
    adjust_docking_windows();
    EXPECT_EQ(bar->width, full);
    // Moved down, it is no longer docked: 900 wide.
    MoveWindow(bar->window, short(screen.left + 40), short(screen.top + 200), false);
    adjust_docking_windows();
    EXPECT_EQ(bar->width, kUndockedBarWidth);
}

TEST_F(PaletteWindows, ClosingHidesThePaletteAndKeepsTheFocusRules) {
    palette* p = Palette(8, 400, 400, 100, 40);
    attach_palette_window(p);
    compiled_interface_object* o = palette_window_object(p);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(member(find_object(p->window), kWindowObjectCompiledInterface));
    // A compiled interface is a windoid, and a menu window and a window with it.
    EXPECT_TRUE(is_windoid(p->window));
    EXPECT_TRUE(member(o, kWindowObjectMenuWindow) && member(o, kWindowObjectWindow));
    // Its objects hear that the palette went (a page's web view leaves with it), and it is not
    // one that show-all brings back.
    auto* heard = new Probe(p, nullptr, Rect{0, 0, 10, 10}, 0, false);
    p->objects.PushBack(heard);
    o->previous_shown = true;
    o->go_away();
    EXPECT_FALSE(IsWindowVisible(p->window));
    EXPECT_EQ(heard->visibility, std::vector<bool>{false});
    EXPECT_FALSE(o->previous_shown);
    TQueue::Remove(heard);
    delete heard;
    // A palette of sections has the menu items of its sections brought up to date.
    static std::vector<short> categories;
    categories.clear();
    ClassicPaletteServices services;
    services.update_menu_category = [](short c, int) { categories.push_back(c); };
    install_classic_palette_services(&services);
    const Rect header{0, 0, 17, 100};
    auto* section = new score_card_object(1, kTypeSection, 0, p, &header, reinterpret_cast<const unsigned char*>("\x06" "Colors"), -1, nullptr);
    section->section_index = 1;
    p->objects.PushBack(section);
    p->flags |= kPaletteScoreCard;
    ShowWindow(p->window);
    o->go_away();
    install_classic_palette_services(nullptr);
    EXPECT_EQ(categories, std::vector<short>{126});
    TQueue::Remove(section);
    delete section;
    p->flags &= ~UInt32(kPaletteScoreCard);
    detach_palette_window(p);
    EXPECT_EQ(find_object(p->window), nullptr);
    // Giving up a focus that is not there does nothing.
    deactivate_obj_with_focus();
    EXPECT_EQ(get_obj_with_focus(), nullptr);
}

}  // namespace
