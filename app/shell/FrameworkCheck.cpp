/*
 * Tests the framework's live windows in the running program, either the drawer's slide or three
 * kinds of button in a palette, by injecting mouse input and reading back pixels and events. Both
 * checks share the gCheck pointer and the at_wait hook, which picks the button check when gCheck
 * has a layout folder. That check is set up in two calls: install_button_check_layouts points the
 * framework at the folder, and start_button_check then hooks the wait. The timed steps run on a
 * stopped clock that the check moves tick by tick. finish closes either run with a verdict and a
 * quit event.
 */
#include "app/shell/FrameworkCheck.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/shell/AppleEventHandlers.h"
#include "app/shell/MainLoop.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Drawer.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacDrawer.h"
#include "framework/mac/MacPalette.h"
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

// Masks off the top byte, so 0xFFFF0000 from an image compares equal to 0xFF0000.
constexpr UInt32 rgb_of(UInt32 pixel) { return pixel & 0xFFFFFF; }
constexpr UInt32 kDrawerGrey = 0xF0F0F0;

struct Check {
    std::string folder;
    std::string layouts;  // the button check's layout folder
    std::string name = "drawer check";
    int waits = 0;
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
    say(gCheck->name + ": " + why);
}

// Only roots are looked at; a drawer held by another item is not found.
Mac::Drawer* find_drawer() {
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* drawer = dynamic_cast<Mac::Drawer*>(root)) return drawer;
    return nullptr;
}

// Gives the first button met depth first, or nullptr when there is none below the object.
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

// Runs the input waiting and the windows' updates.
void run_input() {
    EventRecord e;
    GetNextEvent(0, &e);
    // An update event comes back as long as its window's update region is not empty, so
    // BeginUpdate and EndUpdate empty it below. The limit of 50 ends the loop even if drawing
    // keeps asking for more.
    for (int i = 0; i < 50 && GetNextEvent(updateMask, &e); ++i) {
        // An update no handler drew is drawn as the main loop would leave it.
        BeginUpdate(reinterpret_cast<WindowRef>(e.message));
        EndUpdate(reinterpret_cast<WindowRef>(e.message));
    }
}

// Runs the input waiting, then the given ticks of the stopped clock with its timers.
void run_ticks(UInt32 ticks) {
    run_input();
    for (UInt32 i = 0; i < ticks; ++i) {
        // Input and updates run after each single tick, so the frames of a slide are handled one
        // by one and not all at the end.
        Delay(1, nullptr);
        run_input();
    }
}

// Grabs the screen into the folder; whether the pixel at (h, v) shows the drawer's grey.
bool grey_at(const std::string& name, short h, short v) {
    ScreenPixels screen;
    // A failed grab gives false but also fails the run, so it cannot pass for a pixel that is
    // rightly not grey.
    if (!GrabScreen(&screen) || h < 0 || v < 0 || h >= screen.width || v >= screen.height) {
        fail("the screen could not be grabbed for " + name);
        return false;
    }
    WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
    return rgb_of(screen.at(h, v)) == kDrawerGrey;
}

void finish() {
    // Keeps at_wait from starting a second run and lets framework_check_passed give its answer.
    gCheck->done = true;
    SetMainLoopWaitObserver(nullptr);
    TestUseRealClock();
    say(gCheck->name + (gCheck->passed ? " passed." : " failed."));
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

void run_check() {
    Mac::Drawer* drawer = find_drawer();
    WindowRef window = drawer ? drawer->getWindowRef() : nullptr;
    Mac::Button* toggle = drawer ? find_button(drawer) : nullptr;
    if (!window || !toggle) {
        fail("no brush drawer with a toggle button was built from the layout folder");
        return finish();
    }
    ::Rect desktop;
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    ::Rect r = content_of(window);
    const short mid = short((r.top + r.bottom) / 2);
    // Closed does not mean hidden: the window must be visible, flush with the desktop's left edge
    // and exactly as wide as the closed strip.
    const bool closed = IsWindowVisible(window) && !drawer->isOpen() && r.left == desktop.left &&
                        r.right - r.left == drawer->getClosedWidth();
    say("the closed drawer shows at (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
        "), " + std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) +
        (r.left == desktop.left ? ", at the desktop's left edge" : ", away from the desktop's edge") +
        ".");
    if (!closed || !grey_at("closed", short(r.left + 20), mid)) fail("the closed drawer is not shown");

    // The slide runs on the stopped clock, frame by frame.
    TestSetTickCount(TickCount());
    const ::Rect& b = toggle->getControlRect();
    InjectMouse(kEventMouseDown, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    InjectMouse(kEventMouseUp, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    // No tick passes here: the click alone must set the drawer open and raise the overlay.
    run_ticks(0);
    if (!drawer->isOpen() || !drawer->getAnimation().overlay) {
        fail("a click on the toggle button did not start the drawer's slide");
        return finish();
    }
    // After 1 tick the grey must cover 20 but not 200, after 8 ticks 150 but not 300, and after 18
    // ticks 300 as well. The two grabs of a stage see the same frame, since no tick runs between
    // them.
    run_ticks(1);
    const bool startLeft = grey_at("slide-start", short(r.left + 20), mid);
    const bool startRight = grey_at("slide-start", short(r.left + 200), mid);
    run_ticks(7);
    const bool middleLeft = grey_at("slide-middle", short(r.left + 150), mid);
    const bool middleRight = grey_at("slide-middle", short(r.left + 300), mid);
    run_ticks(10);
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
    // The press lands 20 pixels in from the lower right corner: on a desktop ending at 1440 by
    // 900, at (1420, 880).
    InjectMouse(kEventMouseDown, outside, below);
    InjectMouse(kEventMouseUp, outside, below);
    run_ticks(20);
    r = content_of(window);
    // The pixels are looked at last, and only if the drawer is shut, its overlay gone and its
    // width back to the closed one.
    const bool shut = !drawer->isOpen() && !drawer->getAnimation().overlay &&
                      IsWindowVisible(window) && r.right - r.left == drawer->getClosedWidth() &&
                      grey_at("closed-again", short(r.left + 20), mid) &&
                      !grey_at("closed-again", short(r.left + 200), mid);
    say(std::string("a press outside ") + (shut ? "closes the drawer again." : "does not close it."));
    if (!shut) fail("a press outside did not close the drawer");
    finish();
}

// ---- the buttons

// The events of the buttons it hears, in order, as letters: c click, d double click, h
// click-and-hold, g drag.
struct Heard : Vexlo::Lumivar::Framework::EventResponder {
    Heard() : EventResponder("button-check") {}
    void onClick(const Vexlo::Lumivar::Framework::IEventSender*,
                 const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'c'; }
    void onDoubleClick(const Vexlo::Lumivar::Framework::IEventSender*,
                       const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'd'; }
    void onClickAndHold(const Vexlo::Lumivar::Framework::IEventSender*,
                        const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'h'; }
    void onDrag(const Vexlo::Lumivar::Framework::IEventSender*,
                const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'g'; }
    // Grows until a step clears it, so a comparison covers the events since the last clear.
    std::string said;
};

// The palette window's pixel at a point of its content, 0xRRGGBB.
UInt32 port_pixel(WindowRef w, short h, short v) {
    // No image gives 0, the same as a black pixel. CGImageRelease accepts null, so the release
    // needs no test.
    CGImageRef image = CreateWindowContentImage(w);
    const UInt32 pixel = image ? rgb_of(CGImageGetPixelARGB(image, size_t(h), size_t(v))) : 0;
    CGImageRelease(image);
    return pixel;
}

// Lets each colour channel be off by 2: 0xEC9C01 passes for 0xEE9A00 with 2, 2 and 1, while
// 0xF19A00 fails with 3 in red.
bool near(UInt32 pixel, UInt32 rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2) return false;
    return true;
}

// seen is a statement that holds when ok is true; a miss prints it with "not" in front and fails
// the run. The check goes on either way, so later steps are still reported.
void expect(bool ok, const std::string& seen) {
    say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

void run_button_check() {
    using Vexlo::Lumivar::Framework::Button;
    Mac::Palette* palette = nullptr;
    // A failed cast sets palette back to nullptr, so it is null after the loop unless a root
    // matched.
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if ((palette = dynamic_cast<Mac::Palette*>(root))) break;
    std::vector<Mac::Button*> buttons;
    if (palette)
        for (IFrameworkObject* child : palette->getChildren())
            if (auto* b = dynamic_cast<Mac::Button*>(child)) buttons.push_back(b);
    WindowRef w = palette ? palette->getWindowRef() : nullptr;
    // The steps below rely on the number and order of the children: push, bevel, iconic.
    if (!w || buttons.size() != 3) {
        fail("no palette of three buttons was built from the layout folder");
        return finish();
    }
    Heard heard;
    // One listener hears all three buttons, so said tells what happened but not which button sent
    // it.
    for (Mac::Button* b : buttons) {
        b->clickEvent()->registerForEvent(&heard);
        b->doubleClickEvent()->registerForEvent(&heard);
        b->clickAndHoldEvent()->registerForEvent(&heard);
        b->dragEvent()->registerForEvent(&heard);
    }
    Mac::Button *push = buttons[0], *bevel = buttons[1], *iconic = buttons[2];
    const ::Rect content = content_of(w);
    // Takes points in the palette's content and turns them into screen points. With ticks left at
    // 0 the event is handled while the clock stands still. content was read once, so the palette
    // must not move during the check.
    auto mouse = [&](UInt32 kind, short h, short v, UInt32 ticks = 0) {
        InjectMouse(kind, short(content.left + h), short(content.top + v));
        run_ticks(ticks);
    };
    say("the palette shows at (" + std::to_string(content.left) + ", " +
        std::to_string(content.top) + ") with a push, a bevel and an iconic button.");
    // As an image list would, the iconic button shows its picture as a thumbnail with outlines.
    iconic->setupImageListThumbnail();
    // The copy made here is also freed here, once setPicture has had it.
    NativePicture* picture = Vexlo::Lumivar::Framework::copy_picture(iconic->getPicture());
    iconic->setPicture(picture);
    Vexlo::Lumivar::Framework::free_picture(picture);
    run_ticks(1);
    // A spot away from the points tested serves as background: the push button is known by
    // differing from it, the two pictures by being pure red.
    const UInt32 face = port_pixel(w, 5, 55);
    expect(port_pixel(w, 120, 30) == 0xFF0000 && port_pixel(w, 180, 30) == 0xFF0000 &&
               port_pixel(w, 50, 25) != face && push->getControlRef() && bevel->getControlRef(),
           "the port shows the bevel's and the iconic button's pictures and the push button");
    // From here on time moves through run_ticks, which the hold and double-click steps need to
    // come out the same on each run.
    TestSetTickCount(TickCount());
    mouse(kEventMouseMoved, 180, 30, 1);
    // The outline is read at v 10, well above the picture's own test point at v 30.
    const UInt32 over = port_pixel(w, 180, 10);
    mouse(kEventMouseDown, 180, 30, 1);
    const UInt32 down = port_pixel(w, 180, 10);
    expect(near(over, 0xEE9A00) && near(down, 0x6CA6CD),
           "the iconic button shows its over outline, then its down outline");
    // Held: click-and-hold at 500 ms, then every 100 ms; the release is no click.
    run_ticks(28);
    // A tick is about 1/60 s. The press has had 1 + 28 = 29 ticks, about 483 ms, so nothing may be
    // heard yet; 2 more make 31, about 517 ms, for the first h. Another 12 make 43, about 717 ms,
    // past the repeats at 600 and 700, and the release comes before the one at 800.
    const std::string before = heard.said;
    run_ticks(2);
    const std::string at = heard.said;
    run_ticks(12);
    mouse(kEventMouseUp, 180, 30, 1);
    expect(before.empty() && at == "h" && heard.said == "hhh",
           "holding fires click-and-hold at 500 ms and twice more at 100 ms, with no click on "
           "release");
    heard.said.clear();
    // The log is cleared before this pause, so a repeat still firing after the release would show
    // in the next step. About a second also keeps the next press from pairing with the last as a
    // double click.
    run_ticks(60);
    mouse(kEventMouseDown, 180, 30);
    // The press was at 180, so this is 9 pixels away and the next move 10; the log is saved
    // between them to tell the two apart.
    mouse(kEventMouseDragged, 189, 30);
    const std::string nine = heard.said;
    mouse(kEventMouseDragged, 190, 30);
    mouse(kEventMouseUp, 190, 30, 1);
    expect(nine.empty() && heard.said == "g",
           "a drag starts 10 pixels from the press and not at 9, and its release is no click");
    heard.said.clear();
    run_ticks(60);
    // No tick passes before the last release, so both presses fall on the same tick of the stopped
    // clock.
    mouse(kEventMouseDown, 180, 30);
    mouse(kEventMouseUp, 180, 30);
    mouse(kEventMouseDown, 180, 30);
    mouse(kEventMouseUp, 180, 30, 1);
    expect(heard.said == "cdc", "a double press is a click, then a double click and a click");
    heard.said.clear();
    // A standard button tracks its press to the release: both are given before it runs.
    auto click = [&](short h, short v) {
        InjectMouse(kEventMouseDown, short(content.left + h), short(content.top + v));
        InjectMouse(kEventMouseUp, short(content.left + h), short(content.top + v));
        run_ticks(1);
    };
    click(50, 25);
    run_ticks(60);
    click(120, 30);
    expect(heard.said == "cc", "the push and the bevel button click");
    // heard is a local, so the buttons must let go of it before the function returns. The early
    // return above comes before it is registered.
    for (Mac::Button* b : buttons) {
        b->clickEvent()->unregisterForEvent(&heard);
        b->doubleClickEvent()->unregisterForEvent(&heard);
        b->clickAndHoldEvent()->unregisterForEvent(&heard);
        b->dragEvent()->unregisterForEvent(&heard);
    }
    finish();
}

void at_wait(const EventRecord&) {
    // A few waits first, so that the windows are drawn.
    if (gCheck->done || ++gCheck->waits < 10) return;
    if (gCheck->layouts.empty())
        run_check();
    else
        run_button_check();
}

void start_grabbing(const std::string& folder, Check& check) {
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Set before the observer, since at_wait reads gCheck without testing it.
    gCheck = &check;
    SetMainLoopWaitObserver(at_wait);
}

}  // namespace

void start_drawer_check(const std::string& folder) {
    static Check check;
    start_grabbing(folder, check);
}

// Must run before the framework asks for its layout folder, as it only changes the answer. It
// hooks no observer, yet framework_check_started is true from here on because gCheck is set.
void install_button_check_layouts(const std::string& layouts) {
    using namespace Vexlo::Lumivar::Framework;
    static Check check;
    check.layouts = layouts;
    check.name = "button check";
    gCheck = &check;
    // Starts from the services in place and replaces one entry, so the others are handed back as
    // they were.
    FrameworkServices services = framework_services();
    // Captures nothing and finds the folder through gCheck when called, so gCheck must still point
    // to this record then. snprintf returns the full length, so a path as long as the buffer or
    // longer is cut and the answer is false.
    services.layout_folder = [](FSRef* folder) {
        return std::snprintf(folder->path, sizeof folder->path, "%s", gCheck->layouts.c_str()) <
               int(sizeof folder->path);
    };
    install_framework_services(&services);
}

void start_button_check() {
    // Does nothing unless install_button_check_layouts has run with a folder name.
    if (!gCheck || gCheck->layouts.empty()) return;
    gCheck->folder = gCheck->layouts;
    SetMainLoopWaitObserver(at_wait);
}

bool framework_check_started() { return gCheck != nullptr; }
// passed starts true, so without done a check still waiting would count as passed.
bool framework_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
