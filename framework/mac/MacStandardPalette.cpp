/*
 * Works out the frame, client area and grips of a docked palette from its window's drawing bounds,
 * answers hit tests against them and paints the frame. updateContentRegion is the one place that
 * computes this geometry, and it must run before DrawPaletteFrame, which reads mFrame. The content
 * path and the frame image are caches owned by the object: dirty drops both when the base class
 * reports a change, and the next hit test or draw builds them again.
 */
#include "framework/mac/MacStandardPalette.h"

#include <cmath>

#include "framework/controls/CustomWindow.h"
#include "framework/mac/EventHandler.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

// The right and bottom edges are outside, so two rectangles that touch never both claim a point.
bool in(const CGRect& r, CGPoint p) {
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

}  // namespace

StandardPalette::~StandardPalette() { release(); }

// Both release calls accept null. Clearing the pointers makes a second call harmless and tells
// hitTest and drawBackground to rebuild.
void StandardPalette::release() {
    CGPathRelease(mContent);
    mContent = nullptr;
    CGImageRelease(mFrameImage);
    mFrameImage = nullptr;
}

bool StandardPalette::dirty(bool force) {
    const bool changed = Framework::StandardPalette::dirty(force);
    if (changed) {
        release();
        mClient = CGRectMake(0, 0, 0, 0);
    }
    return changed;
}

Rect StandardPalette::getResizeBounds() { return insetDrawingBounds(mEdgeInset); }

// Without a window the earlier geometry stays. The inset of 5 and the shift of 5 + i / 2 together
// put the docked edge i / 2 beyond the bounds. The outline is i wide and centred on that edge, so
// its docked side falls just outside the image: with i = 2 and bounds starting at y = 0, the frame
// starts at -1 and the line covers -2 to 0.
void StandardPalette::updateContentRegion() {
    if (!mWindow) return;
    const CGRect r = EventHandler::toCGRect(mWindow->getDrawingBounds());
    const CGFloat i = mEdgeInset, shift = 5 + i / 2;
    switch (mWindow->getDockStyle()) {
        case IFrameworkObject::kDockTop:
            mFrame = CGRectOffset(CGRectInset(r, 10, 5), 0, -shift);
            mClient = CGRectInset(mFrame, 2.5 * i, 2.5 * i);
            mGrip1 = CGRectMake(mFrame.origin.x, mFrame.origin.y, 10, mFrame.size.height);
            mGrip2 = CGRectMake(mFrame.origin.x + mFrame.size.width - 10, mFrame.origin.y, 10,
                                mFrame.size.height);
            break;
        case IFrameworkObject::kDockLeft:
        case IFrameworkObject::kDockRight: {
            const bool left = mWindow->getDockStyle() == IFrameworkObject::kDockLeft;
            // The frame moves towards the docked side: to lower x on the left, to higher x on the
            // right.
            mFrame = CGRectOffset(CGRectInset(r, 5, 10), left ? -shift : shift, 0);
            mClient = CGRectInset(mFrame, i, i);
            // Only the origin is replaced; the width stays that of the frame less i on both sides.
            mClient.origin.x = left ? 0 : mFrame.origin.x + 2 * i;
            mGrip1 = CGRectMake(mFrame.origin.x, mFrame.origin.y, mFrame.size.width, 10);
            mGrip2 = CGRectMake(mFrame.origin.x, mFrame.origin.y + mFrame.size.height - 10,
                                mFrame.size.width, 10);
            break;
        }
        default:
            break;
    }
    // The old path is owned here and must go before the new one replaces it. A dock style without
    // a case above reuses the client rectangle already held.
    CGPathRelease(mContent);
    CGMutablePathRef path = CGPathCreateMutable();
    CGPathAddRect(path, nullptr, mClient);
    mContent = path;
}

// Recomputes on each call, so the answer follows the window's current bounds; fractions are cut
// off.
Rect StandardPalette::getClientRect() {
    updateContentRegion();
    return Rect(long(mClient.origin.x), long(mClient.origin.y), long(mClient.size.width),
                long(mClient.size.height));
}

// A null content path means the geometry was dropped, so it is rebuilt first. The grips are tested
// before the client because they can overlap: docked at the top with an inset of 2, the client
// starts 5 inside the frame while the grip reaches 10.
WindowPart StandardPalette::hitTest(const Point& p) {
    if (!mContent) updateContentRegion();
    const CGPoint at = CGPointMake(CGFloat(p.x), CGFloat(p.y));
    const bool horizontal = mWindow && mWindow->isDockedHorizontal();
    if (in(mGrip1, at)) return WindowPart(horizontal ? 1 : 3);
    if (in(mGrip2, at)) return WindowPart(horizontal ? 4 : 2);
    if (mContent && CGPathContainsPoint(mContent, nullptr, at, false)) return kPartBody;
    return kPartNone;
}

// Builds the path without drawing it; the caller releases it. Adding an arc also adds a straight
// line from the current point to the arc's start, which is why several sides have no line call of
// their own.
CGPathRef StandardPalette::DrawRoundRectIntoContext(const CGRect& r) {
    const CGFloat c = getCornerRadius();
    const CGFloat x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    CGMutablePathRef path = CGPathCreateMutable();
    switch (mWindow ? mWindow->getDockStyle() : 0) {
        case IFrameworkObject::kDockTop:
            // Square on the docked edge (least y), round at the far corners.
            CGPathMoveToPoint(path, nullptr, x0, y0);
            CGPathAddLineToPoint(path, nullptr, x1, y0);
            CGPathAddArc(path, nullptr, x1 - c, y1 - c, c, 0, M_PI / 2, false);
            CGPathAddArc(path, nullptr, x0 + c, y1 - c, c, M_PI / 2, M_PI, false);
            break;
        // Square on the left edge, round at the two corners on the right.
        case IFrameworkObject::kDockLeft:
            CGPathMoveToPoint(path, nullptr, x0, y0);
            CGPathAddArc(path, nullptr, x1 - c, y0 + c, c, -M_PI / 2, 0, false);
            CGPathAddArc(path, nullptr, x1 - c, y1 - c, c, 0, M_PI / 2, false);
            CGPathAddLineToPoint(path, nullptr, x0, y1);
            break;
        // The mirror image: square on the right edge, round on the left.
        case IFrameworkObject::kDockRight:
            CGPathMoveToPoint(path, nullptr, x1, y0);
            CGPathAddLineToPoint(path, nullptr, x1, y1);
            CGPathAddArc(path, nullptr, x0 + c, y1 - c, c, M_PI / 2, M_PI, false);
            CGPathAddArc(path, nullptr, x0 + c, y0 + c, c, M_PI, 3 * M_PI / 2, false);
            break;
        // Any other style, or no window, gives a single point, which encloses no area to fill.
        default:
            CGPathMoveToPoint(path, nullptr, x0, y0);
            break;
    }
    CGPathCloseSubpath(path);
    return path;
}

// The caller owns the result. Sizes are rounded up, so a width of 100.5 gets 101 columns; an empty
// size or a failed context gives null.
CGImageRef StandardPalette::DrawPaletteFrame(const CGRect& r) {
    const size_t w = size_t(std::ceil(r.size.width)), h = size_t(std::ceil(r.size.height));
    if (w == 0 || h == 0) return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, w, h, 8, w * 4, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    if (!c) {
        CGColorSpaceRelease(space);
        return nullptr;
    }
    // Drawn top row first, as the window shows it.
    CGContextTranslateCTM(c, 0, CGFloat(h));
    CGContextScaleCTM(c, 1, -1);
    const CGFloat i = mEdgeInset;
    // mFrame is in the window's coordinates; taking off r's origin moves it into the bitmap's.
    CGPathRef shape = DrawRoundRectIntoContext(CGRectOffset(mFrame, -r.origin.x, -r.origin.y));
    const CGFloat shadow[4] = {0, 0, 0, 0.5};
    CGColorRef shadowColour = CGColorCreate(space, shadow);
    // The saved state confines the shadow to the fill. The outline is stroked after the restore,
    // so it casts none.
    CGContextSaveGState(c);
    CGContextSetShadowWithColor(c, CGSizeMake(0, 2 * i), i, shadowColour);
    CGContextSetRGBFillColor(c, 0.85, 0.85, 0.85, 1);
    CGContextAddPath(c, shape);
    CGContextFillPath(c);
    CGContextRestoreGState(c);
    CGContextSetRGBStrokeColor(c, 0.25, 0.25, 0.25, 1);
    CGContextSetLineWidth(c, i);
    CGContextAddPath(c, shape);
    CGContextStrokePath(c);
    CGColorRelease(shadowColour);
    CGPathRelease(shape);
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    CGColorSpaceRelease(space);
    return image;
}

void StandardPalette::drawBackground(CGContextRef c, const CGRect& r) {
    // The frame is drawn only when no image is held. If drawing it fails the pointer stays null,
    // nothing is painted, and the next draw tries again.
    if (!mFrameImage) {
        updateContentRegion();
        mFrameImage = DrawPaletteFrame(r);
    }
    if (!mFrameImage) return;
    // The view's context runs downwards, an image's rows upwards: flipped about r's middle,
    // the image shows the right way up.
    CGContextSaveGState(c);
    // With r.y = 10 and a height of 40 the shift is 60, so y = 10 maps to 50 and 50 to 10, and the
    // image stays within r.
    CGContextTranslateCTM(c, 0, 2 * r.origin.y + r.size.height);
    CGContextScaleCTM(c, 1, -1);
    CGContextDrawImage(c, r, mFrameImage);
    CGContextRestoreGState(c);
}

void StandardPalette::onDraw(CGContextRef c) {
    // Checked before painting, so that an image made for older bounds is dropped rather than
    // composited.
    dirty(false);
    const Size most = getMaximumSize();
    // The image is partly transparent at the shadow and the round corners, so old pixels would
    // show through if the area were not cleared first.
    CGContextClearRect(c, CGRectMake(0, 0, CGFloat(most.width), CGFloat(most.height)));
    drawBackground(c, EventHandler::toCGRect(mLastBounds));
}

// For other traits the result is false and colour is left untouched.
bool StandardPalette::getColor(unsigned long& colour, Trait trait) const {
    if (trait == kBackground) {
        colour = 0xFFD8D8D8;
        return true;
    }
    if (trait == kForeground) {
        colour = 0xFF3F3F3F;
        return true;
    }
    return false;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
