#include "commands/menus/MenuState.h"

bool tearing_off_menu = false;
bool in_modal_menu_state = false;
bool need_DrawMenuBar = false;
