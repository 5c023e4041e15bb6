// The interface state record and the drawer bottom picture in the settings file: read at
// start-up, the record written back at quit.
#pragma once

#include "platform/core/MacTypes.h"

// Reads the record (a record that cannot be used is removed from the file and the defaults
// taken) and the drawer bottom picture; starts the movies' remembered places.
void load_interface_state();
// Writes the record of the current palettes, the standard colour section in place; false
// when the file could not be written.
bool save_interface_state();
// A dynamic-layer kind's icon kept in the file as 'FSBI' of that id and name; a record that
// already holds the same picture and name is left as it is. False when it could not be written.
bool store_waiting_icon(Handle icon, short id, const unsigned char* name);
