// The reference layer check of the running program: from the main loop's waits it makes a
// document through File > New and paints a stroke into a new layer; Layers > Create Reference
// makes it a reference layer whose pixels match a direct render of its source, Edit > Undo
// gives the image layer back; made again, Layers > Convert to Default Layer commits it rendered
// interpolated, and Edit > Undo brings the reference layer back; File > Place with the pyramid
// box places a large picture at a quarter of its size, rendered from a halved level of its
// pyramid, as a direct render of that level gives it and as the screen shows it. Each step's
// screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_reference_check(const std::string& folder);
bool reference_check_passed();
