// The Custom Strokes dialog: the random strokes' shape, randomness, pressure, length, rotation,
// brush size and number of strokes, with the three random switches, edited on a copy of the
// auto-painting settings. OK makes the copy the settings (a custom style when it differs from
// the style); Cancel leaves the settings as they were. Main thread only.
#pragma once

#include "platform/ui/Dialogs.h"

// True after OK.
bool custom_strokes_dialog();
// The dialog's user items: the sliders draw in theirs, the others draw nothing.
void cs_useritemproc(DialogRef d, DialogItemIndex item);
