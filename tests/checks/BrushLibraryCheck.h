// The brush library check of the running program, in two runs over the same user folder. The
// first run opens the shipped library, saves a changed brush as a new variant and copies it
// into another category through the brush commands with their dialogs answered, makes a look
// from a selection, applies it after changing the brush, exports it and imports it back, opens
// the look selector's list and rests the pointer on the selector (no tooltip comes over the list),
// imports a legacy library file (which then is the open library, its categories listed) and
// shows the library dialog. The second run, once the user's variant is there, finds it and
// its copy again, restores its saved version after a change and deletes it. The screen grabs
// go to a folder; it says what it saw and quits.
#pragma once

#include <string>

void start_brush_library_check(const std::string& folder, const std::string& legacyLibrary);
bool brush_library_check_passed();
