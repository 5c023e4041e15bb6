// Keyboard scripts: the keyboard types Roman text always, so a field that switches a Japanese
// keyboard to Roman while it has the focus finds nothing to switch.
#pragma once

#include "platform/core/MacTypes.h"

typedef SInt16 ScriptCode;
enum : ScriptCode { smRoman = 0, smJapanese = 1 };
enum : short { smSysScript = 18, smKeyScript = 22 };
// The keyboard's and the system's script (smRoman); 0 for other variables.
long GetScriptManagerVariable(short selector);
// Asks the keyboard to switch to a script: only Roman is there, so nothing changes.
void KeyScript(short code);
