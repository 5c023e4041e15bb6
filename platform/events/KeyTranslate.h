// The keyboard layout: the character a virtual key types, as the Script Manager's cached layout
// translates it. Layouts are 128-entry tables of the character of each key code with no
// modifier held; the program starts with the US layout.
#pragma once

#include "platform/core/MacTypes.h"

// The current keyboard layout (the script system's cached one).
const void* GetCurrentKeyboardLayout();
// Makes a layout current (null: the US layout again); the table must stay alive while current.
void SetCurrentKeyboardLayout(const UInt8* table);

// The character of keycode (bits 0-6 the key, bits 8-15 the modifiers, which this layout's
// table ignores) in the layout, with the dead-key state (0 for a fresh one). The character is
// in the low byte of the result; 0 for a key that types none.
UInt32 KeyTranslate(const void* layout, UInt16 keycode, UInt32* state);
