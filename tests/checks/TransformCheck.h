// The transform overlay check of the running program: from the main loop's waits it makes a
// document with its window, shows the transform handles' overlay over a rectangle of it, grabs
// the screen to see the handles drawn over the document window and its canvas clear between
// them, then paints a mouse stroke that starts on a corner handle and sees it reach the canvas
// through the overlay. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_transform_check(const std::string& folder);
bool transform_check_started();
bool transform_check_passed();
