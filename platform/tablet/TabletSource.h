// Connects the window system's input to the tablet handlers (TabletInput_qt.cpp).
#pragma once

// Starts watching the application's input once an application object exists; false until then.
// The watch also stamps every input event as it first arrives (InputStamp_qt.h).
bool StartWindowSystemTabletInput();
