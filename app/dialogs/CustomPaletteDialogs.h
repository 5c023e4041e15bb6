// The custom palette organizer and the tear-off dialog, run by the Window menu's Organizer and
// Add Command. Both are modal; the tear-off dialog lets the menu bar be picked without running
// its commands while it is up.
#pragma once

struct score_card_object;

void do_cust_pal_organizer();
// pick: a menu pick (menu id high, item low) to start with, 0 for none.
void do_tear_off_menu_dlog(short pick);
// The picked menu item added as a text button to the palette, or to a new one for none.
void tear_off_menu(long pick, score_card_object* palette);
// Installs both under their operation names.
void install_custom_palette_dialogs();
