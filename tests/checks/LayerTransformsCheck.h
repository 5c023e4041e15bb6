// The layer transforms check of the running program: from the main loop's waits it makes a
// document through File > New with a blue image layer whose layer mask hides its right half,
// turns it by 30 degrees through Layers > Transform > Rotate (its dialog answered) and sees the
// layer and its mask turned together, the composite compared pixel by pixel with the turned
// original, scales it by Layers > Transform > Scale and mirrors it by Layers > Transform >
// Distort, undoing each with one Edit > Undo, while recording: the recording holds the three
// commands, and played back it turns the layer again. The screen is grabbed at each step into a
// folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_layer_transforms_check(const std::string& folder);
bool layer_transforms_check_passed();
