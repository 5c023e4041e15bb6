// The toolbox tick count: sixtieths of a second since the program started.
#pragma once

#include "platform/core/MacTypes.h"

UInt32 TickCount();

// An event's time in seconds as ticks: seconds x 60 + 0.5, truncated towards zero. Event records
// and the tablet's captured points both use it, so their times compare.
SInt32 EventTimeToTicks(double seconds);

// Seconds on the clock that TickCount counts, for event times and event-loop timers.
double ClockSeconds();
// Clock times this close count as reached: a time summed from tick fractions may lie a rounding
// error past the tick it names, and a stopped clock only moves by whole ticks.
constexpr double kClockSlack = 1e-9;

// Whether the clock is stopped; waits then move the clock by their length instead of sleeping,
// so waits, time-outs and timers give the same events on every run.
bool ClockIsManual();
// Stops the clock at that tick count (0 is taken as 1), or sets the stopped clock there.
void StopClockAt(UInt32 ticks);
// The clock runs with real time again (from where real time is).
void RunClock();
