// The shape-structure check of the running program: from the main loop's waits it makes a
// document through File > New with two filled rectangles played from "make_shape" lines, one
// inside the other; Shapes > Make Compound makes them one shape whose inner rectangle is a hole
// on the screen, Release Compound gives both back, two open paths are joined through Shapes >
// Join Endpoints and two anchors brought together through Average Points and its dialog, the
// duplicate transform is set to a turned half-size copy in its dialog and Shapes > Duplicate
// places that copy, Edit > Undo stepping back after each; played "set_shape_attr" and
// "set_def_shape_attr" lines set the selected shape's and the defaults' attributes, and a new
// shape takes the defaults. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_shape_structure_check(const std::string& folder);
bool shape_structure_check_passed();
