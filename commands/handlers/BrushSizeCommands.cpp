#include "commands/handlers/BrushSizeCommands.h"

#include <algorithm>
#include <cmath>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/handlers/HandlerSupport.h"
#include "core/FixedMath.h"
#include "scripts/tokens/ScriptTokens.h"

CBrushSizeCMDHelper g_theBrushSizeCMDHelper;

namespace {

constexpr short kBrushSizeParameter = 105;
constexpr float kSmallestRadius = 1.0f;
constexpr float kLargestRadius = 750.0f;

long fixed_radius(double r) { return long(std::trunc(r * 65536.0 + 0.5)); }

}  // namespace

CBrushSizeCMDHelper::CBrushSizeCMDHelper() : fDelay(0.25) {}

void CBrushSizeCMDHelper::ChangeBrushRadiusDelayed(float delta) {
    StopTimer();
    StartTimer();
    ChangeBrushRadiusBy(delta);
}

void CBrushSizeCMDHelper::ChangeBrushRadiusBy(float delta) {
    const float r = std::max(kSmallestRadius, std::min(kLargestRadius, bdef.radius + delta));
    set_max_radius(fixed_radius(r), false);
    rec_long_parameter_change(kBrushSizeParameter, fixed_radius(bdef.radius));
    standard_build_test(false);
}

void CBrushSizeCMDHelper::StartTimer() {
    // Without a timer to switch it on again, building stays on.
    if (InstallEventLoopTimer(GetMainEventLoop(), fDelay, 0, TimerFunc, this, &fTimer) != noErr) {
        fTimer = nullptr;
        return;
    }
    set_build_brush_enabled(false);
}

void CBrushSizeCMDHelper::StopTimer() {
    if (fTimer) RemoveEventLoopTimer(fTimer);
    fTimer = nullptr;
    set_build_brush_enabled(true);
}

void CBrushSizeCMDHelper::TimerFunc(EventLoopTimerRef, void* userData) {
    if (!userData) return;
    auto* helper = static_cast<CBrushSizeCMDHelper*>(userData);
    helper->StopTimer();
    helper->OnTimer();
}

// The unchanged radius once more with building on: the dab is built and the size recorded.
void CBrushSizeCMDHelper::OnTimer() { ChangeBrushRadiusBy(0); }
