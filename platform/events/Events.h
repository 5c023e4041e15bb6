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

// Modifier bits of event records and of the raw events' modifiers.
enum : EventModifiers {
    activeFlag = 0x0001,  // an activate event activates
    btnState = 0x0080,    // set while the mouse button is up
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
    rightShiftKey = 0x2000,
    rightOptionKey = 0x4000,
    rightControlKey = 0x8000,
};

// Key events: the character code in bits 0 to 7 of the message, the virtual key code in 8 to 15.
constexpr UInt32 charCodeMask = 0x000000FF;
constexpr UInt32 keyCodeMask = 0x0000FF00;

struct EventRecord {
    EventKind what;
    UInt32 message;
    UInt32 when;  // ticks
    Point where;
    EventModifiers modifiers;
};
