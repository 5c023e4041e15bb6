#include "app/startup/MainLoop.h"

#include "app/startup/QuitCheck.h"
#include "app/startup/StartUp.h"
#include "platform/events/EventInput.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "window/objects/WindowObjects.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

UInt8 gDoneLumivar = 0;
IdleStateParams idleParams;

MainLoopFirstInput main_loop_first_input;

namespace {
MainLoopWaitObserver gObserver = nullptr;
UInt32& gWaits = main_loop_first_input.waits;
std::deque<MainLoopFirstInput::Work>& gWorkLeft = main_loop_first_input.work;
bool& gFirstFrameShown = main_loop_first_input.first_frame_shown;
bool& gWorkDone = main_loop_first_input.done;
// The longest the first pass may hold the screen: work that keeps start-up's events coming
// still shows its progress.
constexpr double kFirstFrameHoldSeconds = 0.25;

// What start-up sent itself (the launch, the welcome screen) and the drawing it brings come
// first: the work waits for the loop to fall idle or for the painter's own input.
bool idle_or_input(const EventRecord& event) {
    switch (event.what) {
        case nullEvent:
        case mouseDown:
        case mouseUp:
        case keyDown:
        case keyUp:
        case autoKey:
            return true;
        default:
            return false;
    }
}

// At each wait while work is left. The painter's input is handled before any more of it, and a
// wait that finds the loop idle runs one piece, so that input arriving meanwhile waits for that
// piece only; the wait after it looks at input again.
void work_at_wait(const EventRecord& event) {
    if (!idle_or_input(event)) return;
    if (event.what != nullEvent) {
        // What the held first pass drew goes to the screen before the input's handling.
        if (!gFirstFrameShown) {
            HoldScreenUntilIdle(0);
            PumpWindowSystem();
        }
        gFirstFrameShown = true;
        return;
    }
    // A wait that found nothing has shown what was drawn and ended the hold.
    gFirstFrameShown = true;
    if (!gWorkLeft.empty()) {
        // Work may give more work; it joins the list, after what was given before it.
        const MainLoopFirstInput::Work work = gWorkLeft.front();
        if (work.once) {
            gWorkLeft.pop_front();
            work.once();
        } else if (work.step()) {
            gWorkLeft.pop_front();
        }
    }
    gWorkDone = gWorkLeft.empty();
}
}  // namespace

void SetMainLoopWaitObserver(MainLoopWaitObserver observer) { gObserver = observer; }
UInt32 MainLoopWaitCount() { return gWaits; }

void RunAfterFirstInput(void (*work)()) {
    if (!work) return;
    if (gWorkDone)
        work();
    else
        gWorkLeft.push_back({work, nullptr});
}

void RunAfterFirstInputInSteps(bool (*step)()) {
    if (!step) return;
    if (gWorkDone)
        while (!step()) {
        }
    else
        gWorkLeft.push_back({nullptr, step});
}

bool FirstInputWorkDone() { return gWorkDone; }

void set_tracking_region(Point where) {
    if (!tracking_rgn || !outRgn) return;
    GrafPtr saved;
    GetPort(&saved);
    WindowRef under = nullptr;
    FindWindow(where, &under);
    SetEmptyRgn(outRgn);
    Point local = {0, 0};
    if (under) {
        SetPortWindowPort(under);
        local = where;
        GlobalToLocal(&local);
    }
    RgnHandle visible = NewRgn();
    for (WindowObject* object = first_window_object(); object; object = object->next()) {
        WindowRef window = object->window();
        if (!window) continue;
        GetPortVisibleRegion(GetWindowPort(window), visible);
        if (EmptyRgn(visible)) continue;
        const short answer = object->cursor_region(local, window == under, tracking_rgn);
        if (answer <= 0) continue;
        SetPortWindowPort(window);
        Point origin = {0, 0};
        LocalToGlobal(&origin);
        OffsetRgn(tracking_rgn, origin.h, origin.v);
        if (answer == kCursorRegionWhole) {
            DisposeRgn(visible);
            SetPort(saved);
            return;
        }
        UnionRgn(outRgn, tracking_rgn, outRgn);
    }
    DisposeRgn(visible);
    SetPort(saved);
    // The desktop: the whole screen, menu bar included, so that a pointer resting on the menu
    // bar does not wake the loop at every wait.
    Rect screen;
    GetScreenBounds(&screen);
    RectRgn(tracking_rgn, &screen);
    DiffRgn(tracking_rgn, outRgn, tracking_rgn);
}

void main_loop(bool clean_up_at_end) {
    EventRecord event{};
    idleParams.sleep = kIdleSleepTicks;
    // Until the loop first falls idle, what start-up sent itself (the launch, the welcome screen)
    // and the windows' first updates are drawn before anything is shown: the first frame goes
    // to the screen once, whole.
    if (!gFirstFrameShown) HoldScreenUntilIdle(kFirstFrameHoldSeconds);
    while (!gDoneLumivar) {
        event.what = nullEvent;
        if (full_playback) idleParams.sleep = 0;
        if (need_DrawMenuBar) {
            need_DrawMenuBar = false;
            DrawMenuBar();
        }
        if (!were_done && idleParams.sleep > 0) set_tracking_region(cursor_point);
        short again;
        do {
            can_quit = 1;
            // While start-up's work is left a wait only looks: each idle one runs a piece.
            const UInt32 sleep = gWorkDone ? idleParams.sleep : 0;
            idleParams.waitStart = TickCount();
            idleParams.waitLength = sleep;
            WaitNextEvent(everyEvent, &event, sleep, tracking_rgn);
            ++gWaits;
            // A quit asked for while the loop waited has had its chance; events ask anew.
            can_quit = 0;
            if (gObserver) gObserver(event);
            if (!gWorkDone) work_at_wait(event);
            again = MainDispatcher::instance().Dispatch(event, &idleParams, false);
        } while (again == 1);
    }
    HoldScreenUntilIdle(0);
    if (clean_up_at_end) clean_up();
}
