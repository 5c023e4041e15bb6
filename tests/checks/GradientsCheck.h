// The gradients check of the running program: from the main loop's waits it makes a document,
// shows the Gradients section from the Window menu with the shipped gradients in its selector,
// opens a copy of the library and starts a self-contained recording, picks a gradient from the
// selector's list by injected clicks (the square and strip redrawn on the screen), fills with
// the paint bucket in that gradient, turns the angle by a ring drag, switches the type and order
// buttons, captures a gradient from a selection through the answered naming dialog, ends the
// recording, removes the library copy and plays the recording back, which recreates the
// gradient in a library made for it. Each step's screen grab goes to a folder; then it says what
// it saw and quits.
#pragma once

#include <string>

void start_gradients_check(const std::string& folder);
bool gradients_check_passed();
