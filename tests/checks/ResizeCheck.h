// The resize check of the running program: from the main loop's waits it makes a document
// through File > New holding a red block, a blue layer with a layer mask, a channel, a shape
// and a selection path, doubles it through Canvas > Resize and its dialog and sees every plane,
// mask, path and position doubled (and the screen showing it), goes back with Edit > Undo,
// plays "resize_image" lines (one too large, refused with its alert and nothing changed, one
// halving) and undoes again; the screen is grabbed at each step into a folder. Then it says
// what it saw and quits.
#pragma once

#include <string>

void start_resize_check(const std::string& folder);
bool resize_check_passed();
