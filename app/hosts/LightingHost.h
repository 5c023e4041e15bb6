// Apply Lighting, Pop Art Fill and Apply Screen wired into the program: their operations and
// script commands, and the lighting library's file, name and chooser services.
#pragma once

#include <string>

void install_lighting_host();
// Start-up: the presets file becomes the current lighting library; false when it cannot.
bool open_first_lighting_library();
