/*
 * Puts up the alerts by number, by text or for a plug-in, and hands back the item hit. The message
 * functions build a Pascal string, pass it through set_message as ^0 and end in show_template,
 * which centres the template, records its default button in def_item and runs the system alert
 * with a key filter. The functions that take just a template id skip the message step and show
 * whatever parameter texts were set before. The filters run while the alert is up and read
 * def_item, so it has to be set first.
 */
#include "app/dialogs/Alerts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/KVStringUTF8.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/events/Events.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "window/display/Monitors.h"

short def_item = 1;
ModalFilterUPP AlertFilterUPP = nullptr;

namespace {
constexpr short kGeneralMessages = 1;
constexpr short kWorkNotKeptMessage = 728;
constexpr short kPluginFormats = 25;
constexpr short kPluginReports = 27;

enum class Kind { Stop, Caution, Note };

// Returns one of the three system calls, which share a signature, so that show_template can call
// it with the id and filter directly.
DialogItemIndex (*system_alert(Kind kind))(SInt16, ModalFilterUPP) {
    switch (kind) {
        case Kind::Stop: return StopAlert;
        case Kind::Caution: return CautionAlert;
        default: return NoteAlert;
    }
}

short show_template(short id, Kind kind, ModalFilterUPP filter = nullptr) {
    const Rect monitor = Monitors::instance().getActive();
    Handle tpl = GetResource(FOUR_CHAR_CODE("ALRT"), id);
    // The code below reads the bounds in bytes 0 to 7 and the stages word in bytes 10 and 11,
    // hence at least 12 bytes.
    if (!tpl || !*tpl || GetHandleSize(tpl) < 12) {
        if (kind == Kind::Stop) {
            SysBeep(30);
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "ALRT not found - %d", int(id));
            error(text);
        }
        return 2;
    }
    // The new bounds exist only in the loaded copy, and the system alert finds the template again
    // by its id. Were the handle purged before that, the template would be read anew with its old
    // bounds.
    HNoPurge(tpl);
    UInt8* b = reinterpret_cast<UInt8*>(*tpl);
    // The bounds are stored big-endian as top, left, bottom, right, and are signed, as a monitor
    // may lie left of or above the main one. Only the size is taken from them, so a template moved
    // by an earlier showing is centred again correctly. A width of 400 on a monitor from 0 to 1920
    // gives left 760 and right 1160.
    const short top = short(ReadBigEndian16(b)), left = short(ReadBigEndian16(b + 2));
    const short w = short(short(ReadBigEndian16(b + 6)) - left);
    const short h = short(short(ReadBigEndian16(b + 4)) - top);
    const short new_left = short(monitor.left + ((monitor.right - monitor.left) - w) / 2);
    const short new_top = short(monitor.top + ((monitor.bottom - monitor.top) - h) / 2);
    WriteBigEndian16(b, UInt16(new_top));
    WriteBigEndian16(b + 2, UInt16(new_left));
    WriteBigEndian16(b + 4, UInt16(new_top + h));
    WriteBigEndian16(b + 6, UInt16(new_left + w));
    def_item = (ReadBigEndian16(b + 10) & 0x0008) ? 2 : 1;
    // Creates the filter on first use, so an alert works even before init_utility has been called.
    if (!AlertFilterUPP) init_utility();
    const short hit = system_alert(kind)(id, filter ? filter : AlertFilterUPP);
    HPurge(tpl);
    return hit;
}

// A message alert shows its message alone: what an earlier question put in ^1 to ^3 is cleared.
void set_message(const unsigned char* text) {
    static const unsigned char none[1] = {0};
    ParamText(text, none, none, none);
}

short message_alert(short list, short index, short id, Kind kind) {
    Str255 text;
    GetIndexString(text, list, index);
    set_message(text);
    return show_template(id, kind);
}

// The length byte limits a Pascal string to 255 bytes, and the rest of the text is dropped. The
// buffer must hold 256 bytes.
void to_pascal(const std::string& s, unsigned char* out) {
    const size_t n = std::min<size_t>(s.size(), 255);
    std::memcpy(out + 1, s.data(), n);
    out[0] = UInt8(n);
}

// A format of at most four conversions, each of one character or integer.
bool integer_format(const std::string& f) {
    // Keeps snprintf in note_alert_plugin from reading arguments that were not passed: it gets
    // four integers, so a fifth conversion, a "%s", a width or length as in "%5d" or "%ld", and a
    // lone "%" at the end are refused. "%%" takes no argument and is not counted.
    int conversions = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (++i >= f.size()) return false;
        if (f[i] == '%') continue;
        if (std::strchr("cdixX", f[i]) == nullptr || ++conversions > 4) return false;
    }
    return true;
}

// List 27, index 3 with `name` for its "%s".
std::string unimplemented_text(const char* name) {
    TKVStringUTF8 format;
    GetIndexString(format, kPluginReports, 3);
    return fill_first(format.StrGet(), "%s", name ? name : "");
}
}  // namespace

namespace {

// The button flashes as if clicked and its number is the answer; false when the item is no
// button.
Boolean press_button(DialogRef dialog, DialogItemIndex chosen, DialogItemIndex* item) {
    DialogItemType type = 0;
    Handle handle = nullptr;
    GetDialogItem(dialog, chosen, &type, &handle, nullptr);
    // The disable bit is masked off before the type is compared. For a button the item handle is
    // the control itself, hence the cast below.
    if ((type & ~itemDisable) != kButtonDialogItem || !handle) return false;
    ControlRef button = reinterpret_cast<ControlRef>(handle);
    HiliteControl(button, kControlButtonPart);
    UInt32 ticks;
    // Eight ticks, about an eighth of a second, keep the pressed look visible.
    Delay(8, &ticks);
    HiliteControl(button, kControlNoPart);
    *item = chosen;
    return true;
}

// The save question's letters: S saves, C cancels, D closes without saving.
Boolean save_caution_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
    if (event && event->what == keyDown) {
        switch (UInt8(event->message & charCodeMask)) {
            case 'S': case 's': return press_button(dialog, 1, item);
            case 'C': case 'c': return press_button(dialog, 2, item);
            case 'D': case 'd': return press_button(dialog, 3, item);
            default: break;
        }
    }
    // Keys other than the three letters, Return and Escape among them, get the usual treatment.
    return alert_filter(dialog, event, item);
}

}  // namespace

Boolean alert_filter(DialogRef dialog, EventRecord* event, DialogItemIndex* item) {
    if (!event || event->what != keyDown) return false;
    const UInt8 ch = UInt8(event->message & charCodeMask);
    DialogItemIndex chosen = 0;
    // 0x0D is Return and 0x03 Enter; 0x1B below is Escape. If the chosen item is no button,
    // press_button returns false and the key goes on to the system's own handling.
    if (ch == 0x0D || ch == 0x03) chosen = def_item;
    if (ch == 0x1B || ((event->modifiers & cmdKey) && ch == '.')) chosen = 2;
    if (!chosen) return false;
    return press_button(dialog, chosen, item);
}

short save_caution_alrt(short id) {
    // Made at the first question and kept for the process, so that repeated questions share one
    // filter.
    static ModalFilterUPP filter = NewModalFilterUPP(save_caution_filter);
    return show_template(id, Kind::Caution, filter);
}

void init_utility() {
    if (!AlertFilterUPP) AlertFilterUPP = NewModalFilterUPP(alert_filter);
}

void term_utility() {}

short stop_alrt(short id) { return show_template(id, Kind::Stop); }
short caution_alrt(short id) { return show_template(id, Kind::Caution); }
short note_alrt(short id) { return show_template(id, Kind::Note); }

short stop_alert(short n) { return stop_alert(kGeneralMessages, n, nullptr); }

// A null text selects the indexed string; otherwise text is a Pascal string, whose length byte
// plus at most 255 characters fits the Str255 copy.
short stop_alert(short list, short index, unsigned char* text) {
    if (!text) return message_alert(list, index, kMessageAlert, Kind::Stop);
    Str255 copy;
    std::memcpy(copy, text, size_t(text[0]) + 1);
    set_message(copy);
    return show_template(kMessageAlert, Kind::Stop);
}

short stop_alert_text(const std::string& text) {
    Str255 message;
    to_pascal(text, message);
    set_message(message);
    return show_template(kMessageAlert, Kind::Stop);
}

// Asking also marks the folder as told, so call it only when the user is about to be told. The
// path is normalised as text without looking at the disk: "/a/b/../c/" becomes "/a/c", while the
// root "/" keeps its slash.
bool first_not_kept_in(const std::string& folder) {
    static std::set<std::string> told;
    // The same folder however its path was put together.
    std::string named = std::filesystem::path(folder).lexically_normal().string();
    while (named.size() > 1 && named.back() == '/') named.pop_back();
    return told.insert(named).second;
}

void tell_work_not_kept(const std::string& folder) {
    if (!first_not_kept_in(folder)) return;
    TKVStringUTF8 format;
    GetIndexString(format, kGeneralMessages, kWorkNotKeptMessage);
    stop_alert_text(fill_first_path(format.StrGet(), "%s", folder));
}

// Only the first occurrence is replaced, and the value is not searched again, so a "%" inside it
// stays as it is. Without the conversion in the format the value is dropped.
std::string fill_first(std::string format, const char* conversion, const std::string& value) {
    const size_t at = format.find(conversion);
    if (at != std::string::npos) format.replace(at, std::strlen(conversion), value);
    return format;
}

std::string fill_first_path(std::string format, const char* conversion, const std::string& path) {
    constexpr size_t kShown = 255;
    // The bytes of the format that remain once the conversion is taken out.
    const size_t fixed = format.size() - std::min(format.size(), std::strlen(conversion));
    if (format.find(conversion) == std::string::npos || fixed + path.size() <= kShown)
        return fill_first(format, conversion, path);
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // The comparison comes first because the sizes are unsigned and the subtraction would wrap.
    // With 55 fixed bytes and a path of 300, room is 255 - 55 - 3 = 197, head 65 and tail 168, so
    // 65 + 3 + 132 bytes of path text bring the whole to 255.
    const size_t room = kShown > fixed + kEllipsis.size() ? kShown - fixed - kEllipsis.size() : 0;
    // A third of the room for the start, the rest for the end, each cut between characters.
    auto is_continuation = [&](size_t i) { return i < path.size() && (UInt8(path[i]) & 0xC0) == 0x80; };
    // The head cut moves back and the tail cut forward past UTF-8 continuation bytes, so both
    // adjustments shorten the text and the limit still holds.
    size_t head = room / 3;
    while (head > 0 && is_continuation(head)) --head;
    size_t tail = path.size() - (room - head);
    while (tail < path.size() && is_continuation(tail)) ++tail;
    return fill_first(format, conversion, path.substr(0, head) + kEllipsis + path.substr(tail));
}

short stop_cancel_alert(short n) {
    return message_alert(kGeneralMessages, n, kMessageCancelAlert, Kind::Stop);
}
short caution_alert(short n) { return message_alert(kGeneralMessages, n, kMessageAlert, Kind::Caution); }
short caution_cancel_alert(short n) {
    return message_alert(kGeneralMessages, n, kMessageCancelAlert, Kind::Caution);
}
short note_alert(short n) { return message_alert(kGeneralMessages, n, kMessageAlert, Kind::Note); }
short note_alert2(short n, short id) { return message_alert(kGeneralMessages, n, id, Kind::Note); }

short note_alert_plugin(short index, long code, char* text) {
    TKVStringUTF8 format;
    GetIndexString(format, kPluginFormats, index);
    // The format is the program's own text: only its integer conversions are filled, and the
    // result is cut to what the buffer holds.
    char message[512];
    // The bytes of code from high to low; kUnimplementedResult gives '!', 'I', 'M', 'P'. They are
    // signed, so a byte of 0xFF is passed as -1.
    const int a = SInt8(code >> 24), b = SInt8(code >> 16), c = SInt8(code >> 8), d = SInt8(code);
    std::string f = format.StrGet();
    if (integer_format(f))
        std::snprintf(message, sizeof message, f.c_str(), a, b, c, d);
    else
        std::snprintf(message, sizeof message, "%s", f.c_str());
    std::string all = message;
    // Appended after the formatting, so a "%" in the caller's text is not taken for a conversion.
    if (text && *text) all += text;
    Str255 p;
    to_pascal(all, p);
    set_message(p);
    return show_template(kMessageAlert, Kind::Note);
}

// Calls StopAlert directly rather than through show_template, which itself calls this function for
// a missing template; going back through it could recurse without end.
short error(const char* text) {
    Str255 p;
    to_pascal(text ? text : "", p);
    set_message(p);
    if (!AlertFilterUPP) init_utility();
    return StopAlert(kMessageAlert, AlertFilterUPP);
}

long unimplemented_msg(short index, long code, char* name) {
    // Held in a local string because note_alert_plugin takes a writable char pointer, which has to
    // stay valid until the alert is closed.
    std::string text = unimplemented_text(name);
    note_alert_plugin(index, code, text.data());
    return kUnimplementedResult;
}

long zvtUnimplemented() {
    std::string text = unimplemented_text("CALLBACK");
    note_alert_plugin(8, kUnimplementedResult, text.data());
    return kUnimplementedResult;
}

long zvtUnimplementedSilent() { return kUnimplementedResult; }
