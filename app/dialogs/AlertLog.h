// The alert log: "alert_log.txt" in the user's state folder ($XDG_STATE_HOME/Lumivar), one
// line "Alert: <text>" an entry, for what the program notes without asking anyone (such as a
// plug-in module it left out at start-up).
#pragma once

#include <string>

std::string alert_log_path();
// Appends the line; false when the log cannot be written (the note is then lost, nothing else).
bool append_alert_log(const std::string& text);
