// The process-wide application object under the toolbox layer (windows, events, fonts).
#pragma once

// Creates it once. A display that is named but cannot be used ends the process with status 1
// and one line saying why (the toolkit cannot go on without it); without any display named, the
// application runs off screen.
bool PlatformStartApplication(int& argc, char** argv);
void PlatformEndApplication();
bool PlatformApplicationRunning();
// Runs fn when the application object ends, before it goes (the last registered first), so
// that windows and other window-system objects go while it still exists.
void PlatformAtApplicationEnd(void (*fn)());

// Asked when the window system or the user wants the program to end: a main window's close
// button, the application's quit, the desktop session ending. True when the program is ending;
// false keeps it running (the window stays, the session end is cancelled). Without a procedure
// such requests are refused.
typedef bool (*PlatformQuitRequestProc)();
void PlatformSetQuitRequestProc(PlatformQuitRequestProc proc);
