// The colour wheel's portable half: a hue ring around an equilateral triangle of saturation
// (across) and lightness (down), editing a packed colour (hue in bits 24-31, saturation 16-23,
// lightness 8-15) in a DataSource<unsigned long>. On the shared wheel geometry it holds the source's colours,
// the mouse logic and the rendering of ring and triangle into the platform half.
// Positions are local pixels, y downward.
#pragma once

#include "framework/controls/WheelGeometry.h"
#include "framework/objects/Object.h"

namespace Vexlo::Lumivar::Framework {

class ColorWheel : public Object, public WheelGeometry {
public:
    explicit ColorWheel(IFrameworkObject* parent);

    void create() override;
    void initializeAttributes(Attributes& attributes) override;
    void onActivate() override;
    void onDeactivate() override;
    void onSourceChanged(const IDataSource* source) override;
    long getDefaultNormalWidth() const override { return 100; }
    long getDefaultNormalHeight() const override { return 100; }
    void onEnabledChanged(const IDataSource* source) override;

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
    UInt32 RingRGB(double dx, double dy) const override { return GetRingRGBAtPosition(dx, dy); }
    UInt32 TriangleRGB(double x, double y) const override { return GetTriangleRGBAtPosition(x, y); }

    void RenderGrayRing(int side, double thickness, double alphaWidth) {
        RenderRing(side, thickness, alphaWidth, false);
    }
    void RenderGrayTriangle(int side, double thickness, double alphaWidth) {
        RenderTriangle(side, thickness, alphaWidth, false);
    }

    UInt32 getCurrentColor() const { return mCurrentColor; }
    bool isTracking() const { return mTracking; }

protected:
    // The colour the source holds, else the current colour.
    UInt32 sourceColor() const;
    void storeColor(UInt32 color);

    int mCachedSize = 100;
    int mCachedHue = -1;
    double mThickness = 20.0;
    double mAlphaWidth = 2.0;
    double mAngleWidth = 15.0;
    double mCrosshairRadius = 2.0;
    double mPenWidth = 1.51;
    int mPenRed = 0, mPenGreen = 0, mPenBlue = 0;
    UInt32 mCurrentColor = 0;
    bool mTracking = false, mDraggingHue = false, mDraggingTriangle = false;
    bool mWheelEnabled = false;
    UInt32 mBackgroundColor = 0;
    float mDisabledAlpha = 0.375f, mEnabledAlpha = 1.0f;
};

}  // namespace Vexlo::Lumivar::Framework
