/*
 * Keeps one packed colour in step between a data source, the mouse and the wheel's painting. A
 * change of the source arrives in onSourceChanged and asks for a repaint. A press decides whether
 * the ring or the triangle is being dragged, drags follow that choice until the release, and each
 * new colour goes out through storeColor. The colour functions start from the source's value and
 * replace just the bytes that the position decides.
 */
#include "framework/controls/ColorWheel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "framework/FrameworkServices.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework {

namespace {
template <typename T>
void read_value(const std::string& text, T& field) {
    // The field keeps its default when the text is empty or holds no number; the classic locale
    // makes "1.5" read alike under every user locale.
    if (text.empty()) return;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T v{};
    if (in >> v) field = v;
}

}  // namespace

ColorWheel::ColorWheel(IFrameworkObject* parent)
    : Object(parent) {}

void ColorWheel::initializeAttributes(Attributes& a) {
    Object::initializeAttributes(a);
    read_value(a["thickness"], mThickness);
    read_value(a["alpha-width"], mAlphaWidth);
    read_value(a["angle-width"], mAngleWidth);
    read_value(a["crosshair-radius"], mCrosshairRadius);
    read_value(a["pen-width"], mPenWidth);
    read_value(a["pen-red"], mPenRed);
    read_value(a["pen-green"], mPenGreen);
    read_value(a["pen-blue"], mPenBlue);
}

void ColorWheel::create() {
    Object::create();
    unsigned long colour = 0;
    // Without drawing traits, or when they give no colour, the background stays as it was.
    if (mDrawingTraits && mDrawingTraits->getColor(colour, IDrawingTraits::kBackground))
        mBackgroundColor = UInt32(colour);
}

void ColorWheel::onActivate() {
    Object::onActivate();
    invalidate();
}

void ColorWheel::onDeactivate() {
    Object::onDeactivate();
    invalidate();
}

void ColorWheel::onSourceChanged(const IDataSource* source) {
    auto* packed = dynamic_cast<const DataSource<unsigned long>*>(source);
    if (!packed) return;
    mCurrentColor = UInt32(packed->getValue());
    invalidate();
}

void ColorWheel::onEnabledChanged(const IDataSource* source) {
    Object::onEnabledChanged(source);
    if (auto* flag = dynamic_cast<const DataSource<bool>*>(source)) mWheelEnabled = flag->getValue();
    // The parent's minimum alpha becomes 1.0 when enabled and 0.375 when disabled.
    if (mParent) mParent->setMinAlpha(mWheelEnabled ? mEnabledAlpha : mDisabledAlpha);
    invalidate();
}

UInt32 ColorWheel::sourceColor() const {
    auto* packed =
        dynamic_cast<DataSource<unsigned long>*>(const_cast<ColorWheel*>(this)->getDataSource());
    return packed ? UInt32(packed->getValue()) : mCurrentColor;
}

void ColorWheel::storeColor(UInt32 color) {
    mCurrentColor = color;
    if (auto* packed = dynamic_cast<DataSource<unsigned long>*>(getDataSource()))
        packed->setValue(color);
}

// ---- colours

UInt32 ColorWheel::GetRingHSVAtPosition(double dx, double dy) const {
    // The hue goes to the top byte and the lowest byte is cleared: hue 0x80 over a source of
    // 0x40FF8000 gives 0x80FF8000.
    return (HueAt(dx, dy) << 24) | (sourceColor() & 0x00FFFF00u);
}

UInt32 ColorWheel::GetRingRGBAtPosition(double dx, double dy) const {
    // Only the hue is taken from the position; full saturation and middle lightness keep the ring
    // vivid even when the chosen colour is grey.
    const UInt32 hue = GetRingHSVAtPosition(dx, dy) & 0xFF000000u;
    return hsl_to_rgb(hue | (255u << 16) | (128u << 8));
}

UInt32 ColorWheel::GetTriangleHSVAtPosition(double x, double y) const {
    return (sourceColor() & 0xFF000000u) | SatLightAt(x, y);
}

UInt32 ColorWheel::GetTriangleRGBAtPosition(double x, double y) const {
    return hsl_to_rgb(GetTriangleHSVAtPosition(x, y));
}

// ---- mouse

bool ColorWheel::MouseDown(int x, int y) {
    mTracking = mDraggingHue = mDraggingTriangle = false;
    // dx grows to the left and dy downward; MouseDrag must use the same signs, or the hue would
    // jump when a drag begins.
    const double dx = mCenterX - x, dy = y - mCenterY;
    if (InRing(dx, dy)) {
        mCurrentColor = GetRingHSVAtPosition(dx, dy);
        mDraggingHue = true;
    } else if (IsInTriangle(float(x), float(y))) {
        mCurrentColor = GetTriangleHSVAtPosition(x, y);
        mDraggingTriangle = true;
    }
    mTracking = mDraggingHue || mDraggingTriangle;
    if (mTracking) storeColor(mCurrentColor);
    return mTracking;
}

bool ColorWheel::MouseDrag(int x, int y) {
    // The ring is not tested again, so a hue drag goes on when the pointer leaves it.
    if (mDraggingHue) {
        mCurrentColor = GetRingHSVAtPosition(double(mCenterX - x), double(y - mCenterY));
    } else if (mDraggingTriangle) {
        float fx = float(x), fy = float(y);
        // Clamping changes fx and fy in place, so a pointer outside still picks a colour of the
        // triangle.
        if (!IsInTriangle(fx, fy)) ClampToTriangle(fx, fy);
        mCurrentColor = GetTriangleHSVAtPosition(fx, fy);
    } else {
        return false;
    }
    storeColor(mCurrentColor);
    return true;
}

bool ColorWheel::MouseUp() {
    mTracking = mDraggingHue = mDraggingTriangle = false;
    return true;
}

}  // namespace Vexlo::Lumivar::Framework
