/*
 * Puts a palette in a floating window of its own and keeps that window in step with the object's
 * position. create() makes the window hidden and show() brings it up. Placement is done in
 * create() and again in onParentSizeChanged(), and both must add the same screen offset. The
 * window's events come to windowEventHandler, which turns closing into hiding.
 */
#include "framework/mac/MacPalette.h"

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "platform/core/PascalStrings.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Palette> gPaletteCreator("palette");
}

Palette::~Palette() {
    // The palette owns its children. The list is emptied afterwards so that no dangling pointers
    // remain for the rest of the destruction.
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    removeWindowEventHandler();
    DisposeWindow(mWindow);
    mWindow = nullptr;
}

void Palette::create() {
    const ::Rect screen = main_screen_rect(false);
    // Called on Object directly, before the position is read for the bounds; there is no window
    // yet for the palette's own version to move.
    Object::onParentSizeChanged();
    ::Rect bounds{short(mY), short(mX), short(mY + mHeight), short(mX + mWidth)};
    WindowAttributes attributes = kWindowCloseBoxAttribute | kWindowHideOnSuspendAttribute |
                                  kWindowStandardHandlerAttribute;
    if (placedFromScreen()) {
        // The layout position counts from the screen rectangle's corner: if that starts at (0,
        // 22), a palette at (10, 5) opens at (10, 27).
        OffsetRect(&bounds, screen.left, screen.top);
        // Replaces the attributes instead of adding to them, so the close box is gone as well.
        attributes = kWindowNoTitleBarAttribute | kWindowNoShadowAttribute |
                     kWindowHideOnSuspendAttribute | kWindowStandardHandlerAttribute;
    }
    if (CreateNewWindow(kFloatingWindowClass, attributes, &bounds, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        SetThemeWindowBackground(mWindow, kThemeBrushDialogBackgroundActive, true);
        Str255 title;
        CopyCStringToPascal(w_to_utf8(mCaption).c_str(), title);
        SetWTitle(mWindow, title);
        static const EventTypeSpec kinds[] = {{kEventClassMouse, kEventMouseDown},
                                              {kEventClassWindow, kEventWindowClose}};
        installWindowEventHandler(UInt32(std::size(kinds)), kinds);
    }
    Framework::Palette::create();
}

void Palette::show() {
    if (mWindow) ShowWindow(mWindow);
}

void Palette::hide() {
    if (mWindow) HideWindow(mWindow);
}

void Palette::onParentSizeChanged() {
    Object::onParentSizeChanged();
    if (!mWindow) return;
    long x = mX, y = mY;
    // The same offset as in create(); without it a docked or child palette would jump by the
    // screen's origin at the first change.
    if (placedFromScreen()) {
        const ::Rect screen = main_screen_rect(false);
        x += screen.left;
        y += screen.top;
    }
    // The false moves the window without activating it. Its size is not touched here.
    MoveWindow(mWindow, short(x), short(y), false);
}

OSStatus Palette::windowEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow && GetEventKind(event) == kEventWindowClose) {
        // The close box hides the palette: its window lives as long as the palette does.
        HideWindow(mWindow);
        // Reporting the event as handled keeps the standard window handler from going on to
        // dispose of the window, which mWindow still refers to.
        return noErr;
    }
    // Application-wide mouse handlers (a flyout's outside click) hear presses in palettes too.
    if (GetEventClass(event) == kEventClassMouse && GetEventKind(event) == kEventMouseDown)
        SendEventToEventTarget(event, GetApplicationEventTarget());
    // The press also continues on its normal way, so the palette's own controls still receive the
    // click.
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
