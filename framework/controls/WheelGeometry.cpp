/*
 * Lays out a colour wheel, a hue ring around a saturation and lightness triangle, and renders both
 * pixel by pixel through the output methods. UpdateRing and UpdateTrianglePoints set the measures
 * that the hit tests and mappings read, so they must run before those; the two render methods call
 * them first. SatLightAt and PositionFor convert between a point and its two bytes in opposite
 * directions.
 */
#include "framework/controls/WheelGeometry.h"

#include <algorithm>
#include <cmath>

namespace Vexlo::Lumivar::Framework {

namespace {
// A fraction of 0 to 1 as a byte; NaN (a degenerate point) counts as 0.
UInt32 to_byte(double fraction, bool downward) {
    if (!(fraction >= 0)) fraction = 0;
    if (fraction > 1) fraction = 1;
    // Adding a half rounds to the nearest byte: upward 0.5 gives 128, while downward 0 gives 255
    // and 1 gives 0.
    const double b = downward ? 255.5 - fraction * 255 : fraction * 255 + 0.5;
    return UInt32(b) & 0xFF;
}
}  // namespace

WheelGeometry::WheelGeometry()
    : mCos30(std::cos(mAngle30)), mSin30(std::sin(mAngle30)), mTan30(std::tan(mAngle30)) {}

// A side of 200 with thickness 20 gives radii 98 and 78 around 100. The squares let InRing compare
// without a square root.
void WheelGeometry::UpdateRing(int side, double thickness) {
    const double t = std::max(1.0, thickness);
    mOuterRadius = side / 2.0 - 2;
    mInnerRadius = mOuterRadius - t;
    mOuterRadius2 = mOuterRadius * mOuterRadius;
    mInnerRadius2 = mInnerRadius * mInnerRadius;
    mCenterX = mCenterY = int(side / 2.0 + 0.5);
}

void WheelGeometry::UpdateTrianglePoints(int side, double thickness) {
    const double t = std::max(1.0, thickness);
    const double c = side / 2.0;
    // Two units less than the ring's inner radius, which leaves a gap. Side 200 and thickness 20
    // give a radius of 76, the tip at (176, 100) and the left side at x = 62.
    const double r = c - 4 - t;
    mTriangleCenter = c;
    mTriangleRadius = r;
    mHalfHeight = r * mCos30;
    mHalfOffset = r * mSin30;
    mLower = FPoint{float(c - r / 2), float(c + mHalfHeight)};
    mTip = FPoint{float(c + r), float(c)};
    mUpper = FPoint{float(c - r / 2), float(c - mHalfHeight)};
}

UInt32 WheelGeometry::HueAt(double dx, double dy) {
    // The arguments are swapped on purpose of the angle's origin: it starts at positive dy and
    // grows towards positive dx. dx 1, dy 0 is a quarter turn, hue 64; negative angles are folded
    // up by a full turn.
    double f = std::atan2(dx, dy) / (2 * M_PI);
    if (f < 0) f += 1;
    return UInt32(f * 255 + 0.5) & 0xFF;
}

bool WheelGeometry::InRing(double dx, double dy) const {
    const double d2 = dx * dx + dy * dy;
    return mInnerRadius2 < d2 && d2 < mOuterRadius2;
}

bool WheelGeometry::IsLeftOf(float ax, float ay, float bx, float by, float px, float py) {
    // The sign of the cross product tells the side; the small tolerance keeps points on the line
    // itself in.
    return (bx - ax) * (py - ay) - (px - ax) * (by - ay) >= -0.000001f;
}

bool WheelGeometry::IsInTriangle(float x, float y) const {
    if (mTriangleRadius <= 0) return false;  // not laid out yet
    // The corner order matters: walked the other way round, inner points would fail the tests.
    return IsLeftOf(mTip.x, mTip.y, mLower.x, mLower.y, x, y) &&
           IsLeftOf(mLower.x, mLower.y, mUpper.x, mUpper.y, x, y) &&
           IsLeftOf(mUpper.x, mUpper.y, mTip.x, mTip.y, x, y);
}

void WheelGeometry::ClampToTriangle(float& x, float& y) const {
    ClampToTriangle(x, y, mLower, mTip, mUpper);
}

void WheelGeometry::ClampToTriangle(float& x, float& y, FPoint a, FPoint b, FPoint c) const {
    // These edges run opposite to those in IsInTriangle, so true here means outside or on the
    // edge.
    const bool beyondLower = IsLeftOf(a.x, a.y, b.x, b.y, x, y);
    const bool beyondUpper = IsLeftOf(b.x, b.y, c.x, c.y, x, y);
    // x is limited first because the edge heights below are computed from it.
    x = std::min(b.x, std::max(a.x, x));
    const float clampedY = std::min(a.y, std::max(c.y, y));
    const float centre = float(mTriangleCenter);
    // Outside both slanted edges the nearest place is taken to be the tip. Outside one, x is kept
    // and y moves onto that edge.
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

void WheelGeometry::MapXYToTriangle(double x, double y, double& u, double& v) const {
    const double c = mTriangleCenter, h = mHalfHeight;
    // The width of the triangle's row at this y: widest at the centre and zero at the upper and
    // lower corners, where u becomes 0 instead of a division by zero.
    const double width = (h - std::fabs(c - y)) / mTan30;
    u = width > 0 ? (x - (c - mTriangleRadius / 2)) / width : 0;
    v = h > 0 ? (y - (c - h)) / (2 * h) : 0;
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(u >= 0)) u = 0;
    if (!(v >= 0)) v = 0;
    u = std::min(u, 1.0);
    v = std::min(v, 1.0);
}

UInt32 WheelGeometry::SatLightAt(double x, double y) const {
    double u = 0, v = 0;
    MapXYToTriangle(x, y, u, v);
    // Saturation goes into bits 16 to 23 and lightness into bits 8 to 15, with lightness 255 at
    // the top.
    return (to_byte(u, false) << 16) | (to_byte(v, true) << 8);
}

WheelGeometry::FPoint WheelGeometry::PositionFor(UInt32 saturation, UInt32 lightness) const {
    const double c = mTriangleCenter, h = mHalfHeight;
    // y comes first, since the row's width depends on it. At lightness 0 or 255 that width is
    // zero, so every saturation lands on the same corner.
    const double y = (1 - (lightness & 0xFF) / 255.0) * 2 * h + (c - h);
    const double x = (saturation & 0xFF) / 255.0 * ((h - std::fabs(c - y)) / mTan30) + (c - mTriangleRadius / 2);
    return FPoint{float(x), float(y)};
}

UInt32 WheelGeometry::RGB2Grayscale(UInt32 rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The fraction is dropped: pure red gives 76.245, so each channel becomes 76.
    const UInt32 grey = UInt32(0.299 * r + 0.587 * g + 0.114 * b);
    return (grey << 16) | (grey << 8) | grey;
}

void WheelGeometry::RenderRing(int side, double thickness, double alphaWidth, bool colored) {
    const double t = std::max(1.0, thickness), edge = std::max(1.0, alphaWidth);
    UpdateRing(side, t);
    const double middle = (mInnerRadius + mOuterRadius) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // dx is positive to the left of the centre and dy below it; in HueAt's terms hue 0
            // lies straight down and 64 to the left.
            const double dx = mCenterX - x, dy = y - mCenterY;
            if (!InRing(dx, dy)) continue;
            UInt32 rgb = RingRGB(dx, dy);
            if (!colored) rgb = RGB2Grayscale(rgb);
            // Distance to the nearer rim, zero at both rims and t / 2 midway. With an edge of 2, a
            // distance of 1 gives alpha 127.
            const double distance = t / 2 - std::fabs(std::sqrt(dx * dx + dy * dy) - middle);
            const int alpha = distance < edge ? std::clamp(int(distance / edge * 255), 0, 255) : 255;
            OutputRingPixel(x, y, alpha, int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                            int(rgb & 0xFF), colored);
        }
}

void WheelGeometry::RenderTriangle(int side, double thickness, double alphaWidth, bool colored) {
    const double t = std::max(1.0, thickness), edge = std::max(1.0, alphaWidth);
    UpdateTrianglePoints(side, t);
    const double c = mTriangleCenter;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (!IsInTriangle(float(x), float(y))) continue;
            // The vertical distance to the nearer slanted edge, so the upright left side is not
            // faded by it. The clamp catches the slightly negative values that the hit test's
            // tolerance lets in.
            const double e = (mTip.x - x) * mTan30 - std::fabs(y - c);
            const int alpha = e < edge ? std::clamp(int(e / edge * 255 + 0.5), 0, 255) : 255;
            UInt32 rgb = TriangleRGB(x, y);
            if (!colored) rgb = RGB2Grayscale(rgb);
            OutputTrianglePixel(x, y, alpha, int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                                int(rgb & 0xFF), colored);
        }
}

}  // namespace Vexlo::Lumivar::Framework
