// The snap-to-shape check of the running program: from the main loop's waits it makes a document
// through File > New with a shape layer holding a straight path, picks the brush and a shipped
// opaque variant, turns on snapping strokes to paths, paints a pen stroke 4 pixels off the path
// and reads back the canvas: the paint lies on the path, not where the pen went. The screen is
// grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_snap_to_shape_check(const std::string& folder);
bool snap_to_shape_check_passed();
