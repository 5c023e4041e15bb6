// The Apply Marbling check of the running program: from the main loop's waits it makes a
// document through File > New and paints it, then picks Effects > Esoterica > Apply Marbling
// from the menu bar. On a first run (no recipe of its name in the presets file) it adds passes
// by injected clicks and sees the tine lines of the preview move on the screen, saves the list as
// a recipe through the answered name dialog, presses OK and compares the pixels with the map's,
// undoes, stops a second run by Escape mid-run, and plays the recording back to the same pixels.
// On the run after it opens the recipe from the list window by injected clicks, sees its passes
// in the dialog, and deletes it. The screen grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_marbling_check(const std::string& folder);
bool marbling_check_passed();
