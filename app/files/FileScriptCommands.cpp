/*
 * Converts three script commands between a line of text and a binary token, plays them, records
 * them and lists their fields. Each command has one handler that switches on the mode: text is
 * parsed into a plain struct and then written as a token, and the other modes read that token back
 * in the same field order. The room a name or path takes is worked out from the token's length
 * minus its fixed part. Playing copies the fields into the shared new-picture or EPS settings and
 * acts through file_command_services(). The recorders read those settings, so they must be stored
 * first.
 */
#include "app/files/FileScriptCommands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/files/FileCommands.h"
#include "app/resources/IndexStrings.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/formats/EPSSettings.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Token lengths in bytes, the 8-byte header included. For new that is 8 + 2 + 2 + 12 + 2 + 2 + 2 +
// 4 = 34, the resolution taking 12 bytes in the stream though the struct holds it in 8. new_3 adds
// two shorts, and save_as_eps has four shorts after the header; their padded strings come on top.
constexpr SInt32 kNewFileLength = 34;
constexpr SInt32 kNewFile3FixedLength = 38;
constexpr SInt32 kSaveAsEpsFixedLength = 16;

// List-element labels.
enum : short {
    kLabelWidth = 87,
    kLabelHeight = 88,
    kLabelResolution = 89,
    kLabelPaperColor = 90,
    kLabelMovie = 91,
    kLabelFrames = 92,
    kLabelName = 93,
    kLabelType = 94,
    kLabelFlags = 95,
    kWidthUnitMenu = 52,
    kHeightUnitMenu = 53,
    kResolutionUnitMenu = 54,
    kLabelEpsFlags = 343,
    kLabelSpotType = 344,
};

// The fields of new and new_3, in stream order.
struct new_fields {
    SInt16 width = 0, height = 0;
    double dpu = 0;
    SInt16 width_unit = 0, height_unit = 0, resol_unit = 0;
    SInt32 paper_color = 0;
    SInt16 movie = 0, frames = 0;
    // A Pascal string: a length byte, then up to 255 characters. Code that makes a std::string of
    // it passes name[0] as the length instead of looking for a terminator.
    unsigned char name[256] = {};
};


// Skips what a token holds beyond the `consumed` bytes (header included) read from it.
bool skip_token_rest(session_channel* c, const token_header* h, SInt32 consumed) {
    // The count is handed over as a short, so a long rest goes in pieces: 70000 bytes are passed
    // as 32766, 32766 and 4468. A rest of zero or less reads nothing and succeeds.
    for (SInt32 n = h->length - consumed; n > 0;) {
        const short part = short(n > 32766 ? 32766 : n);
        if (session_get_bytes(c, nullptr, part, kElementBytes)) return false;
        n -= part;
    }
    return true;
}

// Length byte plus characters, rounded up to an even size: 3 characters take 4 bytes, 4 take 6, an
// empty string 2. Token lengths are built from this, so it must agree with what pstring writes.
short padded_size(const unsigned char* s) { return short((s[0] + 2) & ~1); }

void pascal_from(const std::string& text, unsigned char* out) {
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// "width … paper_color red … green … blue …", with the ranges of both new commands.
bool read_new_text(char** text, new_fields& f, long unit_high) {
    // unit_high sets the rules for the units: 7 (new) admits 1 to 7 for width and height and 1 or
    // 2 for the resolution, while 32767 (new_3) admits 0 to 32767 for the three. The chain stops
    // at the first keyword that fails, so f may be partly filled on false.
    SInt16 red = 0, green = 0, blue = 0;
    if (!kw_short_in(text, "width", &f.width, 1, 32767) ||
        !kw_short_in(text, "height", &f.height, 1, 32767) ||
        !kw_real_in(text, "resolution", &f.dpu, 1.0, 10000.0) ||
        !kw_short_in(text, "width_unit", &f.width_unit, unit_high == 7 ? 1 : 0, unit_high) ||
        !kw_short_in(text, "height_unit", &f.height_unit, unit_high == 7 ? 1 : 0, unit_high) ||
        !kw_short_in(text, "resolution_unit", &f.resol_unit, unit_high == 7 ? 1 : 0,
                     unit_high == 7 ? 2 : unit_high) ||
        !kw_next(text, "paper_color") || !kw_short_in(text, "red", &red, 0, 255) ||
        !kw_short_in(text, "green", &green, 0, 255) || !kw_short_in(text, "blue", &blue, 0, 255))
        return false;
    // Packed as 0x00RRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
    f.paper_color = SInt32(red) << 16 | SInt32(green) << 8 | SInt32(blue);
    return true;
}

// Writes what read_new_fields reads, in the same order; the header is the caller's job. A field
// moved here but not there would shift the values after it.
void write_new_fields(const token_writer& w, const new_fields& f) {
    w.s16(f.width);
    w.s16(f.height);
    w.real(f.dpu);
    w.s16(f.width_unit);
    w.s16(f.height_unit);
    w.s16(f.resol_unit);
    w.s32(f.paper_color);
}

bool read_new_fields(session_channel* c, new_fields& f) {
    return !session_get_bytes(c, reinterpret_cast<char*>(&f.width), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.height), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.dpu), 8, kElementExtended) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.width_unit), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.height_unit), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.resol_unit), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.paper_color), 4, kElementLongs);
}

// Reads a padded Pascal string from `field` bytes and, on success, leaves the stream at the
// field's end whatever the length byte claims. A field of zero or less gives an empty name and
// counts as success.
bool read_name_field(session_channel* c, SInt32 field, unsigned char* name) {
    name[0] = 0;
    if (field <= 0) return true;
    unsigned char buffer[256];
    const SInt32 take = field < 256 ? field : 256;
    if (session_get_bytes(c, reinterpret_cast<char*>(buffer), short(take), kElementBytes))
        return false;
    for (SInt32 n = field - take; n > 0;) {
        const short part = short(n > 32766 ? 32766 : n);
        if (session_get_bytes(c, nullptr, part, kElementBytes)) return false;
        n -= part;
    }
    // The length byte is held to the bytes really read: a 6-byte field whose first byte says 9
    // gives 5 characters, and one that says 4 gives 4, the pad byte ignored. Without this the copy
    // would take in buffer bytes that were not filled.
    const int n = buffer[0] < take ? buffer[0] : int(take - 1);
    name[0] = UInt8(n);
    std::memcpy(name + 1, buffer + 1, size_t(n));
    return true;
}

// The movie flag, frame count and name of new_3; the name field holds what the token's length
// leaves for it, and never more than 255 characters are taken.
bool read_new3_rest(session_channel* c, token_header* h, new_fields& f) {
    if (session_get_bytes(c, reinterpret_cast<char*>(&f.movie), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&f.frames), 2, kElementShorts))
        return false;
    return read_name_field(c, h->length - kNewFile3FixedLength, f.name);
}

}  // namespace


namespace {

void write_new3(const token_writer& w, const new_fields& f) {
    // The reader sizes the name from this length alone: "Sky" pads to 4 bytes, the length becomes
    // 42, and read_new3_rest gets 42 - 38 = 4 back.
    w.header(kNewFile3Token, kNewFile3FixedLength + padded_size(f.name));
    write_new_fields(w, f);
    w.s16(f.movie);
    w.s16(f.frames);
    w.pstring(f.name);
}

new_fields settings_fields() {
    new_fields f;
    f.width = new_picture_width;
    f.height = new_picture_height;
    f.dpu = new_picture_dpu;
    f.width_unit = new_picture_width_unit;
    f.height_unit = new_picture_height_unit;
    f.resol_unit = new_picture_resol_unit;
    f.paper_color = SInt32(new_picture_paper_color & 0x00FFFFFF);
    f.movie = new_is_movie ? 1 : 0;
    f.frames = new_movie_frames;
    return f;
}

// Makes the fields the current settings, from which settings_fields builds the next record. The
// movie flag and frame count are left alone; new_3 sets them after this call.
void store_settings(const new_fields& f) {
    new_picture_width = f.width;
    new_picture_height = f.height;
    new_picture_dpu = f.dpu;
    new_picture_width_unit = f.width_unit;
    new_picture_height_unit = f.height_unit;
    new_picture_resol_unit = f.resol_unit;
    new_picture_paper_color = UInt32(f.paper_color);
}

new_picture_request request_of(const new_fields& f) {
    return {f.width,       f.height,      f.dpu,          f.width_unit,
            f.height_unit, f.resol_unit, UInt32(f.paper_color), 0};
}

// Prints the keywords in the order read_new_text expects, so the line can be parsed again. A null
// name leaves out the quoted string, as new has none. No line end is printed, because new_3 still
// adds movie and frames.
void print_new(const char* keyword, const new_fields& f, const char* name) {
    char line[600];
    int n = 0;
    if (name)
        n = std::snprintf(line, sizeof line, "%s \"%s\" ", keyword, name);
    else
        n = std::snprintf(line, sizeof line, "%s ", keyword);
    std::snprintf(line + n, sizeof line - size_t(n),
                  "width %d height %d resolution %s width_unit %d height_unit %d "
                  "resolution_unit %d paper_color red %d green %d blue %d",
                  f.width, f.height, double_text(f.dpu).c_str(), f.width_unit, f.height_unit,
                  f.resol_unit,
                  int((f.paper_color >> 16) & 0xFF), int((f.paper_color >> 8) & 0xFF),
                  int(f.paper_color & 0xFF));
    script_output(line);
}

// Walks the token's data, telling the list where a value lies and what range it may have. The
// offset has to be taken before the field is passed, and a skip of the wrong size would misplace
// the elements after it.
void new_elements(session_channel* c, bool with_movie, SInt32 name_field) {
    auto skip = [c](short n) { session_get_bytes(c, nullptr, n, kElementBytes); };
    add_sl_short(kLabelWidth, get_session_offset(c), 1, 32767);
    skip(2);
    add_sl_short(kLabelHeight, get_session_offset(c), 1, 32767);
    skip(2);
    add_sl_double(kLabelResolution, get_session_offset(c), 1.0, 10000.0);
    // The stored size of the resolution, not the 8 bytes of a double.
    skip(12);
    // The units as the new-picture dialog's unit pop-ups name them.
    for (short menu : {kWidthUnitMenu, kHeightUnitMenu, kResolutionUnitMenu}) {
        // Reading the unit also moves past it, so no skip follows in this loop.
        const long at = get_session_offset(c);
        SInt16 v = 0;
        session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts);
        add_sl_popup(menu, at, v);
    }
    add_sl_Pixel(kLabelPaperColor, get_session_offset(c));
    skip(4);
    if (!with_movie) return;
    add_sl_check_box(kLabelMovie, get_session_offset(c));
    skip(2);
    add_sl_short(kLabelFrames, get_session_offset(c), 0, 32767);
    skip(2);
    if (name_field > 0) {
        add_sl_pascal_string(kLabelName, get_session_offset(c), short(name_field > 256 ? 256 : name_field));
        skip(short(name_field > 32767 ? 32767 : name_field));
    }
}

}  // namespace

// Takes size, units and colour from the settings and the title from canvas::main_buffer, so it has
// to run after both are in place. With no current document the name is empty and the token is 38 +
// 2 = 40 bytes long.
void rec_new_file_lumivar3() {
    new_fields f = settings_fields();
    if (canvas::main_buffer) pascal_from(std::string(canvas::main_buffer->getFileName().StrGet()), f.name);
    write_new3(token_writer{nullptr}, f);
}

bool proc_new_file(short mode, session_channel* channel, token_header* header, char** text,
                   bool) {
    new_fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("new", proc_new_file);
            register_token(kNewFileToken, proc_new_file, 1);
            register_token_flags(kNewFileToken, 9);
            return true;
        case kScriptTextToToken: {
            // The token is begun after the whole line has parsed, so a bad line leaves no partial
            // token behind.
            if (!text || !read_new_text(text, f, 7) || !assure_eol(text)) return false;
            const token_writer w{channel};
            w.header(kNewFileToken, kNewFileLength);
            write_new_fields(w, f);
            return true;
        }
        case kScriptTokenToText:
            if (!token_has_data(header, kNewFileLength - 8) || !read_new_fields(channel, f))
                return false;
            print_new("new", f, nullptr);
            script_output("\n");
            return true;
        case kScriptPlay: {
            if (!token_has_data(header, kNewFileLength - 8) || !read_new_fields(channel, f))
                return false;
            // Passes over any data beyond the known 34 bytes, so that a longer token does not
            // leave its rest in the stream; one of exactly 34 skips nothing.
            skip_token_rest(channel, header, kNewFileLength);
            // Stored before recording, because the recorder builds its token from the settings and
            // not from f.
            store_settings(f);
            const FileCommandServices& s = file_command_services();
            canvas* doc = s.new_file ? s.new_file(request_of(f), nullptr) : nullptr;
            // The document is named by the program's numbering, as File > New names it.
            if (doc) rec_new_file_lumivar3();
            return true;
        }
        case kScriptListElements:
            if (!token_has_data(header, kNewFileLength - 8)) return false;
            new_elements(channel, false, 0);
            return true;
        default:
            return true;
    }
}

// Works as proc_new_file does, with a quoted name first, movie and frames last, and a token whose
// length varies with the name.
bool proc_new_file_lumivar3(short mode, session_channel* channel, token_header* header,
                            char** text, bool) {
    new_fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("new_3", proc_new_file_lumivar3);
            register_token(kNewFile3Token, proc_new_file_lumivar3, 1);
            register_token_flags(kNewFile3Token, 9);
            return true;
        case kScriptTextToToken:
            // Sizes and colours within the ranges of new, so that no component runs into the
            // next one and no size that new refuses reaches the document maker.
            if (!text || !input_qstring(text, f.name) || !read_new_text(text, f, 32767) ||
                !kw_short_in(text, "movie", &f.movie, 0, 1) ||
                !kw_short_in(text, "frames", &f.frames, 0, 32767) || !assure_eol(text))
                return false;
            write_new3(token_writer{channel}, f);
            return true;
        case kScriptTokenToText: {
            if (!token_has_data(header, kNewFile3FixedLength - 8) || !read_new_fields(channel, f) ||
                !read_new3_rest(channel, header, f))
                return false;
            const std::string name(reinterpret_cast<const char*>(f.name + 1), f.name[0]);
            print_new("new_3", f, name.c_str());
            char tail[64];
            std::snprintf(tail, sizeof tail, " movie %d frames %d\n", f.movie, f.frames);
            script_output(tail);
            return true;
        }
        case kScriptPlay: {
            if (!token_has_data(header, kNewFile3FixedLength - 8) || !read_new_fields(channel, f) ||
                !read_new3_rest(channel, header, f))
                return false;
            store_settings(f);
            new_is_movie = f.movie != 0;
            new_movie_frames = f.frames;
            const FileCommandServices& s = file_command_services();
            canvas* doc = nullptr;
            // A frame stack is made by its own service; when that is absent, no plain picture is
            // made in its place and nothing is recorded.
            if (new_is_movie) {
                if (s.new_frame_output) doc = s.new_frame_output(f.frames, request_of(f));
            } else if (s.new_file) {
                doc = s.new_file(request_of(f), nullptr);
            }
            // The recorded name is not given again: the document takes the program's next
            // number, so a played new never repeats the title of a window already open.
            if (doc) rec_new_file_lumivar3();
            return true;
        }
        case kScriptListElements:
            if (!token_has_data(header, kNewFile3FixedLength - 8)) return false;
            new_elements(channel, true, header->length - kNewFile3FixedLength);
            return true;
        default:
            return true;
    }
}

// Reads the EPS flags and spot type at the time of the call, so it must run before those settings
// change again. A null path is recorded as an empty one.
void rec_save_as_eps(const char* path, short type, short flags) {
    unsigned char p[256];
    pascal_from(path ? path : "", p);
    const token_writer w{nullptr};
    w.header(kSaveAsEpsToken, kSaveAsEpsFixedLength + padded_size(p));
    w.pstring(p);
    w.s16(type);
    w.s16(flags);
    w.s16(eps_flags());
    w.s16(eps_spot_type);
}

namespace {

struct eps_fields {
    unsigned char path[256] = {};
    SInt16 type = 0, flags = 0, eps = 0, spot = 0;
};

// Consumes the token in the order it is written: path, then four shorts. For /a.eps the 6
// characters pad to 8, the token is 24 bytes long, and 24 - 16 gives the field of 8 back.
bool read_eps_fields(session_channel* c, token_header* h, eps_fields& f) {
    if (!token_has_data(h, kSaveAsEpsFixedLength - 8)) return false;
    if (!read_name_field(c, h->length - kSaveAsEpsFixedLength, f.path)) return false;
    return !session_get_bytes(c, reinterpret_cast<char*>(&f.type), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.flags), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.eps), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&f.spot), 2, kElementShorts);
}

// False when the file could not be written (its alert has said why): the script stops.
bool play_save_as_eps(const eps_fields& f) {
    canvas* doc = canvas::main_buffer;
    // With no document there is nothing to save; that counts as played, so the script goes on.
    if (!doc) return true;
    const FileCommandServices& s = file_command_services();
    const std::string path(reinterpret_cast<const char*>(f.path + 1), f.path[0]);
    // write_file is given no EPS arguments, so these settings must be in place before it is
    // called.
    set_eps_flags(f.eps);
    eps_spot_type = f.spot;
    // A script that plays again must not replace a file without the user's word.
    if (s.file_exists && s.file_exists(path)) {
        // The question names the file alone: /art/b.eps is asked about as b.eps. Answer 2 leaves
        // the file as it is and still counts as success, so the script goes on.
        const size_t slash = path.rfind('/');
        if (confirm_replace(slash == std::string::npos ? path : path.substr(slash + 1)) == 2)
            return true;
    }
    doc->setFullPathPOSIX(TKVStringUTF8(path));
    // The flags word carries two switches: the bit worth 2 goes to the save format and the bit
    // worth 1 to write_file, so flags 3 turns both on.
    if (s.set_save_format) s.set_save_format(doc, f.type, (f.flags & 2) != 0);
    // Off for the write alone and set again below on success and failure alike; a return placed in
    // between would leave it off.
    eps_do_dialog = false;
    const bool written = s.write_file && s.write_file(doc, false, (f.flags & 1) != 0, true);
    // A failed write, or a missing write_file service, skips this block, so the document's changed
    // mark stays as it was.
    if (written) {
        if (s.update_window_title) s.update_window_title(doc);
        if (s.rebuild_window_menu) s.rebuild_window_menu();
        doc->changed = false;
    }
    eps_do_dialog = true;
    if (s.menu_update) s.menu_update();
    if (!written) aborted = true;
    return written;
}

}  // namespace

bool proc_save_as_eps(short mode, session_channel* channel, token_header* header, char** text,
                      bool) {
    eps_fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("save_as_eps", proc_save_as_eps);
            register_token(kSaveAsEpsToken, proc_save_as_eps, 2);
            return true;
        case kScriptTextToToken: {
            // The text keyword flags2 fills the eps field; flags is the separate word whose bits
            // play_save_as_eps tests.
            if (!text || !input_qstring(text, f.path) ||
                !kw_short_in(text, "type", &f.type, -32767, 32767) ||
                !kw_short_in(text, "flags", &f.flags, -32767, 32767) ||
                !kw_short_in(text, "flags2", &f.eps, -32767, 32767) ||
                !kw_short_in(text, "spot_type", &f.spot, -32767, 32767) || !assure_eol(text))
                return false;
            const token_writer w{channel};
            w.header(kSaveAsEpsToken, kSaveAsEpsFixedLength + padded_size(f.path));
            w.pstring(f.path);
            w.s16(f.type);
            w.s16(f.flags);
            w.s16(f.eps);
            w.s16(f.spot);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_eps_fields(channel, header, f)) return false;
            const std::string path(reinterpret_cast<const char*>(f.path + 1), f.path[0]);
            char line[400];
            std::snprintf(line, sizeof line, "save_as_eps \"%s\" type %d flags %d flags2 %d spot_type %d\n",
                          path.c_str(), f.type, f.flags, f.eps, f.spot);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The token is read in full before anything is done, so a short one leaves the
            // document and the EPS settings untouched.
            return read_eps_fields(channel, header, f) && play_save_as_eps(f);
        case kScriptListElements: {
            if (!token_has_data(header, kSaveAsEpsFixedLength - 8)) return false;
            const SInt32 field = header->length - kSaveAsEpsFixedLength;
            auto skip = [channel](short n) { session_get_bytes(channel, nullptr, n, kElementBytes); };
            if (field > 0) {
                add_sl_pascal_string(kLabelName, get_session_offset(channel), short(field > 256 ? 256 : field));
                skip(short(field > 32767 ? 32767 : field));
            }
            // The labels follow the order of the shorts in the token, since the offset moves on by
            // 2 bytes per turn.
            for (short label : {kLabelType, kLabelFlags, kLabelEpsFlags, kLabelSpotType}) {
                add_sl_short(label, get_session_offset(channel), -32767, 32767);
                skip(2);
            }
            return true;
        }
        default:
            return true;
    }
}

void install_file_scripts() {
    static const script_handler handlers[] = {proc_new_file, proc_new_file_lumivar3,
                                              proc_save_as_eps};
    // The count must match the array, or a handler added there would not be registered.
    add_script_handlers(handlers, 3);
}
