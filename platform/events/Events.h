// The toolbox's event record, as the main loop hands events to their dispatchers.
#pragma once

#include "platform/core/MacTypes.h"

typedef UInt16 EventKind;
typedef UInt16 EventModifiers;

enum : EventKind {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    diskEvt = 7,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23,
};

struct EventRecord {
    EventKind what;
    UInt32 message;
    UInt32 when;  // ticks
    Point where;
    EventModifiers modifiers;
};
