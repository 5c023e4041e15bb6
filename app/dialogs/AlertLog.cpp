#include "app/dialogs/AlertLog.h"

#include <cstdio>

#include "platform/resources/Resources.h"

std::string alert_log_path() { return ProgramFolderPath() + "/alert_log.txt"; }

bool append_alert_log(const std::string& text) {
    std::FILE* log = std::fopen(alert_log_path().c_str(), "a");
    if (!log) return false;
    // One line an entry, whatever the text holds.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    const bool ok = std::fprintf(log, "Alert: %s\n", line.c_str()) > 0;
    return std::fclose(log) == 0 && ok;
}
