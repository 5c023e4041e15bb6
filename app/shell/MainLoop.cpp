/*
 * Runs the program's event loop: wait, show the event to the observer, dispatch it, until
 * gDoneLumivar is set.
 */
#include "app/shell/MainLoop.h"

#include "app/shell/QuitCheck.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

UInt8 gDoneLumivar = 0;
IdleStateParams idleParams;

namespace {
MainLoopWaitObserver gObserver = nullptr;
UInt32 gWaits = 0;
}  // namespace

void SetMainLoopWaitObserver(MainLoopWaitObserver observer) { gObserver = observer; }
UInt32 MainLoopWaitCount() { return gWaits; }

void main_loop(bool clean_up_at_end) {
    EventRecord event{};
    idleParams.sleep = kIdleSleepTicks;
    while (!gDoneLumivar) {
        event.what = nullEvent;
        // During a playback the wait does not sleep, so the script is not held up between events.
        if (full_playback) idleParams.sleep = 0;
        if (need_DrawMenuBar) {
            need_DrawMenuBar = false;
            DrawMenuBar();
        }
        short again;
        do {
            // can_quit is 1 only for the length of the wait.
            can_quit = 1;
            idleParams.waitStart = TickCount();
            idleParams.waitLength = idleParams.sleep;
            WaitNextEvent(everyEvent, &event, idleParams.sleep, nullptr);
            ++gWaits;
            // A quit asked for while the loop waited has had its chance; events ask anew.
            can_quit = 0;
            // The observer sees the event before it is dispatched, and may replace or remove
            // itself during the call.
            if (gObserver) gObserver(event);
            // An answer of 1 waits again at once, without looking at gDoneLumivar or redrawing the
            // menu bar.
            again = MainDispatcher::instance().Dispatch(event, &idleParams, false);
        } while (again == 1);
    }
    if (clean_up_at_end) clean_up();
}
