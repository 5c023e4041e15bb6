/*
 * Plug-in entries are run here for menu picks, scripts and the clipboard. invoke_plugin sorts a
 * request by type: acquire and export entries are found in their queues and run with a file the
 * user chooses, while filters go to the run_filter service. File choosers, alerts and filter menu
 * texts come through run_services. Before an acquire, getBoundingBox reads the chosen file's
 * PostScript comments to size the new document. proc_plugin handles the plugin_filter script
 * command as text, as a token and in playing, and passes the filter's data to invoke_plugin in a
 * handle.
 */
#include "plugins/host/PluginRuns.h"

#include <cstring>
#include <string>

#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Dialogs.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

FSSpec gFileSpec{}, gSaveAsSpec{};

namespace {

constexpr short kPluginStrings = 27, kExportPrompt = 10, kNoBoundingBox = 13;
constexpr short kMessageAlert = 6, kNoMemoryAlert = 11, kNoSuchFilterAlert = 132;
constexpr short kFilterTokenFlags = 514;
constexpr long kMostFilterData = 16000000;
// The first length a signed 16-bit field cannot hold; from here on the token stores -1 and then a
// 32-bit length.
constexpr long kLongLengthFrom = 32768;
constexpr long kPiece = 30000;
constexpr int kHexPerLine = 64;
constexpr int kLongestLine = 254;
// A scripted filter without data runs with this in place of its parameters.
void* const kScriptedWithoutData = reinterpret_cast<void*>(intptr_t(-1));

// Counts each entry of the queue, with or without a menu item, unlike find_in_menu_entry; the two
// numbers can differ once a kEntryReadNoMenu entry is listed.
AI_plugin_instance* nth_entry(queue* list, int16_t item) {
    if (item < 1) return nullptr;
    int16_t n = 0;
    for (queue* q = list->next; q != list; q = q->next)
        if (++n == item) return reinterpret_cast<AI_plugin_instance*>(q);
    return nullptr;
}

void pascal_of(const std::string& s, unsigned char* out) {
    const size_t n = s.size() < 255 ? s.size() : 255;
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

AIErr run_acquire(AI_plugin_instance* entry) {
    plugin_run_services& s = run_services();
    AIFileFormatMessage message{};
    message.file_format = entry->plugin_ref;
    message.file = entry->last_file;
    message.option = 1;
    gFileSpec = entry->last_file;
    unsigned char title[256];
    pascal_of(std::string(TKVStringUTF8{std::wstring(entry->menu_text)}), title);
    // A zero ends the list, so a reader of EPSF files is offered TEXT files too and another reader
    // just its own type.
    const OSType types[3] = {entry->file_type, entry->file_type == FOUR_CHAR_CODE("EPSF") ? FOUR_CHAR_CODE("TEXT") : 0, 0};
    FSSpec chosen{};
    if (!s.choose_file_to_open || !s.choose_file_to_open(title, types, &chosen)) return kUserStopErr;
    message.file = chosen;
    entry->last_file = chosen;
    Fixed box[4];
    if (getBoundingBox(&chosen, box) != 0) {
        std::string format = plugin_index_string(kPluginStrings, kNoBoundingBox);
        if (format.empty()) format = "%s";
        const size_t at = format.find("%s");
        if (at != std::string::npos) format.replace(at, 2, text_of(chosen.name));
        if (s.note_alert) s.note_alert(kMessageAlert, format);
        return kUserStopErr;
    }
    // The box holds left, bottom, right and top, and 20 is added to width and height: 0 0 612 792
    // makes 632 by 812. An inverted box from 100 to 50 gives -30 and ends in kCantErr.
    const int32_t width = round_box(box[2]) - round_box(box[0]) + 20;
    const int32_t height = round_box(box[3]) - round_box(box[1]) + 20;
    if (width < 1 || height < 1 || !s.new_document || !s.new_document(width, height)) return kCantErr;
    const AIErr result = invoke_AIplugin_with_PCP(entry, &message);
    // What the reader built through the suites gets its bounds, groups around their members.
    if (canvas* doc = canvas::main_buffer) {
        // Runs whatever the plug-in returned. Shapes get their bounds first, because the group
        // rectangles computed after them depend on the members.
        CruiserIterator it(&doc->children, false, true);
        while (cruiser* c = it.next_item())
            if (c->kind == kCruiserShape) shape_bounds(static_cast<shape*>(c));
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) compute_group_rect(cruiser::FromLink(q));
    }
    return result;
}

AIErr run_export(AI_plugin_instance* entry) {
    plugin_run_services& s = run_services();
    AIFileFormatMessage message{};
    message.file_format = entry->plugin_ref;
    message.file = entry->last_file;
    message.option = 2;
    gSaveAsSpec = entry->last_file;
    // Only the value 1 leads on to the export; 3 gives kNoDocumentErr, and other values, including
    // the 0 used without the service, end as if the user had cancelled.
    const int front = s.front_window ? s.front_window() : 0;
    if (front == 3) return kNoDocumentErr;
    if (front != 1) return kUserStopErr;
    unsigned char name[256] = {};
    if (s.document_name) s.document_name(name);
    FSSpec chosen{};
    if (!s.choose_file_to_save ||
        !s.choose_file_to_save(plugin_index_string(kPluginStrings, kExportPrompt), name, entry->file_type, &chosen))
        return kUserStopErr;
    entry->last_file = chosen;
    message.file = chosen;
    gSaveAsSpec = chosen;
    return invoke_AIplugin_with_PCP(entry, &message);
}

// kScriptedWithoutData is a marker and no handle, so it must not reach my_DisposeHandle.
void free_parameters(void* parameters) {
    if (parameters && parameters != kScriptedWithoutData) my_DisposeHandle(parameters);
}

}  // namespace

plugin_run_services& run_services() {
    static plugin_run_services s;
    return s;
}

// Takes over parameters: each branch either frees them or passes them to run_filter, so the caller
// must not touch the handle afterwards.
int16_t invoke_plugin(int16_t type, int16_t item, int16_t menu, void* parameters) {
    // A script may name a plug-in before anything else asked for them.
    need_plugins();
    switch (type) {
        case 0:
        case 1: {
            free_parameters(parameters);
            queue* list = type == 0 ? &plugin_acquires : &plugin_exports;
            AI_plugin_instance* entry = find_in_menu_entry(list, item);
            if (!entry) {
                int16_t own = 0;
                for (queue* q = list->next; q != list; q = q->next)
                    if (reinterpret_cast<AI_plugin_instance*>(q)->in_menu) ++own;
                // Numbers past the plug-ins' items belong to the other entries, counted from 1
                // again: with four plug-in items, item 6 becomes 2. An item below 1 fails this
                // test and gives -1.
                if (item > own && run_services().run_other_entry)
                    return run_services().run_other_entry(type, int16_t(item - own));
                return -1;
            }
            return int16_t(type == 0 ? run_acquire(entry) : run_export(entry));
        }
        case 2:
            // Menus below 80 go to run_filter, those from 80 on to invoke_AIplugin_filter, which
            // takes no parameters.
            if (menu >= kFirstAIFilterMenuID) {
                free_parameters(parameters);
                return int16_t(invoke_AIplugin_filter(item, menu));
            }
            if (run_services().run_filter) return run_services().run_filter(item, menu, parameters);
            free_parameters(parameters);
            return 1;
        default:
            free_parameters(parameters);
            return 1;
    }
}

namespace {

// The reader entry of the paste kind that holds the file type; null for none.
AI_plugin_instance* paste_entry(OSType type) {
    for (queue* q = plugin_acquires.next; q != &plugin_acquires; q = q->next) {
        auto* candidate = reinterpret_cast<AI_plugin_instance*>(q);
        if (candidate->kind == kEntryReadNoMenu && candidate->file_type == type) return candidate;
    }
    return nullptr;
}

// The entry run with the option and the handle as its data.
AIErr run_clipboard_entry(AI_plugin_instance* entry, int32_t option, void* handle) {
    // The option tells the entry what is asked: 8 comes from paste and 16 from copy, beside the 1
    // of an acquire and the 2 of an export.
    AIFileFormatMessage message{};
    message.file_format = entry->plugin_ref;
    message.option = option;
    message.data = handle;
    return invoke_AIplugin_with_PCP(entry, &message);
}

}  // namespace

AIErr invoke_AIpaste(OSType type, const UInt8* data, size_t size) {
    AI_plugin_instance* entry = paste_entry(type);
    if (!entry || !data || size == 0 || size > size_t(kMostFilterData)) return -1;
    void* handle = my_NewHandle(long(size));
    if (!handle) return kOutOfMemoryErr;
    // The plug-in works on a copy, and the handle stays ours: it is disposed after the run
    // whatever the result, so a plug-in must leave it valid.
    std::memcpy(my_HLock(handle), data, size);
    my_HUnlock(handle);
    const AIErr result = run_clipboard_entry(entry, 8, handle);
    my_DisposeHandle(handle);
    return result;
}

AIErr invoke_AIcopy(OSType type, std::vector<UInt8>& data) {
    data.clear();
    AI_plugin_instance* entry = paste_entry(type);
    if (!entry) return -1;
    // Starts empty for the plug-in to fill by resizing, which is why the size and the data pointer
    // are taken only after the run.
    void* handle = my_NewHandle(0);
    if (!handle) return kOutOfMemoryErr;
    const AIErr result = run_clipboard_entry(entry, 16, handle);
    const Size size = GetHandleSize(static_cast<Handle>(handle));
    if (result == kNoErr && size > 0) {
        const auto* from = static_cast<const UInt8*>(my_HLock(handle));
        data.assign(from, from + size);
        my_HUnlock(handle);
    }
    my_DisposeHandle(handle);
    return result;
}

AIErr invoke_AIacquire(int16_t item, int16_t) {
    AI_plugin_instance* entry = nth_entry(&plugin_acquires, item);
    return entry ? run_acquire(entry) : -1;
}

AIErr invoke_AIexport(int16_t item, int16_t) {
    AI_plugin_instance* entry = nth_entry(&plugin_exports, item);
    return entry ? run_export(entry) : -1;
}

// The suites offer no way to register a filter of file-format plug-ins, so the list is empty.
AIErr invoke_AIplugin_filter(int16_t, int16_t) { return -1; }

// ---- the bounding box

int cmpstrn(const char* a, const char* b, int n) {
    // The result is the number of characters not matched, 0 for a full match, and unlike strncmp
    // it gives no order: "%!PX" against "%!PS" with n of 4 returns 1.
    int equal = 0;
    while (equal < n && a[equal] && a[equal] == b[equal]) ++equal;
    return n - equal;
}

void skwhit_plugin(const char** cursor) {
    while (**cursor >= 1 && **cursor <= 32) ++*cursor;
}

// Moves the cursor only on success. A minus sign is accepted but no plus or exponent; ".5" and
// "5." are numbers, while "-" or "." alone is not.
bool getfixed(const char** cursor, Fixed* out) {
    const char* p = *cursor;
    const bool negative = *p == '-';
    if (negative) ++p;
    int digits = 0;
    int32_t whole = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 5) return false;
        whole = whole * 10 + (*p++ - '0');
    }
    int32_t fraction = 0, scale = 1;
    int fraction_digits = 0;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            // Digits past the fourth are read over without effect, so 0.123456 counts as 0.1234.
            if (fraction_digits < 4) {
                fraction = fraction * 10 + (*p - '0');
                scale *= 10;
            }
            ++fraction_digits;
            ++p;
        }
    }
    if (digits + fraction_digits == 0) return false;
    // What 16.16 cannot hold is no number of a page.
    if (whole > 32767) return false;
    // For 12.5, whole 12 gives 786432 and fraction 5 with scale 10 gives 32768, together 819200.
    // The sign is applied last so that -0.5, whose whole part is 0, keeps it.
    const int32_t value = (whole << 16) + int32_t((int64_t(fraction) << 16) / scale);
    *out = negative ? -value : value;
    *cursor = p;
    return true;
}

// Halves go up, so 2.5 gives 3 and -2.5 gives -2; the 64-bit sum keeps a value near the 32-bit top
// from overflowing.
int32_t round_box(Fixed value) { return int32_t((int64_t(value) + 0x8000) >> 16); }

namespace {

// The next line without its end (a carriage return, a line feed or a zero byte); false at the
// end of the data and for a line longer than 254 characters.
bool next_line(std::FILE* stream, char* line) {
    int n = 0, c = std::fgetc(stream);
    if (c == EOF) return false;
    while (c != EOF && c != '\r' && c != '\n' && c != 0) {
        if (n == kLongestLine) return false;
        line[n++] = char(c);
        c = std::fgetc(stream);
    }
    line[n] = 0;
    return true;
}

}  // namespace

int16_t bounding_box_of_stream(std::FILE* stream, Fixed box[4]) {
    char line[kLongestLine + 1];
    if (next_line(stream, line) && cmpstrn(line, "%!PS", 4) != 0) return 10;
    bool found = false;
    // The first matching line decides. If it says "(atend)" there is no number to read and the
    // result is 10; the comments at the end of the file are not tried.
    while (next_line(stream, line))
        if (cmpstrn(line, "%%BoundingBox:", 14) == 0) {
            found = true;
            break;
        }
    if (!found) return 10;
    const char* p = line + 14;
    for (int i = 0; i < 4; ++i) {
        skwhit_plugin(&p);
        // A failure can leave the first values of box already written, so box counts only when the
        // result is 0.
        if (!getfixed(&p, &box[i])) return 10;
    }
    return 0;
}

int16_t getBoundingBox(const FSSpec* file, Fixed box[4]) {
    if (!file || !file->name[0]) return 1;
    std::string path = file->parentPath;
    if (!path.empty() && path.back() != '/') path += '/';
    path += text_of(file->name);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) return 1;
    const int16_t result = bounding_box_of_stream(stream, box);
    std::fclose(stream);
    return result;
}

// ---- memory handles of the filter data

void* my_NewHandle(long size) { return size < 0 ? nullptr : static_cast<void*>(NewHandle(Size(size))); }
// Only follows the handle, and my_HUnlock does nothing: the block is not pinned, so the pointer
// must be taken again after a resize.
void* my_HLock(void* handle) { return handle ? static_cast<void*>(*static_cast<Handle>(handle)) : nullptr; }
void my_HUnlock(void*) {}
namespace {
long g_disposed = 0;
}
// Accepts null, which filter_play relies on when the token carried no data.
void my_DisposeHandle(void* handle) {
    if (!handle) return;
    ++g_disposed;
    DisposeHandle(static_cast<Handle>(handle));
}
long my_handles_disposed() { return g_disposed; }

// ---- the script command

namespace {

// Rounds up to an even count, 5 to 6 and 6 to 6, which keeps the token's fields on even offsets.
long padded(long n) { return (n + 1) & ~1L; }

void write_filter_token(session_channel* c, const unsigned char* submenu, const unsigned char* item,
                        const char* data, long n) {
    const token_writer w{c};
    // Counts the 8 header bytes, the length field, both names with their length bytes, and the
    // data: "Blur", "Soft" and 3 data bytes give 8 + 2 + 6 + 6 + 4 = 26. The readers depend on it
    // to know where the token ends.
    const long length = 8 + (n < kLongLengthFrom ? 2 : 6) + padded(submenu[0] + 1) + padded(item[0] + 1) + padded(n);
    w.header(kPluginFilterToken, SInt32(length));
    if (n < kLongLengthFrom) {
        w.s16(SInt16(n));
    } else {
        w.s16(-1);
        w.s32(SInt32(n));
    }
    w.pstring(submenu);
    w.pstring(item);
    for (long at = 0; at < n; at += kPiece) w.put(data + at, short(n - at < kPiece ? n - at : kPiece), kElementBytes);
    if (n & 1) {
        const char zero = 0;
        w.put(&zero, 1, kElementBytes);
    }
}

// The token's fields, read no further than its length allows.
struct filter_token_reader {
    session_channel* c;
    SInt32 left;
    // Refuses a read past the token's end before touching the channel; a read of no bytes succeeds
    // without a call.
    bool take(void* into, long n, short type) {
        if (n < 0 || n > left) return false;
        left -= SInt32(n);
        return n == 0 || session_get_bytes(c, static_cast<char*>(into), short(n), type) == 0;
    }
    bool size(long* n, long* at) {
        *at = get_session_offset(c);
        SInt16 s = 0;
        if (!take(&s, 2, kElementShorts)) return false;
        // A value from 0 up is the length itself; -1 announces a 32-bit one, and other negative
        // values make the token invalid.
        if (s >= 0) {
            *n = s;
            return true;
        }
        SInt32 l = 0;
        if (s != -1 || !take(&l, 4, kElementLongs) || l < 0 || l > kMostFilterData) return false;
        *n = l;
        return true;
    }
    bool pstring(unsigned char* out) {
        if (!take(out, 1, kElementBytes)) return false;
        // The remaining bytes include the pad: a length of 4 reads 5 more, and 255 reads 255,
        // which just fills a 256-byte buffer.
        return take(out + 1, padded(out[0] + 1) - 1, kElementBytes);
    }
    // The data into memory of its own, in pieces; null with nothing to read.
    bool data(long n, std::string& out) {
        out.resize(size_t(n));
        for (long at = 0; at < n; at += kPiece)
            if (!take(out.data() + at, n - at < kPiece ? n - at : kPiece, kElementBytes)) return false;
        char pad;
        return !(n & 1) || take(&pad, 1, kElementBytes);
    }
    bool skip_rest() {
        std::string rest(size_t(left), 0);
        return take(rest.data(), left, kElementBytes);
    }
};

bool filter_text_to_token(session_channel* c, char** text) {
    unsigned char submenu[256], item[256];
    long n = 0;
    if (!input_qstring(text, submenu) || !input_qstring(text, item)) return false;
    if (!kw_long(text, "size", &n, 1, 0)) return false;
    if (n < 0 || n > kMostFilterData) {
        set_script_text_error(kTextBadValue);
        return false;
    }
    if (!assure_eol(text)) return false;
    std::string data;
    if (!read_hex_data(data, n)) return false;
    // The token is written only after the data was read in full, so a bad line leaves no partial
    // token behind.
    write_filter_token(c, submenu, item, data.data(), n);
    return true;
}

bool filter_token_to_text(session_channel* c, token_header* h) {
    // The token's length includes its 8-byte header. A length under 8 makes left negative, and the
    // first take fails.
    filter_token_reader r{c, h->length - 8};
    long n = 0, at = 0;
    unsigned char submenu[256], item[256];
    std::string data;
    if (!r.size(&n, &at) || !r.pstring(submenu) || !r.pstring(item) || !r.data(n, data) || !r.skip_rest()) return false;
    std::string line = "plugin_filter \"" + text_of(submenu) + "\" \"" + text_of(item) + "\" size " + std::to_string(n) + "\n";
    script_output(line.c_str());
    write_hex_data(data.data(), data.size(), kHexPerLine);
    return true;
}

bool same_pascal(const unsigned char* a, const unsigned char* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool filter_play(session_channel* c, token_header* h) {
    filter_token_reader r{c, h->length - 8};
    long n = 0, at = 0;
    unsigned char submenu[256], item[256];
    if (!r.size(&n, &at) || !r.pstring(submenu) || !r.pstring(item)) return false;
    // Stays in place when the token has no data, so the filter service receives this marker
    // instead of null.
    void* parameters = kScriptedWithoutData;
    void* handle = nullptr;
    if (n > 0) {
        handle = my_NewHandle(n);
        if (!handle) {
            if (script_services().stop_alert) script_services().stop_alert(kNoMemoryAlert);
            r.skip_rest();
            return false;
        }
        std::string data;
        if (!r.data(n, data)) {
            my_DisposeHandle(handle);
            return false;
        }
        std::memcpy(my_HLock(handle), data.data(), size_t(n));
        parameters = handle;
    }
    if (!r.skip_rest()) {
        my_DisposeHandle(handle);
        return false;
    }
    plugin_run_services& s = run_services();
    for (int16_t menu = 0; menu < nfilters && s.filter_menu_title && s.filter_item_text; ++menu) {
        unsigned char title[256];
        if (!s.filter_menu_title(menu, title) || !same_pascal(title, submenu)) continue;
        unsigned char text[256];
        for (int16_t i = 1; s.filter_item_text(menu, i, text); ++i)
            if (same_pascal(text, item)) {
                // The handle now belongs to invoke_plugin, so it is not disposed here. The menu's
                // position becomes its ID, 0 giving 60 and 2 giving 62, and the command counts as
                // played whatever the filter returns.
                invoke_plugin(2, i, int16_t(kFirstFilterMenuID + menu), parameters);
                return true;
            }
        break;
    }
    if (s.stop_alert) s.stop_alert(kNoSuchFilterAlert, item, submenu);
    my_DisposeHandle(handle);
    return false;
}

bool filter_elements(session_channel* c, token_header* h) {
    filter_token_reader r{c, h->length - 8};
    long n = 0, at = 0;
    if (!r.size(&n, &at)) return false;
    if (n < kLongLengthFrom)
        add_sl_short(449, at, 0, 32767);
    else
        add_sl_long(449, at, 0, kMostFilterData);
    unsigned char text[256];
    long where = get_session_offset(c);
    if (!r.pstring(text)) return false;
    add_sl_pascal_string(447, where, short(padded(text[0] + 1)));
    where = get_session_offset(c);
    if (!r.pstring(text)) return false;
    add_sl_pascal_string(448, where, short(padded(text[0] + 1)));
    return r.skip_rest();
}

}  // namespace

// One handler serves both the keyword and the token. kScriptRegister has to come first, since it
// enters the handler under both; the four working modes fail when a pointer they need is null, and
// an unknown mode counts as success.
bool proc_plugin(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("plugin_filter", proc_plugin);
            register_token(kPluginFilterToken, proc_plugin, kFilterTokenFlags);
            return true;
        case kScriptTextToToken:
            return c && text && filter_text_to_token(c, text);
        case kScriptTokenToText:
            return c && h && filter_token_to_text(c, h);
        case kScriptPlay:
            return c && h && filter_play(c, h);
        case kScriptListElements:
            return c && h && filter_elements(c, h);
        default:
            return true;
    }
}

void rec_plugin(const unsigned char* submenu, const unsigned char* item, const void* data, long n) {
    if (!submenu || !item || n < 0 || n > kMostFilterData) return;
    // Null data is recorded with length 0, which filter_play later runs with kScriptedWithoutData.
    write_filter_token(nullptr, submenu, item, static_cast<const char*>(data), data ? n : 0);
}
