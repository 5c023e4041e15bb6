/*
 * Looks up the character of a virtual key in a 128-entry table, either one the caller passes or
 * the built-in US layout. The current layout is a borrowed pointer, null while the US one is in
 * force. KeyTranslate does not consult it: a caller who wants the current layout passes what
 * GetCurrentKeyboardLayout returns, as a null layout means the US table.
 */
#include "platform/events/KeyTranslate.h"

#include <initializer_list>

#include "platform/events/KeyCodes.h"

namespace {

// The US layout without modifiers, by virtual key code.
struct UsLayout {
    UInt8 table[128] = {};
    UsLayout() {
        // Key codes 0x00 to 0x32; 0 where the code is another kind of key.
        static const char row[] = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\0lj'k;\\,/nm.\0\0`";
        // 0x33 characters and the closing null: a character dropped from the string would shift
        // the keys after it.
        static_assert(sizeof row == 0x33 + 1);
        // Has to run before the assignments below, as the row holds 0 at Return, Tab and Space and
        // would wipe them.
        for (int k = 0; k < 0x33; ++k) table[k] = UInt8(row[k]);
        table[kVK_Return] = kReturnCharCode;
        table[kVK_Tab] = kTabCharCode;
        table[kVK_Space] = kSpaceCharCode;
        table[kVK_Delete] = kBackspaceCharCode;
        table[kVK_Escape] = kEscapeCharCode;
        table[kVK_ANSI_KeypadDecimal] = '.';
        table[kVK_ANSI_KeypadMultiply] = '*';
        table[kVK_ANSI_KeypadPlus] = '+';
        table[kVK_ANSI_KeypadClear] = kClearCharCode;
        table[kVK_ANSI_KeypadDivide] = '/';
        table[kVK_ANSI_KeypadEnter] = kEnterCharCode;
        table[kVK_ANSI_KeypadMinus] = '-';
        table[kVK_ANSI_KeypadEquals] = '=';
        const UInt8 pad[] = {kVK_ANSI_Keypad0, kVK_ANSI_Keypad1, kVK_ANSI_Keypad2, kVK_ANSI_Keypad3,
                             kVK_ANSI_Keypad4, kVK_ANSI_Keypad5, kVK_ANSI_Keypad6, kVK_ANSI_Keypad7,
                             kVK_ANSI_Keypad8, kVK_ANSI_Keypad9};
        for (int d = 0; d < 10; ++d) table[pad[d]] = UInt8('0' + d);
        for (UInt8 f : {kVK_F1, kVK_F2, kVK_F3, kVK_F4, kVK_F5, kVK_F6, kVK_F7, kVK_F8, kVK_F9,
                        kVK_F10, kVK_F11, kVK_F12, kVK_F13, kVK_F14, kVK_F15})
            table[f] = kFunctionKeyCharCode;
        table[kVK_Help] = kHelpCharCode;
        table[kVK_Home] = kHomeCharCode;
        table[kVK_End] = kEndCharCode;
        table[kVK_PageUp] = kPageUpCharCode;
        table[kVK_PageDown] = kPageDownCharCode;
        table[kVK_ForwardDelete] = kDeleteCharCode;
        table[kVK_LeftArrow] = kLeftArrowCharCode;
        table[kVK_RightArrow] = kRightArrowCharCode;
        table[kVK_UpArrow] = kUpArrowCharCode;
        table[kVK_DownArrow] = kDownArrowCharCode;
    }
};

const UInt8* us_layout() {
    // Built on the first call and kept, so the returned pointer stays valid.
    static const UsLayout us;
    return us.table;
}

const UInt8* g_layout = nullptr;

}  // namespace

const void* GetCurrentKeyboardLayout() { return g_layout ? g_layout : us_layout(); }

void SetCurrentKeyboardLayout(const UInt8* table) { g_layout = table; }

UInt32 KeyTranslate(const void* layout, UInt16 keycode, UInt32* state) {
    if (state) *state = 0;
    const UInt8* table = static_cast<const UInt8*>(layout ? layout : us_layout());
    // The mask drops the modifier bits and keeps the index within 0 to 127: 0x0202 reads entry 2,
    // which is 'd' in the US layout, not 'D'.
    return table[keycode & 0x7F];
}
