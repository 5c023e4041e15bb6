// The icons of the dynamic-layer kinds the plug-ins list, waiting for the layers palette.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

// One kind's icon: link, picture, the kind's flag (it needs a selection), its name.
struct waiting_icon {
    queue link;
    Handle icon;
    UInt8 flag;
    UInt8 reserved;
    Str63 name;
};

// What the list keeps above the palettes, installed at start-up: storing an icon in the
// settings file under an id and a name (false when it could not be written). Unset: kept in
// memory only.
using WaitingIconStore = bool (*)(Handle icon, short id, const unsigned char* name);
void install_waiting_icon_store(WaitingIconStore store);

// Empties the list (its records are freed).
void init_waiting_list();
// Records a kind's icon at the front of the list; without one the program's default icon
// ('PICH' 1 of the application's resource file) stands for it. The icon is stored in the
// settings file as 'FSBI' numbered by the list's length. Null when no record can be made.
waiting_icon* add_icon_to_waiting_list(Handle icon, bool flag, const unsigned char* name);
queue* waiting_list();
