/*
 * Puts an overlay window round a custom type: the type does the drawing, and this code supplies
 * the window, the mouse events, the cursor and the docking. Mouse events arrive by two routes, the
 * window's handler and the application's, and both end in mouseEvent, which turns global positions
 * into content positions. A press sets mTracking, and drags and releases count only while it is
 * set. Creation may fail and leave mWindow null, which the moving, fading and mouse code allows
 * for.
 */
#include "framework/mac/MacCustomWindow.h"

#include <cstdio>

#include "framework/FrameworkServices.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacStandardPalette.h"
#include "framework/mac/MacTemporalPalette.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

// File-local and not named again below, these objects matter for what their constructors do during
// static initialization.
ObjectCreator<CustomWindow> gCustomWindowCreator("custom");
Framework::CustomWindow::TypeCreator<Mac::TemporalPalette> gTemporalCreator("TemporalPalette");
Framework::CustomWindow::TypeCreator<Mac::StandardPalette> gStandardCreator("StandardPalette");

// Composited: the view draws it, and it takes clicks only where it has drawn.
constexpr WindowAttributes kCustomAttributes =
    kWindowNoConstrainAttribute | kWindowStandardHandlerAttribute | kWindowHideOnSuspendAttribute |
    kWindowCompositingAttribute | kWindowDoesNotCycleAttribute;

// The cursors over a custom window: its edges and corners, and the rest.
constexpr short kResizeCursor = 216, kStandardCursor = -1, kDisabledCursor = 0;

// Toolbox rectangles hold 16-bit coordinates. A value out of range is pinned to the nearest end:
// 40000 becomes 32767, where a plain cast would wrap it to -25536.
short clamp16(long v) { return short(std::max(-32768L, std::min(32767L, v))); }

}  // namespace

CustomWindow::CustomWindow(IFrameworkObject* parent) : Framework::CustomWindow(parent) {}

CustomWindow::~CustomWindow() {
    // The children go while the window still exists, the handlers come off before the window is
    // disposed of, and the group is released after the window that was in it.
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    removeWindowEventHandler();
    removeDrawEventHandler();
    DisposeWindow(mWindow);
    mWindow = nullptr;
    if (mGroup) ReleaseWindowGroup(mGroup);
}

void CustomWindow::create() {
    const Size most = maximumSize();
    // A toolbox rectangle lists top, left, bottom, right, so y comes before x.
    const ::Rect bounds{clamp16(mY), clamp16(mX), clamp16(mY + most.height),
                        clamp16(mX + most.width)};
    if (CreateNewWindow(kOverlayWindowClass, kCustomAttributes, &bounds, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        if (CreateWindowGroup(kWindowGroupAttrMoveTogether | kWindowGroupAttrLayerTogether,
                              &mGroup) == noErr &&
            mGroup) {
            // The group gets its parent before the window joins it, so the window goes straight
            // into the floating layer.
            SetWindowGroupParent(mGroup, GetWindowGroupOfClass(kFloatingWindowClass));
            SetWindowGroup(mWindow, mGroup);
        }
        // The view's rectangle is in window coordinates, hence an origin of 0, 0 and not mX, mY.
        installCompositedDrawHandler(mWindow, Rect(0, 0, most.width, most.height));
        static const EventTypeSpec events[] = {
            {kEventClassMouse, kEventMouseDown},    {kEventClassMouse, kEventMouseUp},
            {kEventClassMouse, kEventMouseDragged}, {kEventClassMouse, kEventMouseMoved},
            {kEventClassMouse, kEventMouseExited},  {kEventClassWindow, kEventWindowCursorChange},
        };
        installWindowEventHandler(UInt32(std::size(events)), events);
        static const EventTypeSpec application[] = {
            {kEventClassMouse, kEventMouseDragged},
            {kEventClassMouse, kEventMouseUp},
            {kEventClassMouse, kEventMouseMoved},
        };
        installApplicationEventHandler(UInt32(std::size(application)), application);
        SetWindowAlpha(mWindow, mAlpha);
    }
    // Runs even when no window could be made; the object then exists without one.
    Object::create();
}

void CustomWindow::setCursor(WindowPart part) {
    // Being disabled wins over the part under the pointer. The range test relies on the resize
    // parts being consecutive values in the enumeration.
    if (!isEnabled())
        set_cursor(kDisabledCursor);
    else if (part >= kPartResizeFirst && part <= kPartResizeLast)
        set_cursor(kResizeCursor);
    else
        set_cursor(kStandardCursor);
}

void CustomWindow::updateDockPosition() {
    const Rect main = Rect::getMainWindowRect();
    const Size most = maximumSize();
    long x = mX, y = mY;
    switch (getDockStyle()) {
        case kDockTop:
            x = (main.width - most.width) / 2;
            y = main.y;
            break;
        case kDockLeft:
            x = main.x;
            y = (main.height - most.height) / 2;
            break;
        case kDockRight:
            // The right edges meet: a main window at x 0, 1000 wide, and a maximum width of 300
            // give x = 700.
            x = main.x + main.width - most.width;
            y = (main.height - most.height) / 2;
            break;
        case 0:
            // Style 0 leaves at once, so position, size and layout all stay as they are.
            return;
        default:
            x = y = 0;
            break;
    }
    // The main window may have been resized: the window takes its type's new maximum.
    if (mWindow && (most.width != mWidth || most.height != mHeight)) {
        // The test above compares with the old mWidth and mHeight, so it has to come before
        // moveAndSize takes the new ones. The window and its view are resized together, or the
        // drawing would not cover the window.
        SizeWindow(mWindow, short(most.width), short(most.height), false);
        if (HIViewRef view = getContentView()) {
            const HIRect frame = toCGRect(Rect(0, 0, most.width, most.height));
            HIViewSetFrame(view, &frame);
        }
    }
    moveAndSize(x, y, most.width, most.height);
    if (mWindow) MoveWindow(mWindow, clamp16(x), clamp16(y), false);
    // These come last so that they work from the new position and size.
    refresh();
    flow();
    updateMouseOverTracker();
}

void CustomWindow::draw() {
    if (HIViewRef view = getContentView()) HIViewSetNeedsDisplay(view, true);
}

void CustomWindow::redrawAlpha() {
    if (mWindow) SetWindowAlpha(mWindow, mAlpha);
    draw();
}

void CustomWindow::showWindow() {
    // The alpha drops to 0 before the window is shown, so it does not flash up at its earlier
    // strength.
    setAlpha(0, true);
    if (mWindow) ShowWindow(mWindow);
}

void CustomWindow::hideWindow() {
    if (mWindow) HideWindow(mWindow);
}

void CustomWindow::move(long x, long y) {
    if (isSizing()) notifySizeChanged();
    Framework::CustomWindow::move(x, y);
    if (mWindow) MoveWindow(mWindow, clamp16(x), clamp16(y), false);
}

void CustomWindow::notify(const std::string& message, Attributes& arguments) {
    if (message == Messages::kPointInside) {
        long x = 0, y = 0;
        // Both numbers must parse: "10;20" gives 2, while "10" alone gives 1 and no answer.
        // "inside" is written only for a hit, so the sender must take a missing entry as outside.
        // The base class gets the message in either case.
        if (std::sscanf(arguments["global-location"].c_str(), "%ld;%ld", &x, &y) == 2 &&
            getObjectRect().contains(Point{x, y}) && getVisibility())
            arguments["inside"] = "true";
    }
    Framework::CustomWindow::notify(message, arguments);
}

OSStatus CustomWindow::drawEventHandler(CGContextRef context) {
    // A type that is not of this platform's class makes macType return null, and nothing is drawn.
    if (Mac::CustomType* type = macType()) type->onDraw(context);
    if (mWindow) SetWindowAlpha(mWindow, mAlpha);
    return noErr;
}

OSStatus CustomWindow::windowEventHandler(EventHandlerCallRef, EventRef event) {
    const UInt32 cls = GetEventClass(event), kind = GetEventKind(event);
    if (cls == kEventClassWindow) {
        if (kind == kEventWindowCursorChange) {
            erase_tool_ghost();
            setCursor(mWindowPart);
            // Reported as handled, so that the standard handler does not put its own cursor over
            // this one.
            return noErr;
        }
        return eventNotHandledErr;
    }
    if (cls != kEventClassMouse) return eventNotHandledErr;
    if (kind == kEventMouseExited) {
        onMouseLeaving();
        return eventNotHandledErr;
    }
    return mouseEvent(kind, event);
}

// A drag that leaves the window reaches whatever is under the pointer, and from there the
// application: the window follows its own press to the release.
OSStatus CustomWindow::applicationEventHandler(EventHandlerCallRef, EventRef event) {
    const UInt32 kind = GetEventKind(event);
    // The pointer has gone from over one of its parts to somewhere that is not this window.
    if (GetEventClass(event) == kEventClassMouse && kind == kEventMouseMoved) {
        ::Point global{0, 0};
        WindowRef under = nullptr;
        const bool located = GetEventParameter(event, kEventParamMouseLocation, typeQDPoint,
                                               nullptr, sizeof global, nullptr, &global) == noErr;
        if (located) FindWindow(global, &under);
        // An unreadable position counts as having left. The test of mWindowPart keeps
        // onMouseLeaving from being called for each movement elsewhere on the screen once no part
        // is under the pointer.
        if (mWindowPart != kPartNone && (!located || under != mWindow)) onMouseLeaving();
        return eventNotHandledErr;
    }
    // Without a press that began in this window, drags and releases are other windows' business.
    if (!mTracking || GetEventClass(event) != kEventClassMouse ||
        (kind != kEventMouseDragged && kind != kEventMouseUp))
        return eventNotHandledErr;
    return mouseEvent(kind, event);
}

OSStatus CustomWindow::mouseEvent(UInt32 kind, EventRef event) {
    if (!mWindow) return eventNotHandledErr;
    ::Point global{0, 0};
    if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof global,
                          nullptr, &global) != noErr)
        return eventNotHandledErr;
    ::Rect content;
    GetWindowBounds(mWindow, kWindowContentRgn, &content);
    // With the content's left at 300 and top at 200, a global position of h 320, v 210 becomes
    // (20, 10).
    const Point local{global.h - content.left, global.v - content.top};
    switch (kind) {
        case kEventMouseDown:
            mTracking = true;
            // Kept in global coordinates because a drag may move the window itself: a content
            // position would then hardly change, and the movement would be lost.
            mLastMouse = global;
            onMouseDown(local);
            return noErr;
        case kEventMouseDragged: {
            if (!mTracking) return eventNotHandledErr;
            const long dx = global.h - mLastMouse.h, dy = global.v - mLastMouse.v;
            // Updated on each drag, so dx and dy are steps since the previous event, not totals: h
            // going 100, 104, 109 gives 4 and then 5.
            mLastMouse = global;
            onMouseDrag(local, dx, dy);
            return noErr;
        }
        case kEventMouseUp:
            if (!mTracking) return eventNotHandledErr;
            // Cleared before the call, so a further release with no new press is passed on.
            mTracking = false;
            onMouseUp(local);
            return noErr;
        case kEventMouseMoved:
            onMouseMove(local);
            // Not claimed, so the movement can go on to other handlers after the hover state is
            // updated.
            return eventNotHandledErr;
        default:
            return eventNotHandledErr;
    }
}

}  // namespace Vexlo::Lumivar::Framework::Mac
