// The paint bucket check of the running program: from the main loop's waits it makes a
// document through File > New, paints a ring into it, makes the paint bucket current through its
// tool command and clicks inside the ring: the region inside takes the current colour while the
// ring and the outside stay, on the canvas and on the screen; Edit > Undo brings every pixel
// back; a click dragged outward fills only within the limit it sets, and a click inside a
// rectangular selection fills all of it; each is undone too. Last, with a new channel selected,
// a click fills the channel and leaves the pixels. The screen grabs go to a folder;
// then it says what it saw and quits.
#pragma once

#include <string>

void start_bucket_check(const std::string& folder);
bool bucket_check_started();
bool bucket_check_passed();
