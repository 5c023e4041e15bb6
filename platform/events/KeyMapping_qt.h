// Qt's keys and modifiers in the toolbox's terms, for the Qt files of the layer only.
#pragma once

#include <QString>
#include <Qt>

#include "platform/core/MacTypes.h"

// Ctrl is the command key, Alt option, Shift shift and Meta control.
UInt32 MacModifiersFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers QtModifiersFromMac(UInt32 modifiers);

struct MacKey {
    UInt8 keyCode = 0;
    UInt8 charCode = 0;
    UInt32 unicode = 0;
};
// False for a key the toolbox's keyboard has not (it is then not passed on).
bool MacKeyFromQt(int qtKey, bool keypad, const QString& text, UInt32 macModifiers, MacKey* out);
// The modifier bit a modifier key sets, else 0.
UInt32 ModifierOfQtKey(int qtKey);
// The Qt key at a virtual key code (for tests that type); 0 when none.
int QtKeyForMacKey(UInt8 keyCode, bool* keypad);
