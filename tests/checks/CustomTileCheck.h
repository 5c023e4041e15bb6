// The Custom Tile check of the running program: from the main loop's waits it makes a document
// through File > New, paints it and gives it a channel, then picks Effects > Esoterica > Custom
// Tile from the menu bar and, while its dialog is up, picks each source in turn through the
// pop-up by injected clicks, seeing the preview and the source's sliders change, grabs the
// dialog and presses OK; it compares the bricks with hand-worked values, undoes in one step,
// picks a source and cancels, stops a second run by Escape mid-run and sees the picture, the
// undo list and the recording unchanged, then plays the recorded token and its printed line to
// the same pixels. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_custom_tile_check(const std::string& folder);
bool custom_tile_check_passed();
