// The EPS save options dialog: the data's form, the dot gain, screen angles, page setup and spot
// type switches and what composite the main file carries. OK stores them in the EPS settings.
#pragma once

#include "platform/ui/Dialogs.h"

constexpr short kEPSOptionsDialog = 16210;
constexpr short kEPSSpotMenu = 16211;
constexpr short kEPSOptionsAlert = 16212;
constexpr short kEPSSpotTypes = 4;
// The dialog's items.
enum : short {
    kEPSOK = 1,
    kEPSCancel = 2,
    kEPSHexItem = 3,
    kEPSNoDotGainItem = 4,
    kEPSNoAnglesItem = 5,
    kEPSClipItem = 6,
    kEPSPageSetupItem = 7,
    kEPSSpotTitleItem = 8,
    kEPSSpotItem = 9,
    kEPSNoCompositeItem = 11,
    kEPSGreyItem = 12,
    kEPSColourItem = 13,
};

// Runs the dialog; true on OK. When it cannot be shown, its alert and false.
bool eps_save_setup();
// The dialog while it runs, else null.
DialogRef eps_options_dialog();
