/*
 * Checks how a document window redraws, routes mouse events, chooses cursors and draws marks over
 * the picture. The first fixture feeds update_canvas a scripted answer about waiting input; the
 * second turns service calls into strings in gCalls, so a test can compare which services ran and
 * in what order. Tests that need further services copy the installed table, add entries and
 * install it again. Windows come from Show and are closed by the base fixture, so the derived
 * TearDowns take their services out first and call the base last.
 */
#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRegions.h"
#include "tests/support/platform/WindowTesting.h"
#include "window/document/EditWindow.h"
#include "window/document/ViewFixture.h"

namespace {

bool g_input_pending = false;
bool g_abortable = true;

class EditWindowRedraw : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        DocumentServices d{};
        d.event_avail = [](UInt16, EventRecord* e) {
            *e = EventRecord{};
            // The record names a mouse down even when nothing waits; only the returned flag tells
            // the redraw whether input is pending.
            e->what = mouseDown;
            return g_input_pending;
        };
        install_document_services(&d);
        CompositeServices c{};
        c.edit_area_canvas = [](const LmvrEditArea& a) { return a.GetCanvas(); };
        c.window_port = [](canvas* doc) { return GetWindowPort(doc->window); };
        install_composite_services(&c);
        EditWindowServices w;
        w.draw_abortable = [] { return g_abortable; };
        install_edit_window_services(&w);
    }
    void TearDown() override {
        install_edit_window_services(nullptr);
        install_composite_services(nullptr);
        deinitializeDisplayCode();
        // These globals outlive the fixture object, so they go back to their starting values for
        // the next test.
        g_input_pending = false;
        g_abortable = true;
        ViewTest::TearDown();
    }
    static bool Pending(WindowRef w) { return update_pending(w); }
};

TEST_F(EditWindowRedraw, InputCutsTheRedrawShortAndLeavesTheRestInvalid) {
    Shown& s = Show(300, 200);
    // Anything still invalid from showing the window would make Pending true whatever
    // update_canvas did, so the window is validated first.
    Validate(s.window);
    EXPECT_TRUE(update_canvas(*s.area));
    EXPECT_FALSE(Pending(s.window));
    g_input_pending = true;
    EXPECT_FALSE(update_canvas(*s.area));
    EXPECT_TRUE(Pending(s.window));  // drawn again by a later update
    // A tool that will not be interrupted has the picture drawn whole.
    Validate(s.window);
    g_abortable = false;
    // Input is still pending here, so the full redraw is owed to g_abortable alone.
    EXPECT_TRUE(update_canvas(*s.area));
    EXPECT_FALSE(Pending(s.window));
    // The input gone, the later update finishes.
    g_abortable = true;
    g_input_pending = false;
    EXPECT_TRUE(update_canvas(*s.area));
}

}  // namespace

#include <algorithm>
#include <string>
#include <vector>

#include "platform/events/EventInput.h"
#include "tests/support/platform/EventTesting.h"
#include "window/document/DocEvent.h"

namespace {

// One string per recorded call, in the order made. Tests clear it between steps so that each
// comparison covers a single action.
std::vector<std::string> gCalls;
bool gActive = false, gNavigator = false;
short gTool = 1;
int gCursor = 0;

void Note(const std::string& s) { gCalls.push_back(s); }

class EditWindowEvents : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        TestResetEvents();
        gCalls.clear();
        gActive = gNavigator = false;
        gTool = 1;
        gCursor = 0;
        EditWindowServices w;
        // The stubs read the globals when called, so a test can switch the tool or its active
        // state by assignment, without installing the services again.
        w.current_tool = [] { return gTool; };
        w.tool_active = [] { return gActive; };
        w.tool_mouse_down = [](const DocEvent& e) {
            // The window position is part of the entry, so a test also sees that the click reached
            // the tool with its coordinates unchanged.
            Note("tool down " + std::to_string(e.winPoint.x) + "," + std::to_string(e.winPoint.y));
        };
        w.tool_mouse_up = [](const DocEvent&) { Note("tool up"); };
        w.tool_mouse_move = [](const DocEvent&) { Note("tool move"); };
        w.tool_track_cursor = [](const DocEvent&) { Note("tool cursor"); };
        w.tool_stop_action = [] { Note("stop"); };
        w.navigator_open = [] { return gNavigator; };
        w.close_navigator = [] { Note("navigator closed"); };
        w.ruler_hit = [](const DocEvent&) { Note("ruler"); };
        w.mag_tool_hit = [](const DocEvent&, bool out) { Note(out ? "zoom out" : "zoom in"); };
        w.rotate_page_hit = [](const DocEvent&) { Note("rotate"); };
        w.pattern_shift_down = [](const DocEvent&) { Note("pattern shift"); };
        w.track_current_brush = [] { Note("tracked"); };
        w.enter_tool = [](short id) {
            Note("enter " + std::to_string(id));
            return true;
        };
        w.leave_tool = [] { Note("leave"); };
        w.set_cursor = [](int id) { gCursor = id; };
        w.info_mouse_point = [](Point p) {
            Note("info " + std::to_string(p.h) + "," + std::to_string(p.v));
        };
        install_edit_window_services(&w);
    }
    void TearDown() override {
        install_edit_window_services(nullptr);
        TestResetEvents();
        ViewTest::TearDown();
    }
    static void Space(bool down) {
        KeyInput k;
        k.kind = down ? kEventRawKeyDown : kEventRawKeyUp;
        // Key code 49 is the space bar among the Mac virtual key codes; the character is supplied
        // beside it.
        k.keyCode = 49;
        k.charCode = ' ';
        InputKey(k);
    }
    // Takes the horizontal coordinate first, unlike a braced Point or Rect in these tests, which
    // starts with the vertical one.
    static DocEvent At(const Shown& s, short h, short v, UInt32 mods = 0) {
        return DocEvent(s.window, WinPoint(h, v), true, mods);
    }
};

}  // namespace

TEST_F(EditWindowEvents, ClicksGoToTheToolTheRulersOrNothingByWhereTheyFall) {
    Shown& s = Show(300, 200);
    EDI__mouse_down_event(At(s, 100, 100));
    EXPECT_EQ(gCalls, std::vector<std::string>{"tool down 100,100"});
    gCalls.clear();
    // The content is 615 wide and the edit rectangle 600, so 605 falls in the band between them
    // and no service is called.
    EDI__mouse_down_event(At(s, 605, 100));  // the scroll-bar band
    EXPECT_TRUE(gCalls.empty());
    ASSERT_NE(s.doc->ruler_info, nullptr);
    s.doc->ruler_info->shown = 1;
    EDI__mouse_down_event(At(s, 100, 10));  // the top ruler band
    EDI__mouse_down_event(At(s, 20, 20));
    // With the rulers shown, a click at height 10 belongs to the ruler, while (20, 20) is already
    // clear of both bands and reaches the tool.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"ruler", "tool down 20,20"}));
    gCalls.clear();
    gActive = true;  // a stroke not yet ended
    EDI__mouse_down_event(At(s, 100, 100));
    gActive = false;
    gNavigator = true;
    EDI__mouse_down_event(At(s, 100, 100));
    // The single entry proves two things: the click made while the tool was active logged nothing,
    // and the click that closed the navigator was not passed on to the tool.
    EXPECT_EQ(gCalls, std::vector<std::string>{"navigator closed"});
}

TEST_F(EditWindowEvents, TheSpaceBarHandsClicksToTheTemporaryToolsButNotWithTheTextTool) {
    Shown& s = Show(300, 200);
    s.doc->pattern_flag = 1;
    Space(true);
    EventRecord e;
    WaitNextEvent(everyEvent, &e, 0, nullptr);  // the key reaches the key map
    // The space bar stays down throughout. Command has to be weighed before option: both together
    // zoom out, while option alone rotates. With no modifier the click still goes to the tool.
    const struct {
        UInt32 mods;
        const char* first;
    } cases[] = {{cmdKey, "zoom in"},
                 {cmdKey | optionKey, "zoom out"},
                 {optionKey, "rotate"},
                 {shiftKey, "pattern shift"},
                 {0, "tool down 50,50"}};
    for (const auto& c : cases) {
        gCalls.clear();
        EDI__mouse_down_event(At(s, 50, 50, c.mods));
        ASSERT_FALSE(gCalls.empty());
        // Only the first entry is compared, so calls that follow the chosen action do not matter
        // here.
        EXPECT_EQ(gCalls[0], c.first);
    }
    // The space bar is still held, and the same command click gave "zoom in" above, so the tool id
    // alone makes the difference.
    gTool = kEditTextTool;
    gCalls.clear();
    EDI__mouse_down_event(At(s, 50, 50, cmdKey));
    EXPECT_EQ(gCalls, std::vector<std::string>{"tool down 50,50"});
}

TEST_F(EditWindowEvents, TheReleaseEndsTheActionAndTracksTheBrushOfAnActiveTool) {
    Shown& s = Show(300, 200);
    EDI__mouse_up_event(At(s, 10, 10));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tool up", "stop"}));
    gCalls.clear();
    gActive = true;
    EDI__mouse_up_event(At(s, 10, 10));
    // The brush is tracked after the tool has seen the release and before the action is stopped;
    // the inactive tool above skips that step.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"tool up", "tracked", "stop"}));
    gCalls.clear();
    // gActive is still true from the step before, so the idle event is handed to the tool as a
    // move.
    EDI__null_event(At(s, 10, 10));
    EXPECT_EQ(gCalls, std::vector<std::string>{"tool move"});
}

TEST_F(EditWindowEvents, TheCursorFollowsThePointerAndTheInfoPaletteOnlyNewPositions) {
    Shown& s = Show(300, 200);
    // The reference s survives this second call because Show keeps its entries in a std::deque,
    // where push_back leaves references to existing elements valid.
    Shown& back = Show(300, 200, 700, 500);
    // The other window was shown last, so the first is made the current, highlighted one by hand.
    LmvrEditArea::SetCurrent(s.area);
    HiliteWindow(s.window, true);
    // No position used below equals (-1, -1), so the first call counts as a new position and the
    // second, at the same point, does not: one info entry but two cursor entries.
    last_mouse_pt[0] = last_mouse_pt[1] = -1;
    EDI__track_cursor(At(s, 40, 30));
    EDI__track_cursor(At(s, 40, 30));
    auto count = [](const std::string& prefix) {
        return std::count_if(gCalls.begin(), gCalls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("info "), 1);
    EXPECT_EQ(count("tool cursor"), 2);
    EDI__track_cursor(At(s, 608, 30));  // over the scroll bar
    EXPECT_EQ(gCursor, -1);
    // A background window offers the dropper to the brush with option alone.
    EDI__track_cursor(At(back, 40, 30, optionKey));
    EXPECT_EQ(gCursor, 204);
    // The extra shift takes the dropper away again, which shows that the modifiers must match
    // exactly and not merely include option.
    EDI__track_cursor(At(back, 40, 30, optionKey | shiftKey));
    EXPECT_EQ(gCursor, -1);
    // The space bar enters the hand tool while it is held and leaves it after.
    gCalls.clear();
    Space(true);
    EventRecord e;
    WaitNextEvent(everyEvent, &e, 0, nullptr);
    EDI__track_cursor(At(s, 41, 30));
    Space(false);
    EDI__track_cursor(At(s, 41, 30));
    // The hand tool took the first move, so the second is a new position for the info palette.
    ASSERT_EQ(gCalls.size(), 5u);
    // The first move accounts for "enter 32" and "tool cursor"; the second, after the release, for
    // "leave", the info entry and another "tool cursor".
    EXPECT_EQ(std::vector<std::string>(gCalls.begin(), gCalls.begin() + 3),
              (std::vector<std::string>{"enter 32", "tool cursor", "leave"}));
    EXPECT_EQ(gCalls[3].substr(0, 5), "info ");
    EXPECT_EQ(gCalls[4], "tool cursor");
}

TEST_F(EditWindowEvents, ZonesOfAPictureRectangle) {
    Shown& s = Show(300, 200);
    // 0x10000 is 1.0 in 16.16 fixed point, so one picture unit is one window pixel and the case
    // offsets can be added straight to the window point. The transform is set anew after the scale
    // changes.
    s.doc->view_scale = 0x10000;
    s.area->set_view_transform();
    Point o{0, 0}, p;
    s.area->picture_point_to_window_point(&o, &p);  // where picture (0, 0) is shown
    const Rect r{10, 10, 50, 50};
    // Zones run clockwise from 1 at the top-left corner to 8 on the left edge, with 9 inside and 0
    // for a miss. The reach is 3 pixels: 7 is 3 left of the edge at 10 and still hits. On the
    // right the last pixel inside is 49, so 52 hits and 53 misses.
    const struct {
        short h, v, zone;
    } cases[] = {{10, 10, 1}, {30, 10, 2}, {49, 10, 3}, {49, 30, 4}, {49, 49, 5},
                 {30, 49, 6}, {10, 49, 7}, {10, 30, 8}, {30, 30, 9}, {2, 30, 0},
                 {7, 30, 8},  {53, 30, 0}, {52, 30, 4}};
    for (const auto& c : cases) {
        const Point w{SInt16(p.v + c.v), SInt16(p.h + c.h)};
        EXPECT_EQ(point_near_rect(*s.area, w, r, 3), c.zone) << c.h << "," << c.v;
    }
    // This rectangle has left and right both at 10; an empty rectangle has no zones.
    EXPECT_EQ(point_near_rect(*s.area, p, Rect{10, 10, 50, 10}, 3), 0);
}

TEST_F(EditWindowEvents, APaintingCursorIndexOutsideTheNineIsResetToTheFirst) {
    // The service hands out a pointer to this index, through which the reset is written back. Both
    // variables are static because lambdas without captures can reach them only that way.
    static SInt16 index;
    static bool ghost;
    // Starting from the installed table keeps the set_cursor stub; with a fresh one gCursor would
    // no longer record the choice.
    EditWindowServices w = edit_window_services();
    w.painting_cursor_index = [] { return &index; };
    w.brush_ghost_preferred = [] { return ghost; };
    install_edit_window_services(&w);
    // 9 and -1 lie just outside the valid range of 0 to 8, one at each end.
    for (SInt16 bad : {SInt16(9), SInt16(-1)}) {
        index = bad;
        ghost = false;
        set_painting_cursor();
        EXPECT_EQ(index, 0);
        EXPECT_EQ(gCursor, 128);
    }
    index = 3;
    set_painting_cursor();
    EXPECT_EQ(gCursor, 130);
    // The index is still 3, which gave 130 a moment ago, so the ghost preference overrides the
    // indexed cursor.
    ghost = true;
    set_painting_cursor();
    EXPECT_EQ(gCursor, 155);
}

namespace {
bool gItemMarquee = true, gShapeMarquee = false;

// Reads one pixel of the window's port, which must hold 32 bits per pixel. The row offset is in
// bytes, with the flag bits of rowBytes masked off, and is widened to 64 bits before multiplying;
// h then counts whole pixels. The top byte is dropped so that only the color is compared.
UInt32 PixelAt(WindowRef w, short h, short v) {
    const PixMap& pm = **GetPortPixMap(GetWindowPort(w));
    return reinterpret_cast<const UInt32*>(pm.baseAddr +
                                           SInt64(v) * (pm.rowBytes & kPixMapRowBytesMask))[h] &
           0x00FFFFFF;
}
}  // namespace

TEST_F(EditWindowEvents, SelectedLayersShowBracketsOrHandlesInExclusiveOr) {
    Shown& s = Show(300, 200);
    EditWindowServices w = edit_window_services();
    w.item_marquee_shown = [] { return gItemMarquee; };
    w.shape_marquee_shown = [] { return gShapeMarquee; };
    install_edit_window_services(&w);
    SetPortWindowPort(s.window);
    Rect all{0, 0, 415, 615};
    // Clearing the whole content to one color first means that a differing pixel can only come
    // from the indicators.
    EraseRect(&all);
    auto* image = new cruiser;
    image->bounds = Rect{20, 30, 60, 90};
    image->selected = 1;
    auto* shape = new cruiser;
    shape->kind = kCruiserShape;
    shape->bounds = Rect{100, 100, 140, 160};
    shape->selected = 1;
    s.doc->AppendChild(image);
    s.doc->AppendChild(shape);
    Point tl, shapeTl;
    const Point a{20, 30}, b{100, 100};
    s.area->picture_point_to_window_point(&a, &tl);
    s.area->picture_point_to_window_point(&b, &shapeTl);
    // The background is sampled from the erased window rather than assumed, and the later checks
    // compare against it.
    const UInt32 white = PixelAt(s.window, tl.h, tl.v);

    display_floater_selection_indicators(*s.area, s.doc);
    // The image layer's top-left bracket lies 2 pixels outside; the shape waits for its marquee.
    EXPECT_NE(PixelAt(s.window, short(tl.h - 2), short(tl.v - 2)), white);
    // The horizontal arm is probed at both ends: it starts 2 left of the corner, still shows 5 to
    // the right and has ended at 6, which makes 8 pixels.
    EXPECT_NE(PixelAt(s.window, short(tl.h + 5), short(tl.v - 2)), white);
    EXPECT_EQ(PixelAt(s.window, short(tl.h + 6), short(tl.v - 2)), white);
    EXPECT_EQ(PixelAt(s.window, short(shapeTl.h - 4), short(shapeTl.v - 4)), white);
    display_floater_selection_indicators(*s.area, s.doc);  // erased again
    EXPECT_EQ(PixelAt(s.window, short(tl.h - 2), short(tl.v - 2)), white);

    gShapeMarquee = true;
    image->flags |= kCruiserHidden;  // hidden layers get none
    display_floater_selection_indicators(*s.area, s.doc);
    EXPECT_EQ(PixelAt(s.window, short(tl.h - 2), short(tl.v - 2)), white);
    // The handle of the moved top-left corner: the 7 x 7 outline about (h - 1, v - 1).
    EXPECT_NE(PixelAt(s.window, short(shapeTl.h - 4), short(shapeTl.v - 4)), white);
    // An outline 7 wide centered on -1 reaches from -4 to 2, so both opposite corners are marked
    // while the center, checked next, stays clear.
    EXPECT_NE(PixelAt(s.window, short(shapeTl.h + 2), short(shapeTl.v + 2)), white);
    EXPECT_EQ(PixelAt(s.window, short(shapeTl.h - 1), short(shapeTl.v - 1)), white);
    // SetUp does not reset this flag, so the test puts it back itself.
    gShapeMarquee = false;
    // The layers are unlinked before they are deleted, because the document is disposed of later
    // in TearDown and must not find freed layers on its list.
    remqueue(&image->link);
    remqueue(&shape->link);
    delete image;
    delete shape;
}

TEST_F(EditWindowEvents, TheRedrawDrawsWhatLiesOverThePictureInItsOrder) {
    Shown& s = Show(300, 200);
    // Static so that the lambdas can use it without a capture; it therefore keeps its contents
    // between runs and is cleared by hand.
    static std::vector<std::string> drawn;
    drawn.clear();
    EditWindowServices w = edit_window_services();
    w.draw_picture_aids = [](LmvrEditArea&) { drawn.push_back("aids"); };
    w.tool_shows_control_points = [] { return true; };
    w.redraw_control_points = [](LmvrEditArea&) { drawn.push_back("points"); };
    w.show_selection_handles = [](LmvrEditArea&) { drawn.push_back("handles"); };
    install_edit_window_services(&w);
    gTool = kEditSelectionAdjuster;
    update_canvas(*s.area);  // not the current document: only the aids
    EXPECT_EQ(drawn, std::vector<std::string>{"aids"});
    drawn.clear();
    // Tool and area are the same as before; becoming the current document is what adds the control
    // points and the handles.
    canvas::main_buffer = s.doc;
    update_canvas(*s.area);
    EXPECT_EQ(drawn, (std::vector<std::string>{"aids", "points", "handles"}));
    // A scroll draws the picture afresh over the moved pixels, and what lies over it again.
    drawn.clear();
    // No update_canvas call follows, so the scroll itself must bring back the overlays, in the
    // same order.
    s.area->MoveViewport(0, 1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"aids", "points", "handles"}));
    // This pointer is static and would outlive the picture that TearDown disposes of.
    canvas::main_buffer = nullptr;
}
