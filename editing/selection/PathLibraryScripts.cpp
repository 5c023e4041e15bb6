/*
 * Lets scripts carry, place and switch between library items through three kinds of token: an
 * item's data, the placing of an item, and a change of library. Each kind has one handler that, by
 * the mode it is called with, registers itself, turns text into a token and back, plays the token
 * or lists its elements. The readers and writers above the handlers share one byte layout and must
 * be changed in pairs. Placing an item by place_path_item records its data first when scripts are
 * self-contained, then changes the document, then records the placing.
 */
#include "editing/selection/PathLibraryScripts.h"

#include <cstdio>
#include <cstring>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

PathLibraryScriptServices gScriptServices;

constexpr short kLibraryLabel = 225, kChangeLabel = 233, kXLabel = 234, kYLabel = 235,
                kPlaceItemLabel = 236;
// Byte counts are passed as a short, so longer data moves in pieces of this size.
constexpr short kPiece = 32000;
constexpr short kOutOfMemoryAlert = 11;
constexpr int kHexPerLine = 64;

void pascal(const std::string& s, unsigned char out[256]) {
    const size_t n = std::min<size_t>(s.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Length byte plus characters, rounded up to an even count: 3 characters take 4 bytes, 4 take 6
// and an empty name 2. read_name works out the same figure, and the token lengths depend on the
// two agreeing.
long padded(const std::string& s) { return long((std::min<size_t>(s.size(), 255) + 2) & ~size_t(1)); }

// The folder of the current library, where libraries named by scripts are found and made;
// without one, the folder the program gives.
std::string library_folder() {
    const std::string& p = path_library_path();
    if (p.empty() && gScriptServices.libraries_folder) return gScriptServices.libraries_folder();
    // A path without a slash gives an empty folder, which the callers take as no place to look.
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// A padded Pascal string of the token, counted against what is left of it.
bool read_name(session_channel* c, long& left, std::string& out) {
    if (left < 2) return token_has_data(nullptr, 0);
    unsigned char s[256] = {0};
    // The length byte is read alone, since it tells how much follows. For "abcd" n is 6, so 5 more
    // bytes are read, the pad among them; the longest name, 255, gives n = 256 and just fills the
    // buffer.
    if (session_get_bytes(c, reinterpret_cast<char*>(s), 1, kElementBytes)) return false;
    const long n = long((s[0] + 2) & ~1);
    if (n > left) return token_has_data(nullptr, 0);
    if (n > 1 && session_get_bytes(c, reinterpret_cast<char*>(s + 1), short(n - 1), kElementBytes)) return false;
    left -= n;
    out = text_of(s);
    return true;
}

struct body_token {
    std::string library, item;
    std::vector<UInt8> data;
};

bool read_body(session_channel* c, const token_header* h, body_token& t, bool keep_data) {
    if (!h || !token_has_data(h, 2)) return false;
    // The length counts the 8 bytes of token header; what is left is the name count, the names and
    // the data.
    long left = long(h->length) - 8;
    SInt16 names = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&names), 2, kElementShorts)) return false;
    left -= 2;
    // Two empty names take 2 bytes each, hence at least 4. The names must then use up exactly this
    // many bytes, or the data would be read from the wrong place.
    if (names < 4 || names > left) return token_has_data(nullptr, 0);
    long name_left = names;
    if (!read_name(c, name_left, t.library) || !read_name(c, name_left, t.item) || name_left != 0)
        return token_has_data(nullptr, 0);
    left -= names;
    // The limit is tested before the resize, so a wrong length cannot ask for a huge block of
    // memory.
    if (left < 0 || left > kPathBodyLimit) return token_has_data(nullptr, 0);
    if (keep_data) t.data.resize(size_t(left));
    for (long at = 0; at < left;) {
        const short n = short(std::min<long>(kPiece, left - at));
        if (session_get_bytes(c, keep_data ? reinterpret_cast<char*>(t.data.data() + at) : nullptr, n, kElementBytes))
            return false;
        at += n;
    }
    return true;
}

void write_body(session_channel* c, const body_token& t) {
    const token_writer w{c};
    unsigned char lib[256], item[256];
    pascal(t.library, lib);
    pascal(t.item, item);
    const long names = padded(t.library) + padded(t.item);
    // Token lengths are even: odd data (never an item's, whose words are whole) gets a zero.
    const long size = long(t.data.size() + (t.data.size() & 1));
    // 10 is the 8-byte header and the 2-byte count of the names. With names of 3 and 4 characters
    // and 16 bytes of data, the length is 10 + 4 + 6 + 16 = 36.
    w.header(kPathBodyToken, SInt32(10 + names + size));
    w.s16(SInt16(names));
    w.pstring(lib);
    w.pstring(item);
    for (size_t at = 0; at < t.data.size(); at += kPiece)
        w.put(t.data.data() + at, short(std::min<size_t>(kPiece, t.data.size() - at)), kElementBytes);
    if (t.data.size() & 1) {
        const UInt8 zero = 0;
        w.put(&zero, 1, kElementBytes);
    }
}

struct place_token {
    SInt32 x = 0, y = 0;
    std::string item;
};

bool read_place(session_channel* c, const token_header* h, place_token& t) {
    // Ten bytes are the least there can be: two 4-byte coordinates and an empty name of 2. The
    // name must end exactly where the token does.
    if (!h || !token_has_data(h, 10)) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.x), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(&t.y), 4, kElementLongs))
        return false;
    long left = long(h->length) - 16;
    return read_name(c, left, t.item) && (left == 0 || token_has_data(nullptr, 0));
}

void write_place(session_channel* c, const place_token& t) {
    const token_writer w{c};
    unsigned char item[256];
    pascal(t.item, item);
    w.header(kPlacePathToken, SInt32(16 + padded(t.item)));
    w.s32(t.x);
    w.s32(t.y);
    w.pstring(item);
}

bool read_change(session_channel* c, const token_header* h, std::string& name) {
    if (!h || !token_has_data(h, 2)) return false;
    long left = long(h->length) - 8;
    return read_name(c, left, name) && (left == 0 || token_has_data(nullptr, 0));
}

bool quoted(char** text, std::string& out) {
    unsigned char s[256] = {0};
    if (!input_qstring(text, s)) return false;
    out = text_of(s);
    return true;
}

}  // namespace

void install_path_library_script_services(const PathLibraryScriptServices* services) {
    gScriptServices = services ? *services : PathLibraryScriptServices{};
}

bool ok_frisket_place(const std::string& item) {
    // With self-contained recording off there is nothing to carry, so the item is neither looked
    // up nor refused here.
    if (!script_fully_self_contained) return true;
    const short id = path_item_named(item);
    std::vector<UInt8> data;
    if (!id || !path_item_data(id, data)) {
        // The recording would lack the item it places: the painter hears why it is refused.
        if (document_services().stop_alert) document_services().stop_alert(kOutOfMemoryAlert);
        return false;
    }
    rec_frisket_body(path_library_name(path_library_path()), item, data);
    return true;
}

namespace {

// The placed item shown as the selection: its ants, painting inside it.
void assure_frisket_display(canvas* c) {
    // install_path_item may have hidden the marquee while it took the old selection away; here it
    // is turned on for the new one.
    set_marquee_state(c, true);
    c->selection_flags[kSelSelectionActive] = 1;
    frisket_draw_select(2);
    if (gScriptServices.menu_update) gScriptServices.menu_update();
}

std::string item_name_of(short id) {
    for (const path_item& item : path_library_items())
        if (item.id == id) return item.name;
    return {};
}

}  // namespace

bool place_path_item(canvas* c, const BPoint& offset, short id) {
    if (!c) return false;
    const std::string name = item_name_of(id);
    // A script recorded self-contained carries the item before its placing; an item it cannot
    // carry is refused (and told) rather than placed where the script would not find it.
    if (name.empty() || !ok_frisket_place(name) || !install_path_item(c, offset, id)) return false;
    assure_frisket_display(c);
    fri_reset(true);
    if (gScriptServices.update_rt_corner_info) gScriptServices.update_rt_corner_info(false);
    // Recorded only once the item is in the document, so a failed placing leaves no placing token.
    rec_frisket_place(offset, name);
    return true;
}

std::string path_library_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void rec_frisket_place(const BPoint& offset, const std::string& item) {
    write_place(nullptr, place_token{offset.x, offset.y, item});
}
void rec_frisket_body(const std::string& library, const std::string& item, const std::vector<UInt8>& data) {
    write_body(nullptr, body_token{library, item, data});
}
void rec_path_state_direct(session_channel* channel) {
    if (!channel || path_library_path().empty()) return;
    const std::string library = path_library_name(path_library_path());
    const std::string& item = current_path_item_name();
    std::vector<UInt8> data;
    // The chosen item's data goes ahead of the library change. On playback the body token makes
    // the library file if it is missing, so the change that follows has a file to open.
    if (script_fully_self_contained && !item.empty() && path_item_data(current_path_item(), data))
        write_body(channel, body_token{library, item, data});
    rec_frisket_library_change(channel, library);
}

void rec_frisket_library_change(session_channel* channel, const std::string& library) {
    const token_writer w{channel};
    unsigned char s[256];
    pascal(library, s);
    w.header(kPathLibraryChangeToken, SInt32(8 + padded(library)));
    w.pstring(s);
}

bool proc_frisket_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    body_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("path_body", proc_frisket_body);
            register_token(kPathBodyToken, proc_frisket_body, 0);
            return true;
        // The line gives both names and a size, and the data follows on hex lines, from which as
        // many bytes are asked for as the size announced. A size of 0 reads none.
        case kScriptTextToToken: {
            long size = 0;
            std::string bytes;
            if (!text || !quoted(text, t.library) || !quoted(text, t.item) ||
                !kw_long(text, "size", &size, 0, kPathBodyLimit) || !assure_eol(text) ||
                (size > 0 && !read_hex_data(bytes, size)))
                return false;
            // An item's data is whole words: an odd size is no item's.
            if (size & 1) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            t.data.assign(bytes.begin(), bytes.end());
            write_body(c, t);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_body(c, h, t, true)) return false;
            std::string line = "path_body \"" + t.library + "\" \"" + t.item + "\" size " +
                               std::to_string(t.data.size()) + "\n";
            script_output(line.c_str());
            // Each line holds up to 64 bytes as 128 hex digits; 100 bytes make one line of 64 and
            // one of 36. The size on the first line tells the reader where the data ends.
            for (size_t at = 0; at < t.data.size(); at += kHexPerLine) {
                line = "  hex_data  ";
                char hex[3];
                for (size_t i = at; i < std::min(t.data.size(), at + kHexPerLine); ++i) {
                    std::snprintf(hex, sizeof hex, "%2.2X", t.data[i]);
                    line += hex;
                }
                line += "\n";
                script_output(line.c_str());
            }
            return true;
        }
        case kScriptPlay:
            if (!read_body(c, h, t, true)) return false;
            // The item goes into the named library beside the current one, made when missing.
            // Without a current library that one becomes current, so that the item can be placed.
            if (const std::string folder = library_folder();
                assure_path_item(false, folder, t.library, t.item, t.data) &&
                path_library_path().empty())
                open_path_library(folder + "/" + t.library);
            // A failure to add the item does not stop the script; a later placing that finds it
            // missing asks what to do then.
            return true;
        case kScriptListElements:
            // The names are shown; the data is skipped.
            if (!h || !token_has_data(h, 4)) return false;
            add_sl_pascal_string(kLibraryLabel, get_session_offset(c) + 2, 63);
            return skip_token(c, h);
        default:
            return true;
    }
}

bool proc_frisket_place(short mode, session_channel* c, token_header* h, char** text, bool) {
    place_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("place_path", proc_frisket_place);
            register_token(kPlacePathToken, proc_frisket_place, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double x = 0, y = 0;
            if (!text || !quoted(text, t.item) || !kw_double(text, "x", &x, 1, 0) || !kw_double(text, "y", &y, 1, 0) ||
                !assure_eol(text))
                return false;
            // Script text holds plain numbers and the token 16.16 ones: 12.5 becomes 819200. Going
            // back to text keeps three decimals, so finer parts of a position are lost there.
            t.x = fixed_of_number(x);
            t.y = fixed_of_number(y);
            write_place(c, t);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_place(c, h, t)) return false;
            char line[400];
            std::snprintf(line, sizeof line, "place_path \"%s\" x %8.3f y %8.3f\n", t.item.c_str(), t.x / 65536.0,
                          t.y / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_place(c, h, t)) return false;
            canvas* doc = canvas::main_buffer;
            // Without a document or its edit area there is nowhere to place the item; the token is
            // passed over and the script goes on.
            if (!doc || !doc->edit_area) return true;
            // The mapping changes this copy, and the mapped position is what is placed and
            // recorded again.
            SInt32 at[2] = {t.x, t.y};
            // Played into another rectangle, the item lands where the recorded place maps to.
            if (const playback_state* mapping = mapping_of(text)) xform_fixed_pnt(mapping, at);
            short id = path_item_named(t.item);
            // The name is tried as written first. The key is put into a copy, so that lost_item is
            // still given the name from the script.
            if (std::string key = t.item; !id && is_legacy_frisket(key)) id = path_item_named(key);
            if (!id) {
                // The user chooses between the current item and stopping.
                if (!gScriptServices.lost_item || !gScriptServices.lost_item(t.item)) {
                    aborted = true;
                    return false;
                }
                // This may be 0 when no item was chosen; an id the library does not hold gives
                // place_path_item an empty name, and nothing is placed.
                id = current_path_item();
            }
            place_path_item(doc, BPoint{at[0], at[1]}, id);
            return true;
        }
        case kScriptListElements: {
            if (!h || !token_has_data(h, 10)) return false;
            const long at = get_session_offset(c);
            add_sl_Fixed(kXLabel, at, -0x7FFFFFFF, 0x7FFFFFFF);
            add_sl_Fixed(kYLabel, at + 4, -0x7FFFFFFF, 0x7FFFFFFF);
            add_sl_pascal_string(kPlaceItemLabel, at + 8, 63);
            return skip_token(c, h);
        }
        default:
            return true;
    }
}

bool proc_frisket_library_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    std::string name;
    switch (mode) {
        case kScriptRegister:
            register_keyword("path_library_change", proc_frisket_library_change);
            register_token(kPathLibraryChangeToken, proc_frisket_library_change, 0);
            return true;
        case kScriptTextToToken:
            if (!text || !quoted(text, name) || !assure_eol(text)) return false;
            rec_frisket_library_change(c, name);
            return true;
        case kScriptTokenToText:
            if (!read_change(c, h, name)) return false;
            script_output(("path_library_change \"" + name + "\"\n").c_str());
            return true;
        case kScriptPlay: {
            if (!read_change(c, h, name)) return false;
            // Opening the same library again would forget the chosen item, so a matching name ends
            // here.
            if (name == path_library_name(path_library_path())) return true;
            // Only a plain file name beside the current library is opened.
            if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
                library_folder().empty())
                return true;
            // The folder is worked out before the opening changes the library path. The change is
            // recorded only when the file opened; otherwise the present library stays and the
            // script goes on.
            if (open_path_library(library_folder() + "/" + name)) rec_frisket_library_change(nullptr, name);
            return true;
        }
        case kScriptListElements:
            add_sl_pascal_string(kChangeLabel, get_session_offset(c), 63);
            return skip_token(c, h);
        default:
            return true;
    }
}

void install_path_library_scripts() {
    static const script_handler handlers[] = {proc_frisket_place, proc_frisket_body, proc_frisket_library_change};
    // The count must match the array above.
    add_script_handlers(handlers, 3);
}
