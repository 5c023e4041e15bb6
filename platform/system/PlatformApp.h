// The process-wide application object under the toolbox layer (windows, events, fonts).
#pragma once

// Creates it once; false when no display connection can be made.
bool PlatformStartApplication(int& argc, char** argv);
void PlatformEndApplication();
bool PlatformApplicationRunning();
