/*
 * Shows a radio button as a toolbox control with its caption cut to the width available. create()
 * makes the control and moveAndSize() cuts the caption anew whenever the size is set. A click is
 * noticed through the event with which the control asks for its next value; controlEventHandler
 * passes it to onOptionSelected and leaves the value to the toolbox.
 */
#include "framework/mac/MacRadioButton.h"

#include <algorithm>

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/ControlBounds.h"
#include "framework/mac/TextMetrics.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFString.h"
#include "platform/ui/Appearance.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<RadioButton> gRadioButtonCreator("radio");
}  // namespace

RadioButton::~RadioButton() {
    // Taken off before the control goes, so that no event reaches an object being destroyed.
    removeControlEventHandler();
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef RadioButton::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

::Rect RadioButton::controlRect() const {
    return control_bounds(getLocationRelativeToObject(mParent), mX, mY, mWidth, mHeight);
}

// Returns a string the caller must release, or null when the caption is empty or a string cannot
// be made.
CFStringRef RadioButton::copyAdjustedCaption() const {
    if (mCaption.empty()) return nullptr;
    CFStringRef whole = CFStringCreateWithWideString(mCaption);
    if (!whole) return nullptr;
    CFMutableStringRef cut = CFStringCreateMutableCopy(nullptr, 0, whole);
    CFRelease(whole);
    if (!cut) return nullptr;
    SInt32 mark = 0;
    GetThemeMetric(kThemeMetricRadioButtonWidth, &mark);
    // The round mark and a gap of 5 come off the width: with a mark of 18, a button 100 wide
    // leaves 77 for text. An unset width counts as 0 and gives a negative result, which the clamp
    // below raises to 0.
    const long width = (mWidth == kNotSet ? 0 : mWidth) - (mark + 5);
    TruncateThemeText(cut, kThemeSystemFont, kThemeStateActive,
                      SInt16(std::clamp<long>(width, 0, 32767)), truncEnd, nullptr);
    CFStringRef copy = CFStringCreateCopy(nullptr, cut);
    CFRelease(cut);
    return copy;
}

void RadioButton::create() {
    const ::Rect bounds = controlRect();
    CFStringRef title = copyAdjustedCaption();
    if (WindowRef window = getWindowRef())
        if (CreateRadioButtonControl(window, &bounds, title, 0, true, &mControl) != noErr)
            mControl = nullptr;
    if (mControl) {
        // Without this registration controlEventHandler would never hear of a click.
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
        IMacObject* parent = getParent<IMacObject>();
        // Done only for a parent that asks for it and has a control; otherwise the button stays
        // directly in the window.
        if (parent && parent->requiresEmbedding() && parent->getControlRef())
            EmbedControl(mControl, parent->getControlRef());
        SetControlData(mControl, kControlEntireControl, kControlSizeTag, sizeof size, &size);
    }
    if (title) CFRelease(title);
    // Shown last, when font, size and embedding are settled, and without drawing at once.
    if (mControl) SetControlVisibility(mControl, true, false);
    Object::create();
}

void RadioButton::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = controlRect();
    MoveControl(mControl, r.left, r.top);
    if (width == kNotSet || height == kNotSet) return;
    SizeControl(mControl, short(mWidth), short(mHeight));
    // The cut starts again from the full caption, so a button that grows gets back text it had
    // lost. With an empty caption the title is left alone.
    if (CFStringRef title = copyAdjustedCaption()) {
        SetControlTitleWithCFString(mControl, title);
        CFRelease(title);
    }
}

// Measures the full caption, not the cut one, and does not count the mark.
Size RadioButton::measureCaption() { return TextMetrics::measureString(mCaption); }

void RadioButton::setCheck(bool checked) {
    // Setting the value from code sends no toggle request, so onOptionSelected is not called for
    // it.
    if (mControl) SetControl32BitValue(mControl, checked ? 1 : 0);
}

// False without a control, and false for any value but 1, such as the mixed state.
bool RadioButton::isChecked() { return mControl && GetControl32BitValue(mControl) == 1; }

OSStatus RadioButton::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) == kEventClassControl &&
        GetEventKind(event) == kEventControlGetAutoToggleValue)
        onOptionSelected();
    // Left unhandled so that the toolbox still works out and sets the new value. It does so after
    // this returns, so during onOptionSelected the control still has its old value.
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
