/*
 * Shows a caption in a static text control in the parent's window, built in create and changed
 * afterwards through its control data and font style. Create also records whether the window is
 * compositing, and enable and disable depend on that: in a compositing window they recolour the
 * text, elsewhere they activate or deactivate the control. With no parent window there is no
 * control, and the methods that change it update the base object at most.
 */
#include "framework/mac/MacLabel.h"

#include "core/KVCharacters.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/ControlBounds.h"
#include "framework/mac/DrawingTraits.h"
#include "framework/mac/EventHandler.h"
#include "framework/mac/TextMetrics.h"
#include "platform/cf/CFBase.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/MacWindows.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {

ObjectCreator<Label> gLabelCreator("label");

ControlSize toolboxSize(IFrameworkObject::ControlSizes size) {
    if (size == IFrameworkObject::kSizeMini) return kControlSizeMini;
    return size == IFrameworkObject::kSizeSmall ? kControlSizeSmall : kControlSizeNormal;
}

}  // namespace

Label::~Label() {
    if (mControl) DisposeControl(mControl);
    mControl = nullptr;
}

WindowRef Label::parentWindow() const {
    auto* parent = dynamic_cast<IMacObject*>(mParent);
    return parent ? parent->getWindowRef() : nullptr;
}

::Rect Label::controlRect() const {
    return control_bounds(getLocationRelativeToObject(mParent), mX, mY, mWidth, mHeight);
}

unsigned short Label::disabledComponent(unsigned component, float alpha) {
    // The factor 257 spreads a byte over 16 bits, 255 becoming 65535, and alpha then darkens it
    // towards black: 217 at alpha 0.25 gives 55769 * 0.75 = 41826, the fraction dropped. Alpha
    // must lie between 0 and 1 for the result to fit.
    return (unsigned short)(double(component) * 257.0 * (1.0 - double(alpha)));
}

void Label::create() {
    CFStringRef text = CFStringCreateWithWideString(mCaption);
    const ::Rect bounds = controlRect();
    ControlFontStyleRec style{};
    style.flags = kControlUseJustMask;
    // Here -1 is flush right and 0 the system's default justification.
    style.just = getTextAlignment().isRight() ? -1 : 0;
    WindowRef window = parentWindow();
    if (window) CreateStaticTextControl(window, &bounds, text, &style, &mControl);
    WindowAttributes attributes = 0;
    if (window && GetWindowAttributes(window, &attributes) == noErr)
        mCompositing = attributes & kWindowCompositingAttribute;
    if (mControl) {
        const ControlSize size = toolboxSize(mControlSize);
        SetControlData(mControl, kControlEntireControl, kControlSizeTag, sizeof size, &size);
    }
    if (text) CFRelease(text);
    if (mControl) {
        const Boolean wrap = getTextAlignment().isWrap();
        SetControlData(mControl, kControlEntireControl, kControlStaticTextIsMultilineTag,
                       sizeof wrap, &wrap);
        // A value of -1 turns truncation off, as wrapped text runs on to further lines; 0 cuts a
        // single line at its end.
        const TruncCode trunc = wrap ? TruncCode(-1) : TruncCode(0);
        SetControlData(mControl, kControlEntireControl, kControlStaticTextTruncTag, sizeof trunc,
                       &trunc);
    }
    Framework::Label::create();
}

void Label::show() {
    if (mControl) ShowControl(mControl);
    Object::show();
}

void Label::hide() {
    if (mControl) HideControl(mControl);
    Object::hide();
}

void Label::enable() {
    Object::enable();
    if (!mControl) return;
    if (!mCompositing) {
        ActivateControl(mControl);
        return;
    }
    ControlFontStyleRec style{};
    // The current style is read first and written back whole, so the justification and size set
    // earlier survive the change of colour.
    GetControlFontStyle(mControl, &style);
    style.flags |= kControlUseForeColorMask;
    style.foreColor = RGBColor{0, 0, 0};
    SetControlFontStyle(mControl, &style);
}

void Label::disable() {
    Object::disable();
    if (!mControl) return;
    if (!mCompositing) {
        DeactivateControl(mControl);
        return;
    }
    unsigned long background = 0xD9D9D9;  // 217 each
    // The default is set again when the lookup fails, so that a value it may have left behind is
    // not used.
    if (!mDrawingTraits || !mDrawingTraits->getColor(background, IDrawingTraits::kBackground))
        background = 0xD9D9D9;
    ControlFontStyleRec style{};
    GetControlFontStyle(mControl, &style);
    style.flags |= kControlUseForeColorMask;
    style.foreColor = RGBColor{disabledComponent((background >> 16) & 0xFF, mDisabledAlpha),
                               disabledComponent((background >> 8) & 0xFF, mDisabledAlpha),
                               disabledComponent(background & 0xFF, mDisabledAlpha)};
    SetControlFontStyle(mControl, &style);
}

void Label::moveAndSize(long x, long y, long width, long height) {
    Object::moveAndSize(x, y, width, height);
    if (!mControl) return;
    const ::Rect r = controlRect();
    // With either size unset the control keeps the size it has and only moves.
    if (width == kNotSet || height == kNotSet)
        MoveControl(mControl, r.left, r.top);
    else
        SetControlBounds(mControl, &r);
}

Size Label::measureCaption() { return TextMetrics::measureString(mCaption); }

void Label::setCaption(const std::wstring& caption) {
    Object::setCaption(caption);
    if (!mControl) return;
    CFStringRef text = CFStringCreateWithWideString(caption);
    // The data is the string reference itself, so its address and size are passed, not those of
    // the characters.
    SetControlData(mControl, kControlEntireControl, kControlStaticTextCFStringTag, sizeof text,
                   &text);
    if (text) CFRelease(text);
    if (WindowRef window = parentWindow()) DrawControls(window);
}

void Label::setFontStyle(long size, long justification) {
    if (!mControl) return;
    ControlFontStyleRec style{};
    GetControlFontStyle(mControl, &style);
    style.just = SInt16(justification);
    style.flags |= kControlUseJustMask;
    // A negative size leaves the font size as it was; 0 or more replaces it, while the
    // justification is set either way.
    if (size >= 0) {
        style.size = SInt16(size);
        style.flags |= kControlUseSizeMask;
    }
    SetControlFontStyle(mControl, &style);
}

}  // namespace Vexlo::Lumivar::Framework::Mac
