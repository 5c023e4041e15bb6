// The patterns check of the running program: from the main loop's waits it makes a document,
// opens the pattern selector's list (shown from a test rectangle until its palette objects
// exist) with the shipped patterns and their thumbnails, picks "Polka Dots" by an injected click
// so that it becomes the current pattern and the clone source, strokes a cloner across the
// document and compares the painted pixels with the pattern wrapped at its type and offset; then
// picks "Coloured Dots" in the nozzle selector's list, making it the image hose's nozzle, and
// strokes the image hose, whose cells' colours must show. It also finds the user libraries that
// start-up made. Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_patterns_check(const std::string& folder);
bool patterns_check_passed();
