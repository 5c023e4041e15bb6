// Start-up: hands script recording the shell's alerts, its error report and the scripting
// error messages.
#pragma once

void install_script_shell_services();

// Item n of the scripting error list, shown with the shell's error report (error, Alerts.h).
void error_scripting(short n);

// The workspace set-up: opens the user's script library, deletes its expired background
// recordings and starts this run's background recording.
void start_script_library();
