// The magic wand, lasso and polygon check of the running program: from the main loop's waits it
// makes a document through File > New, paints two red blocks apart and a blue one, picks the
// magic wand and clicks a red block (ants on its edge, the other red block left out), adds the
// blue block with Shift, subtracts the red one with Option and takes that back with Edit > Undo,
// limits the wand by a Shift + Option drag, draws a freehand lasso and a polygon closed by a
// double click (its straight edges and rubber band grabbed while it is open), each taken back
// with Edit > Undo, plays the recorded wand click, picks a colour with the dropper and drags and
// centres the picture with the hand, checking the mask and the screen at each step. The grabs
// go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_wand_check(const std::string& folder);
bool wand_check_started();
bool wand_check_passed();
