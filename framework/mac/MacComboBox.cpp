/*
 * Shows a list of items as a pop-up button and passes the user's choice on to the shared combo box
 * code. Creation makes the control, then fillCombo builds a menu from mItems and hands it over,
 * and setSelectedItem picks an entry by number. A choice made by the user comes back as a command
 * event, which controlEventHandler turns into an item number for notifySelectionChanged. The
 * rectangle methods split the element between the caption's label and the button. Without a window
 * there is no control, and the methods that need one then do nothing to it.
 */
#include "framework/mac/MacComboBox.h"

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Menus.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<ComboBox> gComboBoxCreator("combo");

constexpr long kLabelStrip = 14;

// Reads an unset extent as 0, which keeps the marker value out of the rectangle sums.
long known(long v) { return v == kNotSet ? 0 : v; }

::Rect mac_rect(const Rect& r) {
    // The toolbox rectangle is given as top, left, bottom, right, so y comes before x.
    return ::Rect{short(r.y), short(r.x), short(r.y + r.height), short(r.x + r.width)};
}
}  // namespace

ComboBox::~ComboBox() {
    // The handler goes while the control it was installed on still exists.
    removeControlEventHandler();
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef ComboBox::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

Rect ComboBox::getDefaultComboRect() {
    const Framework::Point at = getLocationRelativeToObject(mParent);
    Rect r(mX == kNotSet ? 0 : at.x, mY == kNotSet ? 0 : at.y, known(mWidth), known(mHeight));
    // With a caption the button gives up the top strip to the label: a rectangle at y 100 with
    // height 35 becomes y 114 with height 21, and the label takes 100 to 114.
    if (!mCaption.empty()) {
        r.y += kLabelStrip;
        r.height -= kLabelStrip;
    }
    return r;
}

Rect ComboBox::getDefaultChildLabelRect() {
    const Framework::Point at = getLocationRelativeToObject(mParent);
    return Rect(mX == kNotSet ? 0 : at.x, mY == kNotSet ? 0 : at.y, known(mWidth), kLabelStrip);
}

void ComboBox::create() {
    const ::Rect bounds = mac_rect(getDefaultComboRect());
    if (WindowRef window = getWindowRef())
        CreatePopupButtonControl(window, &bounds, nullptr, -12345, false, -1, 1, 0, &mControl);
    if (mControl) {
        const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
        installControlEventHandler(1, &command);
        ControlSize size = kControlSizeNormal;
        if (mControlSize == kSizeMini) {
            size = kControlSizeMini;
        } else if (mControlSize == kSizeSmall) {
            size = kControlSizeSmall;
            ControlFontStyleRec style{};
            style.flags = kControlUseFontMask;
            style.font = kControlFontSmallSystemFont;
            SetControlFontStyle(mControl, &style);
        }
        SetControlData(mControl, kControlEntireControl, kControlSizeTag, sizeof size, &size);
        SetControl32BitMinimum(mControl, 0);
    }
    // The base runs last, once mControl is set, because fillCombo and setSelectedItem return at
    // once without it.
    Framework::ComboBox::create();
}

void ComboBox::fillCombo() {
    if (!mControl) return;
    MenuRef menu = nullptr;
    if (CreateNewMenu(-1, kMenuAttrAutoDisable, &menu) != noErr || !menu) return;
    for (size_t i = 0; i < mItems.size(); ++i) {
        CFStringRef text = CFStringCreateWithWideString(mItems[i]);
        // Items are appended in list order, so the menu's item i + 1 is mItems[i]; the selection
        // and the command handler rely on this.
        AppendMenuItemTextWithCFString(menu, text, 0, MenuCommand(i), nullptr);
        if (text) CFRelease(text);
    }
    // The control disposes of the menu it replaces, and of this one with itself.
    SetControlData(mControl, kControlEntireControl, kControlPopupButtonOwnedMenuRefTag,
                   sizeof menu, &menu);
    // The maximum follows the number of items, since the value of the last one equals the count.
    SetControl32BitMaximum(mControl, SInt32(mItems.size()));
}

void ComboBox::setSelectedItem(short index) {
    if (!mControl) return;
    // An index outside the list shows no selection.
    const bool inside = index >= 0 && size_t(index) < mItems.size();
    SetControl32BitValue(mControl, inside ? SInt32(index) + 1 : 0);
}

short ComboBox::getSelectedItem() {
    return mControl ? short(GetControl32BitValue(mControl) - 1) : short(-1);
}

OSStatus ComboBox::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassCommand || GetEventKind(event) != kEventCommandProcess)
        return eventNotHandledErr;
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command) != noErr)
        return eventNotHandledErr;
    // Menu items count from 1 and the list from 0, so the third menu item is reported as 2.
    notifySelectionChanged(short(command.menu.menuItemIndex - 1));
    return noErr;
}

void ComboBox::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const Rect r = getDefaultComboRect();
    MoveControl(mControl, short(r.x), short(r.y));
    // An unset width or height leaves the control at its present size and only moves it.
    if (width != kNotSet && height != kNotSet) SizeControl(mControl, short(r.width), short(r.height));
    if (mLabel) mLabel->moveAndSize(getDefaultChildLabelRect());
}

// Takes the control's own best height and centres it in the rectangle offered: with no caption, a
// height of 35 and a best height of 21, y grows by 7 and the height becomes 21. The result of the
// base's check is returned unchanged.
bool ComboBox::validateRect(Rect& r) {
    const bool fits = Object::validateRect(r);
    if (!mControl) return fits;
    ::Rect best{0, 0, 0, 0};
    SInt16 baseline = 0;
    if (GetBestControlRect(mControl, &best, &baseline) == noErr && best.bottom > best.top) {
        // The caption's strip stays above the control.
        const long height = best.bottom - best.top + (mCaption.empty() ? 0 : kLabelStrip);
        r.y += (r.height - height) / 2;
        r.height = height;
    }
    return fits;
}

void ComboBox::enable() {
    Object::enable();
    if (mControl) ActivateControl(mControl);
}

void ComboBox::disable() {
    Object::disable();
    if (mControl) DeactivateControl(mControl);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
