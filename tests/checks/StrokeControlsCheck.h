// The stroke controls check of the running program: from the main loop's waits it makes a
// document through File > New, opens the Spacing section, takes a plain hard brush whose dabs
// touch and paints; drags the Spacing slider's thumb and paints again, the dabs now apart; opens
// the Angle section, drags the Angle slider's thumb and reads whole degrees; chooses Pressure in
// the angle's expression pop-up, its direction slider greyed, then Direction, the slider
// enabled; opens the General section, chooses Pressure for the opacity, its direction slider
// greyed, paints a pen stroke whose pressure swells and fades and finds its opacity following,
// and chooses Direction, the slider enabled. The strokes and screen grabs go to a folder; then
// it says what it saw and quits.
#pragma once

#include <string>

void start_stroke_controls_check(const std::string& folder);
bool stroke_controls_check_passed();
