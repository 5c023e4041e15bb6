// The papers check of the running program: from the main loop's waits it makes a document,
// shows the Papers section from the Window menu with the shipped papers in its selector, starts
// a self-contained recording, paints a grain stroke, picks another paper from the selector's
// list by injected clicks and paints again (the second stroke follows the new paper's grain),
// drags the contrast slider (the texture and the preview on the screen change), picks the first
// paper and the second again (the second's contrast comes back), captures a paper from a
// selection through the answered Capture Paper dialog, ends the recording, removes the captured
// paper and plays the recording back, which adds it again from its body. The second paper's
// name and contrast are left in the folder for the run after a restart, which picks it and finds
// its contrast and the captured paper again. Each step's screen grab goes to the folder.
#pragma once

#include <string>

void start_papers_check(const std::string& folder, bool restarted);
bool papers_check_passed();
