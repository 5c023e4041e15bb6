// The brush-kind pop-ups check of the running program: from the main loop's waits it makes a
// document through File > New, opens the General and Size sections, takes a plain round brush
// and paints; picks another tip in the Size section's Tip pop-up and paints again, lighter;
// picks the multi stroke type in the General section's Stroke Type pop-up and paints; takes a
// rendered dab and picks the gradient source in the Source pop-up; takes a projection airbrush and
// paints a mouse stroke, unbroken. The strokes and screen grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_kind_popups_check(const std::string& folder);
bool kind_popups_check_passed();
