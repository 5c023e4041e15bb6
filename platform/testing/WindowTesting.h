// Whether a window waits for an update, as tests ask of windows behind a dialog.
#pragma once

#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"

inline bool update_pending(WindowRef window) {
    RgnHandle waiting = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, waiting);
    const bool pending = !EmptyRgn(waiting);
    DisposeRgn(waiting);
    return pending;
}
