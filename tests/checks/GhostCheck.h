// The brush ghost check of the running program: from the main loop's waits it makes a document
// through File > New, picks the brush with its key, and with the plain ghost preferred moves
// the pointer over the document: the screen shows the ghost's outline at the brush's size
// round the pointer, and after a move elsewhere nothing of it stays behind. The grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_ghost_check(const std::string& folder);
bool ghost_check_started();
bool ghost_check_passed();
