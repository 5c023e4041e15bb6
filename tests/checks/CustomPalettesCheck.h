// Custom palettes in the running program. The first run makes a document, opens Window > Custom
// Palette > Add Command, picks Select > All in the menu bar while the tear-off dialog is up and
// adds it: a text button on a new palette, whose click selects all. A category dragged out of
// the brush selector bar's list onto the desktop makes a palette of one picture button, whose
// click chooses that category again. The organizer then renames the second palette, exports
// it, deletes it and imports it back, each by injected clicks and keys. The run after the quit
// finds both palettes back with their buttons. Grabs go to a folder.
#pragma once

#include <string>

void start_custom_palettes_check(const std::string& folder);
bool custom_palettes_check_passed();
