// The pattern palette check of the running program: from the main loop's waits it makes a
// document and shows the Patterns section, whose selector face and pattern square show the
// current pattern (the face in its thumbnail's colours, the square the pattern itself from its
// origin) with its name and size; a click on the selector and on another pattern's cell makes
// that pattern current and redraws both; a drag of 10 pixels right in the square moves the
// origin 10 against it and the pattern on the screen 10 to the right. Last the Image Hose
// section shows the current nozzle's face, name and ranks. Each step's screen grab goes to the
// folder.
#pragma once

#include <string>

void start_pattern_palette_check(const std::string& folder);
bool pattern_palette_check_passed();
