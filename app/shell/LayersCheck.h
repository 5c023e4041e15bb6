// The layers check of the running program: from the main loop's waits it makes a document
// through File > New with three image layers and a group holding a fourth, draws the layer
// list into a picture of its own (eyes, thumbnails, the group's disclosure, the indented
// member, the kinds' icons, the canvas's label and lock) and starts a script
// recording, moves the bottom layer with the Layers menu's Move to Top and Move Down One Layer
// and groups it with Group, ends the recording, undoes the three commands from the Edit menu
// and sees the first order back, then plays the recording from the script library and sees
// the commands' order again. The screen is grabbed into the folder at each step.
#pragma once

#include <string>

void start_layers_check(const std::string& folder);
bool layers_check_started();
bool layers_check_passed();
