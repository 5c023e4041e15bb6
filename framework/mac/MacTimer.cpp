/*
 * Runs framework timers as repeating timers of the main event loop, taking milliseconds and
 * passing seconds. Timer ticks reach the client through ITimerImpl::DoTick(), while TimerFunctions
 * gives the loop its caller's own callback and data. Both remove a running timer before installing
 * another, and the animation suspend, resume and skip calls do nothing here.
 */
#include "framework/mac/MacTimer.h"

#include "framework/mac/AnimationTimer.h"
#include "platform/core/Ticks.h"

namespace Vexlo::Lumivar::Framework {

Timer::Timer(ITimerClient& client, int intervalMs)
    : mImpl(std::make_unique<Mac::Timer>(client, intervalMs)) {}

Timer::~Timer() = default;

void SuspendAnimation() {}
void ResumeAnimation() {}
void SkipAnimation(bool) {}

}  // namespace Vexlo::Lumivar::Framework

namespace Vexlo::Lumivar::Framework::Mac {

Timer::Timer(ITimerClient& client, int intervalMs) : ITimerImpl(client) { StartTimer(intervalMs); }

Timer::~Timer() {
    // Without this the loop would go on calling onTimer() with a destroyed object.
    if (mTimer) RemoveEventLoopTimer(mTimer);
}

void Timer::StartTimer(int intervalMs) {
    if (mTimer) RemoveEventLoopTimer(mTimer);
    mTimer = nullptr;
    const double seconds = double(intervalMs) / 1000.0;
    // The cast matters: onTimer() turns the void pointer back into ITimerImpl*, so exactly that
    // type must go in.
    if (InstallEventLoopTimer(GetMainEventLoop(), seconds, seconds, onTimer,
                              static_cast<ITimerImpl*>(this), &mTimer) != noErr)
        mTimer = nullptr;
}

void Timer::onTimer(EventLoopTimerRef, void* data) {
    if (auto* impl = static_cast<ITimerImpl*>(data)) impl->DoTick();
}

bool TimerFunctions::StartTimer(double intervalMs, void* data, EventLoopTimerUPP callback) {
    KillTimer();
    const double seconds = intervalMs / 1000.0;
    if (InstallEventLoopTimer(GetMainEventLoop(), seconds, seconds, callback, data, &mTimer) !=
        noErr)
        mTimer = nullptr;
    return mTimer != nullptr;
}

void TimerFunctions::KillTimer() {
    if (mTimer) RemoveEventLoopTimer(mTimer);
    mTimer = nullptr;
}

double TimerFunctions::GetClockTime() { return ClockSeconds() * 1000.0; }

}  // namespace Vexlo::Lumivar::Framework::Mac
