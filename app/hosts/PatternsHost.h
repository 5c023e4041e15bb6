// Patterns made from numbers in the program: Make Fractal Pattern opening its document in a
// window, Make Paper's dialog with its tile preview, and Maze; their commands and script
// handlers.
#pragma once

#include "platform/ui/Dialogs.h"

void install_patterns_host();
// Make Paper's dialog while it is open, or null.
DialogRef make_paper_dialog_open();
// The wavelength the open dialog's slider holds, in pixels.
float make_paper_preview_wavelength();
