// Alerts of the older code: numbered stop alerts with the parameter texts set before, and the
// process-wide no-alerts switch under which an alert is appended to the alert log instead.
#pragma once

#include <string>

#include "app/shell/IndexStrings.h"
#include "platform/core/MacTypes.h"

void set_no_alerts(bool on);
bool no_alerts();

// "alert_log.txt" in the application's folder.
std::string alert_log_path();
void set_alert_log_path(const std::string& path);  // tests write elsewhere

// Shows stop alert resource `alert`, centred on the active monitor, and answers the item hit; Return and
// Enter press its default button, Escape item 2. While alerts are off it logs
// "Alert number '<alert>' was triggered." and answers 1; a missing alert resource beeps and
// answers 2.
short stop_alrt(short alert);

// Appends one line "Alert: <text>" to the alert log.
void log_alert(const char* text);


