// The standard palette on this platform: a light grey panel with a dark outline and a soft
// shadow, square on the docked edge and rounded on the far corners, with a resize grip at each
// end. The frame is drawn once into an image and only composited until its bounds change.
#pragma once

#include "framework/controls/StandardPalette.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework::Mac {

class StandardPalette : public Framework::StandardPalette, public IDrawingTraits {
public:
    explicit StandardPalette(Framework::CustomWindow* window)
        : Framework::StandardPalette(window) {}
    ~StandardPalette() override;

    bool dirty(bool force) override;
    WindowPart hitTest(const Point& p) override;
    Rect getResizeBounds() override;
    Rect getClientRect() override;
    void onDraw(CGContextRef context) override;
    CGPathRef getContentRegion() override { return mContent; }
    bool getColor(unsigned long& colour, Trait trait) const override;

    void updateContentRegion();
    void drawBackground(CGContextRef context, const CGRect& r);
    // The frame with its shadow into a new image the size of r.
    CGImageRef DrawPaletteFrame(const CGRect& r);
    // The panel's outline in the bitmap's own coordinates.
    CGPathRef DrawRoundRectIntoContext(const CGRect& r);

    const CGRect& firstGrip() const { return mGrip1; }
    const CGRect& secondGrip() const { return mGrip2; }
    const CGRect& frame() const { return mFrame; }
    bool hasFrameImage() const { return mFrameImage != nullptr; }

private:
    void release();

    CGImageRef mFrameImage = nullptr;
    CGRect mGrip1 = CGRectMake(0, 0, 0, 0), mGrip2 = CGRectMake(0, 0, 0, 0);
    CGPathRef mContent = nullptr;
    CGRect mClient = CGRectMake(0, 0, 0, 0), mFrame = CGRectMake(0, 0, 0, 0);
};

}  // namespace Vexlo::Lumivar::Framework::Mac
