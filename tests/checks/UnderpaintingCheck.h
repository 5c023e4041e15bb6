// The underpainting check of the running program: from the main loop's waits it makes a
// document through File > New and paints a photograph into it, shows the Underpainting section
// from the Window menu, drags its Brightness slider (the adjusted photograph on the screen),
// gives every pixel back by Reset, commits a change by Apply with one undo entry, matches the
// colours to a second open document through the Color Scheme pop-up, fades the border to the
// paper with an oval edge, keeps a style by its + button, reruns a pending change when Select
// Image of the Source Image section embeds a picture file, and commits a pending change before
// Edit > Undo and before Select > All. Run again in the same home it finds the style it kept.
// Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_underpainting_check(const std::string& folder);
bool underpainting_check_passed();
