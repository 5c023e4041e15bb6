// The selection commands, their script commands and the marching ants reach the menus, the
// command handlers and the main dispatcher: what start-up installs for them.
#pragma once

void install_selection_host();
