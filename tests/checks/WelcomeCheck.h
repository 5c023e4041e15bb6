// The running program with the welcome preference on: the welcome screen shows its two pages
// over its picture, the right one listing the recent documents; a click on its "new" link closes
// it and then makes a document; an http link reaches the desktop's opener (a recording
// "xdg-open" first on the PATH) and nothing else; a recent document's link opens that file; the
// about page opens from the application menu. Started without the web-window bundle, the program
// comes up without the screen. The grabs go to the folder.
#pragma once

#include <string>

void prepare_welcome_check(const std::string& folder);
void start_welcome_check(const std::string& folder);
bool welcome_check_passed();
void start_welcome_missing_check(const std::string& folder);
bool welcome_missing_check_passed();
// For the start-up benchmark: quits at the first wait at which the welcome screen shows both
// pages loaded (or at once when there is none), saying so.
void quit_when_welcome_shown();
