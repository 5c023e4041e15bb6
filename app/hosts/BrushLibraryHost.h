// Start-up: the brush variant commands, the brush libraries and the brush looks get the
// shell's dialogs, preferences and content folders, and their operations are installed under
// the names the command handlers call.
#pragma once

void install_brush_library_host();
// Once the preferences are read: the automatic dab building they keep.
void brush_preferences_loaded();
// The automatic dab building switch of the preferences, flipped and stored.
void toggle_auto_build_brush();
