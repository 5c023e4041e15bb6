#include "tests/checks/InputWaitCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/startup/MainLoop.h"
#include "app/startup/ProgramRun.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWatchSeconds = 2.0;
// An input not taken by then is lost.
constexpr double kLostSeconds = 10.0;

struct Watch {
    Clock::time_point idle{};    // the first idle wait
    Clock::time_point queued{};  // when the input still untaken was queued
    bool waiting = false;        // an input is queued and not yet taken
    int taken = 0;
    double longest = 0;  // seconds
    double longest_at = 0;  // seconds after the first idle wait that it was queued
    bool passed = false;
    Point at{};  // where the clicks go
};
Watch g_watch;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void end_watch() {
    SetMainLoopWaitObserver(nullptr);
    g_watch.passed = !g_watch.waiting && g_watch.taken > 0 && FirstInputWorkDone();
    std::printf("Lumivar: %d clicks taken in %.0f s after start-up fell idle; the longest waited "
                "%.3f ms (queued at %.1f ms); the work for the first input %s; %s.\n",
                g_watch.taken, kWatchSeconds, g_watch.longest * 1e3, g_watch.longest_at * 1e3,
                FirstInputWorkDone() ? "done" : "not all done",
                g_watch.waiting ? "the last click was never taken" : "every click was taken");
    std::fflush(stdout);
    quit_program();
}

// A point over no window and below the menu bar, where a click does nothing; false for none.
bool desktop_point(Point* out) {
    Rect screen;
    GetScreenBounds(&screen);
    for (short v = short(screen.bottom - 8); v > screen.top + 40; v = short(v - 16))
        for (short h = short(screen.right - 8); h > screen.left; h = short(h - 16)) {
            WindowRef w = nullptr;
            if (FindWindow(Point{v, h}, &w) == inDesk) {
                *out = Point{v, h};
                return true;
            }
        }
    return false;
}

void at_wait(const EventRecord& event) {
    Watch& w = g_watch;
    const Clock::time_point now = Clock::now();
    if (w.idle == Clock::time_point{}) {
        if (event.what != nullEvent) return;
        if (!desktop_point(&w.at)) {
            std::puts("Lumivar: no place on the screen is clear of windows.");
            end_watch();
            return;
        }
        w.idle = now;
    }
    if (w.waiting && event.what == mouseDown) {
        const double waited = seconds(now - w.queued);
        if (waited > w.longest) {
            w.longest = waited;
            w.longest_at = seconds(w.queued - w.idle);
        }
        ++w.taken;
        w.waiting = false;
        return;
    }
    const double watched = seconds(now - w.idle);
    if ((watched >= kWatchSeconds && !w.waiting) || watched >= kLostSeconds) {
        end_watch();
        return;
    }
    // The next click comes as the loop finds itself idle: what it does then keeps the click
    // waiting.
    if (w.waiting || watched >= kWatchSeconds || event.what != nullEvent) return;
    if (!InjectMouse(kEventMouseDown, w.at.h, w.at.v) ||
        !InjectMouse(kEventMouseUp, w.at.h, w.at.v)) {
        std::puts("Lumivar: the click could not be injected.");
        end_watch();
        return;
    }
    w.queued = Clock::now();
    w.waiting = true;
}

}  // namespace

void start_input_wait_check() {
    g_watch = Watch{};
    SetMainLoopWaitObserver(at_wait);
}

bool input_wait_check_passed() { return g_watch.passed; }
