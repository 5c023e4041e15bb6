// The media controls check of the running program: from the main loop's waits it makes a
// document through File > New and a watercolour layer, opens the Water and Mouse sections,
// takes a watercolour brush (every control following it) and paints; drags the Wetness
// slider's thumb and paints again, wetter; drags on the wind dial, its arrow and readout
// following; takes a plain brush whose size follows the pressure, the watercolour controls
// greyed, paints with the mouse, drags the Mouse Pressure slider lower and paints a narrower
// stroke; and plays back the recording made meanwhile onto the controls and the dial. The
// strokes and screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_media_controls_check(const std::string& folder);
bool media_controls_check_passed();
