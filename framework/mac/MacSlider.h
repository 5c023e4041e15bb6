// The slider of the layout files' "slider" element on this platform: a horizontal toolbox
// slider holding the value in thousandths while its data source holds 16.16 fixed point. It
// tracks live, snaps to the step in discrete mode, draws tick marks, and lays out its caption
// in an 18-pixel band on top, the tick captions in one under the track and the 32 x 18 edit
// field at the top right of the track area.
#pragma once

#include "framework/controls/Slider.h"
#include "framework/mac/EventHandler.h"
#include "platform/ui/Controls.h"

namespace Vexlo::Lumivar::Framework::Mac {

class Slider : public Framework::Slider, public IMacObject {
public:
    using Framework::Slider::Slider;
    ~Slider() override;

    void create() override;
    void show() override;
    void hide() override;
    void enable() override;
    void disable() override;
    void moveAndSize(long x, long y, long width, long height) override;
    using Framework::Slider::moveAndSize;
    void onSourceChanged(const IDataSource* source) override;
    long getDefaultNormalWidth() const override { return 140; }
    long getDefaultNormalHeight() const override { return 36; }
    Rect getDefaultSliderRect() override;
    Rect getDefaultChildEditRect() override;
    Rect getDefaultChildLabelRect() override;
    Rect getDefaultStartTickLabelRect() override;
    Rect getDefaultEndTickLabelRect() override;

    WindowRef getWindowRef() override;
    ControlRef getControlRef() override { return mControl; }
    bool requiresEmbedding() override { return false; }
    HIViewRef getContentView() override { return nullptr; }

    // Thousandths of a 16.16 value, rounded to nearest; the snapping interval in thousandths
    // (a step below 0.001 counts as 0.001); a value snapped to it.
    static long thousandths(long fixed);
    static long snapInterval(double step);
    static long snap(long thousandths, long interval);

private:
    static void onTrack(ControlRef control, ControlPartCode part);
    void placeChildren();

    ControlRef mControl = nullptr;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
