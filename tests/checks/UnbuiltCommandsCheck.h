// The check of the running program's unbuilt commands: from the main loop's waits it makes a
// document through File > New, paints a block into it and selects all of it, then opens Effects
// > Focus, Tonal Control and Orientation, Edit > Preferences and Window > Scripts by clicks in
// the menu bar. Each menu must show the items whose handlers run an operation that nothing
// installed greyed, so that picking one chooses nothing, and the built ones enabled: Flip
// Horizontal, picked, mirrors the block. The grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_unbuilt_commands_check(const std::string& folder);
bool unbuilt_commands_check_passed();
