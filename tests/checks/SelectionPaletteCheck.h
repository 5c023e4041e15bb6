// The selection palette check of the running program: from the main loop's waits it makes a
// document through File > New, shows the selection palette through the Window menu and sees it
// on the screen with its swatch, mode buttons, feather slider and buttons and their texts, sets
// the feather with a click on the slider, drags a rectangle selection that takes that feather
// (its edge soft on the screen's mask), undoes it, drags it again, picks a mode button, clears
// the selection with the palette's Clear and undoes that. The grabs go to a folder; then it
// says what it saw and quits.
#pragma once

#include <string>

void start_selection_palette_check(const std::string& folder);
bool selection_palette_check_passed();
