// The main event dispatcher: the main loop hands it every event record with the idle state of
// the moment.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"

// What the main loop knows about the user's activity and the preferences of the moment.
struct IdleStateParams {
    UInt32 lastUserEventTicks = 0;  // when the last mouse or key event arrived
    UInt32 mainPrefsFlags = 0;      // the main preferences' flags
};

class MainDispatcher {
public:
    // Shows a stop alert of the application and answers the item hit. The application
    // installs it at start-up; without it alerts are not shown.
    typedef short (*StopAlertProc)(short alertID);

    static MainDispatcher& instance();
    static void SetStopAlertProc(StopAlertProc proc);

    void Dispatch(EventRecord event, IdleStateParams* idle, bool inBackground);

private:
    void idle(const EventRecord& event, const IdleStateParams* idle);
};

enum : short {
    kAlertTempFileOverflow = 74,  // the paging file is full: some tile data was lost
    kAlertDiskError = 75,         // reading or writing the paging file failed
};

// Bit of the main preferences' flags that turns writing tiles ahead when idle off.
constexpr UInt32 kPrefsNoWriteAhead = 2;
// Inactivity after which dirty tiles are written ahead of need.
constexpr UInt32 kWriteAheadTicks = 150;
