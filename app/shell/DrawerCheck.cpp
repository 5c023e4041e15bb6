/*
 * Drives the brush drawer through opening and closing with injected mouse events and judges each
 * stage from window bounds and grabbed screen pixels. start_drawer_check hooks at_wait into the
 * main loop's wait, and after some waits at_wait calls run_check, which does the whole test in one
 * go. The steps report through say and fail and share one record through gCheck, which must be set
 * before they run. finish ends the run: it unhooks the observer, lets the clock go and sends the
 * program a quit event.
 */
#include "app/shell/DrawerCheck.h"

#include <cstdio>
#include <filesystem>

#include "app/shell/AppleEventHandlers.h"
#include "app/shell/MainLoop.h"
#include "framework/controls/Drawer.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacDrawer.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "platform/testing/ScreenTesting.h"
#include "platform/testing/TickClock.h"
#include "platform/ui/MacWindows.h"

namespace {

using Vexlo::Lumivar::Framework::IFrameworkObject;
using Vexlo::Lumivar::Framework::ItemFactory;
namespace Mac = Vexlo::Lumivar::Framework::Mac;

// Drops the top byte so that alpha does not count: 0xFFF0F0F0 becomes 0xF0F0F0.
constexpr UInt32 rgb_of(UInt32 pixel) { return pixel & 0xFFFFFF; }
constexpr UInt32 kDrawerGrey = 0xF0F0F0;

struct Check {
    std::string folder;
    int waits = 0;
    // Starts true and is cleared by fail, so it is a verdict only once done is set.
    bool passed = true;
    bool done = false;
};
Check* gCheck = nullptr;

void say(const std::string& line) {
    std::printf("Lumivar: %s\n", line.c_str());
    std::fflush(stdout);
}

void fail(const std::string& why) {
    gCheck->passed = false;
    say("drawer check: " + why);
}

// Looks at the root items only, not inside them, and gives the first drawer or nullptr.
Mac::Drawer* find_drawer() {
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* drawer = dynamic_cast<Mac::Drawer*>(root)) return drawer;
    return nullptr;
}

// Searches depth first, testing a child before what it holds; the object passed in is not itself
// tested.
Mac::Button* find_button(IFrameworkObject* object) {
    for (IFrameworkObject* child : object->getChildren()) {
        if (auto* button = dynamic_cast<Mac::Button*>(child)) return button;
        if (Mac::Button* inner = find_button(child)) return inner;
    }
    return nullptr;
}

::Rect content_of(WindowRef w) {
    ::Rect r{0, 0, 0, 0};
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

// Runs the input waiting and the given ticks of the stopped clock, with its timers.
void run_ticks(UInt32 ticks) {
    EventRecord e;
    // run_ticks(0) still makes this call, so a click can be handled before the first tick passes.
    GetNextEvent(0, &e);
    for (UInt32 i = 0; i < ticks; ++i) {
        Delay(1, nullptr);
        GetNextEvent(0, &e);
    }
}

// Grabs the screen into the folder; whether the pixel at (h, v) shows the drawer's grey.
bool grey_at(const std::string& name, short h, short v) {
    ScreenPixels screen;
    // Off the screen the result is false, but fail has then cleared passed, so a test for a pixel
    // that is not grey cannot make the run pass.
    if (!GrabScreen(&screen) || h < 0 || v < 0 || h >= screen.width || v >= screen.height) {
        fail("the screen could not be grabbed for " + name);
        return false;
    }
    WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
    return rgb_of(screen.at(h, v)) == kDrawerGrey;
}

void finish() {
    gCheck->done = true;
    SetMainLoopWaitObserver(nullptr);
    TestUseRealClock();
    say(gCheck->passed ? "drawer check passed." : "drawer check failed.");
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

void run_check() {
    Mac::Drawer* drawer = find_drawer();
    WindowRef window = drawer ? drawer->getWindowRef() : nullptr;
    Mac::Button* toggle = drawer ? find_button(drawer) : nullptr;
    // Without both there is nothing to click or measure, so the check stops here. A wrong look of
    // the closed drawer further down is noted and the check goes on.
    if (!window || !toggle) {
        fail("no brush drawer with a toggle button was built from the layout folder");
        return finish();
    }
    ::Rect desktop;
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    ::Rect r = content_of(window);
    const short mid = short((r.top + r.bottom) / 2);
    const bool closed = IsWindowVisible(window) && !drawer->isOpen() && r.left == desktop.left &&
                        r.right - r.left == drawer->getClosedWidth();
    say("the closed drawer shows at (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
        "), " + std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) +
        (r.left == desktop.left ? ", at the desktop's left edge" : ", away from the desktop's edge") +
        ".");
    if (!closed || !grey_at("closed", short(r.left + 20), mid)) fail("the closed drawer is not shown");

    // The slide runs on the stopped clock, frame by frame.
    TestSetTickCount(TickCount());
    // The button's rectangle counts from the content's corner, so the content's origin is added to
    // its middle: a button from 10 to 30 in a window at 100 is pressed at 100 + 40 / 2 = 120.
    const ::Rect& b = toggle->getControlRect();
    InjectMouse(kEventMouseDown, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    InjectMouse(kEventMouseUp, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    run_ticks(0);
    // isOpen is expected to turn true as the slide starts; the overlay tells that it is still
    // moving.
    if (!drawer->isOpen() || !drawer->getAnimation().overlay) {
        fail("a click on the toggle button did not start the drawer's slide");
        return finish();
    }
    // The looks fall 1, 8 and 18 ticks after the click. r is still the closed rectangle for the
    // first two, so their probes count from the same left edge: grey must reach past 20 but not
    // 200, then past 150 but not 300.
    run_ticks(1);
    const bool startLeft = grey_at("slide-start", short(r.left + 20), mid);
    const bool startRight = grey_at("slide-start", short(r.left + 200), mid);
    run_ticks(7);
    const bool middleLeft = grey_at("slide-middle", short(r.left + 150), mid);
    const bool middleRight = grey_at("slide-middle", short(r.left + 300), mid);
    run_ticks(10);
    // Read again, because the window should now have its open width.
    r = content_of(window);
    const bool end = grey_at("slide-end", short(r.left + 300), mid);
    const bool opened = !drawer->getAnimation().overlay && IsWindowVisible(window) &&
                        r.right - r.left == drawer->getOpenWidth();
    say(std::string("a click on the toggle slides the drawer open: at the start its right-hand "
                    "strip ") +
        (startLeft && !startRight ? "shows alone" : "does not show alone") + ", half-way " +
        (middleLeft && !middleRight ? "half of it shows" : "not half of it shows") +
        ", at the end " + (end && opened ? "all of it shows" : "it is not all shown") + ".");
    if (!(startLeft && !startRight && middleLeft && !middleRight && end && opened))
        fail("the drawer did not slide open frame by frame");

    // A press on the desktop outside it closes it.
    const short outside = short(desktop.right - 20), below = short(desktop.bottom - 20);
    InjectMouse(kEventMouseDown, outside, below);
    InjectMouse(kEventMouseUp, outside, below);
    run_ticks(20);
    r = content_of(window);
    // The tests stop at the first that fails, so the grabs are made only when state and width are
    // right.
    const bool shut = !drawer->isOpen() && !drawer->getAnimation().overlay &&
                      IsWindowVisible(window) && r.right - r.left == drawer->getClosedWidth() &&
                      grey_at("closed-again", short(r.left + 20), mid) &&
                      !grey_at("closed-again", short(r.left + 200), mid);
    say(std::string("a press outside ") + (shut ? "closes the drawer again." : "does not close it."));
    if (!shut) fail("a press outside did not close the drawer");
    finish();
}

// The first nine calls only count; the tenth runs the check.
void at_wait(const EventRecord&) {
    // A few waits first, so that the windows are drawn.
    if (gCheck->done || ++gCheck->waits < 10) return;
    run_check();
}

}  // namespace

void start_drawer_check(const std::string& folder) {
    // Static, so gCheck stays valid for drawer_check_passed after the check has ended.
    static Check check;
    check.folder = folder;
    std::error_code ec;
    // With ec given, a folder that cannot be made raises no exception here.
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    SetMainLoopWaitObserver(at_wait);
}

bool drawer_check_started() { return gCheck != nullptr; }
// passed is true from the start, so done is needed to tell a finished check from a waiting one.
bool drawer_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
