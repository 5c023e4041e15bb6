// Connects the window system's input to the tablet handlers (TabletInput_qt.cpp).
#pragma once

// Starts watching the application's input once an application object exists; false until then.
bool StartWindowSystemTabletInput();
// Where the screen window's top-left lies in the window system's coordinates: pen and mouse
// positions are made relative to it, so that they are the toolbox's global coordinates.
void SetTabletScreenOrigin(double x, double y);
