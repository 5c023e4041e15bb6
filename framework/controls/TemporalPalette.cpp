/*
 * Runs the hide countdown, the pin and the two control opacities of a pop-up palette. Deactivation
 * or a mouse-up on an unpinned palette starts mInactive, activation or pinning terminates it, and
 * its callback onInactiveDelay hides the window. The pinned state is read by guid in initialize
 * and written back by the destructor.
 */
#include "framework/controls/TemporalPalette.h"

#include "framework/controls/CustomWindow.h"
#include "framework/data/DataSource.h"

namespace Vexlo::Lumivar::Framework {

TemporalPalette::TemporalPalette(CustomWindow* window)
    : Mac::CustomType(window),
      mInactive(this, AnimationTimer<TemporalPalette, float>::kDispatchFinal, nullptr,
                &TemporalPalette::onInactiveDelay) {
    mDefaultScale = 0.3125f;
    mMaximumScale = 0.625f;
    mMinimumScale = 0.1875f;
}

TemporalPalette::~TemporalPalette() {
    // The timer holds a pointer to this object, so it is stopped before anything else goes.
    mInactive.Terminate();
    if (!mGuid.empty()) {
        DataSource<bool> pinned(pinnedSourceName(mGuid), mPinned, true);
        pinned.setValue(mPinned);
    }
}

void TemporalPalette::initialize(Attributes& a) {
    Mac::CustomType::initialize(a);
    mEdgeInset = float(long(double(Rect::getScreenRect().height) * 0.005));
    // An empty attribute leaves the member's default in place.
    if (!a["maximum-close-alpha"].empty()) read_float(a["maximum-close-alpha"], mMaximumControlAlpha);
    if (!a["minimum-close-alpha"].empty()) read_float(a["minimum-close-alpha"], mMinimumControlAlpha);
    if (!a["temporal-timeout"].empty()) read_float(a["temporal-timeout"], mTemporalTimeout);
    if (!a["guid"].empty()) {
        mGuid = a["guid"];
        DataSource<bool> pinned(pinnedSourceName(mGuid), mPinned, true);
        // mPinned is handed in as the starting value, then takes whatever the named source holds.
        mPinned = pinned.getValue();
    }
    recalculateLimits();
}

void TemporalPalette::onMouseUp(const Point& p) {
    const WindowPart part = hitTest(p);
    if (part == kPartNone) return;
    if (part == kPartPin) {
        // Pinning cancels a countdown already under way; unpinning starts a fresh one, so the
        // palette does not vanish at once.
        mPinned = !mPinned;
        if (mPinned)
            mInactive.Terminate();
        else
            mInactive.Animate(0, 1, mTemporalTimeout);
        if (mWindow) mWindow->refresh();
    } else if (!mPinned) {
        mInactive.Animate(0, 1, mTemporalTimeout);
    }
}

void TemporalPalette::onMouseMove(const Point&) {
    // The part comes from the window, not from the point passed in. At most one of the two
    // controls is lit afterwards.
    const WindowPart part = mWindow ? mWindow->getWindowPart() : kPartNone;
    if (part == kPartClose) {
        activateControl(mCloseAlpha);
        deactivateControl(mPinAlpha);
    } else if (part == kPartPin) {
        activateControl(mPinAlpha);
        deactivateControl(mCloseAlpha);
    } else {
        deactivateControl(mCloseAlpha);
        deactivateControl(mPinAlpha);
    }
}

void TemporalPalette::activateControl(float& alpha) {
    alpha = mMaximumControlAlpha;
    if (mWindow) mWindow->draw();
}

void TemporalPalette::deactivateControl(float& alpha) {
    // Tested before the overwrite, so that mouse moves over an unlit control cause no redraw. The
    // exact comparison works because a lit alpha was copied from this same member.
    const bool wasLit = alpha == mMaximumControlAlpha;
    alpha = mMinimumControlAlpha;
    if (wasLit && mWindow) mWindow->draw();
}

void TemporalPalette::activate() {
    if (!mPinned) mInactive.Terminate();
    Mac::CustomType::activate();
}

void TemporalPalette::deactivate() {
    if (!mPinned) mInactive.Animate(0, 1, mTemporalTimeout);
    deactivateControl(mCloseAlpha);
    deactivateControl(mPinAlpha);
    Mac::CustomType::deactivate();
}

bool TemporalPalette::onInactiveDelay(float) {
    // The pin is checked again when the delay ends.
    if (!mPinned && mWindow) mWindow->SetVisibility(false);
    return false;
}

bool TemporalPalette::dirty(bool force) { return drawingChanged(force); }

// Splits the bounds into thirds, with no test for points outside, which fall into the outer
// thirds. The table is indexed by column first: in a 300 by 300 square at the origin, (150, 10) is
// column 1, row 0 and gives part 3, while the middle cell gives none.
WindowPart TemporalPalette::findLocation(const Point& p) {
    const Rect r = getResizeBounds();
    const float px = float(p.x), py = float(p.y);
    const float w = float(r.width), h = float(r.height);
    const int column = px < float(r.x) + 0.33f * w ? 0 : px > float(r.x) + 0.66f * w ? 2 : 1;
    const int row = py < float(r.y) + 0.33f * h ? 0 : py > float(r.y) + 0.66f * h ? 2 : 1;
    static constexpr WindowPart kParts[3][3] = {
        {WindowPart(5), WindowPart(1), WindowPart(6)},
        {WindowPart(3), kPartNone, WindowPart(2)},
        {WindowPart(7), WindowPart(4), WindowPart(8)},
    };
    return kParts[column][row];
}

}  // namespace Vexlo::Lumivar::Framework
