// The fill commands' check of the running program: from the main loop's waits it makes a
// document through File > New, paints it and selects a rectangle, picks Edit > Fill and, while
// its dialog is up, picks the gradient source by an injected click and looks at the live preview
// before pressing OK; it checks that the selection took the gradient the preview showed, undoes
// it, plays the recording back to the same pixels, then runs Effects > Focus > Super Soften and
// Select > Auto Select by luminance from the menu bar with their dialogs answered, reading what
// the dialogs showed, and plays each recording back onto the picture before it to the same
// pixels. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_fill_commands_check(const std::string& folder);
bool fill_commands_check_passed();
