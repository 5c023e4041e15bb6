// The script list's value dialogs (310 to 314) and the brush look name dialog (94).
#pragma once

#include "platform/core/MacTypes.h"

// Runs value dialog `dialog` with its fields preset (see ScriptListServices::value_dialog).
bool script_value_dialog(short dialog, const unsigned char* label, char (*fields)[256], short count,
                         const char* low, const char* high,
                         bool (*accept)(char (*fields)[256], void* context), void* context);
// Asks a look's name: true when the dialog ran, answer 1 OK (the name taken), 2 cancelled.
bool look_name_dialog(StringPtr name, short* answer);
