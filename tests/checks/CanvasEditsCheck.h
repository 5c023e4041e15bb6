// The canvas edits check of the running program: from the main loop's waits it makes a document
// through File > New with a red block, a blue layer and a channel, drags an oval selection with
// the oval tool, turns it into a path by Select > Transform Selection and sees the path adjuster
// show it, flips the canvas from the Canvas menu and sees the background, the layer, the path
// and the channel mirrored, turns it by 180 degrees and goes back with one Edit > Undo, adds
// margins by Canvas > Canvas Size (its dialog answered) and sees everything keep its place, goes
// back with Edit > Undo, sees an oversized request refused with the alert, turns it a quarter
// counter-clockwise, by 30 degrees through Rotate Arbitrary's dialog and by a played
// canvas_rotate, seeing everything turned and each undone exactly, shifts it as a pattern by a
// space-bar drag, and grows it by Layers > Expand to a layer moved past its edge; the screen is
// grabbed at each step into a folder.
// Then it says what it saw and quits.
#pragma once

#include <string>

void start_canvas_edits_check(const std::string& folder);
bool canvas_edits_check_passed();
