// The temporal palette on this platform: a rounded panel inside a frame band of resize
// handles, a close box at its top-left and a pin button at its top-right, drawn into the
// window's 2D context; hits are tested against those shapes.
#pragma once

#include "framework/controls/TemporalPalette.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework::Mac {

class TemporalPalette : public Framework::TemporalPalette, public IDrawingTraits {
public:
    explicit TemporalPalette(Framework::CustomWindow* window)
        : Framework::TemporalPalette(window) {}
    ~TemporalPalette() override;

    bool dirty(bool force) override;
    WindowPart hitTest(const Point& p) override;
    Rect getResizeBounds() override;
    Rect getClientRect() override;
    void onDraw(CGContextRef context) override;
    CGPathRef getContentRegion() override;
    bool getColor(unsigned long& colour, Trait trait) const override;

    CGRect closeBox() { update(); return mClose; }
    CGRect pinButton() { update(); return mPin; }

private:
    void update();
    void release();

    CGPathRef mContent = nullptr;
    CGRect mClose = CGRectMake(0, 0, 0, 0), mPin = CGRectMake(0, 0, 0, 0);
    CGRect mClient = CGRectMake(0, 0, 0, 0);
};

}  // namespace Vexlo::Lumivar::Framework::Mac
