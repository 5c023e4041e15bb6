// A check of a text layer moved in the running program: with the layer adjuster a drag of the
// text, then the Down arrow pressed eight times, move it, and the window shows its eight handle
// squares whole where it is now and nothing of them, or of the layer, where it was.
#pragma once

#include <string>

void start_text_move_check(const std::string& folder);
bool text_move_check_passed();
