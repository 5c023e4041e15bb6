// The colour-range and focus check of the running program: from the main loop's waits it makes a
// document through File > New and paints a red square on blue, then picks Effects > Tonal Control
// > Adjust Selected Colors from the menu bar and, while its dialog is up, clicks into the
// document on the red square (the current colour becomes red, nothing is painted) and on the hue
// slider, and presses OK: only the red pixels turn. Select > Color Select with a click on the
// square selects it (the marquee shows in the grab); Color Mask, as the Channels palette's menu
// runs it, adds a channel of the square; Motion Blur at an angle applies from the menu bar, is
// undone and played back; the Soften, Sharpen and High Pass dialogs run, and their recorded
// tokens played give the same pixels. The screen grabs go to a folder; then it says what it saw
// and quits.
#pragma once

#include <string>

void start_selective_colour_check(const std::string& folder);
bool selective_colour_check_passed();
