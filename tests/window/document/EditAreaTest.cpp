/*
 * Checks how an edit area maps between picture and window, zooms, scrolls, paints its surround and
 * reacts to clicks. Zoom, rotation and anchors live in the canvas, and set_view_transform_inval
 * rebuilds the view from them, so a test that changes them directly must call it before converting
 * points. Scales are 16.16 fixed point, and fixed pairs hold horizontal then vertical, the reverse
 * of Point. Scrolling is judged by the window's update region, which is emptied first so that it
 * shows just what the scroll added. The second fixture replaces the area's services with lambdas
 * that write to a log.
 */
#include <cmath>
#include <string>
#include <vector>

#include "document/pictures/DisplayBuffers.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRegions.h"
#include "window/document/DocEvent.h"
#include "window/document/ViewFixture.h"

namespace {

class EditArea : public ViewTest {
protected:
    // Zoom and rotation as the zoom and rotate commands set them, then the view rebuilt.
    static void View(LmvrEditArea* a, Fixed scale, double degrees = 0) {
        canvas* c = a->GetCanvas();
        const double r = degrees * M_PI / 180.0;
        c->view_scale = scale;
        // The angle is kept in radians: 180 degrees is stored as pi times 65536, or 205887.
        c->view_angle = Fixed(std::lround(r * 65536));
        c->view_matrix[0] = Fixed(std::lround(std::cos(r) * 65536));
        c->view_matrix[1] = Fixed(std::lround(std::sin(r) * 65536));
        // Completes a plain rotation: cosine, sine, minus sine, cosine. The scale stays out of the
        // matrix and is held in view_scale.
        c->view_matrix[2] = -c->view_matrix[1];
        c->view_matrix[3] = c->view_matrix[0];
        a->set_view_transform_inval(false);
    }
    // Returns the bounds of what still has to be drawn, in window coordinates. The update region
    // is in global coordinates, so the content's origin is subtracted. With nothing to draw the
    // rectangle stays all zero and is not shifted, which lets callers test for a right edge of 0.
    static Rect UpdateBounds(WindowRef w) {
        RgnHandle r = NewRgn();
        GetWindowRegion(w, kWindowUpdateRgn, r);
        Rect b{0, 0, 0, 0};
        if (!EmptyRgn(r)) GetRegionBounds(r, &b);
        DisposeRgn(r);
        Rect content;
        GetWindowBounds(w, kWindowContentRgn, &content);
        if (b.right > b.left) {
            b.top = short(b.top - content.top);
            b.bottom = short(b.bottom - content.top);
            b.left = short(b.left - content.left);
            b.right = short(b.right - content.left);
        }
        return b;
    }
};

TEST_F(EditArea, StartsCentredAtFullSizeInsideTheScrollBars) {
    Shown& s = Show(300, 200);
    const canvas& c = *s.doc;
    EXPECT_EQ(c.view_rect.bottom, 400);
    EXPECT_EQ(c.view_rect.right, 600);
    // The view's centre, 300 of 600, is tied to the picture's centre; vertically the picture's is
    // 100 of 200.
    EXPECT_EQ(c.window_anchor.x, 300 << 16);
    EXPECT_EQ(c.picture_anchor.y, 100 << 16);
    EXPECT_EQ(c.view_scale, 0x10000);
    // At 100 % a window point is the picture point offset by the centres.
    for (Point w : {Point{200, 300}, Point{20, 10}, Point{0, 0}, Point{399, 599}}) {
        Point p;
        s.area->window_point_to_picture_point(&w, &p);
        // Window 300 less the picture's left edge 150 is picture 150. Points outside the picture
        // are not clamped: window (10, 20) gives (-140, -80).
        EXPECT_EQ(p.h, w.h - 150);
        EXPECT_EQ(p.v, w.v - 100);
    }
    // The picture is smaller than the window: the image rectangle is the picture's.
    EXPECT_EQ(c.image_rect.left, 150);
    EXPECT_EQ(c.image_rect.top, 100);
    EXPECT_EQ(c.image_rect.right, 450);
    EXPECT_EQ(c.image_rect.bottom, 300);
    // The scrollable extent is the picture with a margin on both sides, here 480 across and 320
    // down, four fifths of the 600 by 400 view.
    EXPECT_EQ(c.raster_frame.right, 300 + 2 * 480);
    EXPECT_EQ(c.raster_frame.bottom, 200 + 2 * 320);
    EXPECT_EQ(c.raster_scroll_divisor, 1);
}

TEST_F(EditArea, ConversionsRoundTripAtEveryZoomStepAndRotation) {
    Shown& s = Show(640, 480);
    const auto steps = s.area->GetSnapToScaleFactors();
    ASSERT_EQ(steps.size(), 17u);
    for (Fixed scale : steps)
        for (double degrees : {0.0, 30.0, -90.0, 180.0}) {
            View(s.area, scale, degrees);
            for (Point p : {Point{0, 0}, Point{240, 320}, Point{479, 639}, Point{17, 601}}) {
                long wf[2];
                s.area->picture_point_to_window_fixed(&p, wf);
                long back[2];
                s.area->window_fixed_to_picture_fixed(wf, back);
                // Truncation in both directions loses at most a picture pixel over the scale.
                const double slack = 65536.0 * (2.0 + 65536.0 / scale);
                EXPECT_NEAR(double(back[0]), double(p.h) * 65536, slack) << scale << " " << degrees;
                EXPECT_NEAR(double(back[1]), double(p.v) * 65536, slack) << scale << " " << degrees;
            }
            // The view centre stays at the window centre.
            long c[2] = {s.doc->picture_anchor.x, s.doc->picture_anchor.y};
            long w[2];
            s.area->picture_fixed_to_window_fixed(c, w);
            EXPECT_NEAR(double(w[0]), 300.0 * 65536, 4);
            EXPECT_NEAR(double(w[1]), 200.0 * 65536, 4);
        }
}

TEST_F(EditArea, ZoomStepsMoveToTheNeighbouringStep) {
    Shown& s = Show(100, 100);
    const auto frac = [](int n, int d) { return Fixed((SInt64(n) << 16) / d); };
    struct Case {
        Fixed scale;
        // The scales expected when zooming in and when zooming out. The cases cover a scale on a
        // step, one between steps, both ends of the range and one just beside a step.
        Fixed in, out;
    } cases[] = {
        {0x10000, frac(3, 2), frac(3, 4)},
        {0x100000, 0x100000, 0xC0000},
        {frac(1, 20), frac(1, 10), frac(1, 20)},
        {0x9000, frac(2, 3), frac(1, 2)},
        {0x10004, frac(3, 2), frac(3, 4)},
        {frac(1, 100), frac(1, 20), frac(1, 100)},
    };
    for (const Case& k : cases) {
        // 0x10004 is 100 % with a small rounding error and counts as that step: zooming out gives
        // three quarters, not 100 % again. 0x9000 lies between one half and two thirds and goes to
        // either. Past the ends the scale stays as it is, as 1600 % does when zooming in and one
        // hundredth when zooming out.
        s.doc->view_scale = k.scale;
        EXPECT_EQ(s.area->GetNewScaleFactor(true), k.in) << k.scale;
        EXPECT_EQ(s.area->GetNewScaleFactor(false), k.out) << k.scale;
    }
}

TEST_F(EditArea, ReducedZoomReachesThePicturesEdge) {
    Shown& s = Show(1000, 700);
    View(s.area, 0x8000);
    // Horizontal 1000 is one past the last column, 999. The image rectangle's right side is
    // exclusive, so it must match that position.
    Point edge{699, 1000}, w;
    s.area->picture_point_to_window_point(&edge, &w);
    EXPECT_EQ(s.doc->image_rect.right, w.h);
    // The same for the bottom, where 700 is one past the last row.
    edge = {700, 999};
    s.area->picture_point_to_window_point(&edge, &w);
    EXPECT_EQ(s.doc->image_rect.bottom, w.v);
}

TEST_F(EditArea, ScrollingStopsAtTheExtentBlitsAndInvalidatesTheRest) {
    Shown& s = Show(2000, 1500);
    canvas& c = *s.doc;
    // Clears what showing the window left to draw, so that later bounds come from scrolling alone.
    Validate(s.window);
    // Far beyond the left and top: it stops at the extent's edge.
    s.area->move_window(-100000, -100000);
    EXPECT_EQ(c.raster_visible.left, 0);
    EXPECT_EQ(c.raster_visible.top, 0);
    Validate(s.window);
    // Copied by value, because the canvas's own anchor is what the next call might change.
    const CFixedPoint2 anchor = c.picture_anchor;
    s.area->move_window(-5, -5);  // nothing left to scroll: nothing moves, nothing is drawn
    EXPECT_EQ(c.picture_anchor.x, anchor.x);
    EXPECT_EQ(UpdateBounds(s.window).right, 0);
    // A short scroll to the right blits and leaves only the uncovered strip to draw.
    s.area->move_window(40, 0);
    // At 100 % a scroll of 40 window pixels moves the picture anchor by exactly 40 picture pixels.
    EXPECT_EQ(c.picture_anchor.x, anchor.x + (40 << 16));
    EXPECT_EQ(c.raster_visible.left, 40);
    const Rect strip = UpdateBounds(s.window);
    // After the blit the last 40 of the 600 columns are uncovered, so the strip starts at 560; one
    // pixel of slack is granted on either side.
    EXPECT_GE(strip.left, 600 - 40 - 1);
    EXPECT_LE(strip.right, 601);
    Validate(s.window);
    // A scroll wider than the view redraws the whole edit rectangle.
    s.area->move_window(1000, 0);
    // The view is 600 wide and the scroll 1000, so no drawn pixel can be reused.
    const Rect all = UpdateBounds(s.window);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.right, 600);
    EXPECT_EQ(all.bottom, 400);
    s.area->move_window(100000, 100000);
    EXPECT_EQ(c.raster_visible.right, c.raster_frame.right);
    EXPECT_EQ(c.raster_visible.bottom, c.raster_frame.bottom);
}

TEST_F(EditArea, TitleShowsTheNameAndZoom) {
    Shown& s = Show(100, 100);
    const auto frac = [](int n, int d) { return Fixed((SInt64(n) << 16) / d); };
    const std::pair<Fixed, std::string> cases[] = {
        {frac(1, 20), "5%"}, {frac(1, 3), "33%"}, {frac(2, 3), "66%"}, {0x10000, "100%"},
        {0x100000, "1600%"}};
    // Neither plain truncation nor plain rounding gives these texts. One twentieth is stored as
    // 3276, just under 5 %, and must show 5; two thirds is 66.67 % and must show 66.
    for (const auto& [scale, percent] : cases) {
        s.doc->view_scale = scale;
        s.area->UpdateWindowTitle();
        Str255 t;
        GetWTitle(s.window, t);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(t + 1), t[0]), "view.lmv @ " + percent);
    }
    EditAreaServices svc;
    // The template places the name and the percentage by their marks, so the two can come in
    // either order.
    svc.title_template = [](short) { return TKVStringUTF8("{percent} of {name}"); };
    install_edit_area_services(&svc);
    s.area->UpdateWindowTitle();
    // Removed before the checks that follow, so a failure there cannot leave the template in place
    // for other tests.
    install_edit_area_services(nullptr);
    Str255 t;
    GetWTitle(s.window, t);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t + 1), t[0]), "1600% of view.lmv");
}

// A picture smaller than the window at full size: the four strips around it are painted in the
// window background the preferences set, the picture left as it is.
TEST_F(EditArea, TheSurroundIsPaintedInTheWindowBackgroundColour) {
    Shown& s = Show(100, 100);
    const auto drawn = [&](short h, short v) {
        // Reads the pixel straight from the window's memory, taking 32 bits per pixel. The top
        // bits of rowBytes are flags and have to be masked off before the value can be used as a
        // row length.
        const PixMap& pm = **GetPortPixMap(GetWindowPort(s.window));
        const auto* row = reinterpret_cast<const UInt32*>(
            pm.baseAddr + SInt64(v) * (pm.rowBytes & kPixMapRowBytesMask));
        // Drops the top byte, which is not part of the colour.
        return row[h] & 0x00FFFFFFu;
    };
    const Rect& I = s.doc->image_rect;
    ASSERT_EQ(I.left, 250);
    ASSERT_EQ(I.top, 150);
    // The colour is a global that other drawing shares, so it is kept here and put back at the
    // end.
    const UInt32 saved = window_background_color;
    for (UInt32 colour : {0x00C0C0C0u, 0x00336699u, 0x00000000u}) {
        SetPortWindowPort(s.window);
        // Colour components are 16 bits wide and their high bytes reach the pixel, so this mark
        // reads back as 0x123456.
        const RGBColor mark{0x1200, 0x3400, 0x5600};
        RGBForeColor(&mark);
        // Covers the whole content, scroll bars included. With the mark everywhere beforehand, a
        // strip left unpainted and a picture painted over would both be noticed.
        const Rect all{0, 0, 415, 615};
        PaintRect(&all);
        window_background_color = colour;
        s.area->draw_gray_area();
        // Left, right, above and below the picture (x, y).
        const std::pair<short, short> strips[] = {{10, 10}, {599, 399}, {300, 10}, {300, 399}};
        for (auto [h, v] : strips) EXPECT_EQ(drawn(h, v), colour) << h << "," << v;
        // The picture's centre still has the mark, so the painting stayed outside the image
        // rectangle.
        EXPECT_EQ(drawn(300, 200), 0x00123456u);
    }
    window_background_color = saved;
}

TEST_F(EditArea, RegistryFindsAreasByWindowAndPoint) {
    Shown& a = Show(100, 100, 50, 50);
    Shown& b = Show(100, 100, 700, 500);
    EXPECT_EQ(LmvrEditArea::GetFromWindow(a.window), a.area);
    // Point takes the vertical first: this is 800 across and 600 down, inside the second window,
    // whose content starts at (700, 500).
    EXPECT_EQ(LmvrEditArea::GetFromPoint(Point{600, 800}), b.area);
    EXPECT_EQ(LmvrEditArea::GetFromPoint(Point{5, 5}), nullptr);
    LmvrEditArea::SetCurrent(b.area);
    EXPECT_TRUE(b.area->IsCurrent());
    // The window is copied out because b must not be used once its entry has left shown.
    WindowRef w = b.window;
    Close(b);
    // The entry is taken out by hand, since the window is already closed and the fixture must not
    // close it again.
    shown.pop_back();
    EXPECT_EQ(LmvrEditArea::GetFromWindow(w), nullptr);
    // Closing the current area also clears the current one, so no pointer to a closed area is left
    // behind.
    EXPECT_EQ(LmvrEditArea::GetCurrent(), nullptr);
}

}  // namespace

namespace {

// What the area asked of the tools and the document window.
struct AreaCalls {
    short tool = 1;
    bool picks = true, multi = false;
    std::vector<std::string> log;
};
// Lets the services below, which cannot capture, reach the calls of the running test.
AreaCalls* gArea = nullptr;

class EditAreaActivation : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gArea = &calls;
        EditAreaServices s;
        s.current_tool = [] { return gArea->tool; };
        s.brush_picks_colour = [] { return gArea->picks; };
        s.multi_color_loading = [] { return gArea->multi; };
        s.dropper_down = [](const DocEvent&, bool multi) {
            gArea->log.push_back(multi ? "dropper several" : "dropper");
        };
        s.erase_ghost = [](LmvrEditArea&) { gArea->log.push_back("erase"); };
        s.tool_context_menu = [](const EventRecord& r, short tool) {
            gArea->log.push_back("menu " + std::to_string(tool) + " at " + std::to_string(r.where.h) +
                                 "," + std::to_string(r.where.v));
        };
        s.activate_settings = [](canvas*, bool a) { gArea->log.push_back(a ? "settings in" : "settings out"); };
        s.switch_clone_source = [](canvas*, bool a) { gArea->log.push_back(a ? "clone on" : "clone off"); };
        s.show_scroll_bars = [](LmvrEditArea&, bool show) { gArea->log.push_back(show ? "bars" : "no bars"); };
        install_edit_area_services(&s);
    }
    void TearDown() override {
        install_edit_area_services(nullptr);
        gArea = nullptr;
        ViewTest::TearDown();
    }
    AreaCalls calls;
};

TEST_F(EditAreaActivation, AnActivatingClickPicksAColourOnlyWithTheTool) {
    Shown& s = Show(300, 200);
    struct Case {
        short tool;
        UInt32 mods;
        bool picks;  // the brush neither samples the clone source nor clones
        // True when the click does nothing beyond bringing the window forward, and is the value
        // ClickActivate must return.
        bool activatesOnly;
    };
    // The modifiers needed depend on the tool. Tool 1 picks with Option alone and stops when Shift
    // is added, while tool 2 needs both. Caps Lock (alphaLock) is ignored, tool 13 goes by Command
    // and tool 29 needs no key. Tools 15 and 4 do not pick with the keys tried here.
    const Case cases[] = {
        {1, optionKey, true, false},          {1, optionKey | shiftKey, true, true},
        {1, optionKey, false, true},          {1, optionKey | alphaLock, true, false},
        {2, optionKey | shiftKey, true, false}, {2, optionKey, true, true},
        {9, optionKey, true, false},          {13, cmdKey, true, false},
        {30, optionKey, true, false},         {15, shiftKey, true, true},
        {29, 0, true, false},                 {4, optionKey, true, true},
    };
    for (const Case& c : cases) {
        calls.tool = c.tool;
        calls.picks = c.picks;
        calls.log.clear();
        DocEvent e(s.window, WinPoint(100, 100), true, c.mods);
        EXPECT_EQ(s.area->ClickActivate(e), c.activatesOnly) << c.tool << " " << c.mods;
        // A click that picks calls the dropper exactly once, and one that only activates leaves
        // the log empty.
        EXPECT_EQ(calls.log.size(), c.activatesOnly ? 0u : 1u);
    }
    // The brush loads several colours when its method asks.
    calls.tool = 1;
    calls.multi = true;
    calls.log.clear();
    EXPECT_FALSE(s.area->ClickActivate(DocEvent(s.window, WinPoint(10, 10), true, optionKey)));
    EXPECT_EQ(calls.log, std::vector<std::string>{"dropper several"});
    // On the scroll bars a click only activates.
    calls.tool = 29;
    EXPECT_TRUE(s.area->ClickActivate(DocEvent(s.window, WinPoint(605, 10), true, 0)));
    EXPECT_TRUE(s.area->ClickActivate(DocEvent(s.window, WinPoint(10, 402), true, 0)));
}

TEST_F(EditAreaActivation, ContextClicksActivationAndScrollBars) {
    Shown& s = Show(300, 200);
    Shown& t = Show(100, 100, 700, 500);
    calls.tool = 26;
    // The ghost is erased before the menu opens, and the record the menu receives holds the
    // position 40, 30 of the click.
    s.area->ContextClick(DocEvent(s.window, WinPoint(40, 30), true, 0));
    s.area->OnActivate(true);
    s.area->OnActivate(false);
    // Reaches both open areas, not just the current one, hence two lines in the log.
    LmvrEditArea::EditAreasShowScrollBars(false);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"erase", "menu 26 at 40,30", "settings in",
                                                   "clone on", "settings out", "clone off",
                                                   "no bars", "no bars"}));
    // The Brush Creator's window has no context menu.
    calls.log.clear();
    t.doc->brush_lab_canvas = 1;
    t.area->ContextClick(DocEvent(t.window, WinPoint(40, 30), true, 0));
    // Not even the ghost is erased, so the area turns the click away before doing anything.
    EXPECT_TRUE(calls.log.empty());
}

}  // namespace
