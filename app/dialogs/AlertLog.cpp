#include "app/dialogs/AlertLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/Folders.h"

// The user's state folder, never the installation, which may be shared and read-only.
std::string alert_log_path() {
    FSRef logs;
    if (FSFindFolder(kUserDomain, kLogsFolderType, kCreateFolder, &logs) != noErr) return std::string();
    const std::string folder = std::string(logs.path) + "/Lumivar";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return folder + "/alert_log.txt";
}

bool append_alert_log(const std::string& text) {
    const std::string path = alert_log_path();
    if (path.empty()) return false;
    std::FILE* log = std::fopen(path.c_str(), "a");
    if (!log) return false;
    // One line an entry, whatever the text holds.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    const bool ok = std::fprintf(log, "Alert: %s\n", line.c_str()) > 0;
    return std::fclose(log) == 0 && ok;
}
