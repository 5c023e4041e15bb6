// The ChromaScript check of the running program: from the main loop's waits it makes a
// document through File > New and paints a red block. The ChromaScript command, dispatched by
// its command-table row with its line answered as the editor would give it (red = 1 - red),
// inverts the red of the whole picture (read in the document and in the screen grab); Edit >
// Undo puts the picture back. A line naming the second picture with no layer current gets its
// caution alert, whose text is read, and changes nothing. The screen grabs go to a folder; then
// it says what it saw and quits.
#pragma once

#include <string>

void start_chroma_script_check(const std::string& folder);
bool chroma_script_check_passed();
