// The program's event loop and the flags that end it.
#pragma once

#include <deque>

#include "platform/core/MacTypes.h"
#include "commands/menus/MenuState.h"
#include "platform/events/Events.h"
#include "window/dispatch/MainDispatcher.h"

// The quit flag: the loop ends once it is set.
extern UInt8 gDoneLumivar;
// The gate of every quit: set before each wait, cleared for each event, and set again by a quit
// entry point just before it asks the quit check.
extern UInt8 can_quit;
// Set once the shut-down work has run.
extern UInt8 were_done;
// The idle state that the loop shares with the dispatcher.
extern IdleStateParams idleParams;

// Sleep time of a wait when the dispatcher asks for none: half a second.
constexpr UInt32 kIdleSleepTicks = 30;

// The region the pointer may move in without waking the loop: the desktop less what each
// window object asks to be told of, or one object's own region when it answers that it is the
// whole (global coordinates). Nothing before the start-up made the loop's regions.
void set_tracking_region(Point where);

// Runs until the quit flag is set, then clean_up when asked.
void main_loop(bool clean_up_at_end);

// Called after every wait of the loop with the event it brought, before the event is handed on;
// for the program's own start-up check and tests. Null removes it.
typedef void (*MainLoopWaitObserver)(const EventRecord& event);
void SetMainLoopWaitObserver(MainLoopWaitObserver observer);
// How many waits the loop has made since the program started.
UInt32 MainLoopWaitCount();

// Start-up work the first frame does not need, run in the order given once the loop first falls
// idle (a null event): the events start-up sent itself and the drawing they bring go first. One
// piece runs at each wait that finds the loop idle, after the wait observer, and while work is
// left the waits do not sleep; the painter's input (a mouse button or a key) is handled before
// any more of it, so that it waits for one piece at most. Given once every piece has run, work
// runs at once.
void RunAfterFirstInput(void (*work)());
// The same for work in steps: step runs, in its place in the order, once at each idle wait until
// it answers true (done); given once every piece has run, all its steps run at once.
void RunAfterFirstInputInSteps(bool (*step)());
// Whether every piece of that work has run.
bool FirstInputWorkDone();

// The loop's waits counted and the work for after the first frame, kept for the process.
struct MainLoopFirstInput {
    // A piece of that work: run once, or a step run again at each idle wait until it answers
    // that it is done.
    struct Work {
        void (*once)() = nullptr;
        bool (*step)() = nullptr;
    };
    UInt32 waits = 0;
    std::deque<Work> work;
    // The loop has found itself idle or taken the painter's input once: the first frame is shown.
    bool first_frame_shown = false;
    // Every piece has run; work given from now on runs at once.
    bool done = false;
};
extern MainLoopFirstInput main_loop_first_input;
