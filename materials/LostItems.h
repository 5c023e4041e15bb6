// A library item that a playing script names and the library lacks: the user chooses between
// going on with the current item and stopping the playback.
#pragma once

#include <string>

// Library kinds, as the scripts name them.
constexpr short kLostPathItem = 2;

// Asks about the item of the kind; true to go on (with the current item), false to stop.
bool handle_lost_lib_item(short kind, const std::string& name, short flag);
