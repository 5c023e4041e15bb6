// What the main dispatcher and the edit-window handlers reach above them: menu picks, the Undo
// and Paste items, the menu update, the preferences and the keys typed in the program. Runs
// after the tools installed their part of the edit-window handlers.
#pragma once

#include "platform/events/Events.h"

void install_main_dispatcher_services();

// A key typed in the program goes to the documents' keyboard handling: what is typed into
// first, then the command bound in the active shortcut table (when it is enabled and the current
// tool accepts the change); Return and Enter go to the current tool while a document is open,
// Escape always.
void run_key_command(const EventRecord& key);

// The packed key code of the shortcut tables: the key's character on the keyboard layout
// without modifiers alone when printable, else the virtual key code times 256 plus it, with the
// modifiers.
UInt32 pack_key_code(const EventRecord& key);
