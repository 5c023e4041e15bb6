// The layers check of the running program: from the main loop's waits it makes a document
// through File > New with three image layers and a group holding a fourth, draws the layer
// list into a picture of its own (eyes, thumbnails, the group's disclosure, the indented
// member, the kinds' icons, the canvas's label and lock) and starts a script
// recording, moves the bottom layer with the Layers menu's Move to Top and Move Down One Layer
// and groups it with Group, ends the recording, undoes the three commands from the Edit menu
// and sees the first order back, then plays the recording from the script library and sees
// the commands' order again. The screen is grabbed into the folder at each step.
//
// The layers palette's check makes the same document, shows the palette from Window > Show
// Layers and reads its rows off the screen (each row's eye drawn, its label its layer's name),
// makes the rows large with the large thumbnail mode and scrolls them by injected clicks on
// the palette's scroll bar: its down arrow, the track below its thumb and its up arrow. It
// says first which thumbnail size the list started with.
#pragma once

#include <string>

void start_layers_check(const std::string& folder);
void start_layers_palette_check(const std::string& folder);
bool layers_check_started();
bool layers_check_passed();
