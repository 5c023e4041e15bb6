// Connects the window system's input to the tablet handlers (TabletInput_qt.cpp).
#pragma once

// Starts watching the application's input once an application object exists; false until then.
bool StartWindowSystemTabletInput();
