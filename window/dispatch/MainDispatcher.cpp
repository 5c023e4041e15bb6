#include "window/dispatch/MainDispatcher.h"

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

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
    if (event.what == nullEvent) idle(event, idleState);
}

void MainDispatcher::idle(const EventRecord& event, const IdleStateParams* idleState) {
    ITileManager* tiles = ITileManager::instance();
    if (tiles->GetDiskError()) {
        stopAlert(kAlertDiskError);
        tiles->SetDiskError(false);
    }
    if (idleState && UInt32(event.when - idleState->lastUserEventTicks) >= kWriteAheadTicks &&
        !(idleState->mainPrefsFlags & kPrefsNoWriteAhead))
        tiles->write_dirty_buffer();
    if (tiles->GetTempFileOverflow()) {
        tiles->SetTempFileOverflow(false);
        stopAlert(kAlertTempFileOverflow);
    }
}
