// The tessellation check of the running program: over a new document Canvas > Make Tesselation
// shows its dialog; with it open injected clicks and a drag place sites, the cells are drawn
// over the picture, and the Random action adds its batch; Done makes the cells tiles over the
// grout. The recording of it played in a fresh document makes the same tiles. Then it says what
// it saw and quits.
#pragma once

#include <string>

void start_tesselation_check(const std::string& folder);
bool tesselation_check_passed();
