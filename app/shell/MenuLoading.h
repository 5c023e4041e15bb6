// Building the menus at start-up from the command bars, and bringing a menu's items up to date
// just before it opens.
#pragma once

#include "platform/ui/Menus.h"

// Reads the interface files into the shortcut-key manager; false (with the reason written to
// the error output) when one of them is missing or malformed.
bool init_interface_tables();
void load_menus();
// Runs the update function of every item that carries its ItemData. Answers that the event
// was not handled, so the menu still shows.
OSStatus UpdateMenuRef(MenuRef menu);
void InstallApplicationEventHandlerOnAppTarget();
