/*
 * Derives the default, maximum and minimum sizes of a docked palette, and its decoration measures,
 * from the main window and the screen. All three sizes go through computeSize, which both stores
 * and returns its result.
 */
#include "framework/controls/StandardPalette.h"

#include "framework/controls/CustomWindow.h"

namespace Vexlo::Lumivar::Framework {

StandardPalette::StandardPalette(CustomWindow* window) : Mac::CustomType(window) {
    // Shares of the reference length along the docked edge: a main window 1000 wide gives a top
    // strip a default width of 700, before the limits apply.
    mDefaultScale = 0.7f;
    mMaximumScale = 0.9f;
    mMinimumScale = 0.3f;
}

void StandardPalette::initialize(Attributes& a) {
    Mac::CustomType::initialize(a);
    // Cut to whole units: a screen height of 900 gives 4.5, stored as 4.
    mEdgeInset = float(long(double(Rect::getScreenRect().height) * 0.005));
}

// The results are dropped; the calls are made for the sizes they store.
void StandardPalette::recalculateLimits() {
    getDefaultSize();
    getMaximumSize();
    getMinimumSize();
}

float StandardPalette::getShadowThickness() const {
    return float(Rect::getScreenRect().height) * 0.01f;
}

float StandardPalette::getCornerRadius() const {
    return float(Rect::getScreenRect().height) * 0.01f;
}

// The stored size is the fallback as well as the output: with no window or another dock style it
// comes back unchanged. Docked at the top, a width of 700 with a ratio of 2 gives a height of 350.
Size StandardPalette::computeSize(const Rect& along, float factor, Size& stored) {
    if (!mWindow) return stored;
    const float aspect = mWindow->getAspectRatio();
    switch (mWindow->getDockStyle()) {
        case IFrameworkObject::kDockTop:
        case IFrameworkObject::kDockBottom: {
            const long width = clampToLimits(long(float(along.width) * factor));
            // A ratio of 0 would give no side at all: the strip keeps its other side then.
            const long height = aspect != 0 ? long(float(width) / aspect) : stored.height;
            stored = Size{width, height};
            break;
        }
        case IFrameworkObject::kDockLeft:
        case IFrameworkObject::kDockRight: {
            // Here the height leads, so the ratio multiplies: 600 high with a ratio of 0.25 is 150
            // wide.
            const long height = clampToLimits(long(float(along.height) * factor));
            stored = Size{long(float(height) * aspect), height};
            break;
        }
        default:
            break;
    }
    return stored;
}

Size StandardPalette::getDefaultSize() {
    const Size computed = computeSize(Rect::getMainWindowRect(), mDefaultScale, mDefaultSize);
    const Size least = getMinimumSize();
    // One short side is enough to return the whole minimum size, so the two sides stay a matching
    // pair.
    if (computed.width < least.width || computed.height < least.height) return least;
    return computed;
}

Size StandardPalette::getMaximumSize() {
    return computeSize(Rect::getMainWindowRect(), mMaximumScale, mMaximumSize);
}

Size StandardPalette::getMinimumSize() {
    // Measured on the screen, so the minimum does not shrink with the main window.
    return computeSize(Rect::getScreenRect(), mMinimumScale, mMinimumSize);
}

bool StandardPalette::dirty(bool force) { return drawingChanged(force); }

WindowPart StandardPalette::findLocation(const Point& p) {
    return getResizeBounds().contains(p) ? kPartBody : kPartNone;
}

}  // namespace Vexlo::Lumivar::Framework
