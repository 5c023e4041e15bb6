/*
 * Drives the tick clock through StopClockAt and RunClock, keeping no state here.
 */
#include "tests/support/platform/TickClock.h"

#include "platform/core/Ticks.h"

void TestSetTickCount(UInt32 ticks) { StopClockAt(ticks); }

void TestAdvanceTicks(UInt32 ticks) { StopClockAt(TickCount() + ticks); }

void TestUseRealClock() { RunClock(); }
