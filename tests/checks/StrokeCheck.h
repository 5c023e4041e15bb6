// The strokes check of the running program: from the main loop's waits it makes a document
// through File > New, paints a pen stroke while a recording runs and plays the recording onto a
// second document to the same pixels, erases across it with the eraser (the user's brush the
// brush again after it), records a stroke with Record Stroke and stamps it at two clicks with
// Playback Stroke on, paints many in a selection with Auto Playback, and strokes a second
// selection with Select > Stroke Selection, checking the pixels and the screen at each step. The
// grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_stroke_check(const std::string& folder);
bool stroke_check_passed();
