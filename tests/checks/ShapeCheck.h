// The shape tools check of the running program: from the main loop's waits it makes a document
// through File > New, makes the rectangle shape tool current through its tool command and drags
// with injected mouse input: the exclusive-or outline shows during the drag, and the release
// puts a named rectangle shape layer with the dragged outline on top of the stack; Edit > Undo
// takes it away. The oval shape tool, under a recording, then makes a named oval; playing the
// recording makes the same oval again, and a "make_shape" token of unknown kind fails. The screen
// grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_shape_check(const std::string& folder);
bool shape_check_started();
bool shape_check_passed();
