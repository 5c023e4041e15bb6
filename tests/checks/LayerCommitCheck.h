// The layer commit check of the running program: from the main loop's waits it makes a
// document through File > New; a text layer typed with the text tool, a rectangle shape dragged
// with the shape tool and a watercolour layer painted with a wet variant are each made an image
// layer by the transform tool's answered question, scaled by a corner drag and Enter, and
// Edit > Undo gives back the committed pixels; a typed text layer is dropped into the canvas,
// a group whose painted layer has a layer mask hiding half of it is collapsed, and a renamed
// text layer's document is saved, closed and opened again. Each step's screen grab goes to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_layer_commit_check(const std::string& folder);
bool layer_commit_check_passed();
