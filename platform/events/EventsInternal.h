// What the parts of the layer tell each other about events; not for the program.
#pragma once

#include <cstddef>

#include "platform/events/CarbonEvents.h"

// CarbonEvents.cpp
bool EventsTargetAlive(EventTargetRef target);
EventTime EventsNextTimerDue();  // negative when no timer is armed
bool EventsFireTimers();         // true when one fired
void EventsForgetHandlersAndTimers();  // the application's handlers, timers, object classes

// EventQueue.cpp
// Empties the raw input and the queue, removes the application's handlers, every timer and
// every object class, and forgets the mouse and keyboard state.
void EventsResetAll();
// Raw input the program has not taken yet.
size_t EventsPendingRaw();
// The window system's pump installed now; null without one.
void (*EventsWindowSystemPump())(double);
void EventsQueueRaw(EventRef event, EventTargetRef target);  // retains the event
// Drops the queued events sent to target or naming it (a window being disposed of).
void EventsForgetTarget(EventTargetRef target);
void EventsForgetWindowRecords(UInt64 window);
