// The system beep.
#pragma once

#include "platform/core/MacTypes.h"

// Sounds the beep when the application object runs; the duration is not used.
void SysBeep(short duration);
// How many beeps were asked for since the program started (tests).
long SysBeepCount();
