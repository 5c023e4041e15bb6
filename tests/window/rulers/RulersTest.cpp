#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document/canvas/Guides.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "tests/support/platform/EventTesting.h"
#include "window/document/DocEvent.h"
#include "window/document/EditWindow.h"
#include "window/document/ViewFixture.h"
#include "window/rulers/Rulers.h"

namespace {

std::vector<std::string> labels_of(const RulerLayout& L) {
    std::vector<std::string> out;
    for (const RulerLabel& l : L.labels) out.push_back(l.text);
    return out;
}

TEST(RulerLayout, MajorSpacingFollowsUnitResolutionAndZoom) {
    struct Case {
        short unit;
        double dpi;
        Fixed scale;
        double major, window_spacing;
        int sub_ticks;
    };
    for (const Case& c : {
             Case{kRulerInches, 72, 0x10000, 1, 72, 16},     // 16 sub-ticks of 4.5 pixels
             Case{kRulerInches, 72, 0x4000, 4, 72, 16},      // 18 pixels is too few: 4 inches
             Case{kRulerPixels, 72, 0x10000, 50, 50, 5},
             Case{kRulerPixels, 72, 0x20000, 50, 100, 10},
             Case{kRulerCentimetres, 72, 0x10000, 2, 2 * 72 / 2.54, 10},
             Case{kRulerPoints, 72, 0x10000, 36, 36 * 72 / 72.27, 6},
             Case{9, 72, 0x10000, 1, 1, 1},                  // at 100 % a short spacing stays
             Case{kRulerInches, 0, 0x10000, 1, 72, 16},      // no resolution reads as 72 dpi
             Case{kRulerInches, -5, 0x10000, 1, 72, 16},
         }) {
        const RulerLayout L = layout_ruler(c.unit, c.dpi, c.scale, 0, 600, 0, 300);
        EXPECT_DOUBLE_EQ(L.major, c.major) << c.unit << " " << c.scale;
        EXPECT_NEAR(L.window_spacing, c.window_spacing, 1e-9) << c.unit << " " << c.scale;
        EXPECT_EQ(L.sub_ticks, c.sub_ticks) << c.unit << " " << c.scale;
    }
}

TEST(RulerLayout, LabelsGrowAwayFromTheOriginOnBothSides) {
    // Inches at 25 %: majors every 72 window pixels labelled 0, 4, 8 …
    RulerLayout L = layout_ruler(kRulerInches, 72, 0x4000, 0, 300, 0, 300);
    EXPECT_EQ(labels_of(L), (std::vector<std::string>{"0", "4", "8", "12", "16"}));
    // Origin in the middle: labels on the left run 50, 100 … without a sign.
    L = layout_ruler(kRulerPixels, 72, 0x10000, 0, 200, 100, 300);
    EXPECT_EQ(labels_of(L), (std::vector<std::string>{"0", "50", "100", "150", "50"}));
    EXPECT_EQ(L.labels.back().at, 50);
    // Majors lie across the whole ruler every 50 pixels; pixels' sub-ticks every 10 between.
    std::set<int> majors, subs;
    for (const RulerTick& t : L.ticks) {
        if (t.length == 0) majors.insert(t.at);
        else if (t.at >= 0 && t.at <= 200) subs.insert(t.at);
        if (t.length) {
            EXPECT_EQ(t.length, 4);
        }
    }
    EXPECT_EQ(majors, (std::set<int>{50, 100, 150, 200, 250}));
    for (int at = 10; at < 200; at += 10)
        if (at % 50 && at > 50) {
            EXPECT_TRUE(subs.count(at)) << at;
        }
}

TEST(RulerLayout, AFarOriginOrTinySpacingStaysBounded) {
    // An origin far outside the window draws only what the ruler shows.
    const RulerLayout far = layout_ruler(kRulerPixels, 72, 0x10000, 0, 600, -2000000000, 300);
    EXPECT_LT(far.ticks.size(), 200u);
    EXPECT_FALSE(far.labels.empty());
    const RulerLayout other = layout_ruler(42, 72, 0x10000, -32768, 32767, 0, 300);
    EXPECT_LE(other.ticks.size(), 70000u * 2);
    // The sub-increments used for snapping.
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerPixels, 50, 1), 5);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerInches, 72, 1), 4.5);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerInches, 72, 0.5), 9);
    EXPECT_DOUBLE_EQ(compute_sub_increment(kRulerCentimetres, 10, 1), 2);
    EXPECT_DOUBLE_EQ(compute_sub_increment(7, 10, 1), 0.1);
}

class Rulers : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        TestResetEvents();
        s = &Show(300, 200);
        LmvrEditArea::SetCurrent(s->area);
        s->doc->edit_area = s->area;
        s->doc->view_scale = 0x10000;
        s->area->set_view_transform();
        s->doc->ruler_info->shown = 1;
        s->doc->guide_info->shown = 1;
        s->doc->guide_info->option = 1;
    }
    static void Mouse(UInt32 kind, Point local, UInt32 mods = 0) {
        MouseInput in;
        in.kind = kind;
        in.x = local.h + 100;
        in.y = local.v + 50;
        in.modifiers = mods;
        InputMouse(in);
    }
    // A drag from one window point to another through the rulers' press.
    void Drag(Point from, Point to, UInt32 when = 0) {
        Mouse(kEventMouseDown, from);
        EventRecord r;
        GetNextEvent(mDownMask, &r);
        DocEvent e(s->window, WinPoint(from), true, 0);
        e.when = when;
        Mouse(kEventMouseDragged, to);
        Mouse(kEventMouseUp, to);
        ruler_hit(e);
        // A press the rulers refuse leaves its drag unread; the next drag is a hand's new one.
        FlushEvents(everyEvent, 0);
    }
    Point WindowOf(long x, long y) {
        long p[2] = {x, y};
        Point w;
        s->area->picture_fixed_to_window_point(p, &w);
        return w;
    }
    std::vector<Fixed> Positions(bool vertical) {
        std::vector<Fixed> out;
        queue* list = guide_list(s->doc, vertical);
        for (queue* q = list->next; q != list; q = q->next) out.push_back(guide_of(q)->position);
        return out;
    }
    Shown* s = nullptr;
};

TEST_F(Rulers, SnappingToGuidesReachesFiveWindowPixels) {
    ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, true));
    ASSERT_TRUE(add_guide_direct(s->doc, 60 << 16, false));
    const Point g = WindowOf(100 << 16, 60 << 16);
    for (int d : {-5, 0, 5, 6, -6}) {
        Point w{short(g.v + d), short(g.h + d)};
        snap_to_guides(s->doc, &w);
        const bool snaps = d > -6 && d < 6;
        EXPECT_EQ(w.h, snaps ? g.h : g.h + d) << d;
        EXPECT_EQ(w.v, snaps ? g.v : g.v + d) << d;
    }
    // Hidden guides snap only the callers that snap to them whether shown or not.
    s->doc->guide_info->shown = 0;
    Point hidden{short(g.v + 3), short(g.h + 3)}, any = hidden;
    snap_to_shown_guides(s->doc, &hidden);
    snap_to_guides(s->doc, &any);
    EXPECT_EQ(hidden.h, g.h + 3);
    EXPECT_EQ(any.h, g.h);
    s->doc->guide_info->shown = 1;
    snap_to_shown_guides(s->doc, &hidden);
    EXPECT_EQ(hidden.h, g.h);
    // Snapping off leaves the point.
    s->doc->guide_info->option = 0;
    Point w{short(g.v + 3), short(g.h + 3)};
    snap_to_guides(s->doc, &w);
    EXPECT_EQ(w.h, g.h + 3);
}

TEST_F(Rulers, ADraggedRectangleSnapsByItsLeadingEdgeThePointOrItsTrailingEdge) {
    ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, true));
    const Rect size{0, 0, 40, 30};  // 30 wide
    struct Case {
        int point_x;  // picture x of the dragged point, 10 right of the rectangle's left
        int snapped_x;
    };
    for (const Case& c : {Case{112, 110},   // leading edge 102 → 100
                          Case{97, 100},    // the point itself
                          Case{83, 80},     // trailing edge 103 → 100
                          Case{130, 130}}) {  // nothing near
        Point w = WindowOf(long(c.point_x) << 16, 50 << 16);
        snap_rect_to_guides(*s->area, &w, size, 10, 5);
        Point p;
        s->area->window_point_to_picture_point(&w, &p);
        EXPECT_EQ(p.h, c.snapped_x) << c.point_x;
    }
}

TEST_F(Rulers, DraggingFromARulerMakesMovesAndRemovesGuides) {
    const RulerRects rr = ruler_rects(*s->area);
    ASSERT_LT(rr.horizontal.top, rr.horizontal.bottom);
    // Down from the top ruler into the picture: a horizontal guide where the pointer was let go.
    const Point in = WindowOf(120 << 16, 80 << 16);
    Drag(Point{short(rr.horizontal.top + 5), in.h}, in);
    ASSERT_EQ(Positions(false).size(), 1u);
    EXPECT_EQ(Positions(false)[0] >> 16, 80);
    EXPECT_TRUE(Positions(true).empty());
    EXPECT_TRUE(s->doc->changed);
    // Across from the left ruler (below that guide's marker): a vertical guide.
    Drag(Point{short(in.v + 40), short(rr.vertical.left + 5)}, in, 1000);
    std::vector<Fixed> v = Positions(true);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0] >> 16, 120);
    EXPECT_EQ(Positions(false).size(), 1u);
    // Its marker on the top ruler dragged elsewhere moves it, kept sorted with a second guide.
    ASSERT_TRUE(add_guide_direct(s->doc, 50 << 16, true));
    const Point marker{short(rr.horizontal.bottom - 5), in.h};
    const Point left = WindowOf(20 << 16, 80 << 16);
    Drag(marker, left, 2000);
    v = Positions(true);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0] >> 16, 20);
    EXPECT_EQ(v[1] >> 16, 50);
    // Dragged off the picture, it goes.
    const Point off{in.v, short(WindowOf(0, 0).h - 8)};
    Drag(Point{marker.v, left.h}, off, 3000);
    v = Positions(true);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0] >> 16, 50);
    // The horizontal guide's marker is on the left ruler; locked, the guide is not dragged.
    guide_of(guide_list(s->doc, false)->next)->locked = 1;
    Drag(Point{in.v, short(rr.vertical.right - 5)}, WindowOf(0, 150 << 16), 4000);
    ASSERT_EQ(Positions(false).size(), 1u);
    EXPECT_EQ(Positions(false)[0] >> 16, 80);
    EXPECT_EQ(Positions(true).size(), 1u);
}

TEST_F(Rulers, PressesWithGuidesHiddenMakeNothingUnlessThereAreNone) {
    const RulerRects rr = ruler_rects(*s->area);
    const Point in = WindowOf(120 << 16, 80 << 16);
    s->doc->guide_info->shown = 0;
    ASSERT_TRUE(add_guide_direct(s->doc, 50 << 16, true));
    Drag(Point{short(rr.horizontal.top + 5), in.h}, in);
    EXPECT_TRUE(Positions(false).empty());
    free_guides(s->doc->guide_info);
    Drag(Point{short(rr.horizontal.top + 5), in.h}, in, 1000);
    EXPECT_EQ(s->doc->guide_info->shown, 1);
    EXPECT_EQ(Positions(false).size(), 1u);
}

TEST_F(Rulers, ADoubleClickOnAMarkerEditsTheGuideAndOnTheCornerResetsTheOrigin) {
    static int edited = 0;
    edited = 0;
    RulerServices services;
    services.guide_dialog = [](canvas*, guide_entry* g, bool vertical) {
        ++edited;
        EXPECT_TRUE(vertical);
        g->colour = 0x00FF0000;
        return true;
    };
    install_ruler_services(&services);
    ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, true));
    guide_of(guide_list(s->doc, true)->next)->locked = 1;  // edited even when locked
    const RulerRects rr = ruler_rects(*s->area);
    const Point marker{short(rr.horizontal.bottom - 5), WindowOf(100 << 16, 0).h};
    Drag(marker, marker, 5000);
    EXPECT_EQ(edited, 0);
    Drag(marker, marker, 5010);
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(guide_of(guide_list(s->doc, true)->next)->colour, 0x00FF0000u);
    s->doc->ruler_info->values[0] = 7 << 16;
    const Point corner{short(rr.corner.top + 5), short(rr.corner.left + 5)};
    Drag(corner, corner, 9000);
    Drag(corner, corner, 9005);
    EXPECT_EQ(s->doc->ruler_info->values[0], 0);
    install_ruler_services(nullptr);
}

TEST_F(Rulers, AMarkerIsHitFromItsTopLeftCornerUpToItsBottomAndRightEdges) {
    static int edited = 0;
    RulerServices services;
    services.guide_dialog = [](canvas*, guide_entry*, bool) {
        ++edited;
        return false;
    };
    install_ruler_services(&services);
    ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, true));
    ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, false));
    const RulerRects rr = ruler_rects(*s->area);
    const Point at = WindowOf(100 << 16, 100 << 16);
    struct Case {
        const char* what;
        bool vertical_ruler;
        int along, across;  // from the guide, and back from the ruler's inner edge
        bool hit;
    };
    const Case cases[] = {
        {"top ruler, top left corner", false, -6, 14, true},
        {"top ruler, last row and column in", false, 5, 4, true},
        {"top ruler, right edge", false, 6, 8, false},
        {"top ruler, bottom edge", false, 0, 3, false},
        {"top ruler, left of it", false, -7, 8, false},
        {"left ruler, top left corner", true, -6, 14, true},
        {"left ruler, right edge", true, 0, 3, false},
        {"left ruler, bottom edge", true, 6, 8, false},
    };
    UInt32 when = 20000;
    for (const Case& k : cases) {
        edited = 0;
        const Point p = k.vertical_ruler
                            ? Point{short(at.v + k.along), short(rr.vertical.right - k.across)}
                            : Point{short(rr.horizontal.bottom - k.across), short(at.h + k.along)};
        Drag(p, p, when);
        Drag(p, p, when + 5);
        when += 1000;
        EXPECT_EQ(edited, k.hit ? 1 : 0) << k.what;
        // A press beside the markers makes a guide, off the picture here or not: keep the two.
        while (Positions(true).size() > 1 || Positions(false).size() > 1) {
            free_guides(s->doc->guide_info);
            ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, true));
            ASSERT_TRUE(add_guide_direct(s->doc, 100 << 16, false));
        }
    }
    install_ruler_services(nullptr);
}

TEST_F(Rulers, SnappingToTicksWorksBeforeAnyRulerIsDrawn) {
    s->doc->ruler_info->unit = kRulerPixels;
    s->doc->ruler_info->option = 1;
    long p[2] = {(123 << 16) + 0x4000, (57 << 16) + 0x9000};
    snap_to_ruler_ticks(*s->area, p);
    EXPECT_EQ(p[0], 120 << 16);  // sub-ticks every 5 pixels, toward zero
    EXPECT_EQ(p[1], 60 << 16);   // spacing 10 pixels, to the nearest
    s->doc->ruler_info->option = 0;
    long q[2] = {123 << 16, 57 << 16};
    snap_to_ruler_ticks(*s->area, q);
    EXPECT_EQ(q[0], 123 << 16);
}

// The rulers with the document current and a pool of undo records.
class RulersUndo : public Rulers {
protected:
    void SetUp() override {
        Rulers::SetUp();
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        canvas::main_buffer = s->doc;
    }
    void TearDown() override {
        for (auto& shown_doc : shown) Close(shown_doc);
        shown.clear();
        canvas::main_buffer = nullptr;
        dispose_undo_vector();
        max_undo_vector = 5;
        Rulers::TearDown();
    }
};

// Each guide made, moved or dragged away is one step that undoes and redoes; a drag that leaves
// the guides as they were, and a locked guide's refused drag, make none.
TEST_F(RulersUndo, EachGuideChangeIsOneStepThatUndoes) {
    const RulerRects rr = ruler_rects(*s->area);
    const Point in = WindowOf(120 << 16, 80 << 16);
    const Point marker{short(rr.horizontal.bottom - 5), in.h};
    const Point left = WindowOf(20 << 16, 80 << 16);
    const Point off{in.v, short(WindowOf(0, 0).h - 8)};
    using Guides = std::vector<int>;
    auto pixels = [&] {
        Guides out;
        for (Fixed f : Positions(true)) out.push_back(f >> 16);
        return out;
    };
    struct Case {
        const char* what;
        Point from, to;
        Guides after, before;
    } cases[] = {
        {"made from the left ruler",
         Point{short(in.v + 40), short(rr.vertical.left + 5)},
         in,
         {120},
         {}},
        {"moved by its marker", marker, left, {20}, {120}},
        {"dragged off the picture", Point{marker.v, left.h}, off, {}, {20}},
    };
    UInt32 when = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int steps = countqueue(&s->doc->undo_queue);
        Drag(c.from, c.to, when += 1000);
        EXPECT_EQ(pixels(), c.after);
        EXPECT_EQ(countqueue(&s->doc->undo_queue), steps + 1);
        undo(false);
        EXPECT_EQ(pixels(), c.before);
        redo();
        EXPECT_EQ(pixels(), c.after);
    }
    ASSERT_TRUE(add_guide_direct(s->doc, 50 << 16, true));
    guide_of(guide_list(s->doc, true)->next)->locked = 1;
    const int steps = countqueue(&s->doc->undo_queue);
    Drag(Point{marker.v, WindowOf(50 << 16, 0).h}, left, when += 1000);
    Drag(Point{short(in.v + 40), short(rr.vertical.left + 5)}, off, when += 1000);
    EXPECT_EQ(countqueue(&s->doc->undo_queue), steps);
    EXPECT_EQ(pixels(), Guides{50});
}

}  // namespace
