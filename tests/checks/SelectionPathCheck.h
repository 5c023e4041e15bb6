// The selection-path check of the running program: from the main loop's waits it makes a
// document through File > New and, under a recording, drags out two rectangle shapes, drags an
// anchor of the first (not the current layer) with the shape selection tool and moves the
// second with the layer adjuster, by injected input; the recording played into a new document
// makes the same two shapes with the same anchor moved and the same layer moved, since the
// selection paths it holds name the points and layers by their place. The screen grabs go to a
// folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_selection_path_check(const std::string& folder);
bool selection_path_check_passed();
