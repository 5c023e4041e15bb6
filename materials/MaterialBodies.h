// The body tokens that carry a whole library item inside a script (a gradient, a paper): a
// short giving the size of the two names, the library's name and the item's name (padded Pascal
// strings), then the item's record big-endian in pieces. Shared by the material script handlers.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr SInt32 kLargestMaterialBody = 1000000;

// Writes the token; library is already in its script form, data the record as files hold it
// (big-endian).
void put_material_body(session_channel* channel, short token, ConstStr255Param library, ConstStr255Param name,
                       const std::vector<UInt8>& data);
// The names and the record (memory order) of a body token; false for one that does not hold
// them whole. no_memory is told when the record cannot be had.
bool read_material_body(session_channel* c, const token_header* h, OSType type, Str255 library, Str255 name,
                        std::vector<UInt8>& data, void (*no_memory)());
// The two padded names of a token; left holds the bytes after them.
bool read_material_names(session_channel* c, SInt32& left, Str255 library, Str255 name);
// Bodies of 32-bit words in host order (the pixels and fields of a pattern, nozzle or portfolio
// item), carried as words in pieces; at most kLargestMaterialBody bytes.
void put_word_body(session_channel* channel, short token, ConstStr255Param library, ConstStr255Param name,
                   const std::vector<UInt32>& words);
bool read_word_body(session_channel* c, const token_header* h, Str255 library, Str255 name,
                    std::vector<UInt32>& words, void (*no_memory)());
// Their text: `keyword "library" "name" size N` and N bytes of hex lines, in memory order.
void output_word_body(const char* keyword, ConstStr255Param library, ConstStr255Param name,
                      const std::vector<UInt32>& words);
// The rest of such a line (after the keyword) and its hex lines; false for a size that is not
// whole words, or bad hex.
bool input_word_body(char** text, Str255 library, Str255 name, std::vector<UInt32>& words);
// A body command of word bodies (a pattern, nozzle or portfolio item) in its five modes: the
// library name put in script form when text becomes a token; played, a valid body is stored.
struct WordBodyKind {
    const char* keyword;
    short token;
    bool (*self)(short mode, session_channel* c, token_header* h, char** text, bool alternate);
    void (*script_name)(unsigned char* library);
    bool (*valid)(const std::vector<UInt32>& words);
    void (*store)(unsigned char* library, unsigned char* name, const std::vector<UInt32>& words);
    void (*no_memory)();
};
// A change command that names a library and an item (a gradient, a weave) in its five modes:
// `keyword "library" "item"` read and written through put; played through play.
struct ChangeCommandKind {
    const char* keyword;
    short token;
    bool (*self)(short mode, session_channel* c, token_header* h, char** text, bool alternate);
    void (*put)(session_channel* channel, ConstStr255Param library, ConstStr255Param name);
    bool (*play)(Str255 library, Str255 name);
    short library_element, item_element;
};
bool change_command(const ChangeCommandKind& kind, short mode, session_channel* c, token_header* h, char** text);
// The two names of a change token; false when the token does not hold them both.
bool read_material_change(session_channel* c, const token_header* h, Str255 library, Str255 name);
// The list labels of a body's library and item names.
constexpr short kBodyLibraryElement = 340, kBodyItemElement = 341;
bool word_body_command(const WordBodyKind& kind, short mode, session_channel* c, token_header* h, char** text);
// Replaces a name equal to string list 3's item `from` by its item `to` (a default library's
// two names); any other name stays.
void convert_default_name(unsigned char* name, short from, short to);

inline short padded_name_size(const unsigned char* s) { return short((s[0] + 2) & ~1); }
