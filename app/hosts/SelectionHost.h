// The selection commands, their script commands and the marching ants reach the menus, the
// command handlers and the main dispatcher: what start-up installs for them.
#pragma once

void install_selection_host();
// The selection palette's and the wand page's slider procedures and the path library list's
// helper, found as the palettes are read: installed before that.
void install_selection_slider_procedures();
// The path library remembered from the last run opens once the preferences are read.
void path_library_preferences_loaded();
