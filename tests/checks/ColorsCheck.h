// The colour palette check of the running program: from the main loop's waits it says the
// colours it started with, makes a document through File > New, opens the colour palette from
// the Window menu, drags on its hue ring, its triangle and its red slider by injected input and
// sees the active colour follow on the palette and the screen; paints a stroke with the brush
// and finds it in that colour; swaps the colours with the swap button; drags the dropper tool
// over the painted document, which picks the colour under it and records one colour token; and
// moves the colour wheel's marker by arrow keys, swaps the wheel and the colour information by
// the wheel commands, picks and stores swatches of the mixer's strip, shows the Info section and
// sees it follow the pointer, the rectangular selection, the pen and the dropper; and
// double-clicks the current colour's square, whose system picker the answerer answers. The
// screen grabs go to a folder; then it says what it saw and quits, the colours kept for the
// next run.
#pragma once

#include <string>

void start_colors_check(const std::string& folder);
bool colors_check_started();
bool colors_check_passed();
