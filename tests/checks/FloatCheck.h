// The float check of the running program: from the main loop's waits it makes a document
// through File > New, paints a pattern into it, picks Select > All and Select > Float and sees
// a floater holding the pixels and the selection's paths while the canvas under it takes the
// paper colour, Edit > Undo putting every pixel back, and Float Copy leaving the canvas as it
// was; the screen is grabbed at each step and must show the picture unchanged. The grabs go to
// a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_float_check(const std::string& folder);
bool float_check_started();
bool float_check_passed();
