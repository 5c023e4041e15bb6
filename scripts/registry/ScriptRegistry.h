// The tables that map token numbers, parameter numbers and keywords to the script handlers of
// the operations, filled at start-up by calling every handler in register mode.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/tokens/ScriptTokens.h"

// Modes of a script handler.
enum : short {
    kScriptRegister = 0,
    kScriptTextToToken = 1,
    kScriptTokenToText = 2,
    kScriptPlay = 3,
    kScriptListElements = 4,
};

// mode, channel, header, text cursor (the playback state in play mode), alternate keyword.
typedef bool (*script_handler)(short mode, session_channel* channel, token_header* header,
                               char** text, bool alternate);

// Requirements of a token, consulted by playback.
enum : UInt16 {
    kTokenNeedsDocument = 0x0002,
    kTokenNeedsLayer = 0x0004,
    kTokenNeedsUndo = 0x0040,
    kTokenStepContinues = 0x0100,
    kTokenReserved = 0x4000,
};

struct token_table_entry {
    script_handler handler;
    UInt16 kind_flags;
    UInt16 requirements;
};

constexpr short kParameterCount = 194;
constexpr short kKeywordCapacity = 500;

// Stop alerts 460 (out of range) and 461 (taken or reserved) leave the entry as it was.
void register_token(short token, script_handler handler, short requirements);
void register_token_flags(short token, short flags);
// Stop alerts 462 and 463.
void register_parameter_number(short number, script_handler handler, bool is_long);
// Stop alert 458 when the table is full; duplicates are not looked for.
void register_keyword(const char* text, script_handler handler);
// Stop alerts 458 and 459 (the text is there already).
void register_keyword_alternate(const char* text, script_handler handler, bool alternate);

// The handlers that initialize_scripts calls in register mode, installed at start-up by the
// subsystems that own them, in the order given.
void add_script_handlers(const script_handler* handlers, int count);
void clear_script_handlers();

// Builds the tables; false when one cannot be allocated.
bool initialize_scripts();
// Frees the tables (tests and quitting).
void terminate_script_tables();

// The token's entry, or null for a number outside the table or before start-up.
const token_table_entry* script_token_entry(short token);
// The handler and alternate flag of the first registration of a keyword; null when unknown.
script_handler script_keyword_handler(const char* text, bool* alternate);
short script_keyword_count();

// Playback: a script is playing back in full; the playback was aborted.
extern bool full_playback;
extern bool aborted;
