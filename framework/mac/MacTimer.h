// Framework timers and animations on this platform: event-loop timers of the main loop.
#pragma once

#include "framework/events/Timer.h"
#include "platform/events/CarbonEvents.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Timer : public ITimerImpl {
public:
    Timer(ITimerClient& client, int intervalMs);
    ~Timer() override;
    void StartTimer(int intervalMs);
    static void onTimer(EventLoopTimerRef timer, void* data);
    bool isRunning() const { return mTimer != nullptr; }

private:
    EventLoopTimerRef mTimer = nullptr;
};

// One event-loop timer, removed when this goes.
class TimerFunctions {
public:
    TimerFunctions() = default;
    ~TimerFunctions() { KillTimer(); }
    TimerFunctions(const TimerFunctions&) = delete;
    TimerFunctions& operator=(const TimerFunctions&) = delete;
    // Whether a timer could be installed; it fires first after the interval, then at it.
    bool StartTimer(double intervalMs, void* data, EventLoopTimerUPP callback);
    void KillTimer();
    bool isRunning() const { return mTimer != nullptr; }
    // Milliseconds on the program's clock.
    static double GetClockTime();

private:
    EventLoopTimerRef mTimer = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
