#include "commands/handlers/BrushSizeCommands.h"

#include <algorithm>
#include <cmath>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/handlers/HandlerSupport.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/FixedMath.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/substitution/BrushSubstitution.h"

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

// The brush in effect is resized: a tool's own substitute brush (the eraser's, the dodge's)
// while it lends one, else the chosen variant.
void CBrushSizeCMDHelper::ChangeBrushRadiusBy(float delta) {
    using Vexlo::Lumivar::Tools::BrushSubstitution;
    BrushSubstitution* substitution = BrushSubstitution::instance();
    BrushDefinition* brush = substitution ? substitution->getCurrentBrush() : nullptr;
    if (!brush) brush = &bdef;
    const bool substitute = substitution && substitution->getSubstitution() != nullptr;
    const float r = std::max(kSmallestRadius, std::min(kLargestRadius, brush->radius + delta));
    set_max_radius(fixed_radius(r), substitute);
    rec_long_parameter_change(kBrushSizeParameter, fixed_radius(brush->radius));
    standard_build_test(false);
    // The Brush Creator shows the size too.
    call_operation("BLBrushController::currentBrushChanged");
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
