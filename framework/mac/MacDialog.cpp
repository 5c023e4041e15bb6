/*
 * Runs a dialog from its creation to the button that ends it. performDoModal ties the OK and
 * Cancel controls to command IDs, shows the window and blocks in the modal loop; commandHandler
 * turns a command back into its button and calls buttonWasClicked, which stops the loop. The
 * answer travels through mClicked. The window must have been created first: without one,
 * performDoModal returns null at once.
 */
#include "framework/mac/MacDialog.h"

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "framework/controls/Group.h"
#include "framework/mac/MacButton.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<Dialog> gDialogCreator("dialog");

// The standard handler, hidden while the program is in the background, and bit 20.
constexpr WindowAttributes kDialogAttributes = 0x03100000;

// Pins to the 16-bit range: -40000 becomes -32768, where a cast would wrap it to 25536.
short clamp16(long v) { return short(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Only buttons the platform's class made carry a control that can send a command.
Mac::Button* platform_button(Framework::Button* button) { return dynamic_cast<Mac::Button*>(button); }
}  // namespace

Dialog::~Dialog() {
    // The handler goes first, so no event reaches the dialog while its children are being
    // destroyed.
    removeWindowEventHandler();
    // The buttons' controls go with the window: the children are destroyed first.
    for (IFrameworkObject* child : mChildren) delete child;
    mChildren.clear();
    if (mWindow) DisposeWindow(mWindow);
    mWindow = nullptr;
}

void Dialog::create() {
    // Settles position and size before the bounds are read from them. mWindow is still null here,
    // so the override moves no window.
    onParentSizeChanged();
    const ::Rect bounds{clamp16(mY), clamp16(mX), clamp16(mY + mHeight), clamp16(mX + mWidth)};
    if (CreateNewWindow(kMovableModalWindowClass, kDialogAttributes, &bounds, &mWindow) != noErr)
        mWindow = nullptr;
    if (mWindow) {
        SetThemeWindowBackground(mWindow, kThemeBrushDialogBackgroundActive, true);
        // Creation took the bounds as the content's. This fits the whole window, title bar
        // included, into them, so the content ends up smaller than mHeight.
        SetWindowBounds(mWindow, kWindowStructureRgn, &bounds);
        Str255 title;
        w2pstrcpy(title, mCaption.c_str());
        SetWTitle(mWindow, title);
        const EventTypeSpec mouseDown{FOUR_CHAR_CODE("mous"), 1};
        installWindowEventHandler(1, &mouseDown);
    }
    // Comes after the window is made, so that what it does can already use getWindowRef.
    Framework::Dialog::create();
}

void Dialog::show() {
    Object::show();
    if (!mWindow) return;
    ShowWindow(mWindow);
    SelectWindow(mWindow);
}

void Dialog::hide() {
    Object::hide();
    if (mWindow) HideWindow(mWindow);
}

void Dialog::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mWindow) return;
    const ::Rect content{clamp16(mY), clamp16(mX), clamp16(mY + mHeight), clamp16(mX + mWidth)};
    SetWindowBounds(mWindow, kWindowContentRgn, &content);
}

void Dialog::onParentSizeChanged() {
    Object::onParentSizeChanged();
    if (mWindow) MoveWindow(mWindow, clamp16(mX), clamp16(mY), false);
}

Rect Dialog::getClientRect() const {
    long width = mWidth == kNotSet ? 0 : mWidth, height = mHeight == kNotSet ? 0 : mHeight;
    ::Rect content;
    // The live content is preferred to the object's size, which the title bar makes differ. Before
    // the window exists the object's size serves, with an unset side counted as 0.
    if (mWindow && GetWindowBounds(mWindow, kWindowContentRgn, &content) == noErr) {
        width = content.right - content.left;
        height = content.bottom - content.top;
    }
    const long pad = getPaddingBorder();
    Rect r(pad, pad, width - 2 * pad, height - 2 * pad);
    if (Object* group = getButtonGroup()) {
        const long groupHeight = group->getObjectRect().height;
        // Content of 400 by 300, padding 10 and a button group 20 high give 380 by 280 above, then
        // a height of 280 - 30 = 250. A group not yet measured takes only the padding.
        r.height -= pad + (groupHeight == kNotSet ? 0 : groupHeight);
    }
    return r;
}

OSStatus Dialog::windowEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) == FOUR_CHAR_CODE("mous") && GetEventKind(event) == 1)
        SendEventToEventTarget(event, GetApplicationEventTarget());
    return eventNotHandledErr;
}

OSStatus Dialog::commandHandler(EventHandlerCallRef, EventRef event, void* data) {
    auto* dialog = static_cast<Dialog*>(data);
    if (!dialog || GetEventClass(event) != kEventClassCommand ||
        GetEventKind(event) != kEventCommandProcess)
        return eventNotHandledErr;
    HICommand command;
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command) != noErr)
        return eventNotHandledErr;
    Framework::Button* button = nullptr;
    if (command.commandID == kHICommandOK)
        button = dialog->getOKButton();
    else if (command.commandID == kHICommandCancel)
        button = dialog->getCancelButton();
    else
        return eventNotHandledErr;
    Mac::Button* control = platform_button(button);
    // A command counts only if its button has a live control; otherwise it passes on and the loop
    // keeps running.
    if (!control || !control->getControlRef()) return eventNotHandledErr;
    dialog->buttonWasClicked(button);
    return noErr;
}

void Dialog::buttonWasClicked(const Framework::Button* button) {
    // A field being edited gives up the focus, and so commits its text, before the run ends.
    if (mWindow) ClearKeyboardFocus(mWindow);
    // The base class goes before the loop is told to quit, so that the click is dealt with by the
    // time performDoModal resumes and reads mClicked.
    Framework::Dialog::buttonWasClicked(button);
    if (mWindow) QuitAppModalLoopForWindow(mWindow);
}

Framework::Button* Dialog::performDoModal() {
    if (!mWindow) return nullptr;
    // The command ID on the control is what makes a press arrive as a command that commandHandler
    // recognises.
    if (Mac::Button* ok = platform_button(getOKButton()); ok && ok->getControlRef())
        SetControlCommandID(ok->getControlRef(), kHICommandOK);
    if (Mac::Button* cancel = platform_button(getCancelButton()); cancel && cancel->getControlRef()) {
        SetControlCommandID(cancel->getControlRef(), kHICommandCancel);
        SetWindowCancelButton(mWindow, cancel->getControlRef());
    }
    Mac::Button* byDefault = platform_button(getDialogDefaultButton());
    // A null control clears a default button left from an earlier run.
    SetWindowDefaultButton(mWindow, byDefault ? byDefault->getControlRef() : nullptr);
    const EventTypeSpec commands{kEventClassCommand, kEventCommandProcess};
    EventHandlerUPP procedure = NewEventHandlerUPP(&Dialog::commandHandler);
    EventHandlerRef handler = nullptr;
    InstallEventHandler(GetWindowEventTarget(mWindow), procedure, 1, &commands, this, &handler);
    // Cleared before the loop, so an earlier run's button cannot be returned for this one.
    mClicked = nullptr;
    show();
    RunAppModalLoopForWindow(mWindow);
    hide();
    // Installed and removed for each run, so handlers do not pile up. The handler goes before the
    // procedure it calls is disposed of.
    if (handler) RemoveEventHandler(handler);
    DisposeEventHandlerUPP(procedure);
    return mClicked;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
