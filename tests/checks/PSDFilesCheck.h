// The layered files check of the running program: from the main loop's waits it makes a
// document through File > New, lays colour stripes on it and three image layers over them (two
// in groups, one group inside the other), saves it through File > Save As as a PSD file (the
// dialog offering the kind; psd-tools reads the groups nested), closes it and opens the file
// again through File > Open, its layers, names and pixels back and on the screen. It then saves
// that as a PNG file with the embed-profile box on (an RGB file whose profile exiftool reads),
// opens it flat, and opens a CMYK PSD file psd-tools wrote with its layer. Each step's screen
// grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_psd_files_check(const std::string& folder);
bool psd_files_check_passed();
