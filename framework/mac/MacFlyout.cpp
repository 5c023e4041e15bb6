/*
 * Runs the flyout's row as a separate borderless window placed from the parent window's frame.
 * Showing brings the window forward and activates it, and losing that activation is what hides it.
 * A press outside the row is seen by the application handler, which only deactivates the window;
 * the deactivation event then reaches the window handler, and that calls hide. When no window
 * could be made, show, hide and moveAndSize still update the base object and skip the window
 * calls.
 */
#include "framework/mac/MacFlyout.h"

#include "framework/items/ItemFactory.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Flyout> gFlyoutCreator("flyout");

short clamp16(long v) { return short(std::max(-32768L, std::min(32767L, v))); }
}  // namespace

Flyout::~Flyout() {
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    // The handler comes off before the window is disposed of, so that no event of the dying window
    // calls hide on this object.
    removeWindowEventHandler();
    DisposeWindow(mWindow);
    mWindow = nullptr;
}

::Rect Flyout::rowBounds() {
    ::Rect r{clamp16(mY + (mHeight - mFlyoutHeight) / 2), clamp16(mX), clamp16(mY + mFlyoutHeight),
             clamp16(mX + mFlyoutWidth)};
    // The row's height, wherever its top goes.
    r.bottom = clamp16(long(r.top) + mFlyoutHeight);
    // The offset is the parent's structure region, frame included, not its content. With mY 100,
    // mHeight 20 and mFlyoutHeight 30 the top is 100 + (20 - 30) / 2 = 95 and the bottom 125; a
    // parent frame at top 50 makes them 145 and 175.
    if (auto* parent = getParent<IMacObject>(); parent && parent->getWindowRef()) {
        ::Rect structure{0, 0, 0, 0};
        GetWindowBounds(parent->getWindowRef(), kWindowStructureRgn, &structure);
        OffsetRect(&r, structure.left, structure.top);
    }
    return r;
}

void Flyout::create() {
    const ::Rect bounds = rowBounds();
    if (CreateNewWindow(kUtilityWindowClass, kRowAttributes, &bounds, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        SetThemeWindowBackground(mWindow, kThemeBrushUtilityWindowBackgroundActive, true);
        const EventTypeSpec deactivated{kEventClassWindow, kEventWindowDeactivated};
        installWindowEventHandler(1, &deactivated);
        const EventTypeSpec down{kEventClassMouse, kEventMouseDown};
        // Presses in the program's other windows don't reach this window's handler, so they are
        // watched for at the application.
        installApplicationEventHandler(1, &down);
    }
    Framework::Flyout::create();
}

void Flyout::show() {
    Object::show();
    if (!mWindow) return;
    ShowWindow(mWindow);
    BringToFront(mWindow);
    ActivateWindow(mWindow, true);
}

void Flyout::hide() {
    Object::hide();
    if (mWindow) HideWindow(mWindow);
}

void Flyout::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mWindow) return;
    const ::Rect r = rowBounds();
    SizeWindow(mWindow, clamp16(mFlyoutWidth), clamp16(mFlyoutHeight), true);
    MoveWindow(mWindow, r.left, r.top, false);
}

OSStatus Flyout::windowEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowDeactivated)
        hide();
    return eventNotHandledErr;
}

// The press goes on to what it is on; only the row learns that it is over.
OSStatus Flyout::applicationEventHandler(EventHandlerCallRef, EventRef event) {
    if (!mWindow || !IsWindowVisible(mWindow) || GetEventClass(event) != kEventClassMouse ||
        GetEventKind(event) != kEventMouseDown)
        return eventNotHandledErr;
    ::Point global{0, 0};
    if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof global,
                          nullptr, &global) != noErr)
        return eventNotHandledErr;
    ::Rect content{0, 0, 0, 0};
    GetWindowBounds(mWindow, kWindowContentRgn, &content);
    if (!PtInRect(global, &content)) ActivateWindow(mWindow, false);
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
