// Start-up: the brush controls reach the classic palettes, the document window and the legacy
// dispatcher's operations through the shell.
#pragma once

void install_brush_controls_host();
