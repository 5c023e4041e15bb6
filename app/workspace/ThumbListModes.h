// The layer and channel lists' thumbnail modes in the settings file: read while the menus are
// loaded, written when the program quits.
#pragma once

void load_thumb_list_modes();
// False when the settings file could not be written; a mode that could not be added keeps the
// file's old one.
bool save_thumb_list_modes();
