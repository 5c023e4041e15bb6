// The geometry of a colour wheel: a hue ring around an equilateral triangle of saturation
// (across each row, from the vertical left edge) and lightness (down, 0 at the bottom vertex),
// in a square of `side` pixels with y downward. The framework's wheel control and the colour
// palette's wheel panel both stand on it; each says what colour a ring or triangle pixel is and
// where a rendered pixel goes.
#pragma once

#include "platform/core/MacTypes.h"

namespace Vexlo::Lumivar::Framework {

class WheelGeometry {
public:
    struct FPoint {
        float x = 0, y = 0;
    };

    WheelGeometry();
    virtual ~WheelGeometry() = default;

    // The rendered pixels, alpha and colour 0-255 (not premultiplied).
    virtual void OutputRingPixel(int x, int y, int alpha, int red, int green, int blue,
                                 bool colored) = 0;
    virtual void OutputTrianglePixel(int x, int y, int alpha, int red, int green, int blue,
                                     bool colored) = 0;
    // The packed RGB of the ring at an offset from its centre (dx to the left, dy down) and of
    // the triangle at a point.
    virtual UInt32 RingRGB(double dx, double dy) const = 0;
    virtual UInt32 TriangleRGB(double x, double y) const = 0;

    // The ring's radii and centre, and the triangle's vertices, for a side.
    void UpdateRing(int side, double thickness);
    void UpdateTrianglePoints(int side, double thickness);

    // The hue byte at an offset from the ring's centre: 0 below the centre, growing clockwise,
    // a full turn 255.
    static UInt32 HueAt(double dx, double dy);
    // Strictly between the ring's two circles.
    bool InRing(double dx, double dy) const;
    // u across the row (0 at the left edge, 1 at the slanted edges), v down (0 at the top
    // vertex, 1 at the bottom one); each kept within 0 to 1, and u 0 on a row of no width.
    void MapXYToTriangle(double x, double y, double& u, double& v) const;
    // Saturation and lightness bytes of a point, in bits 16-23 and 8-15.
    UInt32 SatLightAt(double x, double y) const;
    // Where a saturation and a lightness lie in the triangle.
    FPoint PositionFor(UInt32 saturation, UInt32 lightness) const;

    bool IsInTriangle(float x, float y) const;
    static bool IsLeftOf(float ax, float ay, float bx, float by, float px, float py);
    void ClampToTriangle(float& x, float& y) const;
    void ClampToTriangle(float& x, float& y, FPoint lower, FPoint tip, FPoint upper) const;

    void RenderRing(int side, double thickness, double alphaWidth, bool colored);
    void RenderTriangle(int side, double thickness, double alphaWidth, bool colored);
    static UInt32 RGB2Grayscale(UInt32 rgb);

    double getOuterRadius() const { return mOuterRadius; }
    double getInnerRadius() const { return mInnerRadius; }
    int getCenterX() const { return mCenterX; }
    int getCenterY() const { return mCenterY; }
    FPoint getLowerLeft() const { return mLower; }
    FPoint getTip() const { return mTip; }
    FPoint getUpperLeft() const { return mUpper; }
    double getTriangleCenter() const { return mTriangleCenter; }

protected:
    double mOuterRadius = 0, mInnerRadius = 0, mOuterRadius2 = 0, mInnerRadius2 = 0;
    int mCenterX = 0, mCenterY = 0;
    FPoint mLower, mTip, mUpper;
    double mTriangleRadius = 0, mTriangleCenter = 0, mHalfHeight = 0, mHalfOffset = 0;
    const double mAngle30 = 0.5235987755982988;
    double mCos30, mSin30, mTan30;
};

}  // namespace Vexlo::Lumivar::Framework
