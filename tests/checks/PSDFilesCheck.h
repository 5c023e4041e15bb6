// The layered files check of the running program: from the main loop's waits it makes a
// document through File > New, lays colour stripes on it and two image layers over them (one
// in a group), saves it through File > Save As as a PSD file (the dialog offering the kind),
// closes it and opens the file again through File > Open, its layers, names and pixels back
// and on the screen. Each step's screen grab goes to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

void start_psd_files_check(const std::string& folder);
bool psd_files_check_passed();
