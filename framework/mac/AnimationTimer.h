// A value driven from one number to another over a time on an event-loop timer of the main loop
// (a frame every 41 ms), the owner called back at each frame and at the end. A new animation
// replaces the running one, so fades never stack.
#pragma once

#include "framework/mac/MacTimer.h"

namespace Vexlo::Lumivar::Framework {

// Around bulk shows and hides of palettes, and from modal tracking; animations run on through.
void SuspendAnimation();
void ResumeAnimation();
void SkipAnimation(bool skip);

class ICallDispatcherCallback {
public:
    virtual ~ICallDispatcherCallback() = default;
    // True keeps the animation going; false ends it and brings the final call.
    virtual bool dispatcherCallbackTick() = 0;
    virtual bool dispatcherCallbackFinal() = 0;
};

class BaseCallDispatcher {
public:
    virtual ~BaseCallDispatcher() = default;
    virtual bool call(ICallDispatcherCallback* callback, bool final) {
        if (!callback) return final;
        return final ? callback->dispatcherCallbackFinal() : callback->dispatcherCallbackTick();
    }
};

// Animate starts the timer, onTimer turns each firing into a tick with the value reached, and when
// the time is up or a tick answers false the final operation gets the end value. The timer holds a
// pointer to this object, hence no copying.
template <typename T, typename V>
class AnimationTimerImplement {
public:
    // Each flag sends its kind of call through mDispatcher instead of straight to the data.
    enum : int { kDispatchTick = 1, kDispatchFinal = 2 };
    using Operation = bool (T::*)(V);

    struct AnimatedData : ICallDispatcherCallback {
        int flags = 0;
        Operation tick = nullptr;
        Operation final = nullptr;
        V from{}, to{};
        double start = 0;  // ms
        float duration = 0;  // s
        T* owner = nullptr;

        bool dispatcherCallbackTick() override {
            const double now = Mac::TimerFunctions::GetClockTime();
            // The share of the time passed: 500 ms into 2 s is 0.25, so a run from 0 to 200 stands
            // at 50.
            const double t = (now - start) / (double(duration) * 1000.0);
            // Written as a negation so that the NaN from a zero duration at its start time also
            // ends the animation.
            if (!(t < 1)) return false;
            // Without a tick the time still runs out, and the final call comes when due.
            if (!tick || !owner) return true;
            return (owner->*tick)(V(from + (to - from) * t));
        }
        bool dispatcherCallbackFinal() override {
            if (!final || !owner) return false;
            return (owner->*final)(to);
        }
    };

    AnimationTimerImplement(int flags, Operation tick, Operation final) {
        mData.flags = flags;
        mData.tick = tick;
        mData.final = final;
    }
    // A timer left running would call onTimer with a destroyed object.
    virtual ~AnimationTimerImplement() { mTimer.KillTimer(); }
    AnimationTimerImplement(const AnimationTimerImplement&) = delete;
    AnimationTimerImplement& operator=(const AnimationTimerImplement&) = delete;

    virtual T* GetThis() { return reinterpret_cast<T*>(this); }

    bool Animate(V from, V to, float durationSeconds) {
        mTimer.KillTimer();
        mData.from = from;
        mData.to = to;
        // Asked for here and not in the constructor, where the call would not reach a derived
        // class's override.
        mData.owner = GetThis();
        mData.start = Mac::TimerFunctions::GetClockTime();
        mData.duration = durationSeconds;
        // Without the flag a zero duration waits for the first firing, which ends it.
        if (!(durationSeconds > 0) && (mData.flags & kDispatchFinal)) return runFinal();
        if (!mTimer.StartTimer(double(mInterval), this, onTimer)) return runFinal();
        return true;
    }
    // Stops without the final call, so the owner keeps the last value it was given.
    void Terminate() { mTimer.KillTimer(); }
    bool isRunning() const { return mTimer.isRunning(); }
    V endValue() const { return mData.to; }

    static void onTimer(EventLoopTimerRef, void* implementation) {
        auto* self = static_cast<AnimationTimerImplement*>(implementation);
        if (!self) return;
        const bool more = (self->mData.flags & kDispatchTick)
                              ? self->mDispatcher.call(&self->mData, false)
                              : self->mData.dispatcherCallbackTick();
        if (more) return;
        // Stopped before the final call, which may start a new animation; stopping afterwards
        // would kill that one.
        self->mTimer.KillTimer();
        self->runFinal();
    }

private:
    bool runFinal() {
        return (mData.flags & kDispatchFinal) ? mDispatcher.call(&mData, true)
                                               : mData.dispatcherCallbackFinal();
    }

    int mInterval = 41;
    Mac::TimerFunctions mTimer;
    BaseCallDispatcher mDispatcher;
    AnimatedData mData;
};

template <typename T, typename V>
class AnimationTimer : public AnimationTimerImplement<T, V> {
public:
    using Operation = typename AnimationTimerImplement<T, V>::Operation;
    AnimationTimer(T* owner, int flags, Operation tick, Operation final)
        : AnimationTimerImplement<T, V>(flags, tick, final), mOwner(owner) {}
    T* GetThis() override { return mOwner; }

private:
    T* mOwner;
};

}  // namespace Vexlo::Lumivar::Framework
