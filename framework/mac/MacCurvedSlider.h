// The curved slider of the layout files' "curved-slider" element on this platform. A toolbox
// slider keeps the value in thousandths; the arc, its thumb and shadow are drawn with Quartz on
// the window's port, turned by the angular position; presses on the track band are followed
// through the window's mouse events, and the value goes to the data source live or on release.
#pragma once

#include "framework/controls/CurvedSlider.h"
#include "framework/mac/EventHandler.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

class CurvedSlider : public Framework::CurvedSlider, public EventHandler {
public:
    using Framework::CurvedSlider::CurvedSlider;
    ~CurvedSlider() override;

    void create() override;
    void show() override;
    void hide() override;
    void move(long x, long y) override;
    void onParentSizeChanged() override;
    void onSourceChanged(const IDataSource* source) override;
    void onEnabledChanged(const IDataSource* source) override;
    Rect getDefaultSliderRect() override;
    Rect getDefaultChildButtonRect() override;
    Rect getDefaultChildLabelRect() override;
    void UpdateSliderDimensions() override;
    IFrameworkObject* getChildHost() override { return this; }

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }
    OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event) override;

    // A point of the window's content (y down) in the slider's unturned, y-up space.
    CGPoint UnrotatePoint(::Point content) const;
    // Whether an unturned point lies on the track band.
    bool ThumbHit(CGPoint p) const;
    // The value at an unturned point; written to the data source on release or when live.
    void UpdateSlider(CGPoint p, bool release);
    // The point of the arc (content, y down) where a press sets the value.
    ::Point pointOfValue(double value) const;
    double getValue() const;
    void onDraw();

private:
    static void onTrack(ControlRef control, ControlPartCode part);
    void UpdateSliderColors();
    void redraw();
    void PositionChildren();
    void DrawChannel(CGContextRef context);
    void DrawThumb(CGContextRef context);
    double portHeight() const;
    // A point (y down, content) turned clockwise on screen about the centre.
    CGPoint RotatePoint(CGPoint p) const;

    ControlRef mControl = nullptr;
    ControlRef mPane = nullptr;
    CGColorSpaceRef mColorSpace = nullptr;
    CGFunctionRef mShadowFunction = nullptr;
    CGFunctionRef mThumbFunction = nullptr;
    CGFloat mShadowColors[8] = {};
    CGFloat mThumbColors[8] = {};
};

}  // namespace Vexlo::Lumivar::Framework::Mac
