// Copy, cut, clear and paste, the system clipboard and the feather commands reach the menus,
// the command handlers, the main dispatcher and the scripts: what start-up installs for them.
#pragma once

void install_clipboard_host();
// The layouts' clipboard transparency switch made the one the clipboard reads: while it is on, a
// copied picture keeps its transparency for other programs (installed by the above).
void install_clipboard_switch();
// The Cut, Copy and Paste enable states ("enable-cut", "enable-copy", "enable-paste")
// recomputed from the menu categories.
void update_cut_copy_paste_state();
