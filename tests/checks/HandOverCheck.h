// The document hand-over in the running program: a later start sends half its message into the
// program's socket and holds the rest back; meanwhile a key typed through the real input path
// still chooses its tool, and once the rest has come the picture the message names opens. Then it
// says what it saw and quits.
#pragma once

#include <string>

void start_hand_over_check(const std::string& folder);
bool hand_over_check_passed();
