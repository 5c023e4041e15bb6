// The scripts palette check of the running program: from the main loop's waits it makes a
// document, shows the Scripts section from Window > Library Panels > Show Scripts, records
// File > New and a stroke with clicks on its record and stop buttons (named through the naming
// dialog) and sees the script with its thumbnail in the selector; plays it, single-steps it
// twice with the list highlighting the next command, resumes it from the pause button, stops a
// stepped playback; opens the recorded colour row in the list, edits its colour by a double
// click and plays the edited script into that colour; cuts the row and pastes it before the
// first. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_scripts_palette_check(const std::string& folder);
bool scripts_palette_check_passed();
