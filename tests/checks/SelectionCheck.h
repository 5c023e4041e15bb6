// The selection check of the running program: from the main loop's waits it makes a document
// through File > New, picks Select > All and grabs the screen twice to see the marching ants on
// the canvas edge a phase apart, then Select > None, Reselect, Hide and Show Marquee and
// Edit > Undo, each seen on the screen; a played script adds a rectangle in style 1 and the ants
// follow it after a zoom and a scroll. The grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_selection_check(const std::string& folder);
bool selection_check_started();
bool selection_check_passed();
