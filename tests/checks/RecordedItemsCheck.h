// The running program's recording that carries its library items, in two runs in two homes.
// The first ticks "Save library items with scripts" in Script Options, makes a pattern, a weave
// and a path item only its home has, records a pattern fill through Edit > Fill, the path item
// placed as the selection and a weave fill inside it, and keeps the recording and the pixels'
// hash in a folder. The second, in a fresh home without those items, plays the kept recording
// onto a new document and compares the pixels. The screen grabs go to the folder (the second
// run's to its "played" folder); each says what it saw and quits.
#pragma once

#include <string>

void start_recorded_items_check(const std::string& folder);
bool recorded_items_check_passed();
void start_recorded_items_played_check(const std::string& kept);
bool recorded_items_played_check_passed();
