#include <gtest/gtest.h>

#include "SourceTree.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/panels/PathModePopup.h"
#include "platform/events/EventInput.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/EventTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"
#include "window/display/Monitors.h"
#include "window/document/EditArea.h"

namespace {

// On a screen of 1280 x 1024 with a menu bar of 20, the program's pictures at hand.
class PathModePopup : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        TestResetEvents();
        SetMouseCoalescingEnabled(false);
        SetScreenSize(1280, 1024, 20);
        Monitors::instance().recalculate();
        const ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        set_application_resource_file(file);
    }
    void TearDown() override {
        TestResetEvents();
        WMResetForTests();
        CloseAllResFiles();
    }
    static void Mouse(UInt32 kind, short h, short v) {
        MouseInput in;
        in.kind = kind;
        in.x = h;
        in.y = v;
        InputMouse(in);
    }
    // A press at (h, v) already taken, moves to each point, the release at the last.
    static short Track(const Rect& at, std::initializer_list<Point> moves, Point release) {
        Mouse(kEventMouseDown, short(at.left + 5), short(at.top + 5));
        EventRecord down;
        GetNextEvent(mDownMask, &down);
        for (Point p : moves) Mouse(kEventMouseDragged, p.h, p.v);
        Mouse(kEventMouseUp, release.h, release.v);
        return track_path_mode_popup(at);
    }
};

TEST_F(PathModePopup, LiesAlongTheViewsBottomOnTheDesktopBelowTheMenuBar) {
    struct Case {
        Rect view;
        bool compact;
        Rect expected;
    } cases[] = {
        {{100, 200, 500, 900}, false, {446, 200, 500, 358}},
        {{100, 200, 500, 900}, true, {480, 580, 500, 738}},
        {{0, -50, 40, 300}, false, {20, 0, 74, 158}},          // off the left and under the menu bar
        {{300, 1200, 1100, 1400}, false, {970, 1122, 1024, 1280}},  // off the right and the bottom
    };
    for (const Case& c : cases) {
        const Rect r = path_mode_popup_rect(nullptr, c.view, c.compact);
        EXPECT_EQ(r.top, c.expected.top) << c.view.left;
        EXPECT_EQ(r.left, c.expected.left) << c.view.left;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.view.left;
        EXPECT_EQ(r.right, c.expected.right) << c.view.left;
    }
}

// An edit area's pop-up takes the compact layout while the Brush Creator owns its window.
TEST_F(PathModePopup, AnEditAreaOfTheBrushCreatorGetsTheCompactLayout) {
    struct Case {
        bool brush_creator;
        Rect expected;
    } cases[] = {
        {false, {631, 50, 685, 208}},   // the view's bottom-left, 54 tall
        {true, {631, 810, 651, 968}},   // 380 in from the padded view, 20 tall
    };
    // A window whose content is 1000 x 600 at (50, 100).
    const Rect content{100, 50, 700, 1050};
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &window), noErr);
    for (const Case& c : cases) {
        canvas doc;
        const LmvrEditArea area(TKVRect(0, 0, 1000, 600), doc, window, c.brush_creator);
        const Rect r = path_mode_popup_rect(area);
        EXPECT_EQ(r.top, c.expected.top) << c.brush_creator;
        EXPECT_EQ(r.left, c.expected.left) << c.brush_creator;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.brush_creator;
        EXPECT_EQ(r.right, c.expected.right) << c.brush_creator;
    }
    DisposeWindow(window);
}

TEST_F(PathModePopup, TheItemUnderTheReleaseIsChosen) {
    const Rect at{400, 300, 454, 458};
    // Released at once: the first item, wherever the mouse is.
    EXPECT_EQ(Track(at, {}, {420, 420}), 0);
    // Dragged over the third and back to the second.
    EXPECT_EQ(Track(at, {{420, 300 + 110}, {420, 300 + 60}}, {420, 300 + 60}), 1);
    EXPECT_EQ(Track(at, {{420, 300 + 130}}, {420, 300 + 130}), 2);
    // Past the right end the last item is kept.
    EXPECT_EQ(Track(at, {{420, 300 + 400}}, {420, 300 + 400}), 2);
    // Its pictures are the program's.
    for (short id = kPathModeFirstPicture; id < kPathModeFirstPicture + kPathModeItems; ++id) {
        Handle h = Get1Resource('PIKT', id);
        EXPECT_NE(h, nullptr) << id;
    }
}

}  // namespace
