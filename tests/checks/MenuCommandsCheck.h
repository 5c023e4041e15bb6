// The check of menu commands whose operations come from other subsystems, picked from the menu
// bar in the running program: from the main loop's waits it makes a document through File > New,
// hides and shows the toolbox and the property bar from the Window menu, paints a block into a
// new layer and picks Select > Select Layer Content, draws a rectangle shape with its tool, picks
// Shapes > Convert to Layer and then Edit > Undo. The grabs go to a folder; then it says what it
// saw and quits.
#pragma once

#include <string>

void start_menu_commands_check(const std::string& folder);
bool menu_commands_check_passed();
