/*
 * Exercises zooming, the wheel's modifier combinations, the magnifier and page rotation on a shown
 * document, with the tool, brush, layer and slider calls answered by fakes. The fakes take their
 * answers from a Seen and record in it what they are told, so a test sets fields there, acts, then
 * checks the record and the document's view. Mouse gestures go through the event queue: the press
 * is queued and taken out, the drags and release are queued behind it, and the tool's hit function
 * then finds them there. Fixed values are 16.16, so 0x10000 is 1.0.
 */
#include "window/document/Zoom.h"

#include <cmath>
#include <vector>

#include "document/layers/Cruiser.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/EventTesting.h"
#include "window/document/ViewFixture.h"

namespace {

// What the services saw, and what they answer.
struct Seen {
    // The defaults describe an idle brushing tool, so a wheel test that sets nothing gets past the
    // busy check and may resize the brush.
    bool active = false, brushing = true;
    double size = 20, opacity = 0.5;
    std::vector<Fixed> sizes, opacities;
    int rebuilt = 0, ghostErased = 0, viewChanges = 0;
    std::vector<std::pair<short, short>> shorts;
    std::vector<std::pair<short, Fixed>> fixeds;
    // Layers: a list of three, one selected (-1 none), the one made current (-2 none yet).
    cruiser layers[3];
    // The two sentinels differ so that a test can tell "the canvas was made current" (-1) from
    // "nothing was made current" (-2).
    int selected = -1, madeCurrent = -2;
    bool hasLayers = true;
    Fixed layerOpacity = 0;
    bool hasCurrentLayer = false;
    // The slider clamps to this range when set.
    bool slider = false;
    Fixed sliderLow = -0x7FFFFFFF, sliderHigh = 0x7FFFFFFF;
    // Released after this many view changes (a held magnifier), 0 never.
    int releaseAfter = 0;
    Point releaseAt{0, 0};
};
// The fakes capture nothing and reach the running test's record through this pointer. It is valid
// from SetUp to TearDown, and a fake called outside that span would dereference null.
Seen* g = nullptr;

// Gives -1 for a pointer outside the list, null included. next_layer then answers with the first
// layer (-1 + 1 = 0) and previous_layer with null.
int index_of(cruiser* l) {
    for (int i = 0; i < 3; ++i)
        if (l == &g->layers[i]) return i;
    return -1;
}

ZoomServices FakeServices() {
    ZoomServices s;
    s.tool_active = [] { return g->active; };
    s.tool_is_brushing = [] { return g->brushing; };
    s.erase_tool_ghost = [](LmvrEditArea*) { ++g->ghostErased; };
    s.brush_size = [] { return g->size; };
    // The size is stored back as a double as well as recorded, so the next wheel gesture starts
    // from it: 28 << 16 is read back as 28.0.
    s.set_brush_size = [](Fixed v) {
        g->sizes.push_back(v);
        g->size = v / 65536.0;
    };
    s.brush_opacity = [] { return g->opacity; };
    // Unlike the size, the opacity is recorded without being stored back, so brush_opacity goes on
    // answering what the test set.
    s.set_brush_opacity = [](Fixed v) { g->opacities.push_back(v); };
    s.rebuild_dab = [] { ++g->rebuilt; };
    s.update_short = [](short c, short v) { g->shorts.push_back({c, v}); };
    s.update_fixed = [](short c, Fixed v, bool) { g->fixeds.push_back({c, v}); };
    // Counts the view changes and can end a held press from inside the tool's own loop, where the
    // test has no control. The comparison is an equality, so the release is posted once even if
    // further changes follow. releaseAt is passed on as it stands and must therefore be a global
    // point.
    s.update_void = [](short c) {
        if (c != 23) return;
        ++g->viewChanges;
        if (g->releaseAfter && g->viewChanges == g->releaseAfter) {
            MouseInput in;
            in.kind = kEventMouseUp;
            in.x = g->releaseAt.h;
            in.y = g->releaseAt.v;
            InputMouse(in);
        }
    };
    s.first_layer = [](canvas*) { return g->hasLayers ? &g->layers[0] : nullptr; };
    s.selected_layer = [](canvas*) -> cruiser* {
        return g->selected < 0 ? nullptr : &g->layers[g->selected];
    };
    s.next_layer = [](canvas*, cruiser* l) -> cruiser* {
        const int i = index_of(l);
        return i < 2 ? &g->layers[i + 1] : nullptr;
    };
    s.previous_layer = [](canvas*, cruiser* l) -> cruiser* {
        const int i = index_of(l);
        return i > 0 ? &g->layers[i - 1] : nullptr;
    };
    s.make_layer_current = [](canvas*, cruiser* l) { g->madeCurrent = l ? index_of(l) : -1; };
    // The opacity is written out even when the answer is false, so the caller has to go by the
    // returned value.
    s.layer_opacity = [](canvas*, Fixed* o) {
        *o = g->layerOpacity;
        return g->hasCurrentLayer;
    };
    s.set_layer_opacity = [](canvas*, Fixed o) { g->layerOpacity = o; };
    // Answering false leaves held untouched and stands for having no slider, so the scale asked
    // for is used. With a slider the clamped value is handed back, and it is the base 10 logarithm
    // of the scale, not the scale itself.
    s.set_scale_slider = [](LmvrEditArea&, Fixed v, bool, Fixed* held) {
        if (!g->slider) return false;
        *held = std::clamp(v, g->sliderLow, g->sliderHigh);
        return true;
    };
    return s;
}

// Fixture that installs the fakes around each test and supplies the current document and the mouse
// input.
class Zoom : public ViewTest {
protected:
    // The record is attached before the services are installed, so that no fake can run without
    // one. The brush circle, the resize flag and the zoom index are globals that outlive a test,
    // so each is put back to a known value here.
    void SetUp() override {
        ViewTest::SetUp();
        TestResetEvents();
        // Each drag is a report of its own.
        SetMouseCoalescingEnabled(false);
        g = &seen;
        const ZoomServices s = FakeServices();
        install_zoom_services(&s);
        gInBrushResizeScroll = false;
        gCircleR = {0, 0, 0, 0};
        zoom_index = 11;
    }
    // The services go before the pointer is cleared; in the other order a late call would reach a
    // fake with no record.
    void TearDown() override {
        install_zoom_services(nullptr);
        gInBrushResizeScroll = false;
        g = nullptr;
        TestResetEvents();
        ViewTest::TearDown();
    }
    // Showing a document is not relied on to make it current, and the wheel and menu functions
    // take no document argument, so the edit area is made current explicitly.
    Shown& Current(short width = 300, short height = 200) {
        Shown& s = Show(width, height);
        LmvrEditArea::SetCurrent(s.area);
        return s;
    }
    // Window point to global, with the fixture's window content at (100, 50).
    static void Mouse(UInt32 kind, Point local, UInt32 mods = 0) {
        MouseInput in;
        in.kind = kind;
        in.x = local.h + 100;
        in.y = local.v + 50;
        in.modifiers = mods;
        InputMouse(in);
    }
    // A press at a window point taken out of the queue as the dispatcher would, the event the
    // tool is given.
    static DocEvent Press(Shown& s, Point local, UInt32 mods = 0) {
        Mouse(kEventMouseDown, local, mods);
        EventRecord r;
        // Removes the press, so that the tool's tracking finds just the drags and the release
        // queued after it.
        GetNextEvent(mDownMask, &r);
        DocEvent e(s.window, WinPoint(local), true, mods);
        return e;
    }
    // Taken before and after a zoom at the same window point, equal results show that the picture
    // stayed fixed under the pointer.
    static Point PictureAt(Shown& s, Point local) {
        Point p;
        s.area->window_point_to_picture_point(&local, &p);
        return p;
    }

    // A new fixture object is made for each test, so the record starts from its defaults.
    Seen seen;
};

// Fractions are cut, not rounded: 2/3 is 43690.67 and becomes 43690, and 1/20 is 3276.8 and
// becomes 3276. Steps outside -7 to 9 give 1.0, as the last two cases check.
TEST_F(Zoom, StepsOfTheZoomControl) {
    const std::vector<std::pair<short, Fixed>> cases = {
        {-7, 3276}, {-6, 6553}, {-5, 16384}, {-4, 21845}, {-3, 32768}, {-2, 43690},
        {-1, 49152}, {0, 65536}, {1, 98304}, {2, 131072}, {3, 262144}, {4, 327680},
        {5, 393216}, {6, 524288}, {7, 655360}, {8, 786432}, {9, 1048576}, {-8, 65536},
        {10, 65536}};
    for (auto [step, value] : cases) EXPECT_EQ(convert_zoom(step), value) << step;
}

// The index is the step plus 7: scale 2.0 is step 2 and index 9, and index 4 is step -3, a half.
// stuff_zoom_menu answers one more than the index. Before a document is current, update_zoom_menus
// leaves the index as it was.
TEST_F(Zoom, TheZoomItemFollowsTheScaleAndTheControlAppliesItsStep) {
    update_zoom_menus();
    EXPECT_EQ(zoom_index, 11);
    Shown& s = Current();
    zoom_window(0x20000, s.area, false, nullptr);
    EXPECT_EQ(zoom_index, 9);
    EXPECT_EQ(stuff_zoom_menu(), 10);
    // Between two steps the item stays.
    zoom_window(0x24000, s.area, false, nullptr);
    EXPECT_EQ(zoom_index, 9);
    set_zoom_factor(4);
    zoom_respond_proc();
    EXPECT_EQ(s.doc->view_scale, 0x8000);
    EXPECT_EQ(zoom_index, 4);
}

// With a slider present the scale comes back from the value the slider held, so rounding and the
// slider's limits both show in the view.
TEST_F(Zoom, TheSliderDecidesTheScaleAndHalfSizeSurvivesTheRoundTrip) {
    Shown& s = Current();
    seen.slider = true;
    // The logarithm's round trip of 50 % lands a little above it.
    zoom_window(0x800A, s.area, true, nullptr);
    EXPECT_EQ(s.doc->view_scale, 0x8000);
    // A slider that holds at most log10(4) keeps the scale at 4.
    seen.sliderHigh = Fixed(std::lround(std::log10(4.0) * 65536));
    zoom_window(0x80000, s.area, true, nullptr);
    // log10(4) × 65536 is 39456.6 and is rounded to 39457. One slider unit is worth about 9 units
    // of scale here, so the result may be some 4 units off, hence the tolerance.
    EXPECT_NEAR(s.doc->view_scale, 0x40000, 8);
    // A centre given moves the view there.
    const DocPoint centre(10, 20);
    zoom_window(0x10000, s.area, false, &centre);
    EXPECT_EQ(s.doc->picture_anchor.x, 10 << 16);
    EXPECT_EQ(s.doc->picture_anchor.y, 20 << 16);
}

// A notch up divides the scale by 0.9 and a notch down multiplies by 0.9, with the fraction cut:
// 65536 / 0.9 = 72817.8 gives 72817.
TEST_F(Zoom, TheWheelZoomsByTenthsWithinTheLimits) {
    Shown& s = Current();
    HandleMouseWheel(Point{0, 0}, 0, 1);
    EXPECT_EQ(s.doc->view_scale, 72817);
    zoom_window(kLargestScale, s.area, false, nullptr);
    HandleMouseWheel(Point{0, 0}, 0, 3);
    EXPECT_EQ(s.doc->view_scale, kLargestScale);
    // 0.011 down one notch passes below 1/100 and is raised to it; further notches stop there.
    zoom_window(Fixed(0.011 * 65536), s.area, false, nullptr);
    HandleMouseWheel(Point{0, 0}, 0, -1);
    EXPECT_EQ(s.doc->view_scale, kSmallestScale);
    HandleMouseWheel(Point{0, 0}, 0, -4);
    EXPECT_EQ(s.doc->view_scale, kSmallestScale);
    // Nothing while the tool is busy, nothing without a document.
    seen.active = true;
    HandleMouseWheel(Point{0, 0}, 0, 2);
    EXPECT_EQ(s.doc->view_scale, kSmallestScale);
    seen.active = false;
    LmvrEditArea::SetCurrent(nullptr);
    HandleMouseWheel(Point{0, 0}, 0, 2);
    EXPECT_EQ(s.doc->view_scale, kSmallestScale);
}

// The size under the wheel is pending until CompleteBrushResizeWheel: notches gather in the
// circle, and the brush is set and its dab rebuilt once at the end. The tool's ghost is erased at
// the first notch alone.
TEST_F(Zoom, CommandOptionWheelResizesTheBrushWithACircleUntilCompleted) {
    Shown& s = Current();
    HandleMouseWheel(Point{250, 400}, cmdKey | optionKey, 5);
    EXPECT_TRUE(gInBrushResizeScroll);
    EXPECT_EQ(seen.ghostErased, 1);
    EXPECT_EQ(s.doc->view_scale, 0x10000);
    // The circle about the pointer (window point 300, 200) has the new radius, 20 + 5.
    EXPECT_EQ(gCircleR.left, 300 - 25);
    // The extra 1 is there because a Rect's bottom edge lies just past the last pixel it holds.
    EXPECT_EQ(gCircleR.bottom, 200 + 25 + 1);
    HandleMouseWheel(Point{250, 400}, cmdKey | optionKey, 3);
    EXPECT_EQ(seen.ghostErased, 1);
    EXPECT_TRUE(seen.sizes.empty());
    CompleteBrushResizeWheel();
    EXPECT_FALSE(gInBrushResizeScroll);
    ASSERT_EQ(seen.sizes.size(), 1u);
    // Both gestures add up before the brush hears of them: 20 + 5 + 3 = 28.
    EXPECT_EQ(seen.sizes[0], 28 << 16);
    EXPECT_EQ(seen.rebuilt, 1);
    // The size stays within 1 and 749.9.
    for (auto [notches, size] : {std::pair{2000L, Fixed(std::trunc(749.9 * 65536 + 0.5))},
                                 std::pair{-2000L, Fixed(0x10000)}}) {
        HandleMouseWheel(Point{250, 400}, cmdKey | optionKey, notches);
        CompleteBrushResizeWheel();
        EXPECT_EQ(seen.sizes.back(), size) << notches;
        // The fake setter stored the clamped size, so it is put back for the next pass to start
        // from 20 and not from 749.9.
        seen.size = 20;
    }
}

// A combination has to match completely to get its special meaning; any other falls through to
// zooming, as the Caps Lock case shows.
TEST_F(Zoom, ModifierKeysOfTheWheelAreComparedExactly) {
    Shown& s = Current();
    // Caps Lock with Command + Option zooms.
    HandleMouseWheel(Point{0, 0}, cmdKey | optionKey | alphaLock, 1);
    EXPECT_FALSE(gInBrushResizeScroll);
    EXPECT_EQ(s.doc->view_scale, 72817);
    // Without a brushing tool Command + Option zooms too.
    seen.brushing = false;
    HandleMouseWheel(Point{0, 0}, cmdKey | optionKey, -1);
    EXPECT_FALSE(gInBrushResizeScroll);
    // One unit short of 1.0 because the notch up had already lost its fraction: 72817 × 0.9 =
    // 65535.3, cut to 65535.
    EXPECT_EQ(s.doc->view_scale, 65535);
    seen.brushing = true;
    // Command + Shift + Option changes the brush opacity, within 0 and 1.
    HandleMouseWheel(Point{0, 0}, cmdKey | shiftKey | optionKey, 10);
    HandleMouseWheel(Point{0, 0}, cmdKey | shiftKey | optionKey, 80);
    // A notch is a hundredth. The record still says 0.5 at the second gesture, so the results are
    // 0.5 + 0.10 = 0.6 and 0.5 + 0.80 = 1.3, held at 1.
    EXPECT_EQ(seen.opacities, (std::vector<Fixed>{Fixed(0.6 * 65536 + 0.5), 0x10000}));
}

// Without a current layer nothing is reported. With one, 0.99 + 0.02 is held at 1 and sent on to
// control 195, and 150 notches down from there stop at 0.
TEST_F(Zoom, CommandWheelChangesTheLayerOpacityWithinItsRange) {
    Current();
    HandleMouseWheel(Point{0, 0}, cmdKey, 2);
    EXPECT_TRUE(seen.fixeds.empty());
    seen.hasCurrentLayer = true;
    seen.layerOpacity = Fixed(0.99 * 65536 + 0.5);
    HandleMouseWheel(Point{0, 0}, cmdKey, 2);
    EXPECT_EQ(seen.layerOpacity, 0x10000);
    ASSERT_EQ(seen.fixeds.size(), 1u);
    EXPECT_EQ(seen.fixeds[0], (std::pair<short, Fixed>{195, 0x10000}));
    HandleMouseWheel(Point{0, 0}, cmdKey, -150);
    EXPECT_EQ(seen.layerOpacity, 0);
}

// A notch down goes to the next layer in the list and from the last one to the canvas. A notch up
// goes to the previous layer, or from the canvas to the first in the list. At either end nothing
// is made current.
TEST_F(Zoom, ShiftWheelStepsThroughTheLayers) {
    Current();
    struct Case {
        int selected;
        long delta;
        int madeCurrent;  // -1 the canvas itself, -2 nothing happened
    };
    for (const Case& c : {Case{2, -1, -1}, Case{0, -1, 1}, Case{-1, -1, -2}, Case{-1, 1, 0},
                          Case{1, 1, 0}, Case{0, 1, -2}}) {
        seen.selected = c.selected;
        // Reset on each pass, or a case that expects nothing to happen would see the layer of the
        // case before.
        seen.madeCurrent = -2;
        HandleMouseWheel(Point{0, 0}, shiftKey, c.delta);
        EXPECT_EQ(seen.madeCurrent, c.madeCurrent) << c.selected << " " << c.delta;
    }
    seen.hasLayers = false;
    seen.selected = -1;
    HandleMouseWheel(Point{0, 0}, shiftKey, 1);
    EXPECT_EQ(seen.madeCurrent, -2);
}

// The release is queued before the tool is called, so it is found at once and the press counts as
// a click, not a hold. The steps are those of convert_zoom: 1 to 3/2 going in, then 3/2 to 1 to
// 3/4 going out.
TEST_F(Zoom, AMagnifierClickZoomsOneStepAboutTheClickedPoint) {
    Shown& s = Current();
    const Point at{120, 200};
    const Point under = PictureAt(s, at);
    DocEvent e = Press(s, at);
    Mouse(kEventMouseUp, at);
    mag_tool_hit(e, true);
    EXPECT_EQ(s.doc->view_scale, 0x18000);
    const Point now = PictureAt(s, at);
    EXPECT_EQ(now.h, under.h);
    EXPECT_EQ(now.v, under.v);
    EXPECT_EQ(zoom_index, 8);
    // Out again, two steps.
    for (int i = 0; i < 2; ++i) {
        DocEvent o = Press(s, at);
        Mouse(kEventMouseUp, at);
        mag_tool_hit(o, false);
    }
    EXPECT_EQ(s.doc->view_scale, 49152);
}

// Three clicks in from 6.0 would pass through 8 to larger steps, but the scale stops at 8. A click
// out from a quarter would go to 1/10, but stays where it is.
TEST_F(Zoom, AMagnifierInTheBrushCreatorStaysBetweenAQuarterAndEight) {
    Shown& s = Current();
    s.doc->brush_lab_canvas = 1;
    zoom_window(0x60000, s.area, false, nullptr);
    for (int i = 0; i < 3; ++i) {
        DocEvent e = Press(s, Point{100, 100});
        Mouse(kEventMouseUp, Point{100, 100});
        mag_tool_hit(e, true);
    }
    EXPECT_EQ(s.doc->view_scale, 0x80000);
    zoom_window(0x4000, s.area, false, nullptr);
    DocEvent e = Press(s, Point{100, 100});
    Mouse(kEventMouseUp, Point{100, 100});
    mag_tool_hit(e, false);
    EXPECT_EQ(s.doc->view_scale, 0x4000);
}

// The size at the release decides, not the largest one reached: both drags first go out to 120 and
// come back. One side of 15 pixels is enough, as the second marquee is still 10 wide.
TEST_F(Zoom, AMagnifierMarqueeZoomsToItsRectangleOnlyFromFifteenPixels) {
    Shown& s = Current(2000, 2000);
    // 10 × 14 pixels: nothing.
    DocEvent small = Press(s, Point{100, 200});
    Mouse(kEventMouseDragged, Point{120, 209});
    Mouse(kEventMouseDragged, Point{113, 209});
    Mouse(kEventMouseUp, Point{113, 209});
    mag_tool_hit(small, true);
    EXPECT_EQ(s.doc->view_scale, 0x10000);
    EXPECT_FALSE(mag_xor_on_screen);
    // 10 × 15 pixels (the marquee counts the pixel at its far edge): a tiny area never zooms
    // beyond 16.0, and the view is centred on it.
    const Point a = PictureAt(s, Point{100, 200});
    DocEvent big = Press(s, Point{100, 200});
    Mouse(kEventMouseDragged, Point{120, 209});
    Mouse(kEventMouseDragged, Point{114, 209});
    Mouse(kEventMouseUp, Point{114, 209});
    mag_tool_hit(big, true);
    EXPECT_FALSE(mag_xor_on_screen);
    EXPECT_EQ(s.doc->view_scale, kLargestScale);
    // The middle of a 10 × 15 marquee in whole pixels is 5 across and 7 down, since 15 / 2 is cut.
    // At scale 1.0 a window pixel is a picture pixel, so the offsets are added to the picture
    // point directly.
    EXPECT_EQ(s.doc->picture_anchor.x, Fixed((a.h + 5) << 16));
    EXPECT_EQ(s.doc->picture_anchor.y, Fixed((a.v + 7) << 16));
}

// No release is queued here. The update_void fake posts it at the third view change, which is what
// ends the tool's tracking.
TEST_F(Zoom, AHeldMagnifierZoomsContinuouslyAboutThePointer) {
    Shown& s = Current();
    const Point at{150, 250};
    const Point under = PictureAt(s, at);
    seen.releaseAfter = 3;
    // The same window point in global coordinates, so the pointer does not move between press and
    // release.
    seen.releaseAt = Point{150 + 50, 250 + 100};
    DocEvent e = Press(s, at);
    mag_tool_hit(e, true);
    // Three reports after 20 ticks: 3/2, 2, 4.
    EXPECT_EQ(s.doc->view_scale, 0x40000);
    const Point now = PictureAt(s, at);
    EXPECT_EQ(now.h, under.h);
    EXPECT_EQ(now.v, under.v);
}

// Small angles snap to upright, Shift snaps to fixed directions, and a click without a pause
// clears the rotation.
TEST_F(Zoom, RotatingThePageSnapsAndAQuickClickStraightensIt) {
    Shown& s = Current(300, 300);
    // The view centre is window point (300, 200); a drag from its right.
    auto drag_to = [&](double degrees, UInt32 mods) {
        // Presses 100 pixels right of the centre and releases at the given angle on a circle of
        // that radius. The sine is subtracted because v grows downwards, which makes positive
        // angles anticlockwise.
        const double r = degrees * M_PI / 180.0;
        DocEvent e = Press(s, Point{200, 400}, mods);
        // Lets time pass between press and drag, so that this is not taken for the quick click
        // tested below.
        TestAdvanceTicks(60);
        const Point to{short(200 - std::lround(100 * std::sin(r))),
                       short(300 + std::lround(100 * std::cos(r)))};
        Mouse(kEventMouseDragged, to, mods);
        Mouse(kEventMouseUp, to, mods);
        rotate_page_hit(e);
        return double(s.doc->view_angle) / 65536.0 * 180.0 / M_PI;
    };
    EXPECT_EQ(drag_to(3, 0), 0);
    // The end point is in whole pixels: 40° becomes 77 across and 64 up, which is 39.7°, hence the
    // wide tolerance.
    EXPECT_NEAR(drag_to(40, 0), 40, 1.0);
    EXPECT_EQ(s.doc->view_matrix[0], Fixed(std::trunc(65536 * std::cos(s.doc->view_angle / 65536.0) + 0.5)));
    // Back to upright, so that the next drag is measured from zero and not added to the 40°
    // already there.
    rotate_canvas(0);
    EXPECT_NEAR(drag_to(100, shiftKey), 90, 1e-3);
    EXPECT_EQ(s.doc->view_matrix[0], 0);
    EXPECT_EQ(s.doc->view_matrix[1], 0x10000);
    ASSERT_FALSE(seen.fixeds.empty());
    EXPECT_EQ(seen.fixeds.back().first, 96);
    // A quick click resets the rotation; one on the view centre does nothing.
    DocEvent centre = Press(s, Point{200, 300});
    Mouse(kEventMouseUp, Point{200, 300});
    rotate_page_hit(centre);
    EXPECT_NE(s.doc->view_angle, 0);
    // The click on the centre returns without taking its release. It is removed here, or the next
    // press would find it ahead of its own.
    EventRecord up;
    EXPECT_TRUE(GetNextEvent(mUpMask, &up));
    DocEvent quick = Press(s, Point{100, 100});
    Mouse(kEventMouseUp, Point{101, 101});
    rotate_page_hit(quick);
    EXPECT_EQ(s.doc->view_angle, 0);
    EXPECT_EQ(s.doc->view_matrix[0], 0x10000);
    EXPECT_EQ(s.doc->view_matrix[1], 0);
}

// The view keeps the signed angle while the slider's variable holds the same direction as a
// positive one: -π/2 + 2π = 1.5π.
TEST_F(Zoom, RotateCanvasAndTheRotationSlider) {
    Shown& s = Current();
    rotate_canvas(-M_PI / 2);
    EXPECT_EQ(s.doc->view_angle, Fixed(std::trunc(-M_PI / 2 * 65536 + 0.5)));
    EXPECT_EQ(s.doc->view_matrix[1], -0x10000);
    // The slider shows 0..2π.
    EXPECT_NEAR(fRotationAngle / 65536.0, 1.5 * M_PI, 1e-4);
    *rotation_stuffer() = Fixed(M_PI * 65536);
    rotation_changeproc();
    EXPECT_EQ(s.doc->view_matrix[0], -0x10000);
    LmvrEditArea::SetCurrent(nullptr);
    seen.shorts.clear();
    // With no document current, control 96 is told 0 instead of an angle.
    rot_angle_update_proc(false);
    EXPECT_EQ(seen.shorts, (std::vector<std::pair<short, short>>{{96, 0}}));
}

}  // namespace
