// The typing check of the running program: from the main loop's waits it opens File > New and,
// by injected input in the New Image dialog, replaces the width after a triple click, the height
// after Ctrl+A and the resolution after Shift+Home, and takes the dialog's OK; the document has
// the typed size. It adds a layer and asks File > Save As for a PNG file: the alert that asks
// before flattening shows every line of its question above its buttons in the screen grab, and
// is cancelled. Ctrl+Shift+= (Ctrl++) and Ctrl+= each zoom in. The grabs go to a folder; then it
// says what it saw and quits.
#pragma once

#include <string>

void start_typing_check(const std::string& folder);
bool typing_check_started();
bool typing_check_passed();
