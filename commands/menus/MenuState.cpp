/*
 * Holds the shared menu states, all starting off or zero.
 */
#include "commands/menus/MenuState.h"

bool tearing_off_menu = false;
long tear_off_menu_result = 0;
bool in_modal_menu_state = false;
bool need_DrawMenuBar = false;
