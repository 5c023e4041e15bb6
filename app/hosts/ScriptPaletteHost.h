// The scripts palette at start-up: its controls' and list's procedures, and what the scripts
// code asks of the palette, the dialogs and the document for them.
#pragma once

void install_script_palette_host();
