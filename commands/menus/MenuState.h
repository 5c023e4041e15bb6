// Process-wide states of the menus.
#pragma once

// A menu is being torn off onto a custom palette.
extern bool tearing_off_menu;
// The pick (menu id high, item low) made while a menu command is picked for a tear-off palette
// or a key assignment.
extern long tear_off_menu_result;
// The menus are in the modal state (a modal dialog or a playback runs): items stay disabled.
extern bool in_modal_menu_state;
// The menu bar must be redrawn.
extern bool need_DrawMenuBar;
