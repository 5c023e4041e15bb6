// The colour-management settings check of the running program: with lcms-made profiles in the
// user's profile folder, it makes a document through File > New, opens Canvas > Color Management
// > Color Management... from the menu bar, reads the profiles the dialog lists, picks another
// rendering intent from its pop-up menu and presses OK (the setting is kept and the open
// document is shown anew), then opens it again, picks a third intent and presses Cancel (the
// kept value stays). The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_color_management_check(const std::string& folder);
bool color_management_check_passed();
