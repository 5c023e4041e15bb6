/*
 * Shows a button as a native push button, bevel button or user pane and turns native events into
 * presses, clicks, holds and drags. Push and bevel buttons are tracked in controlEventHandler,
 * which passes on only the finished click. The iconic pane is painted by onDraw and follows the
 * window's mouse events, which go through dispatchTo to the badge or to directDispatch.
 * mPressedInside, mHeld and mDragPending carry a press from one event to the next and decide
 * whether its release is a click. updateBounds keeps mControlRect, the control and the tracking
 * region in step, and mComposited selects the coordinates used for drawing.
 */
#include "framework/mac/MacButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/ControlBounds.h"
#include "framework/controls/Badge.h"
#include "framework/mac/TextMetrics.h"
#include "platform/cf/CFBase.h"
#include "platform/dnd/Drag.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

CGContextRef createBitmapContext(long width, long height) {
    // Also keeps a negative size from turning into a huge one in the casts below. The caller owns
    // the context, which has 4 bytes a pixel with premultiplied alpha.
    if (width <= 0 || height <= 0) return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8,
                                           size_t(width) * 4, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Host);
    CGColorSpaceRelease(space);
    return c;
}

namespace {

ObjectCreator<Button> gButtonCreator("button");

constexpr OSType kTrackingSignature = FOUR_CHAR_CODE("DUDO");
constexpr SInt32 kTrackingID = 5;

long push_button_height() {
    SInt32 height = 0;
    GetThemeMetric(kThemeMetricPushButtonHeight, &height);
    return height;
}

bool is_visible_window(WindowRef window) { return window && IsWindowVisible(window); }

// Channels run from 0 to 255 and are divided by 255 when stroked. Entry i of the table below makes
// mOutlines[i], so its order decides which state gets which outline.
struct Outline {
    CGFloat red, green, blue, width;
};
// Down and pushed, over, up.
constexpr Outline kOutlines[3] = {
    {108, 166, 205, 3},
    {238, 154, 0, 2},
    {139, 137, 137, 1},
};

CGContextRef new_bitmap(long width, long height) { return createBitmapContext(width, height); }

// The bitmap's pixels as a new picture; the bitmap is released.
NativePicture* picture_of(CGContextRef bitmap) {
    // Null may be passed, so a bitmap that could not be made simply gives no picture.
    if (!bitmap) return nullptr;
    CGImageRef image = CGBitmapContextCreateImage(bitmap);
    CGContextRelease(bitmap);
    if (!image) return nullptr;
    NativePicture* picture = picture_from_image(image);
    CGImageRelease(image);
    return picture;
}

// A pane of a window that does not composite is drawn through its procedure.
void draw_pane(ControlRef control, ControlPartCode) {
    if (auto* button = reinterpret_cast<Button*>(GetControlReference(control)))
        button->onDraw(nullptr);
}

}  // namespace

void addRoundedRectToPath(CGContextRef context, CGRect rect) {
    constexpr CGFloat kRadius = 10;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, CGRectGetMinX(rect), CGRectGetMinY(rect));
    // One unit becomes the corner radius, so the arcs below have radius 1 and w and h count radii:
    // 100 by 40 becomes 10 by 4. Points are transformed as they are added and the path is not part
    // of the saved state, so after the restore it stands in the caller's coordinates.
    CGContextScaleCTM(context, kRadius, kRadius);
    const CGFloat w = CGRectGetWidth(rect) / kRadius, h = CGRectGetHeight(rect) / kRadius;
    CGContextMoveToPoint(context, w, h / 2);
    CGContextAddArcToPoint(context, w, h, w / 2, h, 1);
    CGContextAddArcToPoint(context, 0, h, 0, h / 2, 1);
    CGContextAddArcToPoint(context, 0, 0, w / 2, 0, 1);
    CGContextAddArcToPoint(context, w, 0, w, h / 2, 1);
    CGContextClosePath(context);
    CGContextRestoreGState(context);
}

void strokeRoundedRect(CGContextRef context, CGRect rect) {
    CGContextBeginPath(context);
    addRoundedRectToPath(context, rect);
    CGContextStrokePath(context);
}

Button::Button(IFrameworkObject* parent) : Framework::Button(parent) { updateBounds(); }

Button::~Button() {
    // The handlers go before the control, so no event reaches a button that is half taken down.
    removeControlEventHandler();
    removeWindowEventHandler();
    if (mControl) {
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
    }
    mControl = nullptr;
    mControlRect = ::Rect{0, 0, 0, 0};
    // The timer carries a bare pointer to this button and must not outlive it.
    if (mHoldTimer) RemoveEventLoopTimer(mHoldTimer);
    mHoldTimer = nullptr;
    if (mTrackingRegion) ReleaseMouseTrackingRegion(mTrackingRegion);
    mTrackingRegion = nullptr;
}

void Button::initializeAttributes(Attributes& a) {
    Framework::Button::initializeAttributes(a);
    const std::string& colour = a["mac-bg-color"];
    // Read as hexadecimal with red in the low byte, as onDraw takes it: "0000FF" paints red.
    // "FFFFFFFF" means no background, and text that is not hexadecimal gives 0, which is black.
    if (!colour.empty()) mBackgroundColor = std::strtoul(colour.c_str(), nullptr, 16) & 0xFFFFFFFFul;
    initialize();
}

WindowRef Button::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

// A push button height of 20 gives a width of 70.
long Button::getDefaultNormalWidth() const { return long(3.5 * double(push_button_height())); }
long Button::getDefaultNormalHeight() const { return push_button_height(); }

void Button::create() {
    // Made again (a flyout's main button takes another row button's look): the control of the
    // same kind stays, since its own handler may be running, and shows the new look.
    if (mControl && mStyle == mCreatedStyle) {
        setupPictureSource();
        updateBounds();
        updatePicture();
        Framework::Button::create();
        invalidate();
        return;
    }
    // Another style needs another kind of control, so the old one goes together with its handlers
    // and its tracking region, which belong to it.
    if (mControl) {
        removeControlEventHandler();
        removeWindowEventHandler();
        SetControlReference(mControl, 0);
        DisposeControl(mControl);
        mControl = nullptr;
        if (mTrackingRegion) ReleaseMouseTrackingRegion(mTrackingRegion);
        mTrackingRegion = nullptr;
    }
    mCreatedStyle = mStyle;
    CFStringRef title = mCaption.empty() ? nullptr : CFStringCreateWithWideString(mCaption);
    setupPictureSource();
    ControlButtonContentInfo content;
    content.contentType = kControlContentTextOnly;
    // The iconic style paints its picture in onDraw and hands none to the control. Of the controls
    // made below, only the bevel button is given this content.
    if (mStyle != kIconic && picture_image(mPicture)) {
        content.contentType = kControlContentCGImageRef;
        content.imageRef = picture_image(mPicture);
    }
    IMacObject* parent = getParent<IMacObject>();
    // An embedded button is made without a window and joins its parent's control further down; any
    // other is made directly in the window.
    WindowRef window = mEmbedded || !parent ? nullptr : parent->getWindowRef();
    WindowAttributes attributes = 0;
    // Tells invalidate how to ask for a redraw before the first one has happened; from then on
    // onDraw sets the flag by the context it is given.
    if (WindowRef w = getWindowRef(); w && GetWindowAttributes(w, &attributes) == noErr)
        mComposited = attributes & kWindowCompositingAttribute;
    // Needed before the switch, since the controls are created with mControlRect.
    updateBounds();
    switch (mStyle) {
        case kPushButton:
            CreatePushButtonControl(window, &mControlRect, title, &mControl);
            break;
        case kIconic:
            CreateUserPaneControl(window, &mControlRect, kControlSupportsEmbedding, &mControl);
            break;
        case kBevelWithPicture:
            // A toggle is made sticky, so that the native button stays pressed in; invalidate
            // brings its value in line with mLatched.
            CreateBevelButtonControl(window, &mControlRect, title, kControlBevelButtonSmallBevel,
                                     mToggle ? kControlBehaviorSticky : kControlBehaviorPushbutton,
                                     &content, 0, 0, 0, &mControl);
            if (mControl) {
                const ControlButtonGraphicAlignment align = kControlBevelButtonAlignCenter;
                SetControlData(mControl, kControlEntireControl, kControlBevelButtonGraphicAlignTag,
                               sizeof align, &align);
                const ::Point none{0, 0};
                SetControlData(mControl, kControlEntireControl, kControlBevelButtonGraphicOffsetTag,
                               sizeof none, &none);
            }
            break;
    }
    if (mEmbedded && mControl && parent && parent->getControlRef())
        EmbedControl(mControl, parent->getControlRef());
    if (mControl) {
        if (mStyle == kIconic) {
            const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
            installControlEventHandler(1, &draw);
            // Either way in reaches onDraw: the event hands over the context it carries, while the
            // procedure has none, which makes onDraw paint into the window's port.
            ControlUserPaneDrawUPP paint = NewControlUserPaneDrawUPP(draw_pane);
            SetControlData(mControl, kControlEntireControl, kControlUserPaneDrawProcTag,
                           sizeof paint, &paint);
            updateTrackingRegion();
            // Drags are measured on the moves of the press, so that no loop waits for them.
            static const EventTypeSpec mouse[] = {
                {kEventClassMouse, kEventMouseDown},    {kEventClassMouse, kEventMouseUp},
                {kEventClassMouse, kEventMouseEntered}, {kEventClassMouse, kEventMouseExited},
                {kEventClassMouse, kEventMouseDragged},
            };
            installWindowEventHandler(UInt32(std::size(mouse)), mouse);
        } else {
            const EventTypeSpec click{kEventClassControl, kEventControlClick};
            installControlEventHandler(1, &click);
        }
        SetControlVisibility(mControl, true, false);
        // Until this is set, draw_pane finds no button and paints nothing.
        SetControlReference(mControl, long(reinterpret_cast<intptr_t>(this)));
    }
    if (title) CFRelease(title);
    Framework::Button::create();
}

void Button::updateTrackingRegion() {
    WindowRef window = getWindowRef();
    // The region is replaced rather than moved. It is let go before the checks, so a button
    // without a window or control, or of another style, is left with none.
    if (mTrackingRegion) ReleaseMouseTrackingRegion(mTrackingRegion);
    mTrackingRegion = nullptr;
    if (!window || !mControl || mStyle != kIconic) return;
    RgnHandle region = NewRgn();
    RectRgn(region, &mControlRect);
    CreateMouseTrackingRegion(window, region, nullptr, 0, {kTrackingSignature, kTrackingID}, nullptr,
                              GetWindowEventTarget(window), &mTrackingRegion);
    DisposeRgn(region);
}

void Button::updateBounds() {
    // Steps below, such as setting the picture resolution, may lead back here; the flag turns such
    // a nested call away, and the outer one finishes the work.
    if (mUpdatingBounds) return;
    mUpdatingBounds = true;
    Framework::Button::updateBounds();
    if (auto* parent = dynamic_cast<Object*>(mParent);
        parent && parent->doChildrenSizeToContainer() && parent->suggestedChildWidth() > 0) {
        // A parent that sizes its children makes them square: a suggested width of 48.5 gives 48
        // by 48. This comes before the rectangle is computed, which uses the new size.
        mWidth = mHeight = long(parent->suggestedChildWidth());
        setPictureResolution(mWidth, true);
    }
    mControlRect = control_bounds(getLocationRelativeToObject(mParent), mX, mY, mWidth, mHeight);
    if (mControl) SetControlBounds(mControl, &mControlRect);
    // Last, because the region is made from the new mControlRect.
    updateTrackingRegion();
    mUpdatingBounds = false;
}

void Button::setCaption(const std::wstring& caption) {
    Framework::Button::setCaption(caption);
    // The iconic style has no native title; onDraw reads the caption itself, so the redraw below
    // is enough.
    if (mControl && mStyle != kIconic)
        if (CFStringRef title = CFStringCreateWithWideString(caption)) {
            SetControlTitleWithCFString(mControl, title);
            CFRelease(title);
        }
    invalidate();
}

void Button::SetButtonHold(bool hold) {
    // Shows the button as down or up without a press. The brush column holds its add/remove button
    // this way while a favourite is dragged.
    setState(hold ? kStateDown : kStateUp);
    invalidate();
}

void Button::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    updateBounds();
}

// The numbers are the same, but the rectangle is worked out again from the parent's present place
// and size.
void Button::onParentSizeChanged() { moveAndSize(mX, mY, mWidth, mHeight); }

Size Button::measureCaption() {
    const long normal = getDefaultNormalHeight();
    // One button height is added to the text as padding. With a height of 20, a text 30 wide gives
    // 50, which an alignment to fit raises to the default 70.
    Size size{TextMetrics::measureString(mCaption).width + normal, normal};
    if (getTextAlignment().isFit()) size.width = std::max(size.width, getDefaultNormalWidth());
    return size;
}

void Button::invalidate() {
    // The native value is brought in line even when the window is hidden, so a toggle is right
    // when it is next shown.
    if (mControl && mToggle && mStyle != kIconic) SetControlValue(mControl, mLatched ? 1 : 0);
    WindowRef window = getWindowRef();
    if (!mControl || !is_visible_window(window)) return;
    // A compositing window redraws by view; in any other the button's rectangle is marked in the
    // window's own coordinates.
    if (mComposited)
        HIViewSetNeedsDisplay(mControl, true);
    else
        InvalWindowRect(window, &mControlRect);
}

void Button::updatePicture() {
    if (mControl && mStyle == kBevelWithPicture) {
        // The control lends the image: without a picture it must not keep the one let go.
        ControlButtonContentInfo content;
        if (CGImageRef image = picture_image(mPicture)) {
            content.contentType = kControlContentCGImageRef;
            content.imageRef = image;
            // Without a disabled picture the normal one stays in use.
            if (!isEnabled())
                if (CGImageRef disabled = picture_image(getDisabledPicture()))
                    content.imageRef = disabled;
        }
        SetControlData(mControl, kControlEntireControl, kControlBevelButtonContentTag,
                       sizeof content, &content);
    }
    invalidate();
}

void Button::show() {
    if (mControl) ShowControl(mControl);
    Object::show();
}

void Button::hide() {
    // A hold started by the press must not fire once the button is out of sight. disable stops it
    // for the same reason.
    stopHoldTimer();
    if (mControl) HideControl(mControl);
    Object::hide();
}

void Button::enable() {
    Object::enable();
    invalidate();
}

void Button::disable() {
    stopHoldTimer();
    Object::disable();
    invalidate();
}

// ---- the hold timer

void Button::startHoldTimer() {
    // Once a hold has fired, no other is started until mHeld is cleared by the release or by
    // stopHoldTimer.
    if (mHeld) return;
    if (mHoldTimer) RemoveEventLoopTimer(mHoldTimer);
    mHoldTimer = nullptr;
    // The members are in milliseconds and the timer takes seconds, so 500 becomes 0.5. An interval
    // of 0 makes it fire once.
    InstallEventLoopTimer(GetMainEventLoop(), double(mHoldTime) / 1000.0,
                          double(mIntervalTime) / 1000.0, holdTimerFired, this, &mHoldTimer);
}

void Button::stopHoldTimer() {
    // Cleared even without a timer, so that the next press starts afresh.
    mHeld = false;
    if (mHoldTimer) RemoveEventLoopTimer(mHoldTimer);
    mHoldTimer = nullptr;
}

void Button::holdTimerFired(EventLoopTimerRef, void* data) {
    auto* button = static_cast<Button*>(data);
    // Set before the call, so code run from onHoldTimer already sees the press as held, and set
    // again after it, because that code may call stopHoldTimer, which clears it.
    button->mHeld = true;
    button->onHoldTimer();
    // A one-shot timer is taken away as it fires; the press stays held, so that its release is
    // no click either.
    button->mHeld = true;
}

// ---- the mouse

void Button::directDispatch(ButtonDirectEvent event, EventRef mouseEvent) {
    switch (event) {
        // Comes after TrackControl has followed the press to its release, so no down event
        // precedes it and only the ending is reported.
        case kDirectClick:
            onButtonUp();
            onClick();
            break;
        case kDirectDown: {
            mPressedInside = true;
            // Stays 1 when there is no event to ask, which makes it a single press.
            UInt32 clicks = 1;
            if (mouseEvent)
                GetEventParameter(mouseEvent, kEventParamClickCount, typeUInt32, nullptr,
                                  sizeof clicks, nullptr, &clicks);
            // The second press reports no onButtonDown and arms no drag, but mPressedInside is
            // set, so its release still gives onButtonUp and onClick. A double click thus runs
            // down, up, click, double click, up, click.
            if (clicks == 2) {
                onDoubleClick();
                break;
            }
            // A drag needs a known starting point, so none is armed without an event or when its
            // location cannot be read.
            mDragPending = mDragDrop && mouseEvent && windowPoint(mouseEvent, &mPressPoint);
            onButtonDown();
            break;
        }
        case kDirectUp: {
            // The timer fired during this press: the release is no click.
            const bool held = mHeld;
            mDragPending = false;
            // A release whose press began somewhere else finds this false and only resets the
            // flags.
            if (mPressedInside) {
                mPressedInside = false;
                onButtonUp();
                if (!held) onClick();
            }
            mHeld = false;
            break;
        }
        case kDirectCancelHold:
            if (mHoldTimer) stopHoldTimer();
            break;
    }
}

bool Button::windowPoint(EventRef event, ::Point* where) {
    HIPoint at{0, 0};
    if (GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof at,
                          nullptr, &at) != noErr)
        return false;
    // The location is the structure's; the control rectangle is the content's.
    ::Rect structure, content;
    if (WindowRef window = getWindowRef();
        window && GetWindowBounds(window, kWindowStructureRgn, &structure) == noErr &&
        GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
        // With a title bar 22 high, a location of y 60 becomes 38. The floor below rounds -0.5 to
        // -1 and not to 0, so a point just outside the content does not slip in.
        at.x -= content.left - structure.left;
        at.y -= content.top - structure.top;
    }
    *where = ::Point{short(std::floor(at.y)), short(std::floor(at.x))};
    return true;
}

bool Button::PtInBadgeRect(::Point where) const {
    long bw = 0, bh = 0;
    // The point must already be known to lie in the button, as only the badge's inner edges are
    // tested. A right-aligned badge takes the strip's full height: with the right edge at 200, a
    // badge 16 wide and a padding of 4, every h above 180 counts. In other alignments than those
    // below the badge takes no clicks.
    if (!mBadge || !picture_size(mBadge->getPicture(), &bw, &bh)) return false;
    const long padding = mBadge->getPadding();
    const ::Rect& r = mControlRect;
    switch (mBadge->getImageAlign()) {
        case kAlignRight:
            return where.h > r.right - bw - padding;
        case kAlignTopRight:
            return where.h > r.right - bw - padding && where.v < r.top + bh + padding;
        case kAlignTopLeft:
            return where.h < r.left + bw + padding && where.v < r.top + bh + padding;
        default:
            return false;
    }
}

void Button::dispatchTo(ButtonDirectEvent event, EventRef mouseEvent, ::Point where) {
    // Each event is sent by its own point. A press on the badge therefore never sets the button's
    // mPressedInside, and a release beside the badge does not click the button.
    if (PtInBadgeRect(where))
        mBadge->directDispatch(event);
    else
        directDispatch(event, mouseEvent);
}

OSStatus Button::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl) return eventNotHandledErr;
    switch (GetEventKind(event)) {
        case kEventControlDraw: {
            // Stays null if the event carries no context, and onDraw then uses the window's port.
            CGContextRef context = nullptr;
            GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr,
                              sizeof context, nullptr, &context);
            onDraw(context);
            return noErr;
        }
        case kEventControlClick: {
            ControlRef control = nullptr;
            ::Point where{0, 0};
            if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr,
                                  sizeof control, nullptr, &control) != noErr ||
                GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, nullptr,
                                  sizeof where, nullptr, &where) != noErr)
                return eventNotHandledErr;
            // Tracked here to the release: only a release over the button clicks it.
            if (TrackControl(mControl, where, nullptr) == kControlNoPart) return noErr;
            if (PtInBadgeRect(where))
                mBadge->directDispatch(kDirectClick);
            else
                directDispatch(kDirectClick, event);
            // Reported as handled, because the control's standard handler would otherwise track
            // the same press again.
            return noErr;
        }
        case kEventControlDragEnter:
        case kEventControlDragWithin:
        case kEventControlDragLeave:
        case kEventControlDragReceive: {
            // An embedded target passes drags on to the control it sits in.
            IMacObject* parent = getParent<IMacObject>();
            ControlRef container = parent ? parent->getControlRef() : nullptr;
            return container ? SendEventToEventTarget(event, GetControlEventTarget(container))
                             : eventNotHandledErr;
        }
        default:
            return eventNotHandledErr;
    }
}

OSStatus Button::windowEventHandler(EventHandlerCallRef, EventRef event) {
    // Installed for the iconic style only. Nearly everything is answered as not handled, so that
    // the window's other handlers see the event too; only a release over the button ends here.
    if (!mControl || !IsControlVisible(mControl) || GetEventClass(event) != kEventClassMouse)
        return eventNotHandledErr;
    ::Point where{0, 0};
    const UInt32 kind = GetEventKind(event);
    if (kind == kEventMouseEntered || kind == kEventMouseExited) {
        MouseTrackingRef region = nullptr;
        GetEventParameter(event, kEventParamMouseTrackingRef, typeMouseTrackingRef, nullptr,
                          sizeof region, nullptr, &region);
        // The window is told of every tracking region in it, so the reference is compared to pick
        // out this button's own.
        if (!region || region != mTrackingRegion) return eventNotHandledErr;
        if (kind == kEventMouseEntered)
            onMouseOver();
        else
            onMouseLeave();
        invalidate();
        return eventNotHandledErr;
    }
    if (!windowPoint(event, &where)) return eventNotHandledErr;
    const bool inside = PtInRect(where, &mControlRect);
    switch (kind) {
        case kEventMouseUp:
            if (!inside) {
                // Released elsewhere: the press is over without a click.
                mPressedInside = false;
                mDragPending = false;
                return eventNotHandledErr;
            }
            dispatchTo(kDirectUp, event, where);
            return noErr;
        case kEventMouseDown:
            if (inside) dispatchTo(kDirectDown, event, where);
            return eventNotHandledErr;
        case kEventMouseDragged:
            // Either axis is enough, and the distance is taken from the press, not from the
            // previous move.
            if (mDragPending && (std::abs(where.h - mPressPoint.h) >= kDragThreshold ||
                                 std::abs(where.v - mPressPoint.v) >= kDragThreshold)) {
                // Cleared first, so one press starts a single drag.
                mDragPending = false;
                // stopHoldTimer clears mHeld, so it is this flag that keeps the release after a
                // drag from counting as a click.
                mPressedInside = false;
                stopHoldTimer();
                onDrag();
            }
            return eventNotHandledErr;
        default:
            return eventNotHandledErr;
    }
}

// ---- drawing

void Button::onDraw(CGContextRef context) {
    long portHeight = 0;
    CGrafPtr port = nullptr;
    GrafPtr savedPort = nullptr;
    // With a context the button draws in its own coordinates; without one it draws in the whole
    // port and has to add its place there. The port made current below is put back on each way
    // out.
    if (context) {
        mComposited = true;
        CGContextSaveGState(context);
    } else {
        mComposited = false;
        WindowRef window = getWindowRef();
        port = window ? GetWindowPort(window) : nullptr;
        if (!port) return;
        ::Rect bounds;
        GetPortBounds(port, &bounds);
        portHeight = bounds.bottom - bounds.top;
        GetPort(&savedPort);
        SetPort(port);
        // This value stands for no background colour.
        if (mBackgroundColor != 0xFFFFFFFFul) {
            // A factor of 257 spreads 0 to 255 over the 16 bits of a QuickDraw channel: 255
            // becomes 65535.
            const RGBColor colour{UInt16((mBackgroundColor & 0xFF) * 257),
                                  UInt16(((mBackgroundColor >> 8) & 0xFF) * 257),
                                  UInt16(((mBackgroundColor >> 16) & 0xFF) * 257)};
            RGBForeColor(&colour);
            PaintRect(&mControlRect);
        }
        QDBeginCGContext(port, &context);
        if (!context) {
            SetPort(savedPort);
            return;
        }
    }
    if (mShowBackgroundImages)
        if (CGImageRef background = picture_image(getBackground(mState)))
            drawBitmap(context, background, portHeight,
                       mImageAlign == kAlignSizeToFit ? kAlignSizeToFitCrop : kAlignCentered, 0);
    long pictureWidth = 0;
    if (picture_size(mPicture, &pictureWidth, nullptr)) {
        CGImageRef image = picture_image(mPicture);
        if (!isEnabled())
            if (CGImageRef disabled = picture_image(getDisabledPicture())) image = disabled;
        // The outlined thumbnail, where there is one, takes the place of the normal and the
        // disabled picture alike.
        if (mImageListThumbnail)
            if (CGImageRef outlined = picture_image(getThumbnailWithOutline(mState))) image = outlined;
        drawBitmap(context, image, portHeight, mImageAlign, 0);
    }
    if (!mCaption.empty()) {
        const short left = mComposited ? 0 : mControlRect.left;
        const short top = mComposited ? 0 : mControlRect.top;
        // The text starts a third of the way down, to the right of the picture: a button of 120 by
        // 30 with a picture 24 wide gives top 10, left 24, bottom 30 and right 120, counted from
        // the button's corner. Without a picture the left is 0.
        const ::Rect box{short(top + mHeight / 3), short(left + pictureWidth), short(top + mHeight),
                         short(left + mWidth)};
        if (CFStringRef text = CFStringCreateWithWideString(mCaption)) {
            // Without a context the text goes to the current port, which was set above.
            DrawThemeTextBox(text, kThemeLabelFont, kThemeStateActive, false, &box, teFlushDefault,
                             mComposited ? context : nullptr);
            CFRelease(text);
        }
    }
    if (CGImageRef overlay = picture_image(mOverlayPicture))
        drawBitmap(context, overlay, portHeight, kAlignCentered, 0);
    if (mBadge)
        if (CGImageRef badge = picture_image(mBadge->getPicture()))
            drawBitmap(context, badge, portHeight, mBadge->getImageAlign(),
                       float(mBadge->getPadding()));
    if (mComposited) {
        CGContextRestoreGState(context);
    } else {
        CGContextFlush(context);
        QDEndCGContext(port, &context);
        SetPort(savedPort);
    }
}

void Button::drawBitmap(CGContextRef context, CGImageRef image, long portHeight,
                        ImageAlignOptions align, float margin) {
    if (!image) return;
    // A view's context has y downwards, which would draw the image upside down. Flipped about the
    // button's height, both cases place the image from the button's lower left corner.
    if (mComposited) {
        CGContextSaveGState(context);
        CGContextTranslateCTM(context, 0, CGFloat(mHeight));
        CGContextScaleCTM(context, 1, -1);
    }
    float x = 0, y = 0, cropX = 0, cropY = 0;
    float width = float(CGImageGetWidth(image)), height = float(CGImageGetHeight(image));
    calculateImagePosition(align, margin, x, y, width, height, cropX, cropY);
    // In the port the lower edge is counted from the bottom: with a port 400 high, a top of 50 and
    // a height of 30 it lies at 320.
    CGRect r = mComposited ? CGRectMake(x, y, width, height)
                           : CGRectMake(CGFloat(mControlRect.left) + x,
                                        CGFloat(portHeight - (mControlRect.top + mHeight)) + y,
                                        width, height);
    // A negative inset enlarges the rectangle, so the image spreads beyond its place by the crop
    // on each side.
    r = CGRectInset(r, -cropX, -cropY);
    CGContextDrawImage(context, r, image);
    if (mComposited) CGContextRestoreGState(context);
}

NativePicture* Button::createCropImage(const NativePicture* picture) {
    // The crop is only a step on the way and is freed below whatever happens. The caller gets a
    // new picture to free, or null if the crop or the bitmap could not be made.
    NativePicture* cropped = crop_picture(picture, int(mWidth), int(mHeight));
    CGImageRef image = picture_image(cropped);
    CGContextRef bitmap = image ? new_bitmap(mWidth, mHeight) : nullptr;
    NativePicture* result = nullptr;
    if (bitmap) {
        const CGRect full = CGRectMake(0, 0, CGFloat(mWidth), CGFloat(mHeight));
        CGContextBeginPath(bitmap);
        addRoundedRectToPath(bitmap, full);
        // Set before the image is drawn, so that the corners outside the path stay transparent.
        CGContextClip(bitmap);
        CGContextDrawImage(bitmap,
                           CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)),
                                      CGFloat(CGImageGetHeight(image))),
                           image);
        result = picture_of(bitmap);
    }
    free_picture(cropped);
    return result;
}

void Button::createCropImage() {
    // If the crop fails, the present picture stays as it is.
    if (NativePicture* cropped = createCropImage(mPicture)) {
        setPicture(cropped);
        free_picture(cropped);
    }
}

void Button::createThumbnailOutlines() {
    // Emptied first, so an outline that cannot be made stays null and onDraw falls back to the
    // plain picture.
    for (NativePicture*& outline : mOutlines) {
        free_picture(outline);
        outline = nullptr;
    }
    NativePicture* temporary = nullptr;
    // Points at the button's own picture or at the temporary crop; only the crop is freed at the
    // end.
    const NativePicture* source = mPicture;
    if (mImageCrop == kCropSquare) {
        long w = 0, h = 0;
        picture_size(mPicture, &w, &h);
        // The shorter side decides: 80 by 60 is cropped to 60 by 60.
        const int side = int(std::min(w, h));
        source = temporary = crop_picture(mPicture, side, side);
    } else if (mImageCrop == kCropRounded) {
        source = temporary = createCropImage(mPicture);
    }
    CGImageRef image = picture_image(source);
    for (int i = 0; image && i < 3; ++i) {
        CGContextRef bitmap = new_bitmap(mWidth, mHeight);
        if (!bitmap) break;
        const CGRect full = CGRectMake(0, 0, CGFloat(mWidth), CGFloat(mHeight));
        CGContextSaveGState(bitmap);
        CGContextBeginPath(bitmap);
        addRoundedRectToPath(bitmap, full);
        CGContextClip(bitmap);
        // Scaled to fit and centred, its proportions kept.
        const CGFloat iw = CGFloat(CGImageGetWidth(image)), ih = CGFloat(CGImageGetHeight(image));
        // The smaller factor makes both sides fit: 200 by 100 in a button of 50 by 50 is scaled by
        // 0.25 to 50 by 25 and drawn 12.5 up from the bottom.
        const CGFloat scale = std::min(full.size.width / iw, full.size.height / ih);
        const CGFloat w = iw * scale, h = ih * scale;
        CGContextDrawImage(bitmap,
                           CGRectMake((full.size.width - w) / 2, (full.size.height - h) / 2, w, h),
                           image);
        // Lifts the clip, so that the outline is not cut off along the rounded path.
        CGContextRestoreGState(bitmap);
        const Outline& o = kOutlines[i];
        CGContextSetRGBStrokeColor(bitmap, o.red / 255, o.green / 255, o.blue / 255, 1);
        CGContextSetLineWidth(bitmap, o.width);
        // The path follows the bitmap's edge, so along the straight sides just the inner half of
        // the line shows, 1.5 of a width of 3.
        strokeRoundedRect(bitmap, full);
        mOutlines[i] = picture_of(bitmap);
    }
    free_picture(temporary);
}

void Button::setButtonAsDragSubviewTarget() {
    // Takes effect only after create has made the control of an embedded button. The events then
    // reach controlEventHandler, which sends them on to the parent's control.
    if (!mEmbedded || !mControl) return;
    static const EventTypeSpec drags[] = {
        {kEventClassControl, kEventControlDragEnter},
        {kEventClassControl, kEventControlDragLeave},
        {kEventClassControl, kEventControlDragWithin},
        {kEventClassControl, kEventControlDragReceive},
    };
    installControlEventHandler(UInt32(std::size(drags)), drags);
    // Drags reach a control only where its window tracks them and the control follows them.
    Boolean tracks = false;
    if (WindowRef window = getWindowRef();
        window && SetAutomaticControlDragTrackingEnabledForWindow(window, true) == noErr &&
        IsAutomaticControlDragTrackingEnabledForWindow(window, &tracks) == noErr && tracks)
        SetControlDragTrackingEnabled(mControl, true);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
