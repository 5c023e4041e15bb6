// The drag of a picture out of the program, on a display: from the main loop's waits it makes a
// document with a painted layer, chooses the layer adjuster, starts the receiving program given
// over a bare part of the screen window's desktop and drags the layer there with the display's own
// pointer (xdotool): the layer leaves as the window system's drag and the receiver reports the PNG
// data and the file URI it took. The screen is grabbed at each step into a folder. Then it says
// what it saw and quits.
#pragma once

#include <string>

void start_drag_out_check(const std::string& folder, const std::string& receiver);
bool drag_out_check_passed();
