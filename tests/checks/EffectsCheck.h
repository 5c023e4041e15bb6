// The effects check of the running program: from the main loop's waits it makes a document
// through File > New, paints a ramp and draws a feathered selection over part of it, picks
// Effects > Tonal Control > Posterize from the menu bar and, while the effect's dialog is up,
// compares its live preview with the effect, types a level count and presses OK by injected
// input; it checks the pixels blended by the selection byte, undoes, plays the recording back
// to the same pixels, inverts a selected channel with Negative, pulls a saturated red into range
// with Video Legal Colors and stops a run by an injected Escape, leaving picture, undo list and
// recording as they were. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_effects_check(const std::string& folder);
bool effects_check_passed();
