// The pen check of the running program: from the main loop's waits it makes a document through
// File > New and, under a recording, draws a closed three-anchor curve with the pen tool by
// injected clicks and drags, turns the closing anchor into a corner with the corner tool and
// drags another anchor with the shape selection tool; each Edit > Undo then steps back one of
// these actions, and playing the recording gives the same control points again. The screen
// grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_pen_check(const std::string& folder);
bool pen_check_started();
bool pen_check_passed();
