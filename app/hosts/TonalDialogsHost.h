// The dialogs of Brightness/Contrast, Correct Colors and Equalize, installed for the effects.
#pragma once

#include "platform/ui/Dialogs.h"

void install_tonal_dialogs_host();
// Tenths of a percent as Equalize's readouts show them: six characters, blanks in front, the
// user's decimal separator ("100.0%", " 50.0%", "  5.0%").
void gamma_to_pstring(long tenths, unsigned char* text);
// The one of them open now, or null.
DialogRef tonal_dialog();
