/*
 * Decides how large a custom window may be and fades it in and out. The base part reads scales and
 * limits, then turns them into square sizes from the screen's height. The animated part sends its
 * fades through one opacity timer, whose callbacks set the window's alpha and hide the window once
 * it has faded to nothing. The attributes must be read before sizes are calculated or fades begin,
 * since both use the values stored here.
 */
#include "framework/controls/CustomType.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

#include "framework/controls/CustomWindow.h"
#include "framework/layout/Units.h"
#include "platform/events/Events.h"

namespace Vexlo::Lumivar::Framework {

// Reads in the classic locale, so the decimal sign is a point whatever the user's settings. The
// field keeps its value when no number can be read.
void read_float(const std::string& text, float& field) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float v = 0;
    if (in >> v) field = v;
}

namespace {

// The float after the key, when the text holds the key.
void read_keyed_float(const std::string& text, const char* key, float& field) {
    // The key may stand anywhere in the text, and reading stops where the number ends:
    // "default:0.5;maximum:0.8" gives 0.5 for "default:".
    const size_t at = text.find(key);
    if (at != std::string::npos) read_float(text.substr(at + std::strlen(key)), field);
}

// The length after the key, up to the next ";". An empty or unreadable length (which reads as
// a negative one) is no limit, so it cannot make a window of no size.
void read_keyed_length(const std::string& text, const char* key, long& field) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return;
    const size_t from = at + std::strlen(key);
    const size_t end = text.find(';', from);
    // When no ";" follows, npos serves as the count and takes the rest of the text.
    const long pixels =
        Units<long>::toPixels(text.substr(from, end == std::string::npos ? end : end - from));
    if (pixels >= 0) field = pixels;
}

long scaled(long side, float factor) { return long(double(side) * double(factor)); }

}  // namespace

// ---- sizes

void CustomType::initialize(Attributes& a) {
    const std::string& scale = a["scale"];
    if (!scale.empty()) {
        read_keyed_float(scale, "default:", mDefaultScale);
        read_keyed_float(scale, "maximum:", mMaximumScale);
        read_keyed_float(scale, "minimum:", mMinimumScale);
    }
    const std::string& limit = a["limit"];
    if (!limit.empty()) {
        read_keyed_length(limit, "maximum:", mMaximumLimit);
        read_keyed_length(limit, "minimum:", mMinimumLimit);
    }
}

long CustomType::clampToLimits(long side) const {
    // The maximum is applied last and so wins over a larger minimum: with a minimum of 500 and a
    // maximum of 300, every side becomes 300.
    if (mMinimumLimit != kNotSet && side < mMinimumLimit) side = mMinimumLimit;
    if (mMaximumLimit != kNotSet && side > mMaximumLimit) side = mMaximumLimit;
    return side;
}

void CustomType::recalculateLimits() {
    const long h = Rect::getScreenRect().height;
    for (auto [size, factor] : {std::pair{&mDefaultSize, mDefaultScale},
                                std::pair{&mMaximumSize, mMaximumScale},
                                std::pair{&mMinimumSize, mMinimumScale}}) {
        // On a screen 1000 high, a scale of 0.25 gives 250 by 250, or 300 by 300 when the minimum
        // limit is 300.
        const long side = clampToLimits(scaled(h, factor));
        *size = Size{side, side};
    }
}

bool CustomType::drawingChanged(bool force) {
    const Rect bounds = mWindow ? mWindow->getDrawingBounds() : Rect();
    bool result = force;
    // While the window is being sized only force reports a change, yet the bounds are stored below
    // on every call, so the next comparison is with the latest ones.
    if (!force && !(mWindow && mWindow->isSizing())) result = !(bounds == mLastBounds);
    mLastBounds = bounds;
    return result;
}

Rect CustomType::insetDrawingBounds(float inset) const {
    Rect r = mWindow ? mWindow->getDrawingBounds() : Rect();
    // The inset is the total taken from each dimension, not a margin per side: 5 leaves 2 at the
    // left and 3 at the right.
    const long by = long(inset);
    r.width -= by;
    r.height -= by;
    r.x += by / 2;
    r.y += by / 2;
    return r;
}

// ---- fades

CustomTypeWithAnimation::CustomTypeWithAnimation(CustomWindow* window)
    : CustomType(window),
      mOpacity(this, AnimationTimer<CustomTypeWithAnimation, float>::kDispatchFinal,
               &CustomTypeWithAnimation::onTransparencyAnimation,
               &CustomTypeWithAnimation::onTransparencyFinal) {}

void CustomTypeWithAnimation::initialize(Attributes& a) {
    CustomType::initialize(a);
    const std::pair<const char*, float*> durations[] = {
        {"animation-duration-show", &mShowDuration},
        {"animation-duration-hide", &mHideDuration},
        {"animation-duration-brushover-hide", &mBrushOverHideDuration},
        {"animation-duration-brushup-show", &mBrushUpShowDuration},
        {"animation-duration-activate", &mActivateDuration},
        {"animation-duration-deactivate", &mDeactivateDuration},
        {"maximum-alpha", &mMaximumAlpha},
        {"minimum-alpha", &mMinimumAlpha},
    };
    for (const auto& [name, field] : durations)
        if (!a[name].empty()) read_float(a[name], *field);
    if (!a["activate-delay"].empty()) {
        float delay = float(mActivateDelay);
        read_float(a["activate-delay"], delay);
        // Converting an infinite or NaN float to long is undefined, so such a delay is ignored.
        if (std::isfinite(delay)) mActivateDelay = long(delay);
    }
    // This must follow the reading above, so that the window starts at the configured minimum.
    if (mWindow) mWindow->setAlpha(mMinimumAlpha, false);
}

float CustomTypeWithAnimation::currentAlpha() const { return mWindow ? mWindow->getAlpha() : 0; }

void CustomTypeWithAnimation::startShow() {
    mActive = false;
    float target = mMinimumAlpha;
    // An unpinned window is centred on the mouse, made active and shown at the maximum alpha; a
    // pinned one stays in place, inactive, at the minimum. With the mouse at 500, a window 200
    // wide gets its left edge at 400.
    if (!isPinned() && mWindow) {
        ::Point mouse{0, 0};
        GetGlobalMouse(&mouse);
        const Rect r = mWindow->getObjectRect();
        mWindow->move(mouse.h - r.width / 2, mouse.v - r.height / 2);
        target = mMaximumAlpha;
        mActive = true;
    }
    mOpacity.Animate(0, target, mHiddenForBrushing ? mBrushUpShowDuration : mShowDuration);
}

void CustomTypeWithAnimation::startHide() {
    // Starting from the current alpha avoids a jump when this interrupts another fade.
    mOpacity.Animate(currentAlpha(), 0,
                     mHiddenForBrushing ? mBrushOverHideDuration : mHideDuration);
}

void CustomTypeWithAnimation::activate() {
    mActive = true;
    mOpacity.Animate(currentAlpha(), mMaximumAlpha, mActivateDuration);
}

void CustomTypeWithAnimation::deactivate() {
    mActive = false;
    mOpacity.Animate(currentAlpha(), mMinimumAlpha, mDeactivateDuration);
}

void CustomTypeWithAnimation::setMinAlpha(float alpha) {
    // The value is stored as well as faded to, because later calls of deactivate and pinned shows
    // aim at it.
    mMinimumAlpha = alpha;
    mOpacity.Animate(currentAlpha(), alpha, mActivateDuration);
}

bool CustomTypeWithAnimation::onTransparencyAnimation(float alpha) {
    // While the mouse is held down on the window, its alpha is left alone.
    if (!mWindow || MouseOverTracker::Instance().IsMouseDownOnObject(*mWindow)) return false;
    mWindow->setAlpha(alpha, true);
    return true;
}

bool CustomTypeWithAnimation::onTransparencyFinal(float alpha) {
    if (!mWindow) return false;
    mWindow->setAlpha(alpha, true);
    // The tolerance allows for float rounding. Any fade that ends near 0 hides the window, so a
    // minimum alpha of 0 makes deactivate hide it too.
    if (std::fabs(alpha) < 0.001f) mWindow->hideWindow();
    return false;
}

}  // namespace Vexlo::Lumivar::Framework
