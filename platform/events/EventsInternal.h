// What the parts of the layer tell each other about events; not for the program.
#pragma once

#include "platform/events/CarbonEvents.h"

// CarbonEvents.cpp
bool EventsTargetAlive(EventTargetRef target);
EventTime EventsNextTimerDue();  // negative when no timer is armed
bool EventsFireTimers();         // true when one fired
void EventsResetForTests();

// EventQueue.cpp
void EventsQueueRaw(EventRef event, EventTargetRef target);  // retains the event
// Drops the queued events sent to target or naming it (a window being disposed of).
void EventsForgetTarget(EventTargetRef target);
void EventsForgetWindowRecords(UInt64 window);
