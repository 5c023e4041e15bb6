// The Shortcut Keys page of the preferences dialog: every command a shortcut can be given to,
// as a tree of four groups, a pressed combination given to the selected command (taking it
// from the command that had it once accepted), undo of the last change and the shortcut sets.
// Edits go straight into the active table; OK or another page stores them in the chosen set,
// which becomes the current one, and Cancel loads the current set again.
#pragma once

#include <string>

#include "platform/ui/Controls.h"

constexpr short kShortcutKeysDialog = 228;
constexpr short kShortcutGroupMenu = 178, kShortcutSetMenu = 184;
constexpr short kRevertShortcutsAlert = 229, kFactoryShortcutsAlert = 230;

// The page's answer: 8 (OK), 9 (Cancel, also when it cannot be shown) or the page chosen.
short do_sck_dialog();

// Writes the summary of the active table to the file; false when it cannot be written.
bool write_shortcut_summary(const std::string& path);

// While the page is up: its command tree, and the group shown.
ControlRef shortcut_page_tree();
short get_current_table();
