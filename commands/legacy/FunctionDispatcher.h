// The one entry through which the older half of the interface acts by item name: classic
// palette controls, legacy menu items and custom-palette menu commands.
#pragma once

#include <vector>

#include "painting-aids/grids/GridDefinition.h"

struct palette_obj;
class LmvrEditArea;

// name: a Pascal string, or none; object: the control used, or none; menu_and_item: a menu id
// in the upper 16 bits and an item in the lower, 0 when not from a menu; modifiers: the event's
// modifier keys. A name the legacy tables do not know runs the command-table row of that name or,
// for a control with a 16.16 value, the operation installed under the name with that value.
void function_dispatcher(const unsigned char* name, palette_obj* object, long menu_and_item,
                         short modifiers);

// Told of every name the dispatcher is handed, before it acts: the program's start-up checks
// trace what the controls run. Null: nobody.
using function_dispatcher_observer = void (*)(const unsigned char* name, palette_obj* object, long menu_and_item);
void set_function_dispatcher_observer(function_dispatcher_observer observer);

// Whether the dispatcher acts on a legacy number itself (true also for the numbers on which it
// deliberately does nothing); other numbers run their command-table row.
bool dispatcher_handles(short number);

// The menu id of the dynamic plug-ins submenu: picks from it invoke plug-in layers.
extern short MenuIDPFloaters;
// The open documents' edit areas in the order of the Window menu.
extern std::vector<LmvrEditArea*> windows_on_menu;

// The grid definition whose perspective settings the dispatcher changes.
using perspective_grid_definition = grid_def;
