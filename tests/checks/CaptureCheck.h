// The dab capture check of the running program: from the main loop's waits it makes a document
// through File > New, paints a square whose left half is black, selects the square with a
// rectangle selection and captures it through the command "MenuFile|Capture_Dab": the brush's
// dab becomes the square's density map. After Select > None a click of the brush tool on blank
// paper paints the captured picture, its left half and not its right, on the canvas and on the
// screen (a round dab would paint both). The screen grab goes to a folder; then it says what it
// saw and quits.
#pragma once

#include <string>

void start_capture_check(const std::string& folder);
// The same, then the brush tracker: the captured brush painted leads the recent brushes with
// its dab, in their file too; a control-click on its recent button opens the list's pop-up
// menu, whose Lock Variant locks it and whose Save Variant saves it as a variant; and the
// list's file alone is moved into movedHome, emptied first, with a copy of the dab's picture
// file as movedHome/expected-dab.jpg.
void start_tracked_capture_check(const std::string& folder, const std::string& movedHome);
// Run in that home: the list read at start-up leads with the locked captured brush and made
// its dab's picture again, the same bytes; on a new document a click on its recent button
// makes it current with the brush tool, and a click of the brush paints the captured dab.
void start_moved_tracker_check(const std::string& folder);
bool capture_check_started();
bool capture_check_passed();
