#include "window/dispatch/MainDispatcher.h"

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/wet/WaterColorCommands.h"
#include "platform/ae/AppleEvents.h"

namespace {
MainDispatcher::StopAlertProc gStopAlert = nullptr;

void stopAlert(short id) {
    if (gStopAlert) gStopAlert(id);
}
}  // namespace

MainDispatcher& MainDispatcher::instance() {
    static MainDispatcher dispatcher;
    return dispatcher;
}

void MainDispatcher::SetStopAlertProc(StopAlertProc proc) { gStopAlert = proc; }

void MainDispatcher::Dispatch(EventRecord event, IdleStateParams* idleState, bool) {
    if (event.what == kHighLevelEvent) AEProcessAppleEvent(&event);
    if (event.what == nullEvent) idle(event, idleState);
}

void MainDispatcher::idle(const EventRecord& event, const IdleStateParams* idleState) {
    if (RIP_GetDiskError()) {
        stopAlert(kAlertDiskError);
        RIP_SetDiskError(false);
    }
    if (idleState && UInt32(event.when - idleState->lastUserEventTicks) >= kWriteAheadTicks &&
        !(idleState->mainPrefsFlags & kPrefsNoWriteAhead))
        RIP_write_dirty_buffer();
    if (RIP_GetTempFileOverflow()) {
        RIP_SetTempFileOverflow(false);
        stopAlert(kAlertTempFileOverflow);
    }
    water_color_idle_step();
}
