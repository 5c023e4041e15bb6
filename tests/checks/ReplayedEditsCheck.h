// The replayed edits' check of the running program: from the main loop's waits it makes a
// document through File > New and, under a recording, draws a closed and an open quick curve,
// deletes an added anchor by the Delete key under the add-point tool, clears an anchor picked
// with the shape selection tool by Edit > Clear, and makes a text layer whose font it changes in
// the property bar's pop-up, each tool picked in the toolbox; the recording, its tool changes
// left out, then plays under the brush into a new document, which must composite to the same
// pixels and hold the same layers. Screen grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_replayed_edits_check(const std::string& folder);
bool replayed_edits_check_passed();
