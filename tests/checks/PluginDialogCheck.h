// The check of a plug-in's modal dialog in the running program: started from a test
// installation whose list names the test dialog module, it makes a document, paints it and
// picks File > Acquire > Test Dialog. While the module's dialog is in front and its progress
// display shows, a window laid over the document and taken away leaves the document redrawn,
// a menu key is answered, a click on the document beeps and leaves the dialog in front, and a
// click on Cancel reaches the module; the screen is grabbed at each stage.
#pragma once

#include <string>

// Before start-up: the installation's plug-in folder is opened instead of the program's own.
void prepare_plugin_dialog_check(const std::string& installation);
void start_plugin_dialog_check(const std::string& folder);
bool plugin_dialog_check_passed();
