// The check of patterns made from numbers in the running program: from the main loop's waits
// it makes a document through File > New and picks Effects > Esoterica > Maze with the seed's
// settings, its dialog shown with the maze in its preview and answered OK by an injected click:
// the document holds the seed's maze with its solution, one tree of passages; Edit > Undo takes
// it back and the recording plays it again to the same pixels. Make Fractal Pattern from the
// patterns palette menu shows its preview and opens a new document of the seed's seamless
// pattern, which its recording plays again to the same pixels; Make Paper, its name answered,
// adds a halftone paper the selector lists and the grain follows. The screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_number_patterns_check(const std::string& folder);
bool number_patterns_check_passed();
