// The shell's operations that the command handlers run by name: the file commands, the
// numbered alerts and the brush-size step; the Window menu rebuilt by the file commands and the
// clone-source command with its script token. Before the script tables are built.
#pragma once

void install_shell_command_operations();
