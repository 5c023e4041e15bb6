// The toolbox's Event Manager: the classic event queue and its records, the wait for the next
// event, and the state of the mouse and the keyboard.
//
// Input arrives from the window system as raw events (CarbonEvents.h). The wait hands each to the
// handlers installed on its target; what no handler takes becomes a classic record in the queue.
// Every wait and every mouse-tracking call runs the window system's input for at most its own
// time limit; nothing else runs the program's handlers.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDRegions.h"

typedef UInt16 EventKind;
typedef UInt16 EventModifiers;
typedef UInt16 EventMask;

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

enum : EventMask {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    diskMask = 1 << diskEvt,
    activMask = 1 << activateEvt,
    highLevelEventMask = 0x0400,
    osMask = 1 << osEvt,
    everyEvent = 0xFFFF,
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

// Operating-system events: the message's top byte says which.
constexpr UInt32 osEvtMessageMask = 0xFF000000;
enum : UInt8 { mouseMovedMessage = 0xFA, suspendResumeMessage = 0x01 };
enum : UInt32 { resumeFlag = 1, convertClipboardFlag = 2 };

// The message is wide enough to carry a window reference (update and activate events).
struct EventRecord {
    EventKind what;
    UInt64 message;
    UInt32 when;  // ticks
    Point where;  // global
    EventModifiers modifiers;
};

// One bit per virtual key code: key k is bit (k & 7) of byte (k >> 3). Read as four 32-bit words,
// each word is big-endian.
typedef UInt32 KeyMap[4];
typedef UInt8 KeyMapByteArray[16];

// The program's wait for its next event: runs the window system's input and the event-loop
// timers for up to sleep ticks, until an event of the mask is there. True for an event; false
// with a null event record when the sleep ran out. Without other events, a mouse outside a
// non-empty mouseRgn (global) gives an operating-system event with the mouse-moved message.
Boolean WaitNextEvent(EventMask mask, EventRecord* event, UInt32 sleep, RgnHandle mouseRgn);
// The next event of the mask, without waiting.
Boolean GetNextEvent(EventMask mask, EventRecord* event);
// The event that GetNextEvent would return, left in the queue. Takes in what the window system
// holds but runs no handler and no timer, so an interruptible redraw may ask it at any time.
Boolean EventAvail(EventMask mask, EventRecord* event);
// Removes the queued events of the mask, up to the first of stopMask.
void FlushEvents(EventMask mask, EventMask stopMask);
// The whole character (a Unicode code point) typed by the key of a key record the Event Manager
// handed out; for another record its character code when that is 7-bit, else 0. The record's
// character code is only the key's 8-bit form.
UInt32 KeyRecordCharacter(const EventRecord& record);
// Queues an event at the current mouse and modifiers; evtNotEnb (1) for a kind the system
// event mask leaves out.
OSErr PostEvent(EventKind kind, UInt64 message);
// Queues a whole record as it is (its where and modifiers kept); for the program's own
// high-level events.
OSErr PostEventRecord(const EventRecord& event);
// Which kinds PostEvent and the input queue at all; key ups are left out until asked for.
void SetEventMask(EventMask mask);
EventMask GetEventMask();

// The mouse and the keyboard. GetMouse is local to the current port; the others global.
void GetMouse(Point* where);
void GetGlobalMouse(Point* where);
Boolean Button();
// True while the button is down and no release is waiting.
Boolean StillDown();
// As StillDown, but takes a waiting release out of the queue.
Boolean WaitMouseUp();
// True once the mouse has moved a few pixels from where (global) with the button held.
Boolean WaitMouseMoved(Point where);
void GetKeys(KeyMap keys);
// The modifier keys and the button state of the moment (btnState clear while it is held).
UInt32 GetCurrentKeyModifiers();
// The modifiers of the event being handled, else of the moment.
UInt32 GetCurrentEventKeyModifiers();
UInt32 GetDblTime();
// When the press last handed to the program happened (the tick count before any was).
UInt32 GetPressTicks();
UInt32 GetCaretTime();
// Waits the ticks (running input and timers); finalTicks gets the tick count at the end.
void Delay(UInt32 ticks, UInt32* finalTicks);
// True, and the event removed, when command-period or escape is waiting.
Boolean CheckEventQueueForUserCancel();

// Mouse tracking: waits for the next change of the mouse while the program follows it.
typedef UInt16 MouseTrackingResult;
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseExited = 3,
    kMouseTrackingMouseEntered = 4,
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingKeyModifiersChanged = 6,
    kMouseTrackingUserCancelled = 7,
    kMouseTrackingTimedOut = 8,
    kMouseTrackingMouseMoved = 9,
};
typedef UInt32 OptionBits;
enum : OptionBits { kTrackMouseLocationOptionDontConsumeMouseUp = 1 };
constexpr double kEventDurationForever = -1.0;
constexpr double kEventDurationNoWait = 0.0;
constexpr double kEventDurationSecond = 1.0;
constexpr double kEventDurationMillisecond = 0.001;

// The point is local to port (the current port when null). A release is taken out of the queue.
OSStatus TrackMouseLocation(struct GrafPort* port, Point* where, MouseTrackingResult* result);
// timeout in seconds (kEventDurationForever waits); modifiers and actionCount may be null.
OSStatus TrackMouseLocationWithOptions(struct GrafPort* port, OptionBits options, double timeout,
                                       Point* where, UInt32* modifiers,
                                       MouseTrackingResult* result);
// TrackMouseLocation that also reports entering and leaving the region (local to the port).
OSStatus TrackMouseRegion(struct GrafPort* port, RgnHandle region, Boolean* wasInRegion,
                          MouseTrackingResult* result);
