// The Brush Creator window's check of the running program: from the main loop's waits it
// opens the Brush Creator through Window > Show Brush Creator (its scratch pad comes as a
// document of its own), shows the checkerboard behind it through the background command, and
// paints a pen stroke on it with the brush. Screen grabs go to a folder; then it says what it
// saw and quits.
#pragma once

#include <string>

void start_brush_creator_window_check(const std::string& folder);
bool brush_creator_window_check_passed();
