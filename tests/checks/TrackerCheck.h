// The brush tracker and studio oils check of the running program: from the main loop's waits it
// makes a document through File > New and paints a stroke with each of eight brushes, locks two
// of the recent brushes, shows the Tracker section and grabs its list in list, thumbnail and
// stroke mode (chosen by the mode commands), scrolls it by clicks on its scroll bar's arrow, then
// shows the Studio Oils section and drags its Amount slider while a recording runs. The grabs go
// to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_tracker_check(const std::string& folder);
bool tracker_check_passed();
