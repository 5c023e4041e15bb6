// The temporal palette on this platform: a shaded disc with a dark rim, a close button over its
// left side and a pin button centred at its top, each drawn once into an image of its own and
// kept until the drawing bounds change. Hits are tested on their circles with the even-odd rule,
// the content region being the disc less its rim.
#pragma once

#include "framework/controls/TemporalPalette.h"
#include "framework/mac/DrawingTraits.h"

namespace Vexlo::Lumivar::Framework::Mac {

class TemporalPalette : public Framework::TemporalPalette, public IDrawingTraits {
public:
    // Each button's side against the palette's largest side.
    static constexpr float kButtonFactor = 0.12f;

    explicit TemporalPalette(Framework::CustomWindow* window)
        : Framework::TemporalPalette(window) {}
    ~TemporalPalette() override;

    bool dirty(bool force) override;
    WindowPart hitTest(const Point& p) override;
    Rect getResizeBounds() override;
    Rect getClientRect() override;
    void onDraw(CGContextRef context) override;
    CGPathRef getContentRegion() override { return mContent; }
    bool getColor(unsigned long& colour, Trait trait) const override;

    // The rim's width, as the portable half gives it.
    float rimWidth() const { return mEdgeInset; }
    // A button's square for a palette of the maximum size: the side truncated to whole pixels.
    static CGRect buttonSquare(const Size& most);
    // Where the buttons stand: null paths before the first drawing.
    CGPathRef closeArea() const { return mCloseArea; }
    CGPathRef pinArea() const { return mPinArea; }
    CGRect contentRect() const { return mContentRect; }
    bool hasImages() const { return mDisc && mCloseImage && mPinImage; }
    // Drawing and hits use y downwards.
    bool isTopDown() const { return mTopDown; }

    // The shared shape of the disc and the buttons: a shaded circle with a rim and its shadow,
    // as an image a x a (null for an empty size).
    static CGImageRef renderRing(CGFloat a, CGFloat lineWidth, CGFloat shadowOffset);

private:
    void release();
    void recomputeContent();
    void drawDisc(CGContextRef c, const CGRect& r);
    void drawClose(CGContextRef c, const CGRect& r12);
    void drawPin(CGContextRef c, const CGRect& r12);

    CGImageRef mDisc = nullptr;
    CGImageRef mCloseImage = nullptr;
    CGImageRef mPinImage = nullptr;
    CGPathRef mCloseArea = nullptr;
    CGPathRef mPinArea = nullptr;
    CGPathRef mContent = nullptr;
    CGRect mContentRect = CGRectMake(0, 0, 0, 0);
    bool mTopDown = true;
};

}  // namespace Vexlo::Lumivar::Framework::Mac
