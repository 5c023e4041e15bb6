// The colour wheel's portable half: a hue ring around an equilateral triangle of saturation
// (across) and lightness (down), editing a packed colour (hue in bits 24-31, saturation 16-23,
// lightness 8-15) in a DataSource<unsigned long>. It holds the geometry, the hit tests, the
// mouse logic and the rendering of ring and triangle pixel by pixel into the platform half.
// Positions are local pixels, y downward.
#pragma once

#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class ColorWheel : public Object {
public:
    struct FPoint {
        float x = 0, y = 0;
    };

    explicit ColorWheel(IFrameworkObject* parent);

    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    void onActivate() override;
    void onDeactivate() override;
    void onSourceChanged(const IDataSource* source) override;
    long getDefaultNormalWidth() const override { return 100; }
    long getDefaultNormalHeight() const override { return 100; }
    void onEnabledChanged(const IDataSource* source) override;

    // Pixels of the ring and the triangle, alpha and colour 0-255 (not premultiplied).
    virtual void OutputRingPixel(int x, int y, int alpha, int red, int green, int blue,
                                 bool colored) = 0;
    virtual void OutputTrianglePixel(int x, int y, int alpha, int red, int green, int blue,
                                     bool colored) = 0;

    // Each true when it handled the event.
    bool MouseDown(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseUp();

    // Packed colours at an offset from the ring's centre (the hue) and at a point of the
    // triangle (saturation and lightness); the other bytes are the source's.
    UInt32 GetRingHSVAtPosition(double dx, double dy) const;
    UInt32 GetRingRGBAtPosition(double dx, double dy) const;
    UInt32 GetTriangleHSVAtPosition(double x, double y) const;
    UInt32 GetTriangleRGBAtPosition(double x, double y) const;
    // u across the row (0 at the left edge, 1 at the slanted edges), v down (0 at the top
    // vertex, 1 at the bottom one); each kept within 0 to 1, and u 0 on a row of no width.
    void MapXYToTriangle(double x, double y, double& u, double& v) const;

    bool IsInTriangle(float x, float y) const;
    static bool IsLeftOf(float ax, float ay, float bx, float by, float px, float py);
    void ClampToTriangle(float& x, float& y) const;
    void ClampToTriangle(float& x, float& y, FPoint lower, FPoint tip, FPoint upper) const;
    void UpdateTrianglePoints(int side, double thickness);

    void RenderRing(int side, double thickness, double alphaWidth, bool colored);
    void RenderGrayRing(int side, double thickness, double alphaWidth) {
        RenderRing(side, thickness, alphaWidth, false);
    }
    void RenderTriangle(int side, double thickness, double alphaWidth, bool colored);
    void RenderGrayTriangle(int side, double thickness, double alphaWidth) {
        RenderTriangle(side, thickness, alphaWidth, false);
    }
    static UInt32 RGB2Grayscale(UInt32 rgb);

    UInt32 getCurrentColor() const { return mCurrentColor; }
    bool isTracking() const { return mTracking; }
    double getOuterRadius() const { return mOuterRadius; }
    double getInnerRadius() const { return mInnerRadius; }
    FPoint getLowerLeft() const { return mLower; }
    FPoint getTip() const { return mTip; }
    FPoint getUpperLeft() const { return mUpper; }

protected:
    // The ring's radii and centre for a side.
    void UpdateRing(int side, double thickness);
    // The colour the source holds, else the current colour.
    UInt32 sourceColor() const;
    void storeColor(UInt32 color);

    int mCachedSize = 100;
    int mCachedHue = -1;
    double mThickness = 20.0;
    double mAlphaWidth = 2.0;
    double mOuterRadius = 0, mInnerRadius = 0, mOuterRadius2 = 0, mInnerRadius2 = 0;
    double mAngleWidth = 15.0;
    double mCrosshairRadius = 2.0;
    double mPenWidth = 1.51;
    int mCenterX = 0, mCenterY = 0;
    int mPenRed = 0, mPenGreen = 0, mPenBlue = 0;
    UInt32 mCurrentColor = 0;
    bool mTracking = false, mDraggingHue = false, mDraggingTriangle = false;
    bool mWheelEnabled = false;
    UInt32 mBackgroundColor = 0;
    FPoint mLower, mTip, mUpper;
    double mTriangleRadius = 0, mTriangleCenter = 0, mHalfHeight = 0, mHalfOffset = 0;
    const double mAngle30 = 0.5235987755982988;
    double mCos30, mSin30, mTan30;
    float mDisabledAlpha = 0.375f, mEnabledAlpha = 1.0f;
};

}  // namespace Vexlo::Lumivar::Framework
