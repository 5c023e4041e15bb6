// The preferences check of the running program. In a home whose preferences are the defaults:
// what the workspace start-up steps did, then Edit > Preferences > General through the menu
// bar, its page grabbed and its texts read, another brush cursor type picked from its pop-up by
// a click, the page pop-up moved to the Undo page, the levels typed and OK clicked; the program
// quits keeping them. In the home that keeps them: both are there after the restart, and the
// same clicks ended by Cancel on the Undo page change nothing. Grabs go to the folder.
#pragma once

#include <string>

void start_prefs_check(const std::string& folder);
bool prefs_check_passed();
