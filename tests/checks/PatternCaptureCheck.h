// The pattern capture check of the running program: from the main loop's waits it makes a
// document painted with stripes and a rectangle selection over them, runs Capture Pattern from
// the patterns menu, whose dialog's preview must repeat the reduced copy; an injected click on
// Horizontal Shift must redraw it and OK adds the pattern, which the selector then lists as the
// current one. A self-contained recording then picks the pattern and places an item of the
// image portfolio; both items and the placed layer are removed and the recording played, which
// must recreate them, the layer's pixels the item's; the recording is kept in the folder for the
// run below. It says what it saw and quits.
//
// The played check runs in a fresh home, where neither item exists: given the first run's
// folder it makes a document and plays the kept recording through the script playback, which
// must recreate the pattern (made current) and the portfolio item in this home's libraries and
// place the layer with the first run's pixels.
#pragma once

#include <string>

void start_pattern_capture_check(const std::string& folder);
bool pattern_capture_check_passed();
void start_pattern_capture_played_check(const std::string& kept);
bool pattern_capture_played_check_passed();
