// The nozzle-files check of the running program: from the main loop's waits it makes a document
// through File > New and writes two PNG nozzle files, one whose note describes its three items
// and one without a note; an Image Hose stroke with no nozzle brings up the caution alert,
// answered by opening the described file, whose items the next stroke lays; Load Nozzle opens
// the file without a note and asks for its grid, beeping at a value that does not fit; Make
// Nozzle From Group lays a group of five layers into a new document with its description; Set
// Nozzle Scale sizes the brush; the recorded "load_nozzle" line plays from the remembered
// folder. Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_nozzle_files_check(const std::string& folder);
bool nozzle_files_check_passed();
