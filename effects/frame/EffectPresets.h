// An effect dialog's named presets of one record type: the pop-up over its item listing the
// presets file's records of that type, and its Save Preset button, which asks for a name.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

struct EffectPresets {
    ResType type = 0;
    short menu_id = 0;
    void* popup = nullptr;
    MenuRef menu = nullptr;  // the pop-up owns it
    short index = 0;         // the pop-up's item

    // The menu made and filled and the pop-up installed, no preset current (so that choosing
    // any of them loads it).
    void open(DialogRef dialog, short item, short label);
    // A press on the pop-up: true, with the chosen preset's key, when another one was chosen.
    bool chosen(unsigned char* key);
    // Save Preset: the name asked for (the default name offered) and the settings saved under it
    // through save; the menu follows the file, saved or not.
    void save(bool (*save)(const unsigned char* name));
    // The dialog's pop-ups have ended.
    void closed();
    // The menu filled again from the file.
    void refill();
};
