// The check of the plug-in host in the running program: started from a test installation whose
// list names a test module beside entries that cannot be opened, and whose second list names
// property-list test plug-ins, it makes a document through File > New, opens Effects > Lumivar
// Checks by clicks and clicks the filter there (the document inverted), takes it back with
// Edit > Undo and plays its recorded step in a fresh document, then picks Layers > Dynamic Plugins > Equalize, File > Acquire > Test Picture and
// File > Export > Test Picture from the menu bar, then opens the same menus by clicks with nobody
// answering and clicks the module's entries while the menus show (the screen grabbed). The
// dynamic-layers menu must show the module's kinds sorted, the Acquire and Export menus its
// format after their own items, each pick must reach the module with its requests, and the alert
// log must note the entries left out. File > Acquire and Export > PS Test Acquire and PS Test
// Export must build the module's picture and write the front document into a file that reads
// back. The grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

// Before start-up: the installation's plug-in folder is opened instead of the program's own.
void prepare_plugins_check(const std::string& installation);
void start_plugins_check(const std::string& folder);
bool plugins_check_passed();
