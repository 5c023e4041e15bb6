// The brush-size keys: each press resizes the brush at once, while the costly dab building
// waits until the key has not repeated for a moment.
#pragma once

#include "platform/events/CarbonEvents.h"

class CBrushSizeCMDHelper {
public:
    CBrushSizeCMDHelper();
    CBrushSizeCMDHelper(const CBrushSizeCMDHelper&) = delete;
    CBrushSizeCMDHelper& operator=(const CBrushSizeCMDHelper&) = delete;

    // delta in pixels; building stays off until the delay has passed without another press.
    void ChangeBrushRadiusDelayed(float delta);
    // The radius changes now, kept within 1 and 750 pixels.
    void ChangeBrushRadiusBy(float delta);
    bool TimerPending() const { return fTimer != nullptr; }

private:
    void StartTimer();
    void StopTimer();
    void OnTimer();
    static void TimerFunc(EventLoopTimerRef timer, void* userData);

    EventLoopTimerRef fTimer = nullptr;
    double fDelay;
};

extern CBrushSizeCMDHelper g_theBrushSizeCMDHelper;
