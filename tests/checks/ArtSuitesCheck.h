// The check of the art suites in the running program: started from a test installation whose
// list names the test shapes module, it makes a document and picks File > Acquire > Test
// Shapes; the module builds a group with a red square and a blue compound path through the
// suites and reads the tree back. The check finds the document's layers and shapes as the
// module built them (y flipped from the page height), and the shapes drawn after the call in
// the screen grab; then it says what it saw and quits.
#pragma once

#include <string>

// Before start-up: the installation's plug-in folder is opened instead of the program's own.
void prepare_art_suites_check(const std::string& installation);
void start_art_suites_check(const std::string& folder);
bool art_suites_check_passed();
