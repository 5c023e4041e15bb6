// The drawer check of the running program: once started it finds the brush drawer of the
// layout folder closed at the desktop's left edge, stops the tick clock, clicks its toggle
// button and grabs the screen at the start, middle and end of the slide open, then presses the
// desktop outside it and sees it slide closed again. The grabs go to a folder; then it says what
// it saw and quits.
#pragma once

#include <string>

void start_drawer_check(const std::string& folder);
bool drawer_check_started();
bool drawer_check_passed();
