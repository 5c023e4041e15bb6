// The palette web view check of the running program: from the main loop's waits it makes a
// document through File > New, puts a browser object in the open Colors section and has it load
// a page written into the grabs' folder, then reads the screen until the page's colour shows in
// the object's place. The screen is grabbed at each step into a folder. Then it says what it saw
// and quits.
#pragma once

#include <string>

void start_palette_web_view_check(const std::string& folder);
bool palette_web_view_check_passed();
