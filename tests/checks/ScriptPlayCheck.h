// The record-and-play check of the running program: from the main loop's waits it makes a
// document and selects all of it, starts recording through Window > Scripts > Record Script,
// makes a new document, changes the colour, adds a watercolour layer and wets it entire, ends
// the recording through the same item, now Stop Recording Script..., and names it through the
// naming dialog, then makes a document with a smaller selection and plays the script from the
// library dialog. It compares the played document's layers and pixels with the recorded one's,
// sees the reference rectangle mapped onto the selection, exports the script as text, imports
// it back and deletes it in the dialog. Then it records a pen stroke across a new document the
// same way and plays it onto a fresh one through Window > Scripts > Playback Script, whose
// library dialog plays the chosen script, and compares their pixels. It writes its screen grabs
// into a folder, says what it saw and quits.
#pragma once

#include <string>

void start_script_play_check(const std::string& folder);
bool script_play_check_started();
bool script_play_check_passed();
