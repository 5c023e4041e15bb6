// Start-up: hands the brush file readers the shell's alerts and the framework's file reading.
#pragma once

void install_brush_services();
