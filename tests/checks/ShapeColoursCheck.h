// The shape colours check of the running program: from the main loop's waits it makes a
// document through File > New with a blue block on its canvas, drags a stroked rectangle with
// the rectangle shape tool, makes the add-point tool current with the rectangle still selected,
// and Alt-clicks the blue block: the dropper makes blue the main colour and the rectangle's
// stroke turns blue on the screen, its fill kept; one Edit > Undo gives the stroke its old colour
// back. The screen is grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_shape_colours_check(const std::string& folder);
bool shape_colours_check_passed();
