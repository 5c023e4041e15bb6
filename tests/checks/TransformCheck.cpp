/*
 * Walks through a list of steps from the main loop's wait observer, with its state in one static
 * record. A step injects or draws something and calls next, and the following step looks at the
 * effect once the loop has had time to handle it. The overlay's points are in window coordinates
 * and are turned into global ones for both the screen grab and the injected mouse. Every way out
 * goes through finish, which removes the observer, gives the verdict and sends the program a quit
 * event.
 */
#include "tests/checks/TransformCheck.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/startup/MainLoop.h"
#include "document/canvas/Canvas.h"
#include "editing/transform/TransformHandles.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tools/transform/TransformOverlay.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

// A third of a second at 60 ticks a second.
constexpr UInt32 kSettleTicks = 20;
constexpr UInt32 kWhite = 0xFFFFFF;

enum Step { kNew, kShow, kSeen, kStroke, kPainted, kDone };

struct Check {
    std::string folder;
    Step step = kNew;
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    canvas* doc = nullptr;
    CHandles handles;
    CTransformOverlay overlay;
};
Check* gCheck = nullptr;

void say(const std::string& line) {
    std::printf("Lumivar: %s\n", line.c_str());
    std::fflush(stdout);
}
void fail(const std::string& why) {
    gCheck->passed = false;
    say("transform check: " + why);
}

Point global_of_window(WindowRef w, Point p) {
    // LocalToGlobal converts from the current port, so the window's port has to be set first.
    SetPortWindowPort(w);
    LocalToGlobal(&p);
    return p;
}

// The screen pixel at a point of the document window, colour only.
UInt32 screen_at(const ScreenPixels& s, Point g) {
    // Off the screen gives a value with its top byte set, which no masked colour can equal, so the
    // caller can tell it from white.
    if (g.h < 0 || g.v < 0 || g.h >= s.width || g.v >= s.height) return 0xFFFFFFFFu;
    return s.at(g.h, g.v) & 0x00FFFFFF;
}

void finish() {
    // The observer goes first, so no further step runs during the shutdown.
    SetMainLoopWaitObserver(nullptr);
    gCheck->overlay.Dispose();
    // With the flag cleared the painted document does not count as changed when the quit event
    // arrives.
    if (gCheck->doc) gCheck->doc->changed = false;
    say(gCheck->passed ? "transform check passed." : "transform check failed.");
    gCheck->step = kDone;
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// Restarts both the clock and the wait count that at_wait tests.
void next(Step s) {
    gCheck->step = s;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// The stroke starts on corner 0's handle and runs a quarter of the way to the centre.
void stroke(Check& c, Point* from, Point* to) {
    // Point 0 is the corner and point 4 the centre. With the corner at v 75 and the centre at v
    // 150 the stroke ends at 75 + 75 / 4 = 93.
    const Point* p = c.overlay.Points();
    *from = p[0];
    *to = Point{short(p[0].v + (p[4].v - p[0].v) / 4), short(p[0].h + (p[4].h - p[0].h) / 4)};
}

bool painted_at(canvas* doc, double x, double y) {
    UInt32 v = 0;
    // Reads a single pixel, row before column, from the document itself and not from the screen.
    // Apart from the ignored top byte, a value other than white counts as paint.
    RIP_pb_get(doc->pd, short(std::lround(y)), short(std::lround(x)), 1, &v);
    return (v & 0x00FFFFFF) != kWhite;
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    ++c.waits;
    // Asks for both: enough time, and at least ten passes of the loop, so that a slow machine has
    // also handled its events.
    if (TickCount() - c.since < kSettleTicks || c.waits < 10) return;
    switch (c.step) {
        case kNew: {
            if (!new_file(400, 300, 72.0, 0, 0, 0, 0xFFFFFF, 0, nullptr) || !canvas::main_buffer ||
                !canvas::main_buffer->edit_area) {
                fail("no document window could be made");
                finish();
                return;
            }
            c.doc = canvas::main_buffer;
            say("made a document of 400 x 300 with its window");
            next(kShow);
            return;
        }
        case kShow: {
            LmvrEditArea* area = c.doc->edit_area;
            // Top, left, bottom, right: 200 wide and 150 high, with its centre at x 200, y 150.
            // The probe point in kPainted is worked out from these numbers.
            c.handles.Init(Rect{75, 100, 225, 300});
            c.overlay.DrawOverlay(area, area, c.handles);
            if (!c.overlay.Window()) fail("the overlay window was not made");
            next(kSeen);
            return;
        }
        case kSeen: {
            ScreenPixels screen;
            if (!GrabScreen(&screen)) {
                fail("the screen could not be grabbed");
                finish();
                return;
            }
            const std::string png = c.folder + "/overlay.png";
            WritePixelsPNG(screen, png);
            WindowRef w = c.doc->edit_area->GetWindow();
            const Point* p = c.overlay.Points();
            const Point corner = global_of_window(w, p[0]);
            // Halfway from corner 0 to the centre and 6 pixels further right, where bare paper is
            // expected.
            const Point mid = global_of_window(w, Point{short((p[0].v + p[4].v) / 2),
                                                        short((p[0].h + p[4].h) / 2 + 6)});
            const UInt32 handle = screen_at(screen, corner), between = screen_at(screen, mid);
            char line[200];
            std::snprintf(line, sizeof line,
                          "the overlay shows over the document window: corner handle %06X, "
                          "canvas between the handles %06X (%s)",
                          unsigned(handle), unsigned(between), png.c_str());
            say(line);
            // White means nothing was drawn there; the other value means the corner lies off the
            // screen.
            if (handle == kWhite || handle == 0xFFFFFFFFu) fail("no handle drawn on the screen");
            if (between != kWhite) fail("the overlay covers the canvas between its handles");
            WindowRef hit = nullptr;
            // The overlay has a window of its own, so the hit must still name the document's
            // window for the stroke to paint.
            FindWindow(corner, &hit);
            if (hit != w) fail("a click on a handle would not reach the document window");
            next(kStroke);
            return;
        }
        case kStroke: {
            Point from, to;
            stroke(c, &from, &to);
            WindowRef w = c.doc->edit_area->GetWindow();
            // Nine events: down at 0, seven drags, up at 8.
            for (int i = 0; i <= 8; ++i) {
                const Point g = global_of_window(
                    w, Point{short(from.v + (to.v - from.v) * i / 8), short(from.h + (to.h - from.h) * i / 8)});
                InjectMouse(i == 0 ? kEventMouseDown : i == 8 ? kEventMouseUp : kEventMouseDragged,
                            g.h, g.v);
            }
            next(kPainted);
            return;
        }
        case kPainted: {
            // The stroke's middle, in picture pixels: a quarter of the way from corner 0 to the centre.
            const double x = 100 + (200 - 100) / 8.0, y = 75 + (150 - 75) / 8.0;
            // The stroke covers a quarter of the way, so its middle is an eighth along: x 112.5, y
            // 84.375, which rounds to column 113, row 84.
            const bool painted = painted_at(c.doc, x, y);
            say(std::string("a mouse stroke from a corner handle ") +
                (painted ? "painted the canvas through the overlay" : "did not reach the canvas"));
            if (!painted) fail("the injected clicks did not go through the overlay");
            if (!GrabScreenToPNG(c.folder + "/stroke.png")) fail("the screen could not be grabbed");
            finish();
            return;
        }
        case kDone:
            return;
    }
}

}  // namespace

void start_transform_check(const std::string& folder) {
    // Static, since at_wait uses it after this function has returned.
    static Check check;
    check.folder = folder;
    std::error_code ec;
    // The error code form does not throw; a folder that already exists is fine.
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

bool transform_check_started() { return gCheck != nullptr; }
bool transform_check_passed() { return gCheck && gCheck->passed && gCheck->step == kDone; }
