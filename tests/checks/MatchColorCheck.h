// The Match Color check of the running program: from the main loop's waits it makes two
// documents through File > New, paints the first blue and the second orange, sets the effect's
// colour and brightness amounts, and picks Effects > Tonal Control > Match Palette on the second
// with its dialog answered OK: the second document's mean colour moves to the first's (read in
// the document and on the screen). Edit > Undo puts it back. The screen grabs go to a folder;
// then it says what it saw and quits.
#pragma once

#include <string>

void start_match_color_check(const std::string& folder);
bool match_color_check_passed();
