// Start-up: hands the brush file readers the shell's alerts and the framework's file reading.
#pragma once

void install_brush_services();

// Opens the program's own brush resources (the bristles' speckle table among them) from the
// installation folder and keeps them open until the program ends; false when they are missing.
bool open_brush_resources();
// The registry number of that resource file, which the engine reads as the application's
// resource file; -1 while it is not open.
short brush_resource_file();
// Closes them again, so that the next open reads them afresh; for tests that open them from
// another installation folder.
void close_brush_resources_for_tests();
