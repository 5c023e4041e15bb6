// The palette check of the running program: at the main loop's first wait it says where each
// classic palette's window is, how large, whether it is shown or collapsed and which page it
// shows, writes the screen to a PNG file and says whether the screen shows each shown palette's
// window on its place and hides the others; then it quits.
#pragma once

#include <string>

void start_palette_check(const std::string& png);
bool palette_check_started();
bool palette_check_passed();
