// The painting methods check of the running program: from the main loop's waits it makes a
// document through File > New and, with shipped variants chosen from the brush library, paints
// injected pen strokes: a build-up stroke on the canvas, the eraser over it (undone through
// Edit > Undo), a marker stroke, a frisket stroke into a channel picked in the channel list
// (undone), the eraser on an image layer (undone), a frisket stroke into that layer's new layer
// mask (undone), and a watercolour stroke into a new watercolour layer (undone). Each step's screen grab goes to
// a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_methods_check(const std::string& folder);
bool methods_check_passed();
