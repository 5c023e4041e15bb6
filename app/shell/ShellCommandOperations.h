// The shell's operations that the command handlers run by name: the file commands, the
// numbered alerts, the Window menu's dynamic places and the brush-size step.
#pragma once

void install_shell_command_operations();
