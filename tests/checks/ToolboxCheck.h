// The toolbox check of the running program: once the palettes have drawn it finds every tool's
// radio icon in the toolbox, each shown place on the screen with its picture and the current
// tool's icon selected; then a tool's key and a click on another tool's icon move the
// selection, each seen on the screen (grabs written to the folder); then it quits.
#pragma once

#include <string>

void start_toolbox_check(const std::string& folder);
bool toolbox_check_started();
bool toolbox_check_passed();
