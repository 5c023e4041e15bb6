// The scripts palette's own parts: its five tape-recorder buttons, the script list (drawn,
// clicked and scrolled through the list's rows) and its scroll bar, all reached by the palette
// objects' names, and what the list and the controls ask of the palette.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"

struct script_list_element;

// Installs the controls' change procedures, the list's drawing, click and scroll procedures,
// its commands and the queries the menus ask of it, as operations.
void install_scripts_panel_operations();

// The list of the script shown drawn into the current port within area (rows of 20 pixels
// from its top), as the palette draws it.
void draw_script_list_area(const Rect& area);

// For the services the scripts code is given at start-up.
void scripts_panel_update_bool(short category, bool value, bool argument);
void scripts_panel_update_text(short category, const unsigned char* text, bool argument);
void scripts_panel_redraw_list();
void scripts_panel_redraw_row(short index, const script_list_element* element);
bool scripts_panel_accept_state_change();
void scripts_panel_redo_scripts();
// A press while a script plays: to the window object under it, when the press is in a
// window's content; false otherwise.
bool scripts_panel_click_during_playback(EventRecord* event);
