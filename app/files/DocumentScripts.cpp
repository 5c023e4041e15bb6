/*
 * Turns the document commands into script tokens, translates tokens to and from text, and plays
 * them. The recorders bring a path into script form and write a token with no particular channel;
 * each handler instead does one job per call, chosen by its mode. Tokens are read forward only, so
 * the readers must take the fields in the order the writers put them, and a change of layout has
 * to reach the writer, the reader and the list branch together. Playing works on
 * canvas::main_buffer and goes mostly through the file command services, whose entries are tested
 * before use.
 */
#include "app/files/DocumentScripts.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/files/FileCommands.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "fileio/documents/ExtraFormats.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// A token's length counts its header, so the body is always length minus 8.
constexpr SInt32 kHeaderLength = 8;
// List-element labels and the save-type pop-up's menu.
constexpr short kLabelPath = 93, kLabelOptions = 95, kLabelConvertPaths = 435;
constexpr short kSaveTypeMenu = 6;
// Registration: a document is needed; an open makes one.
constexpr short kNeedsDocument = 2, kOpenRequirements = 0x201, kOpensDocument = 1;
constexpr short kCloneOpenToken = 56;

// The room a Pascal string takes in a token: its length byte and text, rounded up to an even
// number. An empty string takes 2 bytes, "ab" and "abc" both take 4.
short padded_size(const unsigned char* s) { return short((s[0] + 2) & ~1); }

// Undoes the script form one character for one, so the length stays the same.
std::string posix_of(const unsigned char* path) {
    std::string p(reinterpret_cast<const char*>(path + 1), path[0]);
    for (char& c : p)
        if (c == ':') c = '/';
    return p;
}

// Said only while the user records a script: the background recording refuses it silently.
void too_long(const std::string& path) {
    const FileCommandServices& s = file_command_services();
    if (!s.stop_alert || !full_recording) return;
    Str255 p{};
    // The cut to 255 bytes is for the alert's text only; the path itself has already been refused
    // by the caller.
    const size_t n = path.size() > 255 ? 255 : path.size();
    p[0] = UInt8(n);
    std::memcpy(p + 1, path.data(), n);
    ParamText(p, nullptr, nullptr, nullptr);
    s.stop_alert(kPathTooLongAlert);
}

// The path field of a token of `fixed` bytes besides it: the Pascal string, never read past the
// token's length nor past its own length byte.
bool read_path(session_channel* c, const token_header* h, SInt32 fixed, unsigned char* out) {
    // Emptied first, so a failed read leaves an empty string and not an old path.
    out[0] = 0;
    // What is left once the header and the other fields are taken off. An open token for "ab" is
    // 14 long with 2 fixed bytes, which leaves a field of 4.
    const SInt32 field = h->length - kHeaderLength - fixed;
    // These are the smallest and largest padded Pascal strings: 2 for an empty one, 256 for one of
    // 255 bytes. The upper limit also keeps the read inside the buffer.
    if (field < 2 || field > 256) return false;
    unsigned char buffer[256];
    if (session_get_bytes(c, reinterpret_cast<char*>(buffer), short(field), kElementBytes))
        return false;
    // A length byte claiming more than the field holds names no file.
    if (buffer[0] > field - 1) return false;
    // Copies the length byte and the text but not the padding byte, which has been read from the
    // channel all the same.
    std::memcpy(out, buffer, size_t(buffer[0]) + 1);
    return true;
}

// session_get_bytes answers nonzero on failure, so its result is turned round here.
bool read_short(session_channel* c, SInt16* v) {
    return !session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts);
}

// A token of its header alone: bytes beyond it are passed over.
bool skip_rest(session_channel* c, const token_header* h) {
    if (h->length < kHeaderLength) return false;
    for (SInt32 n = h->length - kHeaderLength; n > 0;) {
        // The count is passed as a short, so a long body is passed over in parts of at most 32766
        // bytes.
        const short part = short(n > 32766 ? 32766 : n);
        if (session_get_bytes(c, nullptr, part, kElementBytes)) return false;
        n -= part;
    }
    return true;
}

// A save in an extra format carries the format's name and code (flag 1) before the path: the
// type number alone is its place among the formats registered when it was recorded.
void write_save_as(const token_writer& w, const unsigned char* path, short type, short options,
                   const unsigned char* format = nullptr, UInt32 code = 0) {
    // The extra fields add the 4-byte code and the padded name. With path "a:b" the token is 16
    // long; format "abc" adds 8 and makes it 24.
    const SInt32 identity = format ? 4 + padded_size(format) : 0;
    const token_header h{kSaveAsToken, SInt16(format ? 1 : 0),
                         kHeaderLength + identity + padded_size(path) + 4};
    w.put(&h, sizeof h, kElementHeader);
    if (format) {
        // The code goes before the name, and read_format relies on that order.
        w.s32(SInt32(code));
        w.pstring(format);
    }
    w.pstring(path);
    w.s16(type);
    w.s16(options);
}

// Text beyond 255 bytes is cut, since one byte holds the length.
void pascal_of(const std::string& text, unsigned char* out) {
    const size_t n = text.size() > 255 ? 255 : text.size();
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

// A four-character code as its text, and back (false unless the text has four characters).
std::string code_text(UInt32 code) {
    // The highest byte comes first: 0x41424344 gives "ABCD", and code_of puts it together the same
    // way.
    std::string t;
    for (int shift = 24; shift >= 0; shift -= 8) t += char((code >> shift) & 0xFF);
    return t;
}
bool code_of(const unsigned char* text, UInt32* code) {
    if (text[0] != 4) return false;
    *code = UInt32(text[1]) << 24 | UInt32(text[2]) << 16 | UInt32(text[3]) << 8 | text[4];
    return true;
}

void write_open(const token_writer& w, const unsigned char* path, short convert) {
    // Flag 1 tells read_open that the convert value stands before the path.
    const token_header h{kOpenToken, 1, kHeaderLength + 2 + padded_size(path)};
    w.put(&h, sizeof h, kElementHeader);
    w.s16(convert);
    w.pstring(path);
}

// The fields that the text and token branches share. format and code count only when has_format is
// set; otherwise type alone names the format.
struct save_as_fields {
    unsigned char path[256] = {};
    SInt16 type = 0, options = 0;
    bool has_format = false;
    unsigned char format[256] = {};
    UInt32 code = 0;
};

// The format's name and code of a token with flag 1, never read past the token's length.
bool read_format(session_channel* c, const token_header* h, save_as_fields& f) {
    f.has_format = (h->flags & 1) != 0;
    if (!f.has_format) return true;
    SInt32 code = 0;
    unsigned char name[256] = {};
    // The least such a token can hold: header, code, an empty padded name, an empty padded path,
    // then type and options, 20 bytes in all.
    if (h->length < kHeaderLength + 4 + 2 + 2 + 4) return false;
    // Only the name's length byte is read at first, because the size of the rest depends on it.
    if (session_get_bytes(c, reinterpret_cast<char*>(&code), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(name), 1, kElementBytes))
        return false;
    // The remaining text with its padding: 3 bytes for a name of two or three characters. Taking
    // the padding too leaves the channel at the start of the path.
    const short rest = short(padded_size(name) - 1);
    // Tested before the name is read, so that a false length byte cannot carry the read into the
    // next token.
    if (kHeaderLength + 4 + padded_size(name) + 2 + 4 > h->length ||
        session_get_bytes(c, reinterpret_cast<char*>(name + 1), rest, kElementBytes))
        return false;
    f.code = UInt32(code);
    std::memcpy(f.format, name, size_t(name[0]) + 1);
    return true;
}

bool read_save_as(session_channel* c, const token_header* h, save_as_fields& f) {
    if (!read_format(c, h, f)) return false;
    // Must match the sum in write_save_as. The further 4 bytes are type and options, which follow
    // the path but have to be taken off its field.
    const SInt32 identity = f.has_format ? 4 + padded_size(f.format) : 0;
    return read_path(c, h, identity + 4, f.path) && read_short(c, &f.type) &&
           read_short(c, &f.options);
}

struct open_fields {
    unsigned char path[256] = {};
    SInt16 convert = 0;
};

bool read_open(session_channel* c, const token_header* h, open_fields& f) {
    // Without the flag the token holds the path alone.
    const bool with_value = (h->flags & 1) != 0;
    // The value comes before the path in the token, so it has to be read first.
    if (with_value && !read_short(c, &f.convert)) return false;
    if (!read_path(c, h, with_value ? 2 : 0, f.path)) return false;
    if (!with_value) f.convert = 0;
    return true;
}

// A played save that could not write (its alert has said why) stops the script: what follows
// may rely on the file.
bool played_save_failed() {
    // Sets the script's stop flag and answers false, so a caller can return the result directly.
    aborted = true;
    return false;
}

bool play_save_as(const save_as_fields& f) {
    const FileCommandServices& s = file_command_services();
    canvas* doc = canvas::main_buffer;
    // With no document there is nothing to save; this counts as played and the script goes on.
    if (!doc) return true;
    // The path is set on the document before the write because write_file is given the document
    // and no path.
    doc->setFullPathPOSIX(TKVStringUTF8(posix_of(f.path)));
    // The format recorded by name is found among those listed now; when none is, the save is
    // of no type and the writer says it cannot be made.
    const short type =
        f.has_format
            ? extra_save_type_of_identity(
                  std::string(reinterpret_cast<const char*>(f.format + 1), f.format[0]), f.code)
            : f.type;
    if (s.set_save_format) s.set_save_format(doc, type, (f.options & kSaveAsUncompressed) != 0);
    // Without a write service the save counts as failed, just like a write that went wrong.
    const bool written =
        s.write_file && s.write_file(doc, false, (f.options & kSaveAsAlpha) != 0, false);
    if (written) {
        if (s.update_window_title) s.update_window_title(doc);
        if (s.rebuild_window_menu) s.rebuild_window_menu();
        // Cleared only after a successful write, so a failed save leaves the document marked as it
        // was.
        doc->changed = false;
    }
    if (s.menu_update) s.menu_update();
    // played_save_failed runs only when nothing was written, as the test stops at a true left
    // side.
    return written || played_save_failed();
}

bool play_open(const open_fields& f) {
    const FileCommandServices& s = file_command_services();
    // Set before the opening, and still in place when rec_open below copies it into the recorded
    // token.
    convert_paths_reply = f.convert;
    const std::string path = posix_of(f.path);
    // A file that is not there is said by the opening's own alert.
    if (!s.open_document) return false;
    const TKVStringUTF8 file(path);
    // The file's paths are treated as the recorded open's answer says, without asking.
    struct Reusing {
        // The destructor clears the flag on each way out, so a later open by the user does not
        // reuse the script's answer.
        Reusing() { reusing_paths_answer = true; }
        ~Reusing() { reusing_paths_answer = false; }
    } reusing;
    s.open_document(&file, true, nullptr, nullptr, true);
    canvas* doc = canvas::main_buffer;
    // Success is judged by the result: the main buffer must now hold a document with exactly the
    // path asked for.
    const bool opened = doc && std::string(doc->getFullPathPOSIX().StrGet()) == path;
    // A played open is recorded only once it has worked, so a failed one leaves no token.
    if (opened) rec_open(path);
    return opened;
}

}  // namespace

// Gives an empty string and false for a path over 255 bytes. Otherwise the path is copied and then
// converted in place.
bool script_path_of(const std::string& path, unsigned char out[256]) {
    out[0] = 0;
    if (path.size() > 255) return false;
    out[0] = UInt8(path.size());
    std::memcpy(out + 1, path.data(), path.size());
    pathname_to_script(out);
    return true;
}

bool rec_save_as(const std::string& path, short type, short options) {
    unsigned char p[256];
    if (!script_path_of(path, p)) {
        too_long(path);
        return false;
    }
    std::string name;
    UInt32 code = 0;
    // An extra format is recorded with its name and code, which play_save_as uses to find its
    // present type number.
    if (extra_format_identity(type, &name, &code)) {
        unsigned char format[256];
        pascal_of(name, format);
        write_save_as(token_writer{nullptr}, p, type, options, format, code);
    } else {
        write_save_as(token_writer{nullptr}, p, type, options);
    }
    return true;
}

void rec_save() { rec_token(kSaveToken); }

void rec_close(bool with_name, const std::string& name) {
    if (with_name) {
        unsigned char p[256];
        // A long name is cut to 254 bytes, where a long path would be refused.
        const size_t n = name.size() > 254 ? 254 : name.size();
        p[0] = UInt8(n);
        std::memcpy(p + 1, name.data(), n);
        rec_pascal_string(kCloseNameToken, p);
    }
    rec_token(kCloseToken);
}

void rec_revert() { rec_token(kRevertDocumentToken); }

bool rec_open(const std::string& path) {
    unsigned char p[256];
    if (!script_path_of(path, p)) {
        too_long(path);
        return false;
    }
    // Takes the convert answer as it stands now, so it must be settled before this is called.
    write_open(token_writer{nullptr}, p, convert_paths_reply);
    return true;
}

// The text form is save_as "a:b" type 3 flags 2, optionally followed by format "abc" code "ABCD".
// The words must come in this order, and a format needs its code.
bool proc_save_as(short mode, session_channel* channel, token_header* header, char** text, bool) {
    save_as_fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("save_as", proc_save_as);
            register_token(kSaveAsToken, proc_save_as, kNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !input_qstring(text, f.path) ||
                !kw_short_in(text, "type", &f.type, -32767, 32767) ||
                !kw_short_in(text, "flags", &f.options, -32767, 32767))
                return false;
            if (kw_optional(text, "format")) {
                unsigned char code[256];
                if (!input_qstring(text, f.format) || !kw_next(text, "code") ||
                    !input_qstring(text, code))
                    return false;
                if (!code_of(code, &f.code)) {
                    set_script_text_error(kTextBadValue);
                    return false;
                }
                f.has_format = true;
            }
            // The token is written only after the whole line has been accepted, so a faulty line
            // leaves nothing half written in the channel.
            if (!assure_eol(text)) return false;
            write_save_as(token_writer{channel}, f.path, f.type, f.options,
                          f.has_format ? f.format : nullptr, f.code);
            return true;
        case kScriptTokenToText: {
            // Prints the same form that the text branch reads, so a script can go to text and
            // back.
            if (!read_save_as(channel, header, f)) return false;
            const std::string path(reinterpret_cast<const char*>(f.path + 1), f.path[0]);
            std::string line = "save_as \"" + path + "\" type " + std::to_string(f.type) +
                               " flags " + std::to_string(f.options);
            if (f.has_format)
                line += " format \"" +
                        std::string(reinterpret_cast<const char*>(f.format + 1), f.format[0]) +
                        "\" code \"" + code_text(f.code) + "\"";
            script_output((line + "\n").c_str());
            return true;
        }
        case kScriptPlay:
            if (!read_save_as(channel, header, f)) return false;
            return play_save_as(f);
        case kScriptListElements: {
            // The format's name and code are passed over: the list shows the path, type and
            // options.
            if (!read_format(channel, header, f)) return false;
            const SInt32 identity = f.has_format ? 4 + padded_size(f.format) : 0;
            // The same sum as in read_path, worked out here because the list needs the field's
            // place and size and not its text.
            const SInt32 field = header->length - kHeaderLength - identity - 4;
            if (field < 2 || field > 256) return false;
            // The offset is taken before the bytes are passed over, while the channel still stands
            // at the start of the field.
            add_sl_pascal_string(kLabelPath, get_session_offset(channel), short(field));
            if (session_get_bytes(channel, nullptr, short(field), kElementBytes)) return false;
            SInt16 type = 0;
            // Kept before the read, because the pop-up needs both the place of the type and its
            // value.
            const long at = get_session_offset(channel);
            if (!read_short(channel, &type)) return false;
            add_sl_popup(kSaveTypeMenu, at, type);
            add_sl_short(kLabelOptions, get_session_offset(channel), 1, 0);
            return !session_get_bytes(channel, nullptr, 2, kElementBytes);
        }
        default:
            return true;
    }
}

namespace {

// save, close and revert: the keyword alone; the token is its header.
bool bare_document_command(short mode, session_channel* channel, token_header* header,
                           char** text, const char* keyword, short token, script_handler self,
                           bool check_line) {
    // Playing here only uses up the token's bytes; the handlers that call this then carry out the
    // command themselves.
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kNeedsDocument);
            return true;
        case kScriptTextToToken:
            // With check_line false the rest of the line is not looked at and text may be null;
            // only save asks for that.
            if (check_line && (!text || !assure_eol(text))) return false;
            token_writer{channel}.header(token, kHeaderLength);
            return true;
        case kScriptTokenToText:
            if (!skip_rest(channel, header)) return false;
            script_output((std::string(keyword) + "\n").c_str());
            return true;
        case kScriptPlay:
            return skip_rest(channel, header);
        default:
            return true;
    }
}

}  // namespace

bool proc_save(short mode, session_channel* channel, token_header* header, char** text, bool) {
    if (!bare_document_command(mode, channel, header, text, "save", kSaveToken, proc_save, false))
        return false;
    // The save runs after the token has been read to its end. A failed save also stops the script.
    if (mode == kScriptPlay && !do_file_save(true, false, true)) return played_save_failed();
    return true;
}

bool proc_close(short mode, session_channel* channel, token_header* header, char** text, bool) {
    if (!bare_document_command(mode, channel, header, text, "close", kCloseToken, proc_close, true))
        return false;
    // The flag goes to token 56, not to the close token registered above.
    if (mode == kScriptRegister) register_token_flags(kCloneOpenToken, kOpensDocument);
    if (mode == kScriptPlay && file_command_services().close_document)
        file_command_services().close_document(true);
    return true;
}

bool proc_revert(short mode, session_channel* channel, token_header* header, char** text, bool) {
    if (!bare_document_command(mode, channel, header, text, "revert", kRevertDocumentToken,
                               proc_revert, true))
        return false;
    if (mode == kScriptPlay) do_file_revert(true);
    return true;
}

bool proc_open(short mode, session_channel* channel, token_header* header, char** text,
               bool alternate) {
    open_fields f;
    switch (mode) {
        case kScriptRegister:
            // Both keywords lead to this handler; the last value comes back as alternate and tells
            // the two apart.
            register_keyword_alternate("lumivar5_open", proc_open, true);
            register_keyword_alternate("open", proc_open, false);
            register_token(kOpenToken, proc_open, kOpenRequirements);
            register_token_flags(kOpenToken, kOpensDocument);
            return true;
        case kScriptTextToToken:
            if (!text) return false;
            // Only lumivar5_open carries the value, from 0 to 2. A plain open leaves it at 0, yet
            // its token still includes it.
            if (alternate && !kw_short_in(text, "convert_paths", &f.convert, 0, 2)) return false;
            if (!input_qstring(text, f.path) || !assure_eol(text)) return false;
            write_open(token_writer{channel}, f.path, f.convert);
            return true;
        case kScriptTokenToText: {
            if (!read_open(channel, header, f)) return false;
            const std::string path(reinterpret_cast<const char*>(f.path + 1), f.path[0]);
            // Large enough for the fixed words, the number and a path of 255 bytes, which together
            // stay under 300.
            char line[400];
            // The long keyword is printed for either form, so the convert value is kept when the
            // text is read back.
            std::snprintf(line, sizeof line, "lumivar5_open convert_paths %d \"%s\"\n", f.convert,
                          path.c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_open(channel, header, f)) return false;
            return play_open(f);
        case kScriptListElements: {
            const bool with_value = (header->flags & 1) != 0;
            if (with_value) {
                add_sl_radio_buttons(kLabelConvertPaths, get_session_offset(channel), 3);
                // The value is passed over once its offset is listed, which brings the channel to
                // the path.
                if (session_get_bytes(channel, nullptr, 2, kElementBytes)) return false;
            }
            const SInt32 field = header->length - kHeaderLength - (with_value ? 2 : 0);
            if (field < 2 || field > 256) return false;
            add_sl_pascal_string(kLabelPath, get_session_offset(channel), short(field));
            return !session_get_bytes(channel, nullptr, short(field), kElementBytes);
        }
        default:
            return true;
    }
}

void install_document_scripts() {
    // Static, so the array outlives this call.
    static const script_handler handlers[] = {proc_open, proc_close, proc_save, proc_save_as,
                                              proc_revert};
    // The count must follow the array when a handler is added or removed.
    add_script_handlers(handlers, 5);
}
