// The check of the plug-in host in the running program: started from a test installation whose
// list names a test module beside entries that cannot be opened, it makes a document through
// File > New, then picks Layers > Dynamic Plugins > Equalize, File > Acquire > Test Picture and
// File > Export > Test Picture from the menu bar, then opens the same menus by clicks with nobody
// answering and clicks the module's entries while the menus show (the screen grabbed). The
// dynamic-layers menu must show the module's kinds sorted, the Acquire and Export menus its
// format after their own items, each pick must reach the module with its requests, and the alert
// log must note the entries left out. The grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

// Before start-up: the installation's plug-in folder is opened instead of the program's own.
void prepare_plugins_check(const std::string& installation);
void start_plugins_check(const std::string& folder);
bool plugins_check_passed();
