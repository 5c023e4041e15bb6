// The variant strokes check of the running program: from the main loop's waits it makes a
// document through File > New and strokes shipped variants chosen from the brush library as a
// painter does: every opacity-driven variant at 20 % over white, its dabs watched one by one at
// the stroke's centre; Thick Impasto, then F9 to show its relief; Digital Wet Diffuse on the
// canvas and, in a blue, on an image layer, each looked at after four seconds of the clock; and
// Wet Diffuse on the canvas, which takes a new watercolour layer that the Layers panel lists at
// once as the current one; Fine Airbrush in grey on that layer, whose specks show grey; and
// Digital Wet Diffuse and Thick Impasto there, each refused with an alert. Each step's screen grab
// goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_variant_strokes_check(const std::string& folder);
bool variant_strokes_check_passed();
