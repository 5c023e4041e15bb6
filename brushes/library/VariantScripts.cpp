/*
 * Records, prints, lists and plays the script commands that name a brush variant, carry its whole
 * record, or restore the current one. A handler gets a mode and converts between a text line, a
 * token in a session channel and an action. Names travel as Pascal strings padded to an even size,
 * written by write_variant and proc_variant_body and taken apart by split_padded_strings.
 * Recording writes the names and then the fields that differ from the stored file; playing loads
 * that same file first, so the changes that follow land on the same base. Dialogs and conversions
 * go through gHooks, which may be empty.
 */
#include "brushes/library/VariantScripts.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/library/AddressVariant.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "brushes/library/VariantFiles.h"
#include "core/FixedMath.h"
#include "platform/core/PascalStrings.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Members are tested before each call, so an unset one is skipped. An unset lost_item counts as
// the choice to stop the playback.
VariantScriptHooks gHooks;

constexpr short kCloneSourceAlert = 114, kNoMemoryAlert = 11;
constexpr short kLibraryLabel = 36, kCategoryLabel = 37, kVariantLabel = 38;
// Piece lengths are passed as a short, which ends at 32767, so longer data moves in parts: 70000
// bytes go as 32000, 32000 and 6000.
constexpr SInt32 kPiece = 32000;
// A full line has 12 characters of lead, 128 digits and a newline, 141 in all, which fits the
// 258-byte line buffer used for reading it back.
constexpr int kHexPerLine = 64;
constexpr short kOldLibraryVersion = 7;
// The kinds of a lost brush item the question names.
constexpr short kLostLibrary = 11, kLostVariant = 12;
// Tried in this order for scripts below kOldLibraryVersion; the first library that has the variant
// wins.
const char* const kOldLibraries[] = {"Ver 6", "Ver 5", "Ver 4", "Old"};

void stop_alert(short id) {
    if (gHooks.stop_alert) gHooks.stop_alert(id);
}

// Length byte plus text, rounded up to an even count: length 3 takes 4 bytes, length 4 takes 6,
// and the longest, 255, takes 256.
short padded_size(const unsigned char* s) { return short((s[0] + 2) & ~1); }

// Text beyond 255 bytes is cut, as the length byte cannot count further.
void pcopy(unsigned char* out, const char* text) {
    const size_t n = std::strlen(text);
    out[0] = UInt8(n > 255 ? 255 : n);
    std::memcpy(out + 1, text, out[0]);
}

std::string text_of(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The 8 in the length is the token header itself, which readers subtract again. Names of 3, 4 and
// 5 characters take 4 + 6 + 6 bytes, so the length is 24.
void write_variant(const token_writer& w, ConstStr255Param library, ConstStr255Param category,
                   ConstStr255Param variant) {
    w.header(kVariantToken, 8 + padded_size(library) + padded_size(category) + padded_size(variant));
    w.pstring(library);
    w.pstring(category);
    w.pstring(variant);
}

// The token's data, whole; false when the stream ends first or the token claims more than a
// handler of it can hold.
bool read_data(session_channel* c, const token_header* h, SInt32 skip, SInt32 most, std::vector<UInt8>& out) {
    // skip counts data bytes the caller has already taken. For a body token of length 126 with 16
    // bytes of names, 126 - 8 - 18 leaves a record of 100. Both limits are tested before memory is
    // taken.
    const SInt32 n = h->length - 8 - skip;
    if (n < 0 || n > most) return false;
    out.assign(size_t(n), 0);
    for (SInt32 at = 0; at < n; at += kPiece) {
        const short piece = short(n - at < kPiece ? n - at : kPiece);
        if (session_get_bytes(c, reinterpret_cast<char*>(out.data() + at), piece, kElementBytes)) return false;
    }
    return true;
}

// Skips what is left of the token after `consumed` bytes of its data.
bool skip_rest(session_channel* c, const token_header* h, SInt32 consumed) {
    // Passes a null buffer, so a long record can be stepped over without memory to hold it.
    for (SInt32 left = h->length - 8 - consumed; left > 0;) {
        const short piece = short(left < kPiece ? left : kPiece);
        if (session_get_bytes(c, nullptr, piece, kElementBytes)) return false;
        left -= piece;
    }
    return true;
}

void print_names(const char* keyword, unsigned char (*names)[256], const char* tail) {
    std::string line = keyword;
    for (int i = 0; i < 3; ++i) line += " \"" + text_of(names[i]) + "\"";
    line += tail;
    script_output(line.c_str());
}

bool names_are_safe(unsigned char (*names)[256]) {
    return brush_name_is_safe(names[0]) && brush_name_is_safe(names[1]) && brush_name_is_safe(names[2]);
}

// Setting aborted is what sets this apart from a plain false. It returns false so that callers can
// stop and report in one statement.
bool give_up() {
    aborted = true;
    return false;
}

// Judges the brush now in bdef, so it means something only after the variant is loaded. Without
// the hook the answer is no and playing goes on.
bool cloning_without_source() {
    const bool clones = get_methods_category() == 5 || bdef.clone_flags != 0;
    return clones && gHooks.has_clone_source && !gHooks.has_clone_source();
}

// The current variant as its stored file holds it (the user's working copy aside): what playing
// the variant line starts from before the recorded changes.
bool read_stored_current_variant(BrushDefinition& stored) {
    return open_library_variant_file(brush_library_name, CurrentBrushSelection::getCategoryKey(),
                                     CurrentBrushSelection::getVariantKey(), stored, true);
}

// Changes names in place: separators are replaced, and a legacy name may become a key. True means
// the playback continues, which includes the case where the painter keeps the brush in use.
bool play_variant(unsigned char (*names)[256], const playback_state* pbs) {
    unsigned char library[256];
    convert_library_file_name_to_directory_name(names[0], library);
    unsigned char* category = names[1];
    unsigned char* variant = names[2];
    // Replacement comes before the check below, so the check sees the very text that would reach a
    // path.
    replace_brush_name_separators(category);
    replace_brush_name_separators(variant);
    // A recorded name reaches a path only as one folder or file name.
    if (!brush_name_is_safe(library) || !brush_name_is_safe(category) || !brush_name_is_safe(variant))
        return give_up();
    bool found = false;
    // Without a playback state the script counts as a current one and the old libraries are not
    // tried. If none of them has the variant, the recorded library is still looked up.
    if (pbs && pbs->script_version < kOldLibraryVersion) {
        for (const char* old : kOldLibraries) {
            unsigned char name[256];
            pcopy(name, old);
            if (test_variant_exists(name, category, variant)) {
                std::memcpy(library, name, size_t(name[0]) + 1);
                found = true;
                break;
            }
        }
    }
    // The lookups run from cheapest to most intrusive: is_legacy_variant may switch library and
    // category, so it is asked last. When it succeeds, category and variant hold keys, as
    // address_variant needs them.
    if (!found && !test_variant_exists(library, category, variant) &&
        !is_legacy_variant(library, category, variant)) {
        // The painter chooses between the brush in use and stopping the playback.
        const bool open = PLstrcmp(library, brush_library_name) == 0;
        // If the library is the open one, the variant is what is missing and the item reads like
        // "Oils/Round"; otherwise the library itself is named.
        const std::string item = open ? text_of(category) + "/" + text_of(variant) : text_of(library);
        if (!gHooks.lost_item || !gHooks.lost_item(open ? kLostVariant : kLostLibrary, item)) return give_up();
        return true;
    }
    if (!address_variant(library, category, variant, true)) return give_up();
    // The recording gave the brush as the changes from the variant's stored file: they play onto
    // that file, not onto the painter's working copy of the variant, which may differ.
    BrushDefinition stored;
    // If the stored file cannot be read, the brush stays as address_variant left it.
    if (read_stored_current_variant(stored)) {
        bdef = stored;
        build_current_variant(true);
    }
    // The scale is 16.16 fixed point, so 0x10000 is 1.0 and needs no work. Zero and negative
    // values are kept out because they have no logarithm.
    if (pbs && pbs->mapping_active && pbs->scale_x > 0 && pbs->scale_x != 0x10000) {
        // The size is kept as a logarithm, so adding the logarithm of the scale multiplies the
        // radius. The sum is formed in 64 bits, where two Fixed values cannot overflow.
        const Fixed scaled = Fixed(SInt64(pdw_max_radius_log) + FixLog(pbs->scale_x));
        set_radius(long(SInt64(scaled) - radius_variance));
        change_radius(true);
        if (auto build = brush_install_hooks().build_brush) build(penpic_body, true);
    }
    if (gHooks.set_clone_type) gHooks.set_clone_type(bdef.clone_type);
    if (cloning_without_source()) {
        stop_alert(kCloneSourceAlert);
        return give_up();
    }
    return true;
}

// In play mode the text argument leads to the playback state instead of a script line.
const playback_state* state_of(char** text) { return playing_state(text); }

bool read_three_names(char** text, unsigned char (*names)[256]) {
    for (int i = 0; i < 3; ++i) {
        skwhit(text);
        if (!input_qstring(text, names[i])) return false;
    }
    return true;
}

// start is the channel offset of the first name. With padded sizes 4 and 6 and a start of 100, the
// names are listed at 100, 104 and 110.
void add_name_elements(long start, unsigned char (*names)[256]) {
    long at = start;
    const short labels[3] = {kLibraryLabel, kCategoryLabel, kVariantLabel};
    for (int i = 0; i < 3; ++i) {
        add_sl_pascal_string(labels[i], at, padded_size(names[i]));
        at += padded_size(names[i]);
    }
}

}  // namespace

// The hooks are copied, so the caller's structure need not outlive the call; null clears them all.
void install_variant_script_hooks(const VariantScriptHooks* hooks) { gHooks = hooks ? *hooks : VariantScriptHooks{}; }
const VariantScriptHooks& variant_script_hooks() { return gHooks; }

// Changes no characters: it zeroes the pad byte, if there is one, and returns the padded size.
// With length 4 the byte at index 5 is the pad; an odd length has none. The buffer must reach that
// far.
short ConvertFromAnsiPstr(unsigned char* s) {
    const short n = padded_size(s);
    if (!(s[0] & 1)) s[s[0] + 1] = 0;
    return n;
}

// Bytes 3 a b c 2 d e 0 give "abc" and "de" with used at 8. A string whose pad byte is missing is
// refused. Data after the last string is not, so a caller that needs an exact fit compares used
// with the size. After false, some entries of out may already be filled.
bool split_padded_strings(const UInt8* data, size_t size, unsigned char (*out)[256], int count, size_t& used) {
    used = 0;
    for (int i = 0; i < count; ++i) {
        if (used >= size) return false;
        const size_t n = size_t(data[used]);
        const size_t padded = (n + 2) & ~size_t(1);
        if (used + padded > size) return false;
        std::memcpy(out[i], data + used, n + 1);
        used += padded;
    }
    return true;
}

// This and the direct form differ only in the channel given to token_writer, so the token has the
// same layout in both.
void rec_variant_change(ConstStr255Param library, ConstStr255Param category, ConstStr255Param variant) {
    write_variant(token_writer{nullptr}, library, category, variant);
}
void rec_variant_change_direct(session_channel* channel, ConstStr255Param library,
                               ConstStr255Param category, ConstStr255Param variant) {
    write_variant(token_writer{channel}, library, category, variant);
}
void broadcast_shortproc(void*, short parameter, short value) { rec_short_parameter_change(parameter, value); }
void broadcast_longproc(void*, short parameter, long value) { rec_long_parameter_change(parameter, value); }
void broadcast_stringproc(void*, short token, unsigned char* string) { rec_pascal_string(token, string); }
// The direct procs get the channel back from the untyped first argument, so encode_modified_fields
// must be given a session_channel there. The broadcast procs ignore that argument.
void direct_shortproc(void* channel, short parameter, short value) {
    rec_short_parameter_change_direct(static_cast<session_channel*>(channel), parameter, value);
}
void direct_longproc(void* channel, short parameter, long value) {
    rec_long_parameter_change_direct(static_cast<session_channel*>(channel), parameter, value);
}
void direct_stringproc(void* channel, short token, unsigned char* string) {
    rec_pascal_string_direct(static_cast<session_channel*>(channel), token, string);
}

// The variant token has to come before the parameter changes: playing it reloads the stored file
// and would wipe out changes played earlier. If that file cannot be read, only the names are
// recorded.
void rec_current_variant_complete() {
    rec_variant_change(brush_library_name, CurrentBrushSelection::getCategoryKey(),
                       CurrentBrushSelection::getVariantKey());
    BrushDefinition stored;
    if (read_stored_current_variant(stored))
        bdef.encode_modified_fields(nullptr, stored, broadcast_shortproc, broadcast_longproc,
                                    broadcast_stringproc);
}
void rec_current_variant_complete_direct(session_channel* channel) {
    rec_variant_change_direct(channel, brush_library_name, CurrentBrushSelection::getCategoryKey(),
                              CurrentBrushSelection::getVariantKey());
    BrushDefinition stored;
    if (read_stored_current_variant(stored))
        bdef.encode_modified_fields(channel, stored, direct_shortproc, direct_longproc,
                                    direct_stringproc);
}
void rec_restore_current_variant() { rec_token(kRestoreCurrentVariantToken); }

// Register mode ties both the keyword and the token to this handler. Modes it does not know return
// true, so they do not count as failures.
bool proc_variant_change(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char names[3][256] = {};
    std::vector<UInt8> data;
    size_t used = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("variant", proc_variant_change);
            register_token(kVariantToken, proc_variant_change, 0);
            return true;
        case kScriptTextToToken:
            // The whole line is parsed, its end included, before the token is written, so a bad
            // line leaves no partial token.
            if (!c || !text || !read_three_names(text, names) || !assure_eol(text)) return false;
            rec_variant_change_direct(c, names[0], names[1], names[2]);
            return true;
        case kScriptTokenToText:
        case kScriptPlay:
        case kScriptListElements: {
            if (!c || !h) return false;
            // Taken before the data is read, as reading moves the offset past the names that are
            // to be listed.
            const long start = get_session_offset(c);
            // 3 * 256 is the size of three names of the greatest length, each padded.
            if (!read_data(c, h, 0, 3 * 256, data) ||
                !split_padded_strings(data.data(), data.size(), names, 3, used))
                return false;
            if (mode == kScriptTokenToText) {
                print_names("variant", names, "\n");
                return true;
            }
            if (mode == kScriptListElements) {
                add_name_elements(start, names);
                return true;
            }
            return play_variant(names, state_of(text));
        }
        default:
            return true;
    }
}

// The token holds a short with the total size of the padded names, the names, and then the record.
// In text form the record follows the first line as hex_data lines. Playing it makes sure the
// variant exists but does not select it.
bool proc_variant_body(short mode, session_channel* c, token_header* h, char** text, bool) {
    unsigned char names[3][256] = {};
    switch (mode) {
        case kScriptRegister:
            register_keyword("variant_body", proc_variant_body);
            register_token(kVariantBodyToken, proc_variant_body, 0);
            return true;
        case kScriptTextToToken: {
            if (!c || !text || !read_three_names(text, names)) return false;
            long size = -1;
            skwhit(text);
            if (!kw_next(text, "size")) return false;
            skwhit(text);
            // Only even sizes from 0 to kMaxVariantBodySize pass. With size 0 no hex_data line is
            // read.
            if (!getlong(text, &size) || size < 0 || size > kMaxVariantBodySize || (size & 1)) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            if (!assure_eol(text)) return false;
            std::vector<UInt8> record;
            try {
                // Takes all the memory at once, so a shortage shows here, where it is caught, and
                // not while the digits are being added.
                record.reserve(size_t(size));
            } catch (const std::bad_alloc&) {
                stop_alert(kNoMemoryAlert);
                return false;
            }
            char line[258];
            while (long(record.size()) < size) {
                char* p = nullptr;
                if (!continuation_line(&p, line, "hex_data")) return false;
                for (;;) {
                    while (*p == ' ' || *p == '\t') ++p;
                    // Reading stops once the record is full even if digits remain on the line; the
                    // end-of-line test below then rejects them as bad hex data.
                    if (!*p || *p == '\r' || *p == '\n' || long(record.size()) >= size) break;
                    unsigned char byte;
                    if (!gethexbyte(&p, &byte)) {
                        set_script_text_error(kTextBadHexData);
                        return false;
                    }
                    record.push_back(byte);
                }
                if (!assure_eol(&p)) {
                    set_script_text_error(kTextBadHexData);
                    return false;
                }
            }
            // Nothing is written until all hex lines are read. The three names take at most 768
            // bytes, so the total fits a short.
            const short s = short(padded_size(names[0]) + padded_size(names[1]) + padded_size(names[2]));
            const token_writer w{c};
            // 10 is the 8-byte header plus the short that holds s.
            w.header(kVariantBodyToken, SInt32(10 + s + size));
            w.s16(s);
            for (auto& name : names) w.pstring(name);
            for (long at = 0; at < size; at += kPiece) {
                const short piece = short(size - at < kPiece ? size - at : kPiece);
                w.put(record.data() + at, piece, kElementBytes);
            }
            return true;
        }
        case kScriptTokenToText:
        case kScriptPlay:
        case kScriptListElements: {
            if (!c || !h || !token_has_data(h, 2)) return false;
            const long start = get_session_offset(c);
            SInt16 s = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts)) return false;
            // The strings' total and the record both lie inside the token, and the strings
            // take exactly their total.
            if (s < 0 || s > h->length - 10) return false;
            std::vector<UInt8> block(size_t(s), 0);
            if (s > 0 && session_get_bytes(c, reinterpret_cast<char*>(block.data()), s, kElementBytes)) return false;
            size_t used = 0;
            if (!split_padded_strings(block.data(), block.size(), names, 3, used) || used != size_t(s)) return false;
            if (mode == kScriptListElements) {
                // The names begin after the 2-byte total, hence start + 2.
                add_name_elements(start + 2, names);
                // The record is not needed for a list, but the channel has to end up behind the
                // token.
                return skip_rest(c, h, 2 + s);
            }
            std::vector<UInt8> record;
            try {
                if (!read_data(c, h, 2 + s, kMaxVariantBodySize, record)) {
                    if (mode == kScriptPlay) stop_alert(kNoMemoryAlert);
                    return false;
                }
            } catch (const std::bad_alloc&) {
                stop_alert(kNoMemoryAlert);
                return false;
            }
            if (mode == kScriptTokenToText) {
                char head[64];
                std::snprintf(head, sizeof head, " size %ld\n", long(record.size()));
                print_names("variant_body", names, head);
                // A record of 130 bytes gives lines of 64, 64 and 2 bytes.
                for (size_t at = 0; at < record.size(); at += kHexPerLine) {
                    std::string line = "  hex_data  ";
                    for (size_t i = at; i < record.size() && i < at + kHexPerLine; ++i) {
                        char pair[3];
                        std::snprintf(pair, sizeof pair, "%2.2X", record[i]);
                        line += pair;
                    }
                    line += "\n";
                    script_output(line.c_str());
                }
                return true;
            }
            // Names in a body are not converted as play_variant does; an unfit one ends the
            // playback before it can reach a path.
            if (!names_are_safe(names)) return give_up();
            // Converts the record in place, because assure_variant expects host order. It comes
            // after the text branch, which prints the bytes as the token holds them.
            if (gHooks.to_native)
                gHooks.to_native(FOUR_CHAR_CODE("FSVG"), UInt32(record.size()), record.data());
            return assure_variant(names[0], names[1], names[2], record.data(), record.size());
        }
        default:
            return true;
    }
}

bool proc_restore_current_variant(short mode, session_channel* c, token_header*, char** text, bool) {
    return keyword_script_command(mode, c, text, "restore_current_variant", kRestoreCurrentVariantToken,
                                  restore_current_variant, proc_restore_current_variant, 0);
}

void install_variant_scripts() {
    // Static, so the array still exists after the call returns. The count passed below has to
    // match its length.
    static const script_handler handlers[] = {proc_variant_change, proc_variant_body, proc_restore_current_variant};
    add_script_handlers(handlers, 3);
}
