/*
 * Keeps a window at one of two widths and shows the change as a snapshot sliding in a second,
 * temporary overlay window. open and close take the picture and resize the live window out of
 * sight, a timer draws the frames, and finishAnimation brings the live window back. mAnimation
 * owns the temporary window, the image and the timer between those steps. The event handlers do
 * not call open or close: they set the boolean data source, so that whatever else follows the
 * source stays in step.
 */
#include "framework/mac/MacDrawer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/FrameworkServices.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "platform/dnd/Drag.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<Drawer> gDrawerCreator("drawer");

constexpr WindowAttributes kDrawerAttributes =
    kWindowHideOnSuspendAttribute | kWindowStandardHandlerAttribute;
// Where the live window waits, resized, while the slide shows its snapshot.
constexpr short kOffScreen = -16000;
constexpr CGFloat kBackgroundGrey = 240.0 / 255.0;

}  // namespace

Drawer::Drawer(IFrameworkObject* parent) : Framework::Drawer(parent) {
    mWidth = mOpen ? mOpenWidth : mClosedWidth;
    // The timer's callback is static and receives only the address of mAnimation; this pointer
    // leads it back to the drawer.
    mAnimation.owner = this;
}

Drawer::~Drawer() {
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    removeWindowEventHandler();
    // The timer holds the address of a member, so it has to be removed before the object is gone.
    disposeAnimation();
    DisposeWindow(mWindow);
    mWindow = nullptr;
}

void Drawer::initializeAttributes(Attributes& a) {
    Framework::Drawer::initializeAttributes(a);
    // Worked out again, because the base class may have just read a different open state or
    // different widths.
    mWidth = mOpen ? mOpenWidth : mClosedWidth;
}

::Rect Drawer::getContentBounds() const {
    ::Rect r{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    // The object's place is relative to its parent, and the parent's to the main screen, so both
    // offsets are added to reach global coordinates. mY 100, a parent at y 20 and a screen top of
    // 22 give a top of 142.
    if (mParent) {
        const Rect parent = mParent->getObjectRect();
        OffsetRect(&r, short(parent.x), short(parent.y));
    }
    const ::Rect screen = main_screen_rect(false);
    OffsetRect(&r, screen.left, screen.top);
    return r;
}

void Drawer::create() {
    onParentSizeChanged();
    const ::Rect bounds = getContentBounds();
    if (CreateNewWindow(kOverlayWindowClass, kDrawerAttributes, &bounds, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        // The floating group keeps the drawer above ordinary document windows; the slide's overlay
        // joins the same group.
        SetWindowGroup(mWindow, GetWindowGroupOfClass(kFloatingWindowClass));
        // Brushes are dragged between its lists and buttons.
        SetAutomaticControlDragTrackingEnabledForWindow(mWindow, true);
        static const EventTypeSpec window[] = {
            {kEventClassWindow, kEventWindowPaint},
            {kEventClassWindow, kEventWindowDeactivated},
            {kEventClassWindow, kEventWindowCursorChange},
            {kEventClassMouse, kEventMouseDown},
        };
        installWindowEventHandler(UInt32(std::size(window)), window);
        static const EventTypeSpec application[] = {
            {kEventClassMouse, kEventMouseDown},
            {kEventClassMouse, kEventMouseDragged},
            {kEventClassMouse, kEventMouseUp},
            {kEventClassApplication, kEventAppDeactivated},
            {kEventClassApplication, kEventAppActivated},
        };
        installApplicationEventHandler(UInt32(std::size(application)), application);
    }
    Object::create();
}

void Drawer::show() {
    Object::show();
    if (mWindow) {
        ShowWindow(mWindow);
        InvalWindowRect(mWindow, GetWindowPortBounds(mWindow, nullptr));
    }
}

void Drawer::hide() {
    Object::hide();
    if (mWindow) HideWindow(mWindow);
}

void Drawer::notify(const std::string& message, Attributes& arguments) {
    Framework::Drawer::notify(message, arguments);
    if (message == Messages::kApplication_FinishedLoading && getVisibility() && mWindow) {
        HideWindow(mWindow);
        ShowWindow(mWindow);
    }
}

// ---- the slide

WindowRef Drawer::replaceWithOverlay(CGImageRef& image) {
    // The picture has to be taken before the live window is hidden below. The caller owns it: open
    // releases it, close passes it on to the animation.
    image = CreateWindowContentImage(mWindow);
    const ::Rect bounds = getContentBounds();
    WindowRef overlay = nullptr;
    if (CreateNewWindow(kOverlayWindowClass, kDrawerAttributes, &bounds, &overlay) != noErr)
        overlay = nullptr;
    if (overlay) {
        SetWindowGroup(overlay, GetWindowGroupOfClass(kFloatingWindowClass));
        ShowWindow(overlay);
        CGrafPtr port = GetWindowPort(overlay);
        CGContextRef context = nullptr;
        if (image && QDBeginCGContext(port, &context) == noErr && context) {
            const CGFloat w = CGFloat(CGImageGetWidth(image)), h = CGFloat(CGImageGetHeight(image));
            ::Rect portBounds;
            // Quartz counts y from the bottom here, so an image 280 high in a port 300 high is
            // placed at y = 20 to touch the top.
            GetPortBounds(port, &portBounds);
            // At the top-left, at its own size.
            CGContextDrawImage(context,
                               CGRectMake(0, CGFloat(portBounds.bottom - portBounds.top) - h, w, h),
                               image);
            CGContextFlush(context);
            QDEndCGContext(port, &context);
        }
        // Puts the picture on screen before the live window is hidden, so the drawer does not
        // blink out between the two.
        QDFlushPortBuffer(port, nullptr);
    }
    if (mWindow) HideWindow(mWindow);
    return overlay;
}

void Drawer::paintHidden() {
    // A hidden window is not asked to paint, so its port is filled directly. open needs this for
    // its snapshot; close needs it so that the narrow drawer is ready when it is shown.
    if (!mWindow) return;
    CGrafPtr port = GetWindowPort(mWindow);
    CGContextRef context = nullptr;
    if (QDBeginCGContext(port, &context) == noErr && context) {
        ::Rect r;
        GetPortBounds(port, &r);
        // Parts of draw are translucent or leave pixels untouched, so old pixels are cleared
        // first; otherwise shadows would build up and the former shape would show at the corners.
        CGContextClearRect(context, CGRectMake(0, 0, r.right - r.left, r.bottom - r.top));
        QDEndCGContext(port, &context);
    }
    draw();
    // The controls come after the background, which would cover them.
    DrawControls(mWindow);
}

void Drawer::open() {
    if (mOpen) return;
    // State and width change before the overlay is made, so getContentBounds gives it the open
    // width and the slide has room. The closed picture is drawn at its left as the first thing
    // seen.
    mOpen = true;
    mWidth = mOpenWidth;
    CGImageRef closed = nullptr;
    WindowRef overlay = replaceWithOverlay(closed);
    if (mWindow) {
        ::Rect away = getContentBounds();
        OffsetRect(&away, kOffScreen, kOffScreen);
        SetWindowBounds(mWindow, kWindowContentRgn, &away);
    }
    // The notice goes out before painting, so that the snapshot taken below shows the contents
    // laid out for the open width.
    Framework::Drawer::notify(Messages::kDrawer_Resize);
    CGImageRelease(closed);
    paintHidden();
    // The overlay and the new image now belong to mAnimation.
    startAnimation(overlay, CreateWindowContentImage(mWindow), true);
}

void Drawer::close() {
    if (!mOpen) return;
    CGImageRef image = nullptr;
    WindowRef overlay = replaceWithOverlay(image);
    // Started while the drawer still counts as open, with an overlay made at the open width. The
    // timer fires only from the event loop, so the rest of this method is done before the first
    // frame.
    startAnimation(overlay, image, false);
    mOpen = false;
    mWidth = mClosedWidth;
    if (mWindow) {
        // The live window takes its closed bounds straight away. It is hidden, so this is not seen
        // under the slide.
        const ::Rect bounds = getContentBounds();
        SetWindowBounds(mWindow, kWindowContentRgn, &bounds);
    }
    Framework::Drawer::notify(Messages::kDrawer_Resize);
    paintHidden();
}

void Drawer::disposeAnimation() {
    // Each field is nulled after its release, so the destructor and the next startAnimation can
    // both call this.
    if (mAnimation.timer) RemoveEventLoopTimer(mAnimation.timer);
    mAnimation.timer = nullptr;
    DisposeWindow(mAnimation.overlay);
    mAnimation.overlay = nullptr;
    CGImageRelease(mAnimation.image);
    mAnimation.image = nullptr;
}

void Drawer::startAnimation(WindowRef overlay, CGImageRef image, bool opening) {
    const float duration = float(mAnimationTime) / 1000.0f;
    // At 60 frames a second, 250 milliseconds give 0.25 * 60 = 15 frames and a step of 1/15.
    float frames = duration * float(kFramesPerSecond);
    // A time of 0 would give no frames and a division by zero below. With one frame the interval
    // is 0 and the step 1.
    if (!(frames > 0)) frames = 1;
    // Drops whatever an interrupted slide still holds. It must run before the fields are
    // overwritten, or that slide's window, image and timer would be lost.
    disposeAnimation();
    mAnimation.frameInterval = duration / frames;
    mAnimation.step = 1.0f / frames;
    mAnimation.progress = 0;
    mAnimation.overlay = overlay;
    mAnimation.image = image;
    mAnimation.imageBounds =
        image ? CGRectMake(0, 0, CGFloat(CGImageGetWidth(image)), CGFloat(CGImageGetHeight(image)))
              : CGRectMake(0, 0, 0, 0);
    mAnimation.opening = opening;
    // Open at 300 and closed at 40, the picture travels 260.
    mAnimation.travel = float(mOpenWidth - mClosedWidth);
    // The period in full precision, so that a frame falls on each sixtieth of a second.
    InstallEventLoopTimer(GetMainEventLoop(), 0, double(mAnimationTime) / 1000.0 / double(frames),
                          animationTimer, &mAnimation, &mAnimation.timer);
}

void Drawer::animationTimer(EventLoopTimerRef, void* data) {
    auto* a = static_cast<AnimationData*>(data);
    // finishAnimation nulls the image and overlay, so a call after it ends here.
    if (!a || !a->image || !a->overlay || !a->owner) return;
    // Progress is drawn first and advanced afterwards. With a step of 0.25 the frames show 0,
    // 0.25, 0.5 and 0.75, and the fifth firing finishes the slide.
    if (a->progress < 1) {
        CGrafPtr port = GetWindowPort(a->overlay);
        CGContextRef context = nullptr;
        if (QDBeginCGContext(port, &context) == noErr && context) {
            ::Rect r;
            GetPortBounds(port, &r);
            // The image's top row at the window's top.
            const CGRect bounds = CGRectMake(0, CGFloat(r.bottom - r.top) - a->imageBounds.size.height,
                                             a->imageBounds.size.width, a->imageBounds.size.height);
            // Clears before the context is shifted, so that the whole area the image can cover is
            // wiped of the last frame.
            CGContextClearRect(context, bounds);
            // The picture hangs out past the window's left edge, where it is clipped. With a
            // travel of 260, opening runs from -260 through -130 towards 0, and closing runs from
            // 0 towards -260.
            const float shift = a->opening ? -(a->travel - a->travel * a->progress)
                                           : -(a->travel * a->progress);
            CGContextTranslateCTM(context, shift, 0);
            CGContextDrawImage(context, bounds, a->image);
            CGContextFlush(context);
            QDEndCGContext(port, &context);
        }
        QDFlushPortBuffer(port, nullptr);
        a->progress += a->step;
        // A slide of no length has one frame and no later firing: it finishes with that frame.
        if (!(a->frameInterval > 0) && a->progress >= 1) a->owner->finishAnimation();
        return;
    }
    a->owner->finishAnimation();
}

void Drawer::finishAnimation() {
    if (mAnimation.timer) RemoveEventLoopTimer(mAnimation.timer);
    mAnimation.timer = nullptr;
    if (mAnimation.opening && mWindow) {
        // Lowers the overlay out of the floating group, so the live window appears above it. Only
        // opening has to bring the window back from off the screen; closing has already placed it.
        SetWindowGroup(mAnimation.overlay, GetWindowGroupOfClass(kSimpleWindowClass));
        const ::Rect bounds = getContentBounds();
        SetWindowBounds(mWindow, kWindowContentRgn, &bounds);
    }
    // Shown before the overlay is disposed of, so that one of the two covers the place throughout.
    if (mWindow) ShowWindow(mWindow);
    DisposeWindow(mAnimation.overlay);
    mAnimation.overlay = nullptr;
    CGImageRelease(mAnimation.image);
    mAnimation.image = nullptr;
    if (mWindow) {
        InvalWindowRect(mWindow, GetWindowPortBounds(mWindow, nullptr));
        // Once active, the window can be deactivated later, and that event is what closes the
        // drawer.
        ActivateWindow(mWindow, true);
    }
}

// ---- painting

void Drawer::draw() {
    if (!mWindow) return;
    CGrafPtr port = GetWindowPort(mWindow);
    CGContextRef c = nullptr;
    // The flipped context counts y downwards from the top, unlike the contexts of the slide.
    if (QDBeginFlippedCGContext(port, &c) != noErr || !c) return;
    const CGFloat w = CGFloat(mWidth), h = CGFloat(mHeight);
    CGContextSetRGBFillColor(c, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey, 1);
    // The body stops 6 short of the top, right and bottom, which leaves the margin to the shadow:
    // for a width of 300 it ends at x = 294.
    CGContextFillRect(c, CGRectMake(0, 6, w - 20, h - 12));
    CGContextFillRect(c, CGRectMake(w - 20, 18, 14, h - 40));
    // The right-hand corners are rounded.
    CGContextFillEllipseInRect(c, CGRectMake(w - 34, h - 34, 28, 28));
    CGContextFillEllipseInRect(c, CGRectMake(w - 34, 6, 28, 28));
    // Comes after the body, because the shade at the left edge is laid over it.
    drawShadow(c);
    CGContextFlush(c);
    QDEndCGContext(port, &c);
}

void Drawer::drawShadow(CGContextRef c) {
    static const float kOutline[6] = {4, 8, 20, 38, 62, 94};
    static const float kFill[6] = {46, 37, 28, 21, 14, 9};
    const CGFloat w = CGFloat(mWidth), h = CGFloat(mHeight);
    // Six nested outlines grow darker inwards, from 4/255 at the rim to 94/255 beside the body.
    // The last has d = 5 and a corner radius of 15, just outside the body's radius of 14.
    for (int i = 0; i < 6; ++i) {
        const CGFloat d = CGFloat(i);
        setShadowAlpha(c, kOutline[i] / 255.0f);
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, 0, d);
        CGContextAddLineToPoint(c, w - 20, d);
        // Both arcs keep their centres for every outline and only the radius shrinks, so the
        // corners stay concentric.
        CGContextAddArc(c, w - 20, 20, 20 - d, -M_PI / 2, 0, 0);
        CGContextAddArc(c, w - 20, h - 20, 20 - d, 0, M_PI / 2, 0);
        // The path is left open at x = 0, so no line is drawn down the left edge.
        CGContextAddLineToPoint(c, 0, h - d);
        CGContextStrokePath(c);
        // Column d of the body gets its own shade, strongest at x = 0 and fading to 9/255 at x =
        // 5.
        setShadowAlpha(c, kFill[i] / 255.0f);
        // In bands: the toolkit hands a fill of a hundred rows or more to its thread pool, and
        // waking it costs more than filling one column of pixels here.
        constexpr CGFloat kBand = 64;
        // The bands must not overlap, since translucent fills would darken twice. For h = 200 they
        // start at 6, 70 and 134, and the last is cut to 60 to end at 194.
        for (CGFloat y = 6; y < h - 6; y += kBand)
            CGContextFillRect(c, CGRectMake(d, y, 1, std::min(kBand, h - 6 - y)));
    }
}

void Drawer::setShadowAlpha(CGContextRef context, float alpha) {
    // Both colours are set, as the outlines are stroked and the columns filled.
    CGContextSetRGBFillColor(context, 0, 0, 0, alpha);
    CGContextSetRGBStrokeColor(context, 0, 0, 0, alpha);
}

// ---- events

Button* Drawer::getHandle() {
    IDataSource* source = getDataSource();
    // Without this test, a button that has no source either would match null and pass for the
    // handle.
    if (!source) return nullptr;
    // The handle is the first direct child button that shares the drawer's own data source; deeper
    // buttons are not searched.
    for (IFrameworkObject* child : mChildren)
        if (auto* button = dynamic_cast<Button*>(child);
            button && button->getDataSource() == source)
            return button;
    return nullptr;
}

bool Drawer::onOtherButton(::Point where) {
    Button* handle = getHandle();
    // Walks the whole tree with a stack of its own. The order does not matter, as one hit settles
    // the answer. The point must be in content coordinates, like the control rectangles.
    std::vector<IFrameworkObject*> objects(mChildren.begin(), mChildren.end());
    while (!objects.empty()) {
        IFrameworkObject* object = objects.back();
        objects.pop_back();
        // A hidden button (a recent brush's place the list does not fill) takes no press.
        if (auto* button = dynamic_cast<Button*>(object);
            button && button != handle && button->getVisibility()) {
            const ::Rect& r = button->getControlRect();
            if (PtInRect(where, &r)) return true;
        }
        for (IFrameworkObject* child : object->getChildren()) objects.push_back(child);
    }
    return false;
}

OSStatus Drawer::windowEventHandler(EventHandlerCallRef call, EventRef event) {
    if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseDown) {
        // The toggle sees the press as its own too: a release on it is its click.
        mPulling = false;
        ::Point where{0, 0};
        Button* handle = mOpen ? nullptr : getHandle();
        if (!mOpen && GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                        sizeof where, nullptr, &where) == noErr) {
            const ::Rect content = getContentBounds();
            ::Rect r{0, 0, 0, 0};
            if (handle) {
                r = handle->getControlRect();
                // Control rectangles are relative to the content and the event's position is
                // global, so the rectangle is shifted to match.
                OffsetRect(&r, content.left, content.top);
            }
            if (handle && PtInRect(where, &r)) {
                mPulling = true;
                // PtInRect leaves out the right edge, so a press on the handle starts left of this
                // line. A pull therefore needs real movement: with an edge at 35, a press at 20
                // opens the drawer once the drag reaches 35.
                mPullEdge = r.right;
            } else if (PtInRect(where, &content) &&
                       !onOtherButton(
                           ::Point{short(where.v - content.top), short(where.h - content.left)})) {
                // The rest of the closed strip is the handle too, the room about and under its
                // buttons: the press opens the drawer, and no control under it tracks it (the
                // column's tracking would take the release away). Its buttons open it with
                // their own clicks.
                if (auto* flag = dynamic_cast<DataSource<bool>*>(getDataSource())) flag->setValue(true);
                return noErr;
            }
        }
        return eventNotHandledErr;
    }
    if (GetEventClass(event) != kEventClassWindow) return eventNotHandledErr;
    switch (GetEventKind(event)) {
        case kEventWindowCursorChange:
            erase_tool_ghost();
            set_arrow_cursor();
            break;
        case kEventWindowPaint:
            CallNextEventHandler(call, event);
            draw();
            break;
        case kEventWindowDeactivated:
            // Closing goes through the source, so that whatever shows it follows.
            if (auto* flag = dynamic_cast<DataSource<bool>*>(getDataSource())) flag->setValue(false);
            break;
        default:
            break;
    }
    return eventNotHandledErr;
}

OSStatus Drawer::applicationEventHandler(EventHandlerCallRef, EventRef event) {
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    if (cls == kEventClassApplication && kind == kEventAppActivated) {
        // Put away with the palettes, it stays away.
        if (visibilitySourceAllows()) show();
    } else if (cls == kEventClassApplication && kind == kEventAppDeactivated) {
        hide();
    } else if (cls == kEventClassMouse && (kind == kEventMouseDragged || kind == kEventMouseUp)) {
        ::Point where{0, 0};
        // The position is read only for a drag while a pull is armed and the drawer is closed, and
        // the comparison runs only if that reading worked.
        const bool pulled = mPulling && kind == kEventMouseDragged && !mOpen &&
                            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                              sizeof where, nullptr, &where) == noErr &&
                            where.h >= mPullEdge;
        // Disarmed before the source is set, so one press opens the drawer at most once, and a
        // release ends the pull wherever it happens.
        if (kind == kEventMouseUp || pulled) mPulling = false;
        // Opening goes through the source, as the toggle's click does.
        if (pulled)
            if (auto* flag = dynamic_cast<DataSource<bool>*>(getDataSource())) flag->setValue(true);
    } else if (cls == kEventClassMouse && kind == kEventMouseDown) {
        ::Point where{0, 0};
        if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                              nullptr, &where) != noErr)
            return eventNotHandledErr;
        // A press outside the visible selector's frame puts it away; one on its frame or content
        // leaves it up.
        if (WindowRef selector = selector_window(); selector && IsWindowVisible(selector)) {
            ::Rect structure;
            if (GetWindowBounds(selector, kWindowStructureRgn, &structure) == noErr &&
                !PtInRect(where, &structure))
                HideWindow(selector);
        }
        const ::Rect content = getContentBounds();
        // Deactivating the window brings the event on which windowEventHandler sets the source to
        // false, so a press outside closes the drawer by the same route as any other loss of
        // activation.
        if (mOpen && mWindow && !PtInRect(where, &content)) ActivateWindow(mWindow, false);
    }
    // None of these events is claimed, so the press that dismisses the drawer can still do its
    // work elsewhere.
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
