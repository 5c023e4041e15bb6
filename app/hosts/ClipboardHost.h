// Copy, cut, clear and paste, the system clipboard and the feather commands reach the menus,
// the command handlers, the main dispatcher and the scripts: what start-up installs for them.
#pragma once

void install_clipboard_host();
// The layouts' switches made the ones the program reads (installed by the above): while the
// clipboard transparency switch is on, a copied picture keeps its transparency for other
// programs; while the thumbnail trace is on, each thumbnail request writes whether it was built.
void install_layout_switches();
// The Cut, Copy and Paste enable states ("enable-cut", "enable-copy", "enable-paste")
// recomputed from the menu categories.
void update_cut_copy_paste_state();
