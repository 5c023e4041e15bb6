/*
 * Runs an editable text field on a toolbox control and decides which keys reach it and when its
 * text is committed. create() makes and styles the control, then stores the object's address in
 * it, through which the static key filter finds its field. Typed characters go through
 * customKeyFilter, which asks the formatter; focus changes come in through controlEventHandler.
 * Both routes commit by calling notifyChanged. Most methods accept a missing control, as creation
 * can fail.
 */
#include "framework/mac/MacMaskedEdit.h"

#include "core/KVCharacters.h"
#include "core/KVStringUTF8.h"
#include "framework/FrameworkServices.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/ControlBounds.h"
#include "framework/mac/TextMetrics.h"
#include "platform/cf/CFBase.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<MaskedEdit> gMaskedEditCreator("masked-edit");

// Null until create() has stored the reference, in which case the key filter lets keys through
// untouched.
MaskedEdit* field_of(ControlRef control) {
    return control ? reinterpret_cast<MaskedEdit*>(GetControlReference(control)) : nullptr;
}
}  // namespace

MaskedEdit::~MaskedEdit() {
    // The handler is taken off while the control still exists, so a focus change caused by the
    // disposal cannot reach this object and commit a text.
    removeControlEventHandler();
    if (mKeyFilter) DisposeControlKeyFilterUPP(mKeyFilter);
    mKeyFilter = nullptr;
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef MaskedEdit::getWindowRef() {
    auto* parent = getParent<IMacObject>();
    return parent ? parent->getWindowRef() : nullptr;
}

::Rect MaskedEdit::controlRect() const {
    return control_bounds(getLocationRelativeToObject(mParent), mX, mY, mWidth, mHeight);
}

void MaskedEdit::create() {
    WindowRef window = getWindowRef();
    const ::Rect bounds = controlRect();
    CFStringRef text = CFStringCreateWithWideString(mCaption);
    if (window) CreateEditUnicodeTextControl(window, &bounds, text, false, nullptr, &mControl);
    if (text) CFRelease(text);
    if (mControl) {
        mKeyFilter = NewControlKeyFilterUPP(customKeyFilter);
        SetControlData(mControl, kControlEntireControl, kControlEditTextKeyFilterTag,
                       sizeof mKeyFilter, &mKeyFilter);
        const EventTypeSpec focus{kEventClassControl, kEventControlSetFocusPart};
        installControlEventHandler(1, &focus);
        ControlFontStyleRec style{};
        style.flags = kControlUseJustMask;
        const TextAlignment alignment = getTextAlignment();
        // These are the toolbox's justification codes: -2 left, -1 right, 1 centred. If none of
        // the three applies, the value stays 0, the default.
        if (alignment.isLeft()) style.just = -2;
        if (alignment.isRight()) style.just = -1;
        if (alignment.isCenter()) style.just = 1;
        ControlSize size = kControlSizeNormal;
        if (mControlSize == kSizeMini) {
            size = kControlSizeMini;
        } else if (mControlSize == kSizeSmall) {
            size = kControlSizeSmall;
            style.flags |= kControlUseFontMask;
            style.font = kControlFontSmallSystemFont;
        }
        // Font and size have to be set before the best rectangle is asked for, because the height
        // it returns depends on them.
        SetControlFontStyle(mControl, &style);
        SetControlData(mControl, kControlEntireControl, kControlSizeTag, sizeof size, &size);
        ::Rect best{0, 0, 0, 0};
        SInt16 baseline = 0;
        if (GetBestControlRect(mControl, &best, &baseline) == noErr &&
            best.bottom > best.top) {
            // Only the height is taken from the best rectangle; the width remains the layout's.
            // With bounds 60 wide and best.left at 10, right becomes 70. An empty or failed answer
            // leaves the bounds as they were.
            best.right = short(best.left + (bounds.right - bounds.left));
            SetControlBounds(mControl, &best);
        }
        // Made visible without being drawn at once; the window's next update paints it.
        SetControlVisibility(mControl, true, false);
        SetControlReference(mControl, reinterpret_cast<long>(this));
        if (mReadOnly) {
            const Boolean locked = true;
            SetControlData(mControl, kControlEntireControl, kControlEditTextLockedTag,
                           sizeof locked, &locked);
        }
    }
    Framework::MaskedEdit::create();
}

void MaskedEdit::postCreate() {
    Object::postCreate();
    // Focus is asked for only now, when create() has had its chance to make the control.
    if (mControl && getDefaultKeyboardFocus())
        SetKeyboardFocus(getWindowRef(), mControl, kControlEditTextPart);
}

void MaskedEdit::show() {
    if (mControl) ShowControl(mControl);
    Object::show();
}

void MaskedEdit::hide() {
    if (mControl) HideControl(mControl);
    Object::hide();
}

void MaskedEdit::enable() {
    Object::enable();
    if (mControl) ActivateControl(mControl);
}

void MaskedEdit::disable() {
    Object::disable();
    if (mControl) DeactivateControl(mControl);
}

void MaskedEdit::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = controlRect();
    MoveControl(mControl, r.left, r.top);
    // A call that leaves out either dimension only moves the field; size and text remain as they
    // are.
    if (width == kNotSet || height == kNotSet) return;
    SizeControl(mControl, short(mWidth), short(mHeight));
    // A clipped path follows the new width.
    if (IDataSource* source = getDataSource()) setText(represent(source, this));
}

Size MaskedEdit::measureCaption() {
    // An unset width counts as 0. The height is that of a single space, so an empty field still
    // measures one line high.
    return Size{mWidth == kNotSet ? 0 : mWidth, TextMetrics::measureString(L" ").height};
}

void MaskedEdit::setText(std::wstring text) {
    if (!mControl) return;
    CFStringRef string = CFStringCreateWithWideString(text);
    SetControlData(mControl, kControlEntireControl, kControlEditTextCFStringTag, sizeof string,
                   &string);
    if (string) CFRelease(string);
}

std::wstring MaskedEdit::getText() {
    CFStringRef string = nullptr;
    if (!mControl || GetControlData(mControl, kControlEntireControl, kControlEditTextCFStringTag,
                                    sizeof string, &string, nullptr) != noErr ||
        !string)
        return std::wstring();
    // The string handed out by the control belongs to the caller, so it is released once its text
    // has been converted.
    TKVStringUTF8 text;
    text.FromCFStringRef(string);
    CFRelease(string);
    return text;
}

bool MaskedEdit::validateStringLength(const std::wstring& text) const {
    // True when the text fits the field's width on one line, an exact fit included: 60 passes in a
    // field 60 wide, 61 does not. Empty text passes without being measured.
    return text.empty() || TextMetrics::measureString(text).width <= mWidth;
}

// The order of the tests matters. Enter (3), Return (13) and the up and down arrows (30 and 31)
// all lie below 32, so they must be picked out before the test that passes every other control
// character.
ControlKeyFilterResult MaskedEdit::customKeyFilter(ControlRef control, SInt16*, SInt16* charCode,
                                                   EventModifiers*) {
    MaskedEdit* field = field_of(control);
    if (!field || !charCode) return kControlKeyFilterPassKey;
    const unsigned char c = static_cast<unsigned char>(*charCode & 0xFF);
    if (c == 3 || c == 13) {
        // Commits before the focus is given up, and the key is blocked so that it never gets into
        // the text.
        field->notifyChanged();
        if (system_version() >= 0x1050) ClearKeyboardFocus(field->getWindowRef());
        return kControlKeyFilterBlockKey;
    }
    // The arrow is swallowed only if a step was made; otherwise it passes on and keeps its usual
    // effect in the field.
    if (c == 30) return field->stepUp() ? kControlKeyFilterBlockKey : kControlKeyFilterPassKey;
    if (c == 31) return field->stepDown() ? kControlKeyFilterBlockKey : kControlKeyFilterPassKey;
    // Backspace, Tab, left and right arrows and forward delete skip the formatter; otherwise a
    // filter that accepts only digits would also stop editing and moving between fields.
    if (c < 32 || c == 127) return kControlKeyFilterPassKey;
    auto* filter = field->GetFormatter<IMaskedEditDataFilter>();
    // Without a formatter of this kind every printable character is accepted.
    if (filter && !filter->inputFilter(wchar_t(*charCode))) return kControlKeyFilterBlockKey;
    return kControlKeyFilterPassKey;
}

OSStatus MaskedEdit::controlEventHandler(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl ||
        GetEventKind(event) != kEventControlSetFocusPart)
        return eventNotHandledErr;
    // Starts as an ordinary part, which is not among the codes that commit. Focus arriving at a
    // definite part of the field means it is being entered, so nothing is committed then.
    ControlPartCode part = 1;
    if (GetEventParameter(event, kEventParamControlPart, typeControlPartCode, nullptr,
                          sizeof part, nullptr, &part) == noErr &&
        (part == kControlFocusNoPart || part == kControlFocusNextPart ||
         part == kControlFocusPrevPart))
        notifyChanged();
    // Returned after a commit too, so that the control's own handler still carries out the focus
    // change.
    return eventNotHandledErr;
}

}  // namespace Vexlo::Lumivar::Framework::Mac
