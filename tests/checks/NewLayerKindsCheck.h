// The new layer kinds check of the running program: from the main loop's waits it makes a
// document through File > New, then makes an image, a watercolour and a liquid-ink layer by
// Layers > New Layer, New Watercolor Layer and New Liquid Ink Layer, taking each away again with
// one Edit > Undo; it turns a new layer by Layers > Transform > Rotate with Escape waiting and
// sees the turn stopped, the layer as it was; then it drags a rectangle shape, opens Shapes >
// Set Shape Attributes and sees the caps, joins and fill rules shown as pictures, the chosen ones
// framed in red, clicks the square cap's picture and OK, and finds the rectangle given square
// caps. The screen is grabbed at each step into a folder. Then it says what it saw and quits.
#pragma once

#include <string>

void start_new_layer_kinds_check(const std::string& folder);
bool new_layer_kinds_check_passed();
