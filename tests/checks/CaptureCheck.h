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
bool capture_check_started();
bool capture_check_passed();
