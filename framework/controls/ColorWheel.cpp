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
    if (text.empty()) return;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T v{};
    if (in >> v) field = v;
}

// A fraction of 0 to 1 as a byte; NaN (a degenerate point) counts as 0.
UInt32 to_byte(double fraction, bool downward) {
    if (!(fraction >= 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    const double b = downward ? 255.5 - fraction * 255 : fraction * 255 + 0.5;
    return UInt32(b) & 0xFF;
}
}  // namespace

ColorWheel::ColorWheel(IFrameworkObject* parent)
    : Object(parent),
      mCos30(std::cos(mAngle30)),
      mSin30(std::sin(mAngle30)),
      mTan30(std::tan(mAngle30)) {}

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

// ---- geometry

void ColorWheel::UpdateRing(int side, double thickness) {
    const double t = std::max(1.0, thickness);
    mOuterRadius = side / 2.0 - 2;
    mInnerRadius = mOuterRadius - t;
    mOuterRadius2 = mOuterRadius * mOuterRadius;
    mInnerRadius2 = mInnerRadius * mInnerRadius;
    mCenterX = mCenterY = int(side / 2.0 + 0.5);
}

void ColorWheel::UpdateTrianglePoints(int side, double thickness) {
    const double t = std::max(1.0, thickness);
    const double c = side / 2.0;
    const double r = c - 4 - t;
    mTriangleCenter = c;
    mTriangleRadius = r;
    mHalfHeight = r * mCos30;
    mHalfOffset = r * mSin30;
    mLower = FPoint{float(c - r / 2), float(c + mHalfHeight)};
    mTip = FPoint{float(c + r), float(c)};
    mUpper = FPoint{float(c - r / 2), float(c - mHalfHeight)};
}

bool ColorWheel::IsLeftOf(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (px - ax) * (by - ay) >= -0.000001f;
}

bool ColorWheel::IsInTriangle(float x, float y) const {
    if (mTriangleRadius <= 0) return false;  // not rendered yet
    return IsLeftOf(mTip.x, mTip.y, mLower.x, mLower.y, x, y) &&
           IsLeftOf(mLower.x, mLower.y, mUpper.x, mUpper.y, x, y) &&
           IsLeftOf(mUpper.x, mUpper.y, mTip.x, mTip.y, x, y);
}

void ColorWheel::ClampToTriangle(float& x, float& y) const {
    ClampToTriangle(x, y, mLower, mTip, mUpper);
}

void ColorWheel::ClampToTriangle(float& x, float& y, FPoint a, FPoint b, FPoint c) const {
    const bool beyondLower = IsLeftOf(a.x, a.y, b.x, b.y, x, y);
    const bool beyondUpper = IsLeftOf(b.x, b.y, c.x, c.y, x, y);
    x = std::min(b.x, std::max(a.x, x));
    const float clampedY = std::min(a.y, std::max(c.y, y));
    const float centre = float(mTriangleCenter);
    if (beyondLower && beyondUpper) {
        x = b.x;
        y = b.y;
    } else if (beyondLower) {
        y = centre + float((b.x - x) * mTan30);
    } else {
        y = clampedY;
        if (beyondUpper) y = centre - float((b.x - x) * mTan30);
    }
}

// ---- colours

UInt32 ColorWheel::GetRingHSVAtPosition(double dx, double dy) const {
    double f = std::atan2(dx, dy) / (2 * M_PI);
    if (f < 0) f += 1;
    const UInt32 hue = UInt32(f * 255 + 0.5) & 0xFF;
    return (hue << 24) | (sourceColor() & 0x00FFFF00u);
}

UInt32 ColorWheel::GetRingRGBAtPosition(double dx, double dy) const {
    const UInt32 hue = GetRingHSVAtPosition(dx, dy) & 0xFF000000u;
    return hsl_to_rgb(hue | (255u << 16) | (128u << 8));
}

void ColorWheel::MapXYToTriangle(double x, double y, double& u, double& v) const {
    const double c = mTriangleCenter, h = mHalfHeight;
    const double width = (h - std::fabs(c - y)) / mTan30;
    u = width > 0 ? (x - (c - mTriangleRadius / 2)) / width : 0;
    v = h > 0 ? (y - (c - h)) / (2 * h) : 0;
    if (!(u >= 0)) u = 0;
    if (!(v >= 0)) v = 0;
    u = std::min(u, 1.0);
    v = std::min(v, 1.0);
}

UInt32 ColorWheel::GetTriangleHSVAtPosition(double x, double y) const {
    double u = 0, v = 0;
    MapXYToTriangle(x, y, u, v);
    return (sourceColor() & 0xFF000000u) | (to_byte(u, false) << 16) | (to_byte(v, true) << 8);
}

UInt32 ColorWheel::GetTriangleRGBAtPosition(double x, double y) const {
    return hsl_to_rgb(GetTriangleHSVAtPosition(x, y));
}

UInt32 ColorWheel::RGB2Grayscale(UInt32 rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const UInt32 grey = UInt32(0.299 * r + 0.587 * g + 0.114 * b);
    return (grey << 16) | (grey << 8) | grey;
}

// ---- mouse

bool ColorWheel::MouseDown(int x, int y) {
    mTracking = mDraggingHue = mDraggingTriangle = false;
    const double dx = mCenterX - x, dy = y - mCenterY;
    const double d2 = dx * dx + dy * dy;
    if (mInnerRadius2 < d2 && d2 < mOuterRadius2) {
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
    if (mDraggingHue) {
        mCurrentColor = GetRingHSVAtPosition(double(mCenterX - x), double(y - mCenterY));
    } else if (mDraggingTriangle) {
        float fx = float(x), fy = float(y);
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

// ---- rendering

void ColorWheel::RenderRing(int side, double thickness, double alphaWidth, bool colored) {
    const double t = std::max(1.0, thickness), edge = std::max(1.0, alphaWidth);
    UpdateRing(side, t);
    const double middle = (mInnerRadius + mOuterRadius) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = mCenterX - x, dy = y - mCenterY;
            const double d2 = dx * dx + dy * dy;
            if (!(mInnerRadius2 < d2 && d2 < mOuterRadius2)) continue;
            UInt32 rgb = GetRingRGBAtPosition(dx, dy);
            if (!colored) rgb = RGB2Grayscale(rgb);
            const double distance = t / 2 - std::fabs(std::sqrt(d2) - middle);
            const int alpha = distance < edge ? std::clamp(int(distance / edge * 255), 0, 255) : 255;
            OutputRingPixel(x, y, alpha, int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                            int(rgb & 0xFF), colored);
        }
}

void ColorWheel::RenderTriangle(int side, double thickness, double alphaWidth, bool colored) {
    const double t = std::max(1.0, thickness), edge = std::max(1.0, alphaWidth);
    UpdateTrianglePoints(side, t);
    const double c = mTriangleCenter;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (!IsInTriangle(float(x), float(y))) continue;
            const double e = (mTip.x - x) * mTan30 - std::fabs(y - c);
            const int alpha =
                e < edge ? std::clamp(int(e / edge * 255 + 0.5), 0, 255) : 255;
            UInt32 rgb = GetTriangleRGBAtPosition(x, y);
            if (!colored) rgb = RGB2Grayscale(rgb);
            OutputTrianglePixel(x, y, alpha, int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                                int(rgb & 0xFF), colored);
        }
}

}  // namespace Vexlo::Lumivar::Framework
