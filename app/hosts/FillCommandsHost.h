// The Fill, Super Soften, Auto Select and Auto Mask commands bound to the program: their
// dialogs, the current colour, the clone source and paper they read, the operations the menu
// handlers call and their script commands.
#pragma once

void install_fill_commands_host();
