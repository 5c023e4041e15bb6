/*
 * Turns Qt key codes, text and modifier flags into toolbox key codes, characters and modifier
 * bits, and back, by searching one constant table. MacKeyFromQt finds a key's row, takes the row's
 * fixed character or works one out from the text, and then reduces it to 8 bits. QtKeyForMacKey
 * searches the same table by toolbox code, so the order of the rows matters in both directions. No
 * state is kept between calls.
 */
#include "platform/events/KeyMapping_qt.h"

#include "platform/cf/CFString.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"

namespace {

struct Row {
    int qt;
    // Tells apart keys that Qt gives one code in two places: Key_1 with false is the digit row's
    // key, with true the keypad's.
    bool keypad;
    UInt8 code;
    UInt8 ch;  // 0: the character comes from the key's text
};

// One row a key. Shifted symbols sit on the key of their unshifted one.
constexpr Row kKeys[] = {
    {Qt::Key_A, false, kVK_ANSI_A, 0},
    {Qt::Key_B, false, kVK_ANSI_B, 0},
    {Qt::Key_C, false, kVK_ANSI_C, 0},
    {Qt::Key_D, false, kVK_ANSI_D, 0},
    {Qt::Key_E, false, kVK_ANSI_E, 0},
    {Qt::Key_F, false, kVK_ANSI_F, 0},
    {Qt::Key_G, false, kVK_ANSI_G, 0},
    {Qt::Key_H, false, kVK_ANSI_H, 0},
    {Qt::Key_I, false, kVK_ANSI_I, 0},
    {Qt::Key_J, false, kVK_ANSI_J, 0},
    {Qt::Key_K, false, kVK_ANSI_K, 0},
    {Qt::Key_L, false, kVK_ANSI_L, 0},
    {Qt::Key_M, false, kVK_ANSI_M, 0},
    {Qt::Key_N, false, kVK_ANSI_N, 0},
    {Qt::Key_O, false, kVK_ANSI_O, 0},
    {Qt::Key_P, false, kVK_ANSI_P, 0},
    {Qt::Key_Q, false, kVK_ANSI_Q, 0},
    {Qt::Key_R, false, kVK_ANSI_R, 0},
    {Qt::Key_S, false, kVK_ANSI_S, 0},
    {Qt::Key_T, false, kVK_ANSI_T, 0},
    {Qt::Key_U, false, kVK_ANSI_U, 0},
    {Qt::Key_V, false, kVK_ANSI_V, 0},
    {Qt::Key_W, false, kVK_ANSI_W, 0},
    {Qt::Key_X, false, kVK_ANSI_X, 0},
    {Qt::Key_Y, false, kVK_ANSI_Y, 0},
    {Qt::Key_Z, false, kVK_ANSI_Z, 0},
    {Qt::Key_0, false, kVK_ANSI_0, 0},
    {Qt::Key_1, false, kVK_ANSI_1, 0},
    {Qt::Key_2, false, kVK_ANSI_2, 0},
    {Qt::Key_3, false, kVK_ANSI_3, 0},
    {Qt::Key_4, false, kVK_ANSI_4, 0},
    {Qt::Key_5, false, kVK_ANSI_5, 0},
    {Qt::Key_6, false, kVK_ANSI_6, 0},
    {Qt::Key_7, false, kVK_ANSI_7, 0},
    {Qt::Key_8, false, kVK_ANSI_8, 0},
    {Qt::Key_9, false, kVK_ANSI_9, 0},
    {Qt::Key_ParenRight, false, kVK_ANSI_0, 0},
    {Qt::Key_Exclam, false, kVK_ANSI_1, 0},
    {Qt::Key_At, false, kVK_ANSI_2, 0},
    {Qt::Key_NumberSign, false, kVK_ANSI_3, 0},
    {Qt::Key_Dollar, false, kVK_ANSI_4, 0},
    {Qt::Key_Percent, false, kVK_ANSI_5, 0},
    {Qt::Key_AsciiCircum, false, kVK_ANSI_6, 0},
    {Qt::Key_Ampersand, false, kVK_ANSI_7, 0},
    {Qt::Key_Asterisk, false, kVK_ANSI_8, 0},
    {Qt::Key_ParenLeft, false, kVK_ANSI_9, 0},
    {Qt::Key_Minus, false, kVK_ANSI_Minus, 0},
    {Qt::Key_Underscore, false, kVK_ANSI_Minus, 0},
    {Qt::Key_Equal, false, kVK_ANSI_Equal, 0},
    {Qt::Key_Plus, false, kVK_ANSI_Equal, 0},
    {Qt::Key_BracketLeft, false, kVK_ANSI_LeftBracket, 0},
    {Qt::Key_BraceLeft, false, kVK_ANSI_LeftBracket, 0},
    {Qt::Key_BracketRight, false, kVK_ANSI_RightBracket, 0},
    {Qt::Key_BraceRight, false, kVK_ANSI_RightBracket, 0},
    {Qt::Key_Backslash, false, kVK_ANSI_Backslash, 0},
    {Qt::Key_Bar, false, kVK_ANSI_Backslash, 0},
    {Qt::Key_Semicolon, false, kVK_ANSI_Semicolon, 0},
    {Qt::Key_Colon, false, kVK_ANSI_Semicolon, 0},
    {Qt::Key_Apostrophe, false, kVK_ANSI_Quote, 0},
    {Qt::Key_QuoteDbl, false, kVK_ANSI_Quote, 0},
    {Qt::Key_Comma, false, kVK_ANSI_Comma, 0},
    {Qt::Key_Less, false, kVK_ANSI_Comma, 0},
    {Qt::Key_Period, false, kVK_ANSI_Period, 0},
    {Qt::Key_Greater, false, kVK_ANSI_Period, 0},
    {Qt::Key_Slash, false, kVK_ANSI_Slash, 0},
    {Qt::Key_Question, false, kVK_ANSI_Slash, 0},
    {Qt::Key_QuoteLeft, false, kVK_ANSI_Grave, 0},
    {Qt::Key_AsciiTilde, false, kVK_ANSI_Grave, 0},
    {Qt::Key_Space, false, kVK_Space, kSpaceCharCode},
    {Qt::Key_Return, false, kVK_Return, kReturnCharCode},
    {Qt::Key_Enter, true, kVK_ANSI_KeypadEnter, kEnterCharCode},
    {Qt::Key_Tab, false, kVK_Tab, kTabCharCode},
    {Qt::Key_Backtab, false, kVK_Tab, kTabCharCode},
    {Qt::Key_Backspace, false, kVK_Delete, kBackspaceCharCode},
    {Qt::Key_Escape, false, kVK_Escape, kEscapeCharCode},
    {Qt::Key_Delete, false, kVK_ForwardDelete, kDeleteCharCode},
    {Qt::Key_Home, false, kVK_Home, kHomeCharCode},
    {Qt::Key_End, false, kVK_End, kEndCharCode},
    {Qt::Key_PageUp, false, kVK_PageUp, kPageUpCharCode},
    {Qt::Key_PageDown, false, kVK_PageDown, kPageDownCharCode},
    {Qt::Key_Help, false, kVK_Help, kHelpCharCode},
    {Qt::Key_Insert, false, kVK_Help, kHelpCharCode},
    {Qt::Key_Left, false, kVK_LeftArrow, kLeftArrowCharCode},
    {Qt::Key_Right, false, kVK_RightArrow, kRightArrowCharCode},
    {Qt::Key_Up, false, kVK_UpArrow, kUpArrowCharCode},
    {Qt::Key_Down, false, kVK_DownArrow, kDownArrowCharCode},
    {Qt::Key_Clear, true, kVK_ANSI_KeypadClear, kClearCharCode},
    {Qt::Key_F1, false, kVK_F1, kFunctionKeyCharCode},
    {Qt::Key_F2, false, kVK_F2, kFunctionKeyCharCode},
    {Qt::Key_F3, false, kVK_F3, kFunctionKeyCharCode},
    {Qt::Key_F4, false, kVK_F4, kFunctionKeyCharCode},
    {Qt::Key_F5, false, kVK_F5, kFunctionKeyCharCode},
    {Qt::Key_F6, false, kVK_F6, kFunctionKeyCharCode},
    {Qt::Key_F7, false, kVK_F7, kFunctionKeyCharCode},
    {Qt::Key_F8, false, kVK_F8, kFunctionKeyCharCode},
    {Qt::Key_F9, false, kVK_F9, kFunctionKeyCharCode},
    {Qt::Key_F10, false, kVK_F10, kFunctionKeyCharCode},
    {Qt::Key_F11, false, kVK_F11, kFunctionKeyCharCode},
    {Qt::Key_F12, false, kVK_F12, kFunctionKeyCharCode},
    {Qt::Key_F13, false, kVK_F13, kFunctionKeyCharCode},
    {Qt::Key_F14, false, kVK_F14, kFunctionKeyCharCode},
    {Qt::Key_F15, false, kVK_F15, kFunctionKeyCharCode},
    {Qt::Key_0, true, kVK_ANSI_Keypad0, 0},
    {Qt::Key_1, true, kVK_ANSI_Keypad1, 0},
    {Qt::Key_2, true, kVK_ANSI_Keypad2, 0},
    {Qt::Key_3, true, kVK_ANSI_Keypad3, 0},
    {Qt::Key_4, true, kVK_ANSI_Keypad4, 0},
    {Qt::Key_5, true, kVK_ANSI_Keypad5, 0},
    {Qt::Key_6, true, kVK_ANSI_Keypad6, 0},
    {Qt::Key_7, true, kVK_ANSI_Keypad7, 0},
    {Qt::Key_8, true, kVK_ANSI_Keypad8, 0},
    {Qt::Key_9, true, kVK_ANSI_Keypad9, 0},
    {Qt::Key_Period, true, kVK_ANSI_KeypadDecimal, 0},
    {Qt::Key_Asterisk, true, kVK_ANSI_KeypadMultiply, 0},
    {Qt::Key_Plus, true, kVK_ANSI_KeypadPlus, 0},
    {Qt::Key_Minus, true, kVK_ANSI_KeypadMinus, 0},
    {Qt::Key_Slash, true, kVK_ANSI_KeypadDivide, 0},
    {Qt::Key_Equal, true, kVK_ANSI_KeypadEquals, 0},
    {Qt::Key_Return, true, kVK_ANSI_KeypadEnter, kEnterCharCode},
};

// An exact match on key and keypad flag wins wherever it stands in the table. Failing that, the
// first row with the key is taken, whatever its flag: Key_Home reported from the keypad still
// finds the Home row, and Key_Enter without the flag still finds the keypad's Enter. Null means
// that no row has the key at all.
const Row* Find(int qtKey, bool keypad) {
    const Row* loose = nullptr;
    for (const Row& r : kKeys) {
        if (r.qt != qtKey) continue;
        if (r.keypad == keypad) return &r;
        if (!loose) loose = &r;
    }
    return loose;
}

// The first character of the window system's text, whole: a surrogate pair is one code point.
UInt32 FirstCodePoint(const QString& text) {
    if (text.isEmpty()) return 0;
    const QChar a = text.at(0);
    if (a.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(a, text.at(1));
    // An unpaired surrogate comes back as its own 16-bit value.
    return a.unicode();
}

// The character of a key in the system's 8-bit encoding; 0 when it has none there.
UInt8 EightBit(UInt32 unicode) {
    // ASCII is the same in MacRoman, so the common keys need no string conversion.
    if (unicode < 0x80) return UInt8(unicode);
    // Must come before the cast to UniChar, which would cut the value to 16 bits and convert some
    // other character.
    if (unicode > 0xFFFF) return 0;
    UniChar u = UniChar(unicode);
    CFStringRef s = CFStringCreateWithCharacters(nullptr, &u, 1);
    if (!s) return 0;
    char buf[8] = {};
    // A character that MacRoman lacks makes the conversion fail, which gives 0 below. One that it
    // has fills a single byte: U+00E9 (e with an acute accent) becomes 0x8E.
    const bool ok = CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingMacRoman);
    CFRelease(s);
    return ok ? UInt8(buf[0]) : 0;
}

}  // namespace

// Each flag is tested by itself, so combinations carry over: Ctrl with Shift gives cmdKey |
// shiftKey. Qt flags without a counterpart here, such as the keypad flag, are dropped.
UInt32 MacModifiersFromQt(Qt::KeyboardModifiers m) {
    UInt32 r = 0;
    if (m & Qt::ControlModifier) r |= cmdKey;
    if (m & Qt::AltModifier) r |= optionKey;
    if (m & Qt::ShiftModifier) r |= shiftKey;
    if (m & Qt::MetaModifier) r |= controlKey;
    return r;
}

// The mirror of MacModifiersFromQt for the same four modifiers; the two must be changed together.
// Other bits, alphaLock among them, are lost, as Qt's modifier flags have no caps lock.
Qt::KeyboardModifiers QtModifiersFromMac(UInt32 m) {
    Qt::KeyboardModifiers r;
    if (m & cmdKey) r |= Qt::ControlModifier;
    if (m & optionKey) r |= Qt::AltModifier;
    if (m & shiftKey) r |= Qt::ShiftModifier;
    if (m & controlKey) r |= Qt::MetaModifier;
    return r;
}

// Takes a key code, not a set of flags, and pairs the keys as MacModifiersFromQt pairs the flags.
// Caps lock is reported only here, because Qt has a key for it but no modifier flag.
UInt32 ModifierOfQtKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Control:
            return cmdKey;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return optionKey;
        case Qt::Key_Shift:
            return shiftKey;
        case Qt::Key_Meta:
            return controlKey;
        case Qt::Key_CapsLock:
            return alphaLock;
        default:
            return 0;
    }
}

// The modifiers are toolbox bits, as MacModifiersFromQt returns them. The result is written only
// when true is returned, and out must not be null. The modifier keys have no row, so without text
// they give false; ModifierOfQtKey answers for them.
bool MacKeyFromQt(int qtKey, bool keypad, const QString& text, UInt32 mods, MacKey* out) {
    const Row* row = Find(qtKey, keypad);
    if (!row) {
        // A key off the US layout that still types a character: no key code, its character.
        if (text.isEmpty() || text.at(0).unicode() < 0x20) return false;
        // No row has this code, so QtKeyForMacKey cannot lead back from it; such a key is known by
        // its character alone.
        out->keyCode = 0xFF;
        out->unicode = FirstCodePoint(text);
        out->charCode = EightBit(out->unicode);
        return true;
    }
    out->keyCode = row->code;
    // A fixed character goes before the text, which is not looked at: Backtab gives the tab
    // character whatever text Qt sends with it.
    if (row->ch) {
        out->charCode = row->ch;
        out->unicode = row->ch;
        return true;
    }
    // With command or control held the window system's text is a control character or
    // nothing; the toolbox gives the key's own character.
    const bool plainText = !text.isEmpty() && text.at(0).unicode() >= 0x20;
    // Tried in order: printable text, then the letter, then the key code itself.
    UInt32 u;
    if (plainText) {
        u = FirstCodePoint(text);
    } else if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Qt's letter codes run in sequence from Key_A, so the distance from it picks the letter.
        // Command-C arrives with unprintable text: 'a' + 2 gives 'c', or 'C' when shift is held
        // too.
        u = UInt32((mods & shiftKey) ? 'A' : 'a') + UInt32(qtKey - Qt::Key_A);
    } else if (qtKey >= 0x20 && qtKey < 0x7F) {
        // In this range Qt's key codes equal the ASCII characters, and shifted symbols have codes
        // of their own. Key_ParenLeft without text gives '(', though its row names the 9 key.
        u = UInt32(qtKey);
    } else {
        u = 0;
    }
    out->unicode = u;
    out->charCode = EightBit(u);
    return true;
}

// Several rows can share a toolbox code and the first one wins, so the unshifted key must stay
// above its shifted ones: kVK_ANSI_1 gives Key_1 because that row stands before Key_Exclam. In the
// same way kVK_Tab gives Key_Tab, not Key_Backtab. The keypad pointer may be null, and its target
// is left untouched when no row has the code.
int QtKeyForMacKey(UInt8 keyCode, bool* keypad) {
    for (const Row& r : kKeys)
        if (r.code == keyCode) {
            if (keypad) *keypad = r.keypad;
            return r.qt;
        }
    return 0;
}
