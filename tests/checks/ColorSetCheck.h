// The colour set in the running program: at its first wait it says the set it started with
// (on a first start the one shipped with the program, copied to the user's default file); the
// first run then opens a colour-set file through the answered open dialog, which becomes the
// default file, saves it through the answered save dialog, appends a file through the open
// dialog again, adds a colour and quits, which keeps the changed set without asking. The run
// after it finds that set back and says so. Its files go to a folder.
#pragma once

#include <string>

void start_color_set_check(const std::string& folder);
bool color_set_check_passed();
