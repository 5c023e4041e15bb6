#include "app/shell/Alerts.h"

#include <cstdio>
#include <filesystem>

#include "core/KVString.h"
#include "core/resources/KVResourceFile.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"

namespace {

bool gNoAlerts = false;
std::string gAlertLogPath;

}  // namespace

void set_no_alerts(bool on) { gNoAlerts = on; }
bool no_alerts() { return gNoAlerts; }

std::string alert_log_path() {
    if (!gAlertLogPath.empty()) return gAlertLogPath;
    FSRef program;
    UInt8 path[4096];
    if (FSGetExecutableRef(&program) != noErr ||
        FSRefMakePath(&program, path, sizeof path) != noErr)
        return "alert_log.txt";
    const std::filesystem::path folder =
        std::filesystem::path(reinterpret_cast<const char*>(path)).parent_path();
    return (folder / "alert_log.txt").string();
}

void set_alert_log_path(const std::string& path) { gAlertLogPath = path; }

void log_alert(const char* text) {
    FILE* log = std::fopen(alert_log_path().c_str(), "a");
    if (!log) return;
    std::fprintf(log, "Alert: %s\n", text);
    std::fclose(log);
}

short stop_alrt(short alert) {
    if (gNoAlerts) {
        char text[64];
        std::snprintf(text, sizeof text, "Alert number '%d' was triggered.", int(alert));
        log_alert(text);
        return 1;
    }
    // No alert resources can be shown yet: answered as a missing one.
    return 2;
}
