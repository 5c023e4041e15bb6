// Static text, Unicode edit text over TextEdit, separators and group boxes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/UTF8.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/TextEdit.h"

namespace {

enum : SInt16 {
    kStaticTextKind = 288,  // definition numbers GetControlKind answers
    kEditTextKind = 912,
    kSeparatorKind = 144,
    kGroupBoxKind = 160,
};

// The caller owns the new string: the drawing and measuring code releases it after use, and
// get_text hands it on to its own caller.
CFStringRef cf_of(const std::string& s) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()),
                                   CFIndex(s.size()), kCFStringEncodingUTF8, false);
}

ControlFontStyleRec style_of(ControlRef c) {
    ControlFontStyleRec s{};
    GetControlFontStyle(c, &s);
    return s;
}

// The theme font of a control's size and font style.
ThemeFontID font_of(ControlRef c) {
    ControlSize size = kControlSizeNormal;
    GetControlData(c, kControlEntireControl, kControlSizeTag, sizeof size, &size, nullptr);
    const ControlFontStyleRec s = style_of(c);
    // A font named in the style comes first, then a size, then the control's own size. A font
    // number that is none of these four falls through to the size test.
    if (s.flags & kControlUseFontMask) {
        if (s.font == kControlFontSmallSystemFont) return kThemeSmallSystemFont;
        if (s.font == kControlFontSmallBoldSystemFont) return kThemeSmallEmphasizedSystemFont;
        if (s.font == kControlFontMiniSystemFont) return kThemeMiniSystemFont;
        if (s.font == kControlFontViewSystemFont) return kThemeViewsFont;
    }
    if (s.flags & kControlUseSizeMask) {
        // The theme font nearest the size asked for.
        short best = 0, bestSize = 0;
        const ThemeFontID fonts[] = {kThemeSystemFont, kThemeSmallSystemFont, kThemeMiniSystemFont};
        // The strict comparison keeps the earlier font on a tie. If the three sizes were 13, 11
        // and 9 and 10 was asked for, the distances are 3, 1 and 1, and the small system font
        // stays.
        for (ThemeFontID f : fonts) {
            short family = 0, sz = 0;
            Style st = 0;
            if (GetThemeFontMetrics(f, &family, &sz, &st) &&
                (!bestSize || std::abs(sz - s.size) < std::abs(bestSize - s.size)))
                best = short(f), bestSize = sz;
        }
        if (bestSize) return ThemeFontID(best);
    }
    return size == kControlSizeSmall  ? kThemeSmallSystemFont
           : size == kControlSizeMini ? kThemeMiniSystemFont
                                      : kThemeSystemFont;
}

template <typename T>
OSErr put(const T& value, Size bufferSize, void* buffer, Size* actual) {
    // The needed size is given before the buffer is checked, so a caller with a null buffer still
    // learns it, though the result is paramErr.
    if (actual) *actual = Size(sizeof(T));
    if (!buffer || bufferSize < Size(sizeof(T))) return paramErr;
    std::memcpy(buffer, &value, sizeof(T));
    return noErr;
}
template <typename T>
OSErr take(T* value, Size size, const void* data) {
    // Stricter than put: the size must match exactly. On failure the target keeps its old value,
    // which lets SetData read straight into a field.
    if (!data || size != Size(sizeof(T))) return paramErr;
    std::memcpy(value, data, sizeof(T));
    return noErr;
}

// Text data by either tag: UTF-8 bytes, or a CoreFoundation string (got as a new one).
OSErr set_text(std::string* text, ResType tag, Size size, const void* data) {
    // Edit text passes its own tags here and to get_text, so its text tag must have the same value
    // as the static one; another tag is read as a CFStringRef.
    if (tag == kControlStaticTextTextTag) {
        if (size < 0 || (size && !data)) return paramErr;
        text->assign(static_cast<const char*>(data), size_t(size));
        return noErr;
    }
    CFStringRef s = nullptr;
    if (OSErr err = take(&s, size, data)) return err;
    *text = UTF8OfCFString(s);
    return noErr;
}
OSErr get_text(const std::string& text, ResType tag, Size bufferSize, void* buffer,
               Size* actual) {
    if (tag == kControlStaticTextTextTag) {
        if (actual) *actual = Size(text.size());
        // The byte count has no terminator. Text that does not fit is refused whole, not cut
        // short.
        if (!buffer || bufferSize < Size(text.size())) return paramErr;
        std::memcpy(buffer, text.data(), text.size());
        return noErr;
    }
    if (actual) *actual = Size(sizeof(CFStringRef));
    if (!buffer || bufferSize < Size(sizeof(CFStringRef))) return paramErr;
    // Made after the buffer test, so that a refused call leaves no string without an owner. The
    // caller must release it.
    CFStringRef s = cf_of(text);
    std::memcpy(buffer, &s, sizeof s);
    return noErr;
}

// The text itself is kept as the control's title, so Draw, GetData and Best read it afresh. The
// object holds just the wrap and truncation settings.
class StaticText : public ControlKind {
public:
    void Draw(ControlRef c, const Rect& b, bool dim) override {
        const ControlFontStyleRec s = style_of(c);
        UInt32 colour = dim ? 0x7F7F7F : 0x000000;
        // A colour in the style replaces the dimmed grey as well as the black. The high byte of
        // each 16-bit part is kept: red 0x8000, green 0x4000 and blue 0xFFFF give 0x8040FF.
        if (s.flags & kControlUseForeColorMask)
            colour = (UInt32(s.foreColor.red >> 8) << 16) | (UInt32(s.foreColor.green >> 8) << 8) |
                     UInt32(s.foreColor.blue >> 8);
        const SInt16 just = (s.flags & kControlUseJustMask) ? s.just : SInt16(teFlushDefault);
        const ThemeFontID font = font_of(c);
        CFStringRef text = cf_of(ControlTitleUTF8(c));
        if (!multiline_ && trunc_ == truncMiddle) {
            // Truncation edits the string in place, so it needs a mutable copy; 0 sets no length
            // limit. The copy then takes the original's place, which leaves one string for the
            // release at the end on either path.
            CFMutableStringRef cut = CFStringCreateMutableCopy(nullptr, 0, text);
            TruncateThemeText(cut, font, kThemeStateActive, SInt16(b.right - b.left), truncMiddle,
                              nullptr);
            CFRelease(text);
            text = cut;
        }
        DrawThemeTextBoxInColour(text, font, colour, multiline_, &b, just, nullptr);
        CFRelease(text);
    }
    OSErr SetData(ControlRef c, ResType tag, Size size, const void* data) override {
        switch (tag) {
            case kControlStaticTextTextTag:
            case kControlStaticTextCFStringTag: {
                std::string text;
                if (OSErr err = set_text(&text, tag, size, data)) return err;
                SetControlTitleUTF8(c, text);
                return noErr;
            }
            case kControlStaticTextIsMultilineTag: {
                Boolean on = false;
                if (OSErr err = take(&on, size, data)) return err;
                multiline_ = on;
                return noErr;
            }
            case kControlStaticTextTruncTag:
                return take(&trunc_, size, data);
            default:
                return errDataNotSupported;
        }
    }
    OSErr GetData(ControlRef c, ResType tag, Size bufferSize, void* buffer,
                  Size* actual) override {
        switch (tag) {
            case kControlStaticTextTextTag:
            case kControlStaticTextCFStringTag:
                return get_text(ControlTitleUTF8(c), tag, bufferSize, buffer, actual);
            case kControlStaticTextIsMultilineTag:
                return put(Boolean(multiline_), bufferSize, buffer, actual);
            case kControlStaticTextTruncTag:
                return put(trunc_, bufferSize, buffer, actual);
            default:
                return errDataNotSupported;
        }
    }
    bool Best(ControlRef c, Rect* best, SInt16* baseline) override {
        CFStringRef text = cf_of(ControlTitleUTF8(c));
        // A Point has its vertical part first. The width of best goes in as the width to wrap at,
        // and the measured size comes back in its place.
        Point size{0, short(best->right - best->left)};
        SInt16 base = 0;
        GetThemeTextDimensions(text, font_of(c), kThemeStateActive, multiline_, &size, &base);
        CFRelease(text);
        // A single line fits the box to its text: with left at 10 and a measured width of 64,
        // right becomes 74. Wrapped text keeps the width it was measured for.
        if (!multiline_) best->right = short(best->left + size.h);
        best->bottom = short(best->top + size.v);
        if (baseline) *baseline = base;
        return true;
    }

private:
    bool multiline_ = false;
    TruncCode trunc_ = truncEnd;
};

// The text has two homes. text_ holds it until the TextEdit record exists; from then on the
// record's copy is the current one, since typing changes that alone. text() picks between them,
// and SetData writes both.
class EditText : public ControlKind {
public:
    explicit EditText(std::string text) : text_(std::move(text)) {}
    ~EditText() override {
        // The blink timer holds the raw record handle, so it must go before the record does.
        Blink(false);
        TEDispose(te_);
    }

    void Draw(ControlRef c, const Rect& b, bool dim) override {
        RGBColor frame{0x8000, 0x8000, 0x8000};
        if (!dim) frame = RGBColor{0x4000, 0x4000, 0x4000};
        RGBForeColor(&frame);
        FrameRect(&b);
        // The ring lies one pixel inside the frame. The record's box starts three pixels in, so
        // the erasing done by TEUpdate touches neither.
        if (focused_) {
            Rect ring = b;
            InsetRect(&ring, 1, 1);
            const RGBColor blue{0x3000, 0x6000, 0xE000};
            RGBForeColor(&blue);
            FrameRect(&ring);
        }
        // TEUpdate sets font and mode but no colour; without this the text would take the colour
        // of the frame or ring.
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
        if (TEHandle te = record(c)) TEUpdate(&b, te);
    }
    ControlPartCode Hit(ControlRef, const Rect&, Point) override { return kControlEditTextPart; }
    ControlPartCode Track(ControlRef c, const Rect&, Point start, EventModifiers mods) override {
        // The click comes second, because TEUpdate inverts a selection just in an active record.
        // TEClick then follows the mouse until the button is released.
        SetKeyboardFocus(GetControlOwner(c), c, kControlEditTextPart);
        if (TEHandle te = record(c)) TEClick(start, (mods & shiftKey) != 0, te);
        return kControlEditTextPart;
    }
    bool TakesFocus() const override { return true; }
    void Focus(ControlRef c, bool on) override {
        // Set before record(), which activates a newly made record if it finds the field focused;
        // TEActivate then returns at once. Blink comes last, as it does nothing without a record.
        focused_ = on;
        if (TEHandle te = record(c)) on ? TEActivate(te) : TEDeactivate(te);
        Blink(on);
    }
    // True means that the key is used up, false leaves it to the window. The order matters:
    // command keys go round the filter, and the filter sees Return, Tab and the like before they
    // are passed on.
    bool Key(ControlRef c, UInt8 keyCode, UInt8 charCode, UInt32 unicode,
             EventModifiers mods) override {
        // The command keys but select-all are the window's; select-all is no typing to filter.
        if (mods & cmdKey) {
            if (!TETakesCommandKey(charCode, UInt16(mods))) return false;
            if (TEHandle te = record(c)) TEKeyWithModifiers(charCode, UInt16(mods), te);
            return true;
        }
        if (filter_) {
            // The filter works on copies. The character and modifiers it leaves are taken up
            // below, so it can turn one key into another; a key it blocks counts as handled.
            SInt16 code = keyCode, ch = charCode;
            EventModifiers m = mods;
            if (filter_(c, &code, &ch, &m) == kControlKeyFilterBlockKey) return true;
            charCode = UInt8(ch);
            mods = m;
        }
        // Return, Enter, Escape, Tab and the up and down arrows are the window's.
        if (charCode == '\r' || charCode == 0x03 || charCode == 0x1B || charCode == '\t' ||
            charCode == 0x1E || charCode == 0x1F)
            return false;
        // Forward delete, 0x7F, counts as an edit through the 0x20 test. A character beyond ASCII
        // is known by its unicode value, as charCode has one byte.
        const bool edits = unicode >= 0x80 || charCode >= 0x20 || charCode == 0x08;
        // The arrows, Home and End.
        const bool moves = charCode == 0x1C || charCode == 0x1D || charCode == 0x01 || charCode == 0x04;
        if (!edits && !moves) return false;
        if (locked_ && edits) return true;  // shown, never changed
        TEHandle te = record(c);
        if (!te) return true;
        // TEKeyWithModifiers types one byte, so a longer character is inserted as UTF-8 after the
        // selection it replaces is deleted. For U+00E9, n is 2 and the bytes are C3 A9. If nothing
        // can be encoded, the selection stays.
        if (unicode >= 0x80) {
            UInt8 bytes[4];
            const int n = UTF8Encode(unicode, bytes);
            if (n > 0) {
                TEDelete(te);
                TEInsert(bytes, n, te);
            }
        } else {
            TEKeyWithModifiers(charCode, UInt16(mods), te);
        }
        return true;
    }
    OSErr SetData(ControlRef c, ResType tag, Size size, const void* data) override {
        switch (tag) {
            case kControlEditTextTextTag:
            case kControlEditTextCFStringTag: {
                std::string text;
                if (OSErr err = set_text(&text, tag, size, data)) return err;
                text_ = text;
                if (te_) TESetText(text_.data(), long(text_.size()), te_);
                return noErr;
            }
            case kControlEditTextKeyFilterTag:
                return take(&filter_, size, data);
            case kControlEditTextLockedTag: {
                Boolean on = false;
                if (OSErr err = take(&on, size, data)) return err;
                locked_ = on;
                return noErr;
            }
            case kControlEditTextSelectionTag: {
                ControlEditTextSelectionRec sel{};
                if (OSErr err = take(&sel, size, data)) return err;
                // Offsets are bytes and TESetSelect clamps them: in a text of 5 bytes, 0 to 32767
                // selects 0 to 5.
                if (TEHandle te = record(c)) TESetSelect(sel.selStart, sel.selEnd, te);
                return noErr;
            }
            default:
                return errDataNotSupported;
        }
    }
    OSErr GetData(ControlRef c, ResType tag, Size bufferSize, void* buffer,
                  Size* actual) override {
        switch (tag) {
            case kControlEditTextTextTag:
            case kControlEditTextCFStringTag:
                return get_text(text(), tag, bufferSize, buffer, actual);
            case kControlEditTextKeyFilterTag:
                return put(filter_, bufferSize, buffer, actual);
            case kControlEditTextLockedTag:
                return put(Boolean(locked_), bufferSize, buffer, actual);
            case kControlEditTextSelectionTag: {
                ControlEditTextSelectionRec sel{};
                if (TEHandle te = record(c)) sel = {(*te)->selStart, (*te)->selEnd};
                return put(sel, bufferSize, buffer, actual);
            }
            default:
                return errDataNotSupported;
        }
    }
    bool Best(ControlRef c, Rect* best, SInt16* baseline) override {
        short family = 0, size = 0;
        Style style = 0;
        GetThemeFontMetrics(font_of(c), &family, &size, &style);
        FontInfo fi;
        QDFontInfoFor(family, size, style, &fi);
        // One line of text plus the three pixels that record() takes off at top and bottom; the
        // width is left as given. With ascent 12, descent 3 and no leading the height is 21, and
        // the baseline is -6, counted up from the bottom edge.
        best->bottom = short(best->top + fi.ascent + fi.descent + fi.leading + 6);
        if (baseline) *baseline = SInt16(-(fi.descent + 3));
        return true;
    }

private:
    // The focused field's caret blinks at the caret time.
    void Blink(bool on) {
        // The old timer goes first, so repeated calls leave at most one running.
        if (blink_) RemoveEventLoopTimer(blink_);
        blink_ = nullptr;
        if (!on || !te_) return;
        // The caret time is in ticks of a sixtieth of a second and the timer wants seconds: 30
        // ticks make 0.5.
        const double every = double(GetCaretTime()) / 60.0;
        // The timer gets the record, not this object. te_ is not replaced once made, so the handle
        // holds until the destructor stops the timer.
        InstallEventLoopTimer(
            GetMainEventLoop(), every, every,
            [](EventLoopTimerRef, void* te) { TEIdle(static_cast<TEHandle>(te)); }, te_, &blink_);
    }
    std::string text() const { return te_ ? (*te_)->text : text_; }
    // The record over the control's box in its window's port, made when first needed.
    TEHandle record(ControlRef c) {
        WindowRef w = GetControlOwner(c);
        // Without a window no record can be made; one made earlier is returned with its old box,
        // else null, which callers must test for.
        if (!w) return te_;
        // Worked out on each call and stored in the record below, so the text follows a control
        // that was moved or resized.
        Rect box = ControlWindowRect(c);
        InsetRect(&box, 3, 3);
        if (!te_) {
            // TENew copies port, font and size from the current port, so these are set first. The
            // previous port is put back even when TENew fails.
            GrafPtr saved = CurrentPort();
            SetPortWindowPort(w);
            short family = 0, size = 0;
            Style style = 0;
            GetThemeFontMetrics(font_of(c), &family, &size, &style);
            TextFont(family);
            TextSize(size);
            te_ = TENew(&box, &box);
            SetPort(saved);
            if (!te_) return nullptr;
            TESetText(text_.data(), long(text_.size()), te_);
            if (focused_) TEActivate(te_);
        }
        (*te_)->destRect = (*te_)->viewRect = box;
        return te_;
    }
    std::string text_;
    TEHandle te_ = nullptr;
    EventLoopTimerRef blink_ = nullptr;
    ControlKeyFilterUPP filter_ = nullptr;
    bool locked_ = false, focused_ = false;
};

class Separator : public ControlKind {
public:
    void Draw(ControlRef, const Rect& b, bool) override {
        const RGBColor grey{0xA000, 0xA000, 0xA000};
        RGBForeColor(&grey);
        // The longer side gives the direction, and a square counts as horizontal.
        if (b.right - b.left >= b.bottom - b.top) {
            const short v = short((b.top + b.bottom) / 2);
            MoveTo(b.left, v);
            // The pen marks the pixel to the right of and below its point, so the last column
            // inside a right edge of 200 is 199.
            LineTo(short(b.right - 1), v);
        } else {
            const short h = short((b.left + b.right) / 2);
            MoveTo(h, b.top);
            LineTo(h, short(b.bottom - 1));
        }
    }
};

class GroupBox : public ControlKind {
public:
    explicit GroupBox(bool primary) : primary_(primary) {}
    bool Embeds() const override { return true; }
    void Draw(ControlRef c, const Rect& b, bool dim) override {
        const std::string title = ControlTitleUTF8(c);
        Rect frame = b;
        // Half the height of the 16-pixel label, so the title sits across the top edge of the
        // frame.
        if (!title.empty()) frame.top = short(frame.top + 8);
        const RGBColor edge = primary_ ? RGBColor{0x9000, 0x9000, 0x9000}
                                       : RGBColor{0xB800, 0xB800, 0xB800};
        RGBForeColor(&edge);
        FrameRect(&frame);
        if (title.empty()) return;
        Rect label{b.top, short(b.left + 8), short(b.top + 16), b.right};
        // The label is 4 pixels wider than the text but stops 8 short of the right edge. In a box
        // from 0 to 200, a title 60 wide gives 8 to 72; one 300 wide stops at 192.
        label.right = short(std::min<int>(b.right - 8,
                                          label.left + ThemeFontTextWidth(kThemeSmallSystemFont,
                                                                          title) + 4));
        // Clears the frame line behind the title, so it must follow FrameRect and precede the
        // text.
        EraseRect(&label);
        CFStringRef text = cf_of(title);
        DrawThemeTextBox(text, kThemeSmallSystemFont, dim ? kThemeStateInactive : kThemeStateActive,
                         false, &label, teCenter, nullptr);
        CFRelease(text);
    }

private:
    bool primary_;
};

// The caller must have ruled out a null out. A control that could not be made is stored as null
// and answered with paramErr.
OSStatus finish(ControlRef c, ControlRef* out) {
    *out = c;
    return c ? noErr : paramErr;
}

}  // namespace

OSStatus CreateStaticTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* out) {
    if (!out) return paramErr;
    ControlRef c = MakeKindControl(window, bounds, kStaticTextKind, std::make_unique<StaticText>());
    if (c) {
        SetControlTitleUTF8(c, UTF8OfCFString(text));
        if (style) SetControlFontStyle(c, style);
    }
    return finish(c, out);
}

OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text,
                                      Boolean isPassword, const ControlFontStyleRec* style,
                                      ControlRef* out) {
    if (!out) return paramErr;
    *out = nullptr;
    // A password field would have to keep its text off the screen; none is asked for.
    if (isPassword) return paramErr;
    // The text goes into the EditText object; the control's title is not set here, unlike that of
    // static text and group boxes.
    ControlRef c = MakeKindControl(window, bounds, kEditTextKind,
                                   std::make_unique<EditText>(UTF8OfCFString(text)));
    if (c && style) SetControlFontStyle(c, style);
    return finish(c, out);
}

OSStatus CreateSeparatorControl(WindowRef window, const Rect* bounds, ControlRef* out) {
    if (!out) return paramErr;
    return finish(MakeKindControl(window, bounds, kSeparatorKind, std::make_unique<Separator>()),
                  out);
}

OSStatus CreateGroupBoxControl(WindowRef window, const Rect* bounds, CFStringRef title,
                               Boolean primary, ControlRef* out) {
    if (!out) return paramErr;
    ControlRef c =
        MakeKindControl(window, bounds, kGroupBoxKind, std::make_unique<GroupBox>(primary));
    if (c) SetControlTitleUTF8(c, UTF8OfCFString(title));
    return finish(c, out);
}
