// The dialogs of Brightness/Contrast, Correct Colors and Equalize, installed for the effects.
#pragma once

#include "platform/ui/Dialogs.h"

void install_tonal_dialogs_host();
// The one of them open now, or null.
DialogRef tonal_dialog();
