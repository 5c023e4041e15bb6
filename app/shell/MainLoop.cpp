#include "app/shell/MainLoop.h"

#include <type_traits>

#include "app/shell/QuitCheck.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Menus.h"
#include "scripts/registry/ScriptRegistry.h"

UInt8 gDoneLumivar = 0;
UInt8 can_quit = 0;
UInt8 were_done = 0;
IdleStateParams idleParams;

namespace {
MainLoopWaitObserver gObserver = nullptr;
UInt32 gWaits = 0;
UInt32 gSleep = kIdleSleepTicks;

// The dispatcher may answer 1 to ask for another wait at once (a null event that came before
// its sleep ran out); one that answers nothing never asks.
template <typename D>
bool dispatch(D& dispatcher, const EventRecord& event) {
    if constexpr (std::is_void_v<decltype(dispatcher.Dispatch(event, &idleParams, false))>) {
        dispatcher.Dispatch(event, &idleParams, false);
        return false;
    } else {
        return dispatcher.Dispatch(event, &idleParams, false) == 1;
    }
}

// The sleep the dispatcher left for the next wait, where it keeps one.
template <typename P>
UInt32 sleep_of(P& params) {
    if constexpr (requires { params.sleep; })
        return params.sleep;
    else
        return gSleep;
}

template <typename P>
void set_sleep(P& params, UInt32 ticks) {
    if constexpr (requires { params.sleep; })
        params.sleep = ticks;
    else
        gSleep = ticks;
}
}  // namespace

void SetMainLoopWaitObserver(MainLoopWaitObserver observer) { gObserver = observer; }
UInt32 MainLoopWaitCount() { return gWaits; }

void main_loop(bool clean_up_at_end) {
    EventRecord event{};
    while (!gDoneLumivar) {
        event.what = nullEvent;
        if (full_playback) set_sleep(idleParams, 0);
        if (need_DrawMenuBar) {
            need_DrawMenuBar = false;
            DrawMenuBar();
        }
        bool again;
        do {
            can_quit = 1;
            WaitNextEvent(everyEvent, &event, sleep_of(idleParams), nullptr);
            ++gWaits;
            // A quit asked for while the loop waited has had its chance; events ask anew.
            can_quit = 0;
            if (gObserver) gObserver(event);
            again = dispatch(MainDispatcher::instance(), event);
        } while (again);
    }
    if (clean_up_at_end) clean_up();
}
