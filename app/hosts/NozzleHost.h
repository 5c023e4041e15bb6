// Nozzle files in the running program: their services over the shell's file dialogs, readers,
// alerts and dialogs, the commands' operations and the script handlers.
#pragma once

void install_nozzle_host();
