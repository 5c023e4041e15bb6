// The colour wheel of the layout files' "colorwheel" element on this platform: a user pane
// filling its parent, drawn with Quartz from four cached pixel buffers (the ring and the
// triangle, in colour and in grey), taking the window's presses and drags.
#pragma once

#include <vector>

#include "framework/controls/ColorWheel.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

class ColorWheel : public Framework::ColorWheel, public EventHandler {
public:
    using Framework::ColorWheel::ColorWheel;
    ~ColorWheel() override;

    void create() override;
    void onParentSizeChanged() override;
    // The buffers brought up to date and the pane redrawn.
    void invalidate() override;
    void OutputRingPixel(int x, int y, int alpha, int red, int green, int blue,
                         bool colored) override;
    void OutputTrianglePixel(int x, int y, int alpha, int red, int green, int blue,
                             bool colored) override;

    OSStatus controlEventHandler(EventHandlerCallRef call, EventRef event) override;
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;
    ControlRef getControlRef() override { return mControl; }
    WindowRef getWindowRef() override;
    bool requiresEmbedding() override { return false; }

    // Fills the parent's client area.
    void UpdateBounds();
    // Renders what the size and the hue no longer match: the side drawn, 0 for none.
    int PrepareBuffers();
    void OnDraw();
    void DrawSelection(CGContextRef context);
    void CleanUp();

    // How many times the ring's and the triangle's colour buffers were rendered.
    int getRingRenders() const { return mRingRenders; }
    int getTriangleRenders() const { return mTriangleRenders; }

private:
    // Premultiplied red, green, blue and alpha bytes, row by row.
    using Buffer = std::vector<UInt8>;
    void put(Buffer& buffer, int x, int y, int alpha, int red, int green, int blue) const;
    // The marker's point for the current colour, kept inside the triangle.
    void selectionPoint(float& x, float& y) const;

    ControlRef mControl = nullptr;
    Buffer mColorRing, mColorTriangle, mGrayRing, mGrayTriangle;
    int mRingRenders = 0, mTriangleRenders = 0;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
