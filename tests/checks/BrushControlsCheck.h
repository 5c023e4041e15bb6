// The brush controls check of the running program: from the main loop's waits it makes a
// document through File > New, opens the General and Size sections of the section palettes,
// takes the brush and paints a stroke; drags the Size slider's thumb, its readout following,
// and paints a wider stroke; drags the Opacity slider's thumb and paints a fainter one; moves
// the Size slider with the size keys and the wheel; clicks the dab preview through its three
// modes; and, from a recording made meanwhile, finds one size token and one opacity token for
// the two drags and plays the recording back onto the controls. The strokes and screen grabs
// go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_brush_controls_check(const std::string& folder);
bool brush_controls_check_started();
bool brush_controls_check_passed();
