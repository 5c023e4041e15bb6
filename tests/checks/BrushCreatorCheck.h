// The Brush Creator's current-brush check of the running program: from the main loop's waits it
// makes a document through File > New, takes the brush and chooses a variant as the brush
// drawer's rows do (the controller tells its listener), paints a pen stroke, makes blended and
// randomised variants current inside a preview scope (no message, the user's variant back after
// it), paints the same stroke again and compares the two, and picks the recent-brushes list's
// first entry (the controller tells its listener again). Screen grabs go to a folder; then it
// says what it saw and quits.
#pragma once

#include <string>

void start_brush_creator_check(const std::string& folder);
bool brush_creator_check_passed();
