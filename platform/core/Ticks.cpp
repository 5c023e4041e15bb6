/*
 * Serves tick counts and seconds from one steady clock, or from a hand-set tick value while the
 * clock is stopped, so both readings agree in either mode.
 */
#include "platform/core/Ticks.h"

#include <chrono>

namespace {
const auto gStart = std::chrono::steady_clock::now();
bool gManual = false;
UInt32 gManualTicks = 1;
}  // namespace

UInt32 TickCount() {
    if (gManual) return gManualTicks;
    auto elapsed = std::chrono::steady_clock::now() - gStart;
    // Start at 1 so that a count read at once still seeds generators that refuse 0.
    return UInt32(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 /
                  1000) +
           1;
}

SInt32 EventTimeToTicks(double seconds) { return SInt32(seconds * 60.0 + 0.5); }

double ClockSeconds() {
    // Takes off the one that TickCount adds, so 61 stopped ticks read as 1.0 second.
    if (gManual) return double(gManualTicks - 1) / 60.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - gStart).count();
}

bool ClockIsManual() { return gManual; }

void StopClockAt(UInt32 ticks) {
    gManual = true;
    gManualTicks = ticks ? ticks : 1;
}

void RunClock() { gManual = false; }
