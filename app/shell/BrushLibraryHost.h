// Start-up: the brush variant commands, the brush libraries and the brush looks get the
// shell's dialogs, preferences and content folders, and their operations are installed under
// the names the command handlers call.
#pragma once

void install_brush_library_host();
// The looks library the preferences remember, else the default one.
void open_brush_looks_at_start_up();
// The automatic dab building switch of the preferences, flipped and stored.
void toggle_auto_build_brush();
