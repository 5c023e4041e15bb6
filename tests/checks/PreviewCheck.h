// The effect preview check of the running program: from the main loop's waits it makes a
// document through File > New, paints it with a pattern and selects a rectangle of it, then
// opens a test effect's dialog (an inverting effect the check itself defines, not the program)
// in the screen window with a live preview of the document. It compares the preview's pixels,
// in its map and on the screen, with the effect applied to the area through the selection,
// pans the preview by an injected drag under the hand cursor, picks a colour by an injected
// Command-click with the dropper, switches to a slow effect that refreshes the preview in
// strips while an injected click still reaches the dialog, and closes the dialog by OK. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_preview_check(const std::string& folder);
bool preview_check_passed();
