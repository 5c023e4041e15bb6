/*
 * Shows numbered alert resources on the active monitor, or appends a line to a log file while
 * alerts are switched off. stop_alrt chooses between the two. For a shown alert, show_alert
 * recentres the template in memory, works out the default button and passes alert_filter to the
 * system call so that keys can press buttons. The switch, the log path and the default item are
 * variables shared across these functions.
 */
#include "app/shell/Alerts.h"

#include <cstdio>
#include <filesystem>

#include "core/KVString.h"
#include "core/resources/KVResourceFile.h"
#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "window/display/Monitors.h"

namespace {

bool gNoAlerts = false;
std::string gAlertLogPath;

}  // namespace

void set_no_alerts(bool on) { gNoAlerts = on; }
bool no_alerts() { return gNoAlerts; }

// A path set explicitly wins. Otherwise the path is worked out again on each call, falling back to
// a bare name in the working directory when the program's location cannot be had.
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

namespace {

// The filter has no parameter to carry this, so show_alert sets it before each alert is shown.
short gDefaultItem = 1;

// Return and Enter choose the default item and Escape item 2, when that item is a push button.
Boolean alert_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
    if (event->what != keyDown) return false;
    const UInt8 ch = UInt8(event->message & charCodeMask);
    DialogItemIndex chosen = 0;
    if (ch == 0x0D || ch == 0x03) chosen = gDefaultItem;
    if (ch == 0x1B) chosen = 2;
    if (!chosen) return false;
    DialogItemType type = 0;
    Handle handle = nullptr;
    GetDialogItem(dialog, chosen, &type, &handle, nullptr);
    // The disable bit is masked off before the comparison; a key whose item is not a button is
    // left to the normal handling.
    if ((type & ~itemDisable) != kButtonDialogItem || !handle) return false;
    ControlRef button = reinterpret_cast<ControlRef>(handle);
    HiliteControl(button, kControlButtonPart);
    UInt32 ticks;
    Delay(8, &ticks);
    HiliteControl(button, kControlNoPart);
    *item = chosen;
    return true;
}

// Template id centred on the active monitor, shown by the system call of its kind.
short show_alert(short id, DialogItemIndex (*show)(SInt16, ModalFilterUPP), bool beep_when_missing) {
    Handle tpl = GetResource(FOUR_CHAR_CODE("ALRT"), id);
    // Twelve bytes cover the rectangle at 0 to 7 and the word at 10 that is read for the default
    // button.
    if (!tpl || !*tpl || GetHandleSize(tpl) < 12) {
        if (beep_when_missing) SysBeep(30);
        return 2;
    }
    UInt8* b = reinterpret_cast<UInt8*>(*tpl);
    const short top = short(ReadBigEndian16(b)), left = short(ReadBigEndian16(b + 2));
    const short w = short(short(ReadBigEndian16(b + 6)) - left);
    const short h = short(short(ReadBigEndian16(b + 4)) - top);
    const Rect monitor = Monitors::instance().getActive();
    // A 300 by 100 alert on a monitor from 0,0 to 1280,800 gets left 490 and top 350. The size is
    // kept, so showing the same template again only recentres it.
    const short new_left = short(monitor.left + ((monitor.right - monitor.left) - w) / 2);
    const short new_top = short(monitor.top + ((monitor.bottom - monitor.top) - h) / 2);
    WriteBigEndian16(b, UInt16(new_top));
    WriteBigEndian16(b + 2, UInt16(new_left));
    WriteBigEndian16(b + 4, UInt16(new_top + h));
    WriteBigEndian16(b + 6, UInt16(new_left + w));
    gDefaultItem = (ReadBigEndian16(b + 10) & 0x0008) ? 2 : 1;
    return show(id, alert_filter);
}

}  // namespace

short stop_alrt(short alert) {
    if (gNoAlerts) {
        char text[64];
        std::snprintf(text, sizeof text, "Alert number '%d' was triggered.", int(alert));
        log_alert(text);
        return 1;
    }
    return show_alert(alert, StopAlert, true);
}
