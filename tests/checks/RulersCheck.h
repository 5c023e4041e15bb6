// The rulers and guides check of the running program: from the main loop's waits it makes a
// document through File > New, shows the rulers by Canvas > Rulers > Show Rulers and reads their
// ticks off the screen for the unit and zoom, drags a guide out of the top ruler and sees its
// line, turns on Canvas > Guides > Snap to Guides, drags a rectangle selection (picked in the
// toolbox) that ends on the guide, drags the guide off the picture again, drags a horizontal
// guide out of the left ruler and moves it through Guide Options opened by a double click on
// its marker, and saves, closes and opens the document to see rulers and guide come back; the
// screen is grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_rulers_check(const std::string& folder);
bool rulers_check_passed();
