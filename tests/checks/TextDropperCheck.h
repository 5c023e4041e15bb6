// The text dropper check of the running program: from the main loop's waits it makes a
// document through File > New, types red text with the text tool, makes the brush current, the
// text layer deselected and black the main colour, and Alt-clicks a letter of the text: the dropper reads the composite
// under the pointer, and the main colour becomes the text's red. The screen is grabbed at each
// step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_text_dropper_check(const std::string& folder);
bool text_dropper_check_passed();
