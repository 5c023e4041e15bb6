#include "platform/core/Ticks.h"

#include <chrono>

namespace {
const auto gStart = std::chrono::steady_clock::now();
}

UInt32 TickCount() {
    auto elapsed = std::chrono::steady_clock::now() - gStart;
    // Start at 1 so that a count read at once still seeds generators that refuse 0.
    return UInt32(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 60 /
                  1000) +
           1;
}

SInt32 EventTimeToTicks(double seconds) { return SInt32(seconds * 60.0 + 0.5); }
