// The selection paths check of the running program: from the main loop's waits it makes a
// document through File > New, plays a script that sets a path selection from its text form
// (the mask and the ants follow), makes the selection adjuster current and sees the path's
// hotspots on the screen, clicks beside the path (deselected) and on its outline (selected),
// plays a script that moves the selection and one that moves the path (the ants follow each),
// reads the path text into tokens and back to the same text, and sees one recorded token for
// each path change. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_path_check(const std::string& folder);
bool path_check_started();
bool path_check_passed();
