/*
 * Draws the palette from cached images and tests hits against cached paths. Each drawing first
 * lets dirty() drop every cached piece together if the base class reports a change, then paints
 * disc, close button and pin button, each making what it lacks. hitTest() reads the paths those
 * steps leave behind, so a piece not yet built cannot be hit and the point falls through to
 * findLocation().
 */
#include "framework/mac/MacTemporalPalette.h"

#include "framework/controls/CustomWindow.h"
#include "framework/mac/MacButton.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

constexpr unsigned long kBackgroundColour = 0xFFD8D8D8, kForegroundColour = 0xFF3F3F3F;

CGPathRef circle_in(CGFloat x, CGFloat y, CGFloat side) {
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddEllipseInRect(path, nullptr, CGRectMake(x, y, side, side));
    return path;
}

// A null path is a miss, which lets hitTest() run before anything has been drawn.
bool contains(CGPathRef path, const Point& p) {
    return path && CGPathContainsPoint(path, nullptr, CGPointMake(CGFloat(p.x), CGFloat(p.y)), true);
}

// The Core Graphics release functions used here accept null, and clearing the reference makes a
// second call harmless.
template <typename T>
void drop(T*& ref, void (*release)(T*)) {
    release(ref);
    ref = nullptr;
}

// A button's bitmap: the ring over the whole of it, ready for its symbol.
CGContextRef button_bitmap(CGFloat s) {
    CGContextRef c = createBitmapContext(long(s), long(s));
    if (!c) return nullptr;
    if (CGImageRef ring = TemporalPalette::renderRing(s, 0.06f * s, 0.075f * s)) {
        CGContextDrawImage(c, CGRectMake(0, 0, CGFloat(long(s)), CGFloat(long(s))), ring);
        CGImageRelease(ring);
    }
    // These stroke settings stay on the returned context for the caller's symbol. A side of 35
    // gives strokes 3.5 wide.
    CGContextSetGrayStrokeColor(c, 0.25, 1);
    CGContextSetLineWidth(c, 0.1f * s);
    return c;
}

// Takes over the context and releases it, so the caller must not draw into it afterwards; the
// caller owns the image.
CGImageRef finish_bitmap(CGContextRef c) {
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return image;
}

}  // namespace

TemporalPalette::~TemporalPalette() { release(); }

// Paths go with the images because both are placed from the same bounds. Keeping the old paths
// would leave clicks landing where the buttons used to be.
void TemporalPalette::release() {
    drop(mDisc, CGImageRelease);
    drop(mCloseImage, CGImageRelease);
    drop(mPinImage, CGImageRelease);
    drop(mCloseArea, CGPathRelease);
    drop(mPinArea, CGPathRelease);
    drop(mContent, CGPathRelease);
    mContentRect = CGRectMake(0, 0, 0, 0);
}

bool TemporalPalette::dirty(bool force) {
    const bool changed = Framework::TemporalPalette::dirty(force);
    if (changed) release();
    return changed;
}

// Only the height sets the size. With bounds at 0, 0, a height of 300 and an inset of 6, this
// gives x 30, y 44 (from 44.4) and a side of 234.
Rect TemporalPalette::getResizeBounds() {
    const Rect b = mWindow ? mWindow->getDrawingBounds() : Rect(0, 0, 0, 0);
    const float h = float(b.height);
    const long s = long(0.8f * h - mEdgeInset);
    return Rect(long(float(b.x) + 0.1f * h), long(float(b.y) + 0.148f * h), s, s);
}

void TemporalPalette::recomputeContent() {
    drop(mContent, CGPathRelease);
    const Rect b = mWindow ? mWindow->getDrawingBounds() : Rect(0, 0, 0, 0);
    const CGFloat h = CGFloat(b.height), w = mEdgeInset;
    // With bounds at 0, 0, a height of 300 and an inset of 6, the square starts at 30, 44.4 with
    // side 240, and the content at 36, 50.4 with side 228.
    const CGRect square = CGRectMake(0.1f * h + CGFloat(b.x), 0.1f * h + CGFloat(b.y) + 0.048f * h,
                                     0.8f * h, 0.8f * h);
    mContentRect = CGRectInset(square, w, w);
    if (mContentRect.size.width < 0 || mContentRect.size.height < 0)
        mContentRect = CGRectMake(mContentRect.origin.x, mContentRect.origin.y, 0, 0);
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddEllipseInRect(path, nullptr, mContentRect);
    mContent = path;
}

// Rebuilds the content path on each call, so a pointer taken earlier from getContentRegion() is
// not valid afterwards unless it was retained. The result is truncated to whole pixels.
Rect TemporalPalette::getClientRect() {
    recomputeContent();
    return Rect(long(mContentRect.origin.x), long(mContentRect.origin.y),
                long(mContentRect.size.width), long(mContentRect.size.height));
}

// The order settles overlaps: close wins over pin, and pin over the content region.
WindowPart TemporalPalette::hitTest(const Point& p) {
    if (contains(mCloseArea, p)) return kPartClose;
    if (contains(mPinArea, p)) return kPartPin;
    if (contains(mContent, p)) return kPartMove;
    return findLocation(p);
}

CGImageRef TemporalPalette::renderRing(CGFloat a, CGFloat l, CGFloat o) {
    CGContextRef c = createBitmapContext(long(a), long(a));
    if (!c) return nullptr;
    // The circle leaves a tenth of the side free all round, which gives the shadow room inside the
    // bitmap. A side of 300 puts it from 30 to 270.
    const CGRect circle = CGRectMake(0.1f * a, 0.1f * a, 0.8f * a, 0.8f * a);
    CGContextSaveGState(c);
    const CGFloat black[4] = {0, 0, 0, 0.5};
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGColorRef shadow = CGColorCreate(space, black);
    CGColorSpaceRelease(space);
    // The line width l doubles as the shadow's blur. The context keeps its own reference to the
    // colour, so ours can be released at once.
    CGContextSetShadowWithColor(c, CGSizeMake(0, o), l, shadow);
    CGColorRelease(shadow);
    CGContextSetGrayFillColor(c, 0.85, 1);
    CGContextFillEllipseInRect(c, circle);
    // Ends the shadow before the rim is stroked; otherwise the rim would cast one too.
    CGContextRestoreGState(c);
    CGContextSetGrayStrokeColor(c, 0.25, 1);
    CGContextSetLineWidth(c, l);
    CGContextStrokeEllipseInRect(c, circle);
    return finish_bitmap(c);
}

// The single-precision factor, the product in double, then truncated: 300 gives 35.
CGRect TemporalPalette::buttonSquare(const Size& most) {
    // 0.12f is slightly below 0.12, so 300 times it falls just short of 36 and truncates to 35.
    return CGRectMake(0, 0, CGFloat(long(double(most.width) * double(kButtonFactor))),
                      CGFloat(long(double(most.height) * double(kButtonFactor))));
}

void TemporalPalette::drawDisc(CGContextRef c, const CGRect& r) {
    const CGFloat H = r.size.height;
    if (!mDisc) {
        mDisc = renderRing(H, mEdgeInset, 2 * mEdgeInset);
        recomputeContent();
    }
    // The 0.048 shift is the same one recomputeContent() adds, and it is also part of the 0.148 in
    // getResizeBounds(). Change them together, or the content region no longer lies on the drawn
    // disc.
    if (mDisc) CGContextDrawImage(c, CGRectMake(r.origin.x, r.origin.y + 0.048f * H, H, H), mDisc);
}

void TemporalPalette::drawClose(CGContextRef c, const CGRect& r12) {
    const CGFloat s = r12.size.height;
    const CGFloat x = r12.origin.x + 0.7f * s, y = r12.origin.y + 1.36f * s;
    if (!mCloseImage) {
        if (CGContextRef b = button_bitmap(s)) {
            CGContextSetLineCap(b, kCGLineCapRound);
            // Each arm of the cross spans 0.3535 of the side both ways, so it is about half the
            // side long: for 35, from 11.2 to 23.6, some 17.5 along the diagonal.
            const CGFloat u = 0.32f * s, v = 0.3535f * s;
            CGContextBeginPath(b);
            CGContextMoveToPoint(b, u, u);
            CGContextAddLineToPoint(b, u + v, u + v);
            CGContextMoveToPoint(b, u + v, u);
            CGContextAddLineToPoint(b, u, u + v);
            CGContextStrokePath(b);
            mCloseImage = finish_bitmap(b);
        }
        // Inset by a tenth like the circle in renderRing(), so hits match the visible ring and not
        // its square. It is set even if the image could not be made.
        if (!mCloseArea) mCloseArea = circle_in(x + 0.1f * s, y + 0.1f * s, 0.8f * s);
    }
    if (!mCloseImage) return;
    CGContextSaveGState(c);
    // Alpha is applied while drawing, not baked into the image, so a fade needs no new rendering.
    // The saved state keeps it from reaching later drawing.
    CGContextSetAlpha(c, mCloseAlpha);
    CGContextDrawImage(c, CGRectMake(x, y, s, s), mCloseImage);
    CGContextRestoreGState(c);
}

void TemporalPalette::drawPin(CGContextRef c, const CGRect& r12) {
    const CGFloat s = r12.size.height;
    const CGFloat width = mWindow ? CGFloat(mWindow->getDrawingWidth()) : 0;
    // Centred on the window's drawing width: 300 wide with a side of 35 gives x 132.5 from the
    // origin.
    const CGFloat x = r12.origin.x + (width - s) * 0.5f, y = r12.origin.y + 0.05f * s;
    if (!mPinImage) {
        if (CGContextRef b = button_bitmap(s)) {
            // The symbol is chosen when the image is made, a bar if pinned and a small circle if
            // not. A change of mPinned shows only once release() has dropped the image.
            if (mPinned) {
                CGContextSetLineCap(b, kCGLineCapRound);
                CGContextBeginPath(b);
                CGContextMoveToPoint(b, 0.5f * s, 0.275f * s);
                CGContextAddLineToPoint(b, 0.5f * s, 0.725f * s);
                CGContextStrokePath(b);
            } else {
                CGContextStrokeEllipseInRect(b, CGRectInset(CGRectMake(0, 0, s, s), 0.275f * s,
                                                            0.275f * s));
            }
            mPinImage = finish_bitmap(b);
        }
        if (!mPinArea) mPinArea = circle_in(x + 0.1f * s, y + 0.1f * s, 0.8f * s);
    }
    if (!mPinImage) return;
    CGContextSaveGState(c);
    CGContextSetAlpha(c, mPinAlpha);
    CGContextDrawImage(c, CGRectMake(x, y, s, s), mPinImage);
    CGContextRestoreGState(c);
}

void TemporalPalette::onDraw(CGContextRef c) {
    // Must come before any drawing, or images made for the old bounds would be used once more.
    dirty(false);
    const Size most = getMaximumSize();
    const CGRect r = CGRectMake(0, 0, CGFloat(most.width), CGFloat(most.height));
    CGContextClearRect(c, r);
    drawDisc(c, r);
    const CGRect r12 = buttonSquare(most);
    drawClose(c, r12);
    drawPin(c, r12);
}

bool TemporalPalette::getColor(unsigned long& colour, Trait trait) const {
    switch (trait) {
        case kBackground:
            colour = kBackgroundColour;
            return true;
        case kForeground:
            colour = kForegroundColour;
            return true;
        default:
            // Other traits leave colour untouched, so callers need to check the result.
            return false;
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
