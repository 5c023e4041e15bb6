/*
 * Moves materials between script tokens, script text and the program. A body token holds a short
 * with the padded size of two names, the library and item names, then the data, as raw bytes or as
 * 32-bit words; a change token starts with the two names right behind its header.
 * word_body_command and change_command serve one mode per call and take what differs between kinds
 * from a structure of values and callbacks. The readers go through the session in order, so each
 * step must consume just what the writer put there.
 */
#include "materials/MaterialBodies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/resources/EndianFlippers.h"
#include "platform/resources/Resources.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {
// Piece sizes are passed as a short, so longer data goes in steps of 32000, a multiple of 4 that
// splits no word: 70000 bytes go as 32000, 32000 and 6000.
constexpr SInt32 kPiece = 32000;
}

void put_material_body(session_channel* channel, short token, ConstStr255Param library,
                       ConstStr255Param name, const std::vector<UInt8>& data) {
    const token_writer w{channel};
    const short names = short(padded_name_size(library) + padded_name_size(name));
    // The length counts 8 bytes of header, the 2 of names and what follows: names of 10 padded
    // bytes and 100 of data give 120, from which read_body_head gets back 110, then 100.
    w.header(token, 10 + names + SInt32(data.size()));
    w.s16(names);
    w.pstring(library);
    w.pstring(name);
    for (size_t at = 0; at < data.size(); at += kPiece)
        w.put(data.data() + at, short(std::min<size_t>(kPiece, data.size() - at)), kElementBytes);
}

bool read_material_names(session_channel* c, SInt32& left, Str255 library, Str255 name) {
    for (unsigned char* s : {library, name}) {
        // The length byte is trusted only as far as the token reaches.
        if (session_get_pstring2(c, s)) return false;
        left -= padded_name_size(s);
        if (left < 0) return false;
    }
    return true;
}

namespace {

// The length short and the two names of a body token; the data's byte count in left, at most
// kLargestMaterialBody. False for a token that does not hold them whole.
bool read_body_head(session_channel* c, const token_header* h, Str255 library, Str255 name, SInt32& left) {
    if (!c || !h || !token_has_data(h, 6)) return false;
    SInt16 names = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&names), 2, kElementShorts)) return false;
    left = h->length - 10;
    if (names < 4 || names > left) return false;
    SInt32 after = names;
    // The stated size must match the two names exactly, or the data would start at the wrong byte.
    if (!read_material_names(c, after, library, name) || after != 0) return false;
    left -= names;
    // Checked before the callers make room, so a damaged length cannot ask for a huge buffer.
    return left >= 0 && left <= kLargestMaterialBody;
}

// Room for count elements; false after no_memory when there is none.
template <class T>
bool make_room(std::vector<T>& v, size_t count, void (*no_memory)()) {
    try {
        v.assign(count, T(0));
        return true;
    } catch (const std::bad_alloc&) {
        if (no_memory) no_memory();
        return false;
    }
}

}  // namespace

bool read_material_body(session_channel* c, const token_header* h, OSType type, Str255 library, Str255 name,
                        std::vector<UInt8>& data, void (*no_memory)()) {
    SInt32 left = 0;
    if (!read_body_head(c, h, library, name, left) || !make_room(data, size_t(left), no_memory)) return false;
    for (SInt32 at = 0; at < left; at += kPiece)
        if (session_get_bytes(c, reinterpret_cast<char*>(data.data() + at), short(std::min(kPiece, left - at)), kElementBytes))
            return false;
    // The false says the data is not yet in the machine's order: the bytes came in big-endian and
    // are flipped in place by their resource type.
    CoreEndianFlipData(kCoreEndianResourceManagerDomain, type, 0, data.data(), UInt32(data.size()), false);
    return true;
}

void put_word_body(session_channel* channel, short token, ConstStr255Param library, ConstStr255Param name,
                   const std::vector<UInt32>& words) {
    const token_writer w{channel};
    const short names = short(padded_name_size(library) + padded_name_size(name));
    const SInt32 bytes = SInt32(words.size() * 4);
    w.header(token, 10 + names + bytes);
    w.s16(names);
    w.pstring(library);
    w.pstring(name);
    for (SInt32 at = 0; at < bytes; at += kPiece)
        w.put(words.data() + at / 4, short(std::min(kPiece, bytes - at)), kElementLongs);
}

bool read_word_body(session_channel* c, const token_header* h, Str255 library, Str255 name,
                    std::vector<UInt32>& words, void (*no_memory)()) {
    SInt32 left = 0;
    // The data is read as whole words, so a byte count not divisible by 4 is refused before room
    // is made.
    if (!read_body_head(c, h, library, name, left) || left % 4 != 0 || !make_room(words, size_t(left / 4), no_memory))
        return false;
    for (SInt32 at = 0; at < left; at += kPiece)
        if (session_get_bytes(c, reinterpret_cast<char*>(words.data() + at / 4), short(std::min(kPiece, left - at)),
                              kElementLongs))
            return false;
    return true;
}

bool word_body_command(const WordBodyKind& k, short mode, session_channel* c, token_header* h, char** text) {
    Str255 library{0}, name{0};
    std::vector<UInt32> words;
    switch (mode) {
        case kScriptRegister:
            register_keyword(k.keyword, k.self);
            register_token(k.token, k.self, 1);
            return true;
        case kScriptTextToToken:
            if (!c || !input_word_body(text, library, name, words)) return false;
            // script_name is given library to change, so it runs before put_word_body measures the
            // padded names.
            k.script_name(library);
            put_word_body(c, k.token, library, name, words);
            return true;
        case kScriptTokenToText:
            if (!read_word_body(c, h, library, name, words, k.no_memory)) return false;
            output_word_body(k.keyword, library, name, words);
            return true;
        case kScriptPlay:
            if (!read_word_body(c, h, library, name, words, k.no_memory)) return false;
            // A head claiming rows the token does not carry, or sizes no document has, is refused.
            if (!k.valid(words)) {
                err_code = kTextBadHexData;
                return false;
            }
            k.store(library, name, words);
            return true;
        case kScriptListElements: {
            // Taken before the read moves the session on; the 2 steps over the names' size, so
            // that at points to the library name. A change token has no such short, so
            // change_command adds nothing.
            const long at = get_session_offset(c) + 2;
            if (!read_word_body(c, h, library, name, words, k.no_memory)) return false;
            add_sl_pascal_string(kBodyLibraryElement, at, padded_name_size(library));
            add_sl_pascal_string(kBodyItemElement, at + padded_name_size(library), padded_name_size(name));
            return true;
        }
        default:
            // A mode without work here counts as success.
            return true;
    }
}

namespace {
std::string text_of(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
}  // namespace

bool read_material_change(session_channel* c, const token_header* h, Str255 library, Str255 name) {
    if (!c || !h || !token_has_data(h, 4)) return false;
    SInt32 left = h->length - 8;
    if (!read_material_names(c, left, library, name)) return false;
    // Bytes after the names do not affect the result, but a failure to read them fails the change.
    return left == 0 || session_get_bytes(c, nullptr, short(std::min<SInt32>(left, 32767)), kElementBytes) == 0;
}

bool change_command(const ChangeCommandKind& k, short mode, session_channel* c, token_header* h, char** text) {
    Str255 library = {0}, name = {0};
    switch (mode) {
        case kScriptRegister:
            register_keyword(k.keyword, k.self);
            register_token(k.token, k.self, 513);
            return true;
        case kScriptTextToToken:
            // Each parser moves text on, so the order is that of the line: library, item, end of
            // line.
            if (!c || !text || !input_qstring(text, library) || !input_qstring(text, name) || !assure_eol(text))
                return false;
            k.put(c, library, name);
            return true;
        case kScriptTokenToText: {
            if (!read_material_change(c, h, library, name)) return false;
            char line[600];
            std::snprintf(line, sizeof line, "%s \"%s\" \"%s\"\n", k.keyword, text_of(library).c_str(),
                          text_of(name).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // play runs only on names that were read whole, and its answer becomes the command's.
            return read_material_change(c, h, library, name) && k.play(library, name);
        case kScriptListElements: {
            const long at = get_session_offset(c);
            if (!read_material_change(c, h, library, name)) return false;
            add_sl_pascal_string(k.library_element, at, padded_name_size(library));
            add_sl_pascal_string(k.item_element, at + padded_name_size(library), padded_name_size(name));
            return true;
        }
        default:
            return true;
    }
}

void output_word_body(const char* keyword, ConstStr255Param library, ConstStr255Param name,
                      const std::vector<UInt32>& words) {
    // Two names of 255 bytes at most leave 90 for the keyword, quotes and size; snprintf cuts off
    // anything beyond.
    char line[600];
    // The size counts bytes, not words: 16 words are written as size 64, which input_word_body
    // turns back into 16.
    std::snprintf(line, sizeof line, "%s \"%s\" \"%s\" size %ld\n", keyword, text_of(library).c_str(),
                  text_of(name).c_str(), long(words.size() * 4));
    script_output(line);
    write_hex_data(reinterpret_cast<const char*>(words.data()), words.size() * 4, 64);
}

bool input_word_body(char** text, Str255 library, Str255 name, std::vector<UInt32>& words) {
    long size = 0;
    if (!text || !input_qstring(text, library) || !input_qstring(text, name) ||
        !kw_long(text, "size", &size, 0, kLargestMaterialBody) || !assure_eol(text))
        return false;
    // A body is made of whole words.
    if (size % 4 != 0) {
        set_script_text_error(kTextBadValue);
        return false;
    }
    std::string bytes;
    // Hex is read only when the line promised some; size 0 gives an empty body and takes no
    // further text.
    if (size > 0 && !read_hex_data(bytes, size)) return false;
    words.assign(size_t(size / 4), 0);
    if (size > 0) std::memcpy(words.data(), bytes.data(), size_t(size));
    return true;
}

void convert_default_name(unsigned char* name, short from_item, short to_item) {
    Str255 from{0}, to{0};
    GetIndString(from, 3, from_item);
    GetIndString(to, 3, to_item);
    // Only an exact match of length and bytes is replaced. An empty string on either side leaves
    // the name alone, and name needs room for the whole replacement, up to 256 bytes.
    if (from[0] && to[0] && name[0] == from[0] && std::memcmp(name + 1, from + 1, from[0]) == 0)
        std::memcpy(name, to, size_t(to[0]) + 1);
}
