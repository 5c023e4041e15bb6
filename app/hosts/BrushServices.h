// Start-up: hands the brush file readers the shell's alerts and the framework's file reading.
#pragma once

#include <memory>

void install_brush_services();

// Opens the program's own brush resources (the bristles' speckle table among them) from the
// installation folder and keeps them open until the program ends; false when they are missing.
bool open_brush_resources();
// The registry number of that resource file, which the engine reads as the application's
// resource file; -1 while it is not open.
short brush_resource_file();

class TKVResourceFile;
// Those resources while the program runs (null before the first open).
extern std::unique_ptr<TKVResourceFile>* gBrushResources;
