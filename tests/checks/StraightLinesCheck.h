// The straight-line strokes check of the running program: from the main loop's waits it makes a
// document through File > New, picks the brush with a shipped opaque variant, switches the brush
// to straight-line strokes and clicks twice, the second press dragged before its release: the
// segment runs from the first click to where the second was released. The screen is grabbed at
// each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_straight_lines_check(const std::string& folder);
bool straight_lines_check_passed();
