// Patterns made from numbers in the program: Make Fractal Pattern opening its document in a
// window, Make Paper's dialog with its tile preview, and Maze; their commands and script
// handlers.
#pragma once

void install_patterns_host();
