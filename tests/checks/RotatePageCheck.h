// The rotate page tool's property-bar page in the running program: from the main loop's waits it
// makes a document, chooses the tool, types an angle into the page's Angle readout and clicks its
// Reset, reading the view's rotation after each. The screen is grabbed at each step into a
// folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_rotate_page_check(const std::string& folder);
bool rotate_page_check_passed();
