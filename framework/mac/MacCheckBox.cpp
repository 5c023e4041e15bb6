/*
 * Makes a toolbox check box in the parent's window and keeps it in step with the object's bounds,
 * enabled state and bool data source. A click goes the long way round: controlEventHandler flips
 * the source, and onSourceChanged puts the new value into the control. mControl stays null unless
 * create finds a window, so the methods that use it test it first.
 */
#include "framework/mac/MacCheckBox.h"

#include <algorithm>

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/ControlBounds.h"
#include "framework/mac/TextMetrics.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Appearance.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<CheckBox> gCheckBoxCreator("checkbox");
}  // namespace

CheckBox::~CheckBox() {
    // Taken off before the control goes, so that no event reaches an object half destroyed.
    removeControlEventHandler();
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef CheckBox::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

::Rect CheckBox::controlRect() const {
    return control_bounds(getLocationRelativeToObject(mParent), mX, mY, mWidth, mHeight);
}

void CheckBox::create() {
    const ::Rect bounds = controlRect();
    CFStringRef title = CFStringCreateWithWideString(mCaption);
    if (WindowRef window = getWindowRef())
        CreateCheckBoxControl(window, &bounds, title, 0, true, &mControl);
    if (mControl) {
        const EventTypeSpec toggle{kEventClassControl, kEventControlGetAutoToggleValue};
        installControlEventHandler(1, &toggle);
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
    }
    // The control keeps its own copy of the title, so this reference ends here whether or not a
    // control was made.
    if (title) CFRelease(title);
    if (mControl) SetControlVisibility(mControl, true, false);
    Object::create();
}

void CheckBox::moveAndSize(long x, long y, long width, long height) {
    // The base class goes first because controlRect reads the position and size it stores.
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = controlRect();
    MoveControl(mControl, r.left, r.top);
    // The object's size, which anchoring or docking may have changed from the one given.
    if (width != kNotSet && height != kNotSet) SizeControl(mControl, short(mWidth), short(mHeight));
}

// Box and text side by side: the widths add up, the greater height wins. Text of 60 by 13 beside a
// box of 18 by 18 gives 78 by 18. A metric that can't be read counts as 0.
Size CheckBox::measureCaption() {
    const Size text = TextMetrics::measureString(mCaption);
    SInt32 boxWidth = 0, boxHeight = 0;
    GetThemeMetric(kThemeMetricCheckBoxWidth, &boxWidth);
    GetThemeMetric(kThemeMetricCheckBoxHeight, &boxHeight);
    return Size{text.width + boxWidth, std::max<long>(text.height, boxHeight)};
}

void CheckBox::onEnabledChanged(const IDataSource* source) {
    Object::onEnabledChanged(source);
    if (!mControl) return;
    if (isEnabled())
        ActivateControl(mControl);
    else
        DeactivateControl(mControl);
}

void CheckBox::onSourceChanged(const IDataSource* source) {
    // A source of another type gives null here and leaves the box as it is.
    auto* checked = dynamic_cast<const DataSource<bool>*>(source);
    if (checked && mControl) SetControl32BitValue(mControl, checked->getValue() ? 1 : 0);
}

OSStatus CheckBox::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl ||
        GetEventKind(event) != kEventControlGetAutoToggleValue)
        return eventNotHandledErr;
    auto* checked = dynamic_cast<DataSource<bool>*>(getDataSource());
    // Unhandled, the event falls through to the toolbox, which works out the toggled value itself.
    if (!checked) return eventNotHandledErr;
    *checked = !checked->getValue();
    return noErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
