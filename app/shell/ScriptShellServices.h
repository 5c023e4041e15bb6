// Start-up: hands script recording the shell's alerts, its error report and the scripting
// error messages.
#pragma once

void install_script_shell_services();

// The shell's error report: a line of the alert log while alerts are off, otherwise stop alert
// 6 with the message as its first text.
void error(const char* message);
// Item n of the scripting error list, reported the same way.
void error_scripting(short n);
