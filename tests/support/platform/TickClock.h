// Test hook: a tick clock that moves only when told, so that waits, time-outs and timers give
// the same events on every run. A wait on the stopped clock returns at once with the clock moved
// on by the wait's length.
#pragma once

#include "platform/core/MacTypes.h"

// Stops the clock at that tick count (0 is taken as 1).
void TestSetTickCount(UInt32 ticks);
// Moves the stopped clock on; stops it first, at the current count, when it runs.
void TestAdvanceTicks(UInt32 ticks);
// The clock runs with real time again (from where real time is).
void TestUseRealClock();
