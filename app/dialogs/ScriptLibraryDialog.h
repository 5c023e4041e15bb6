// The script library dialog (play or choose a script, delete, information, another library
// file, import from and export to text), the script options dialog, play by key, and the
// record and play commands that reach them.
#pragma once

#include "platform/core/MacTypes.h"
// The script options the options dialog sets: saving frames during playback and their interval.
#include "scripts/playback/Playback.h"

// The id of the script chosen (slot or resource id), or -1. button_title -1 plays; any other
// is the string list 1 item that names item 1 (choosing).
short slib_dialog(short button_title, short window_title);
void get_session_info(const unsigned char* display_name);
void session_options();
// Plays the script whose name ends in a backslash and the key pressed within two seconds.
void execute_recording();
// A playback the user started (play, the library, play by key) has ended: the menus it put into
// modal state are enabled again.
void playback_menus_released();
// The menus held in (or given back from) their modal state for a playback the user runs.
void hold_menus_for_playback(bool on);
// Lets the user pick another script library file and opens it; false when cancelled.
bool choose_script_library();

// The script the play command plays: the one last recorded or chosen; -1 when none.
short current_library_script();
void set_current_library_script(short id);

// Called with the library dialog drawn, before each round of its modal loop (the program's
// checks grab the screen there); null for none.
typedef struct OpaqueDialogPtr* DialogRef;
void set_library_dialog_observer(void (*observer)(DialogRef dialog));

// The record, play, library and options commands' operations, and the colour token's player.
void install_script_commands();
