// The ChromaScript check of the running program: from the main loop's waits it makes a
// document through File > New and paints a red block. The ChromaScript command, dispatched by
// its command-table row, opens the editor, which is driven by injected input: an Alt-click and
// drags build red = 1 - red, a comma dragged after "=" shows its hint and Delete removes it,
// Preview shows the result in the dialog (read on the screen), Apply inverts the red of the
// whole picture and Save stores the line by name. Edit > Undo puts the picture back. A line
// naming the second picture with no layer current gets its caution alert, whose text is read,
// and changes nothing. Started again on the same home after a restart, the editor's Open lists
// the saved program, loads it and OK runs it. The screen grabs go to a folder; then it says what
// it saw and quits.
#pragma once

#include <string>

void start_chroma_script_check(const std::string& folder);
void start_chroma_script_again_check(const std::string& folder);
bool chroma_script_check_passed();
