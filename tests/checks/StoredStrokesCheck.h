// The kept strokes check of the running program, in two runs in one home. In a home without a
// kept stroke it makes a document through File > New, takes the brush, picks Record Stroke from
// the brush palette menu and drags a stroke, then picks Save Stroke and names it in the dialog;
// the Strokes submenu then lists it with its check mark. In a home that keeps it (the next run)
// it picks the stroke from the Strokes submenu, stamps it with Playback Stroke at a click,
// switches Use Stroke Data on and off and deletes the stroke with Delete Stroke, confirmed in
// its alert. It reads the menus' texts and marks, takes screen grabs into a folder, says what it
// saw and quits.
#pragma once

#include <string>

void start_stored_strokes_check(const std::string& folder);
bool stored_strokes_check_passed();
