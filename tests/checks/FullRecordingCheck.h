// The full-recording check of the running program, in two runs over the same home. The first
// changes the current colour, the paper and the brush variant, records a script of a pen stroke
// (its name ending in "\F") and keeps what it recorded onto in a file. The second, a fresh
// start, plays the script by its key onto a new document and compares the colour, the paper,
// the variant and the pixels with the first run's. The screen grabs go to a folder; it says
// what it saw and quits.
#pragma once

#include <string>

void start_full_recording_check(const std::string& folder);
bool full_recording_check_passed();
