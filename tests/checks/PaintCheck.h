// The painting check of the running program: from the main loop's waits it makes a document
// through File > New, paints a pen stroke (pressure rising and falling) and a mouse stroke into
// its window with input injected as the window system's own, checks the document's pixels,
// writes them to "layer.png" in a folder, undoes and redoes the stroke through the Edit menu (its
// items naming the brush stroke) and grabs the screen to "screen.png", then says what it found
// and quits.
#pragma once

#include <string>

// Starts the check at the next wait; the program quits when it ends.
void start_paint_check(const std::string& folder);
// Only the stroke on the display: makes a document, hands over the packets of a pen stroke held
// down and, one display frame later, reads back what the display shows; the grab goes to
// "display.png" in the folder.
void start_display_stroke_check(const std::string& folder);
// Whether a check ran and everything it looked at was as it should be.
bool paint_check_passed();
bool paint_check_started();
