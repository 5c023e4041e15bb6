// The scale of a selection on the Canvas in the running program: from the main loop's waits it
// makes a document through File > New, paints bands across its Canvas and a Broad Impasto
// stroke across them (so that its depth is lit on the screen and in the files), drags a rectangle
// selection with the rectangle selection tool, scales it to 50 % through Effects > Orientation >
// Scale... (answered) and commits it with Enter, and reads the hole the selection leaves: paper
// to its edges, the pixels around it as they were; then saves the document as a PNG file, opens
// a copy and reads the same there. The screen is grabbed at each step into a folder. Then it
// says what it saw and quits.
#pragma once

#include <string>

void start_selection_scale_check(const std::string& folder);
bool selection_scale_check_passed();
