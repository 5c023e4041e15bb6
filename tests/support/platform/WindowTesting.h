// Test hooks for the Window Manager: every test starts without the windows an earlier one left,
// and tests ask whether a window waits for an update.
#pragma once

#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"

// Disposes of every window and window group the program made and forgets the help tags, as at
// start-up.
void WMResetForTests();

// Whether a window waits for an update, as tests ask of windows behind a dialog.
inline bool update_pending(WindowRef window) {
    RgnHandle waiting = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, waiting);
    const bool pending = !EmptyRgn(waiting);
    DisposeRgn(waiting);
    return pending;
}
