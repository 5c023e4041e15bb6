// The image-hose check of the running program: from the main loop's waits it makes a document
// through File > New, paints a row of four cells into it and makes the nozzle from them, chooses
// the shipped Image Hose variant and lays turned cells along an injected diagonal pen stroke,
// undoes it through Edit > Undo, and with a nozzle whose rank counts more cells than it holds
// sees the program's alert and reads its text. Each step's screen grab goes to a folder; then
// it says what it saw and quits.
#pragma once

#include <string>

void start_image_hose_check(const std::string& folder);
bool image_hose_check_passed();
