/*
 * Draws a hue ring around a triangle of shades in a user pane that fills the parent's client area,
 * and passes the window's mouse events on to the wheel's tracking. Ring and triangle are kept as
 * pixel buffers, each in a coloured and a gray form; PrepareBuffers fills whichever is empty, so
 * emptying a buffer is how a stale one gets rendered again. OnDraw then composes background, ring,
 * triangle, swatch and markers in that order. The wheel is a square at the top left of the pane,
 * as wide as the pane's shorter side.
 */
#include "framework/mac/MacColorWheel.h"

#include <algorithm>
#include <cmath>

#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "platform/cg/CGContext.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<ColorWheel> gColorWheelCreator("colorwheel");

constexpr UInt32 kMouseClass = FOUR_CHAR_CODE("mous");
// Press, release and drag, in that order; windowEventHandler switches on the same kinds.
const EventTypeSpec kWindowEvents[] = {{kMouseClass, 1}, {kMouseClass, 2}, {kMouseClass, 6}};

// Toolbox rectangles hold 16-bit values. 40000 becomes 32767 here, where a bare cast would wrap it
// to a negative coordinate.
short clamp16(long v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Wraps the buffer without copying it: the provider has no release callback, so the buffer must
// stay unchanged and alive as long as the image. The caller releases the image, which may be null.
CGImageRef image_of(const std::vector<UInt8>& buffer, int side, CGColorSpaceRef space) {
    CGDataProviderRef provider =
        CGDataProviderCreateWithData(nullptr, buffer.data(), buffer.size(), nullptr);
    CGImageRef image = CGImageCreate(size_t(side), size_t(side), 8, 32, size_t(side) * 4, space,
                                     kCGImageAlphaPremultipliedLast | kCGBitmapByteOrderDefault,
                                     provider, nullptr, false, kCGRenderingIntentDefault);
    // The image holds its own reference to the provider.
    CGDataProviderRelease(provider);
    return image;
}

// The pane is drawn by its draw procedure whenever its window's controls are.
void draw_pane(ControlRef pane, ControlPartCode) {
    if (auto* wheel = reinterpret_cast<ColorWheel*>(GetControlReference(pane))) wheel->OnDraw();
}
}  // namespace

ColorWheel::~ColorWheel() {
    // Both handlers and the pane lead back to this object, so they go before the buffers do.
    removeWindowEventHandler();
    removeControlEventHandler();
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
    CleanUp();
}

WindowRef ColorWheel::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

void ColorWheel::create() {
    UpdateBounds();
    // Only the size counts here; onParentSizeChanged below moves the pane to its place.
    const ::Rect bounds{0, 0, clamp16(mHeight), clamp16(mWidth)};
    if (WindowRef window = getWindowRef())
        if (CreateUserPaneControl(window, &bounds, kControlHandlesTracking, &mControl) != noErr)
            mControl = nullptr;
    if (mControl) {
        // draw_pane finds the wheel through this reference, so it is set before the procedure is.
        SetControlReference(mControl, reinterpret_cast<long>(this));
        ControlUserPaneDrawUPP paint = NewControlUserPaneDrawUPP(draw_pane);
        SetControlData(mControl, kControlEntireControl, kControlUserPaneDrawProcTag, sizeof paint,
                       &paint);
        SetControlVisibility(mControl, true, false);
        const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
        installControlEventHandler(1, &draw);
        // The mouse is followed through the window, not the pane. The count must match
        // kWindowEvents.
        installWindowEventHandler(3, kWindowEvents);
    }
    onParentSizeChanged();
    Framework::ColorWheel::create();
}

void ColorWheel::UpdateBounds() {
    if (!mParent) return;
    const Framework::Rect client = mParent->getClientRect();
    const Framework::Point offset = mParent->getChildOffset();
    mWidth = client.width;
    mHeight = client.height;
    mX = offset.x;
    mY = offset.y;
}

void ColorWheel::onParentSizeChanged() {
    UpdateBounds();
    if (!mControl) return;
    SetControlBounds(mControl, nullptr);
    // The order is top, left, bottom, right: a wheel at x 20, y 10, 200 wide and 100 high gives
    // 10, 20, 110, 220.
    const ::Rect r{clamp16(mY), clamp16(mX), clamp16(mY + mHeight), clamp16(mX + mWidth)};
    SetControlBounds(mControl, &r);
    invalidate();
}

void ColorWheel::CleanUp() {
    // Swapping with an empty buffer gives the memory back, which clear() need not do, and leaves
    // empty() true as the mark for PrepareBuffers.
    for (Buffer* b : {&mColorRing, &mColorTriangle, &mGrayRing, &mGrayTriangle}) Buffer().swap(*b);
}

// Stores one pixel as red, green, blue, alpha, the layout image_of declares. Pixels outside the
// square, or for a buffer not allocated, are dropped. With a side of 100, the pixel at x 3, y 2
// starts at byte 812.
void ColorWheel::put(Buffer& buffer, int x, int y, int alpha, int red, int green,
                     int blue) const {
    if (buffer.empty() || x < 0 || y < 0 || x >= mCachedSize || y >= mCachedSize) return;
    UInt8* p = &buffer[(size_t(y) * size_t(mCachedSize) + size_t(x)) * 4];
    // Colours are multiplied by alpha and rounded, as the image format expects: red 200 at alpha
    // 128 is stored as 100.
    const auto pre = [alpha](int v) { return UInt8(int(v * alpha / 255.0 + 0.5)); };
    p[0] = pre(red);
    p[1] = pre(green);
    p[2] = pre(blue);
    p[3] = UInt8(alpha);
}

void ColorWheel::OutputRingPixel(int x, int y, int alpha, int red, int green, int blue,
                                 bool colored) {
    put(colored ? mColorRing : mGrayRing, x, y, alpha, red, green, blue);
}

void ColorWheel::OutputTrianglePixel(int x, int y, int alpha, int red, int green, int blue,
                                     bool colored) {
    put(colored ? mColorTriangle : mGrayTriangle, x, y, alpha, red, green, blue);
}

void ColorWheel::invalidate() {
    PrepareBuffers();
    // The toolbox draws the pane: at once, or in a compositing window at its next update.
    if (mControl) Draw1Control(mControl);
}

// Brings the four buffers up to date and returns the side of the square, 0 when there is nothing
// to draw. Only size and hue are compared with the cached ones, so a change of mThickness or
// mAlphaWidth shows only after CleanUp.
int ColorWheel::PrepareBuffers() {
    const int side = int(std::max<long>(0, std::min(mWidth, mHeight)));
    if (side != mCachedSize) {
        // put uses mCachedSize as its row length and limit, so it must be set before anything
        // renders.
        mCachedSize = side;
        CleanUp();
    }
    const int hue = int(mCurrentColor >> 24);
    if (hue != mCachedHue) {
        mCachedHue = hue;
        // Only the coloured triangle depends on the hue; the ring and the gray images survive a
        // new one.
        Buffer().swap(mColorTriangle);
    }
    if (side <= 0) return 0;
    const size_t bytes = size_t(side) * size_t(side) * 4;
    // The hue of the triangle is the current colour's, whatever the source holds meanwhile.
    if (mColorRing.empty()) {
        // The buffer needs its full size before rendering, since put ignores an empty one. Zeroes
        // leave untouched pixels transparent.
        mColorRing.assign(bytes, 0);
        RenderRing(side, mThickness, mAlphaWidth, true);
        ++mRingRenders;
    }
    if (mGrayRing.empty()) {
        mGrayRing.assign(bytes, 0);
        RenderGrayRing(side, mThickness, mAlphaWidth);
    }
    if (mColorTriangle.empty()) {
        mColorTriangle.assign(bytes, 0);
        RenderTriangle(side, mThickness, mAlphaWidth, true);
        ++mTriangleRenders;
    }
    if (mGrayTriangle.empty()) {
        mGrayTriangle.assign(bytes, 0);
        RenderGrayTriangle(side, mThickness, mAlphaWidth);
    }
    return side;
}

void ColorWheel::OnDraw() {
    const int side = PrepareBuffers();
    if (side <= 0) return;
    WindowRef window = getWindowRef();
    if (!mControl || !window || !IsControlVisible(mControl)) return;

    // Any one of the three is enough for colour; the gray images need all of them false.
    const bool colored = isActive() || mWheelEnabled || isEnabled();
    // In gray the swatch repeats the byte in bits 8 to 15 for red, green and blue: 0x80 gives
    // 0x808080.
    const UInt32 swatch = colored ? hsl_to_rgb(mCurrentColor)
                                  : ((mCurrentColor >> 8) & 0xFF) * 0x010101u;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef ring = image_of(colored ? mColorRing : mGrayRing, side, space);
    CGImageRef triangle = image_of(colored ? mColorTriangle : mGrayTriangle, side, space);
    CGrafPtr port = GetWindowPort(window);
    CGContextRef c = nullptr;
    if (ring && triangle && QDBeginCGContext(port, &c) == noErr && c) {
        ::Rect portBounds;
        GetPortBounds(port, &portBounds);
        const CGFloat portHeight = CGFloat(portBounds.bottom - portBounds.top);
        // The context counts y upwards from the port's bottom, the object downwards from its top.
        // In a port 300 high, a pane at y 20 and 100 high starts at 180.
        const CGRect r = CGRectMake(CGFloat(mX), portHeight - CGFloat(mY + mHeight),
                                    CGFloat(mWidth), CGFloat(mHeight));
        // Lifts the square to the pane's top edge. If that pane is 80 wide, the side is 80 and the
        // square runs from 200 to 280, 20 below the port's top.
        const CGRect square = CGRectMake(r.origin.x, r.origin.y + r.size.height - side,
                                         CGFloat(side), CGFloat(side));
        CGContextSetRGBFillColor(c, ((mBackgroundColor >> 16) & 0xFF) / 255.0,
                                 ((mBackgroundColor >> 8) & 0xFF) / 255.0,
                                 (mBackgroundColor & 0xFF) / 255.0,
                                 ((mBackgroundColor >> 24) & 0xFF) / 255.0);
        // Goes under both images, so it shows through their transparent pixels.
        CGContextFillEllipseInRect(c, square);
        CGContextDrawImage(c, square, ring);
        CGContextDrawImage(c, square, triangle);
        // The swatch in the gap between the ring and the triangle's left edge.
        const double d = 0.75 * (mLower.x - mThickness);
        if (d > 0) {
            const double cx = 1 + (mThickness + mLower.x) / 2, cy = mTriangleCenter;
            const CGRect dot = CGRectMake(square.origin.x + CGFloat(cx - d / 2),
                                          square.origin.y + side - CGFloat(cy + d / 2),
                                          CGFloat(d), CGFloat(d));
            CGContextSetRGBFillColor(c, ((swatch >> 16) & 0xFF) / 255.0,
                                     ((swatch >> 8) & 0xFF) / 255.0, (swatch & 0xFF) / 255.0, 1);
            CGContextFillEllipseInRect(c, dot);
            CGContextSetRGBStrokeColor(c, 0.25, 0.25, 0.25, 1);
            CGContextSetLineWidth(c, 2);
            CGContextStrokeEllipseInRect(c, dot);
        }
        CGContextSaveGState(c);
        // Markers in the wheel's own y-down pixels.
        CGContextTranslateCTM(c, square.origin.x, square.origin.y + side);
        CGContextScaleCTM(c, 1, -1);
        DrawSelection(c);
        CGContextRestoreGState(c);
        CGContextFlush(c);
        // Must pair with the successful QDBeginCGContext; the port isn't for QuickDraw drawing in
        // between.
        QDEndCGContext(port, &c);
    }
    if (ring) CGImageRelease(ring);
    if (triangle) CGImageRelease(triangle);
    CGColorSpaceRelease(space);
}

// Finds where the current colour sits in the triangle, then clamps it to a smaller one so the
// crosshair's centre keeps off the soft edge. The left corners move in vertically and the tip
// horizontally: with mAlphaWidth 2, a lower corner at (40, 170) counts as (40, 168).
void ColorWheel::selectionPoint(float& x, float& y) const {
    const FPoint at = PositionFor(mCurrentColor >> 16, mCurrentColor >> 8);
    x = at.x;
    y = at.y;
    const float in = float(mAlphaWidth);
    ClampToTriangle(x, y, FPoint{mLower.x, mLower.y - in}, FPoint{mTip.x - in, mTip.y},
                    FPoint{mUpper.x, mUpper.y + in});
}

// Strokes the hue marker on the ring and the crosshair on the triangle. It relies on the caller's
// flipped context: coordinates are y-down, so growing angles run clockwise on screen.
void ColorWheel::DrawSelection(CGContextRef c) {
    CGContextSetRGBStrokeColor(c, mPenRed / 255.0, mPenGreen / 255.0, mPenBlue / 255.0, 1);
    CGContextSetLineWidth(c, CGFloat(mPenWidth));
    // The hue marker: clockwise on screen from below the centre.
    const double a = mInnerRadius + 1, b = mOuterRadius - 2;
    if (b > a) {
        // Hue 0 points straight down, 64 about left, and 255 comes back to the bottom after a full
        // turn.
        const double angle = M_PI / 2 + 2 * M_PI * double(mCurrentColor >> 24) / 255.0;
        // Law of cosines: the angle a chord of mAngleWidth spans at radius a + b. For radii 70 and
        // 90 and a width of 16 that is acos(0.995), about 0.1 radian. The clamp keeps acos defined
        // on a very small ring.
        const double width = std::acos(std::clamp(
            1 - mAngleWidth * mAngleWidth / (2 * (a + b) * (a + b)), -1.0, 1.0));
        const double from = angle - width / 2, to = angle + width / 2;
        const double cx = mCenterX, cy = mCenterY;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, CGFloat(cx + a * std::cos(from)), CGFloat(cy + a * std::sin(from)));
        CGContextAddLineToPoint(c, CGFloat(cx + b * std::cos(from)),
                                CGFloat(cy + b * std::sin(from)));
        CGContextAddArc(c, CGFloat(cx), CGFloat(cy), CGFloat(b), CGFloat(from), CGFloat(to), 0);
        CGContextAddLineToPoint(c, CGFloat(cx + a * std::cos(to)), CGFloat(cy + a * std::sin(to)));
        // Runs back from to to from, hence the reversed direction flag; with the other one the arc
        // would go the long way round the ring.
        CGContextAddArc(c, CGFloat(cx), CGFloat(cy), CGFloat(a), CGFloat(to), CGFloat(from), 1);
        CGContextClosePath(c);
        CGContextStrokePath(c);
    }
    if (mTriangleRadius <= 0) return;
    float x = 0, y = 0;
    selectionPoint(x, y);
    const CGFloat q = CGFloat(mCrosshairRadius);
    CGContextBeginPath(c);
    // An open box with four arms, so the chosen shade stays visible in the middle. With a radius
    // of 4 the box is 8 wide and the arms end 12 from the centre.
    CGContextAddRect(c, CGRectMake(x - q, y - q, 2 * q, 2 * q));
    CGContextMoveToPoint(c, x - q, y);
    CGContextAddLineToPoint(c, x - 3 * q, y);
    CGContextMoveToPoint(c, x, y - q);
    CGContextAddLineToPoint(c, x, y - 3 * q);
    CGContextMoveToPoint(c, x + q, y);
    CGContextAddLineToPoint(c, x + 3 * q, y);
    CGContextMoveToPoint(c, x, y + q);
    CGContextAddLineToPoint(c, x, y + 3 * q);
    CGContextStrokePath(c);
}

OSStatus ColorWheel::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlDraw) {
            OnDraw();
        // Reporting the event as handled keeps the toolbox from drawing the pane once more through
        // draw_pane.
        return noErr;
    }
    return eventNotHandledErr;
}

OSStatus ColorWheel::windowEventHandler(EventHandlerCallRef, EventRef event) {
    if (!mControl || !IsControlVisible(mControl) || GetEventClass(event) != kMouseClass)
        return eventNotHandledErr;
    HIPoint where{0, 0};
    if (!contentMouseLocation(getWindowRef(), event, &where)) return eventNotHandledErr;
    const Framework::Rect client = mParent ? mParent->getClientRect() : Framework::Rect(0, 0, 0, 0);
    // Relative to the parent's client area and shifted by the crosshair's radius: 150 in the
    // window, with the client at 20 and a radius of 4, gives 126.
    const int x = int(where.x - client.x - mCrosshairRadius);
    const int y = int(where.y - client.y - mCrosshairRadius);
    bool handled = false;
    switch (GetEventKind(event)) {
        case 1:
            handled = MouseDown(x, y);
            break;
        case 6:
            // A drag or release outside a tracked press belongs to someone else in the window and
            // is passed on.
            if (!mTracking) return eventNotHandledErr;
            handled = MouseDrag(x, y);
            break;
        case 2:
            if (!mTracking) return eventNotHandledErr;
            handled = MouseUp();
            break;
        default:
            return eventNotHandledErr;
    }
    return handled ? noErr : eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
