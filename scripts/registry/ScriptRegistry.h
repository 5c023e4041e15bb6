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
    // A selection or a current layer to work on; passed over without either.
    kTokenNeedsSelectionOrLayer = 0x0008,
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
// subsystems that own them. Each is called at the place of the operation it registers in the
// table of every operation (ScriptHandlerTable.def), so that keywords keep their order; an
// operation whose subsystem installs no handler gets a stand-in handler (below).
void add_script_handlers(const script_handler* handlers, int count);
void clear_script_handlers();

// Builds the tables and registers every operation; false when a table cannot be allocated.
bool initialize_scripts();
// The same, unless the tables stand as the last building left them (nothing registered,
// installed, refused or freed since, no session open, broadcasting on): a building again would
// make them the same.
bool initialize_scripts_unless_built();
// At quit: recording and playback end, every session and script file closed (the script list's
// copy of a resource-file library's script removed).
void terminate_scripts();

// The stand-in handler of an operation whose own handler is not installed. It registers the
// operation's keywords and number. A parameter reads and writes its value as text (check box,
// pop-up or slider as a decimal number) and describes it as a list element; a token writes its
// keyword and, when it holds data, "data" and the byte count followed by "hex_data" lines of
// its bytes, reads that form back, and describes its data as one list element. Playing it
// performs nothing.
bool is_stand_in_script_handler(script_handler handler);
// The handler name of the operation the table gives for a token or a parameter number, or null.
const char* script_token_handler_name(short token);
const char* script_parameter_handler_name(short number);
// Frees the tables (tests and quitting).
void terminate_script_tables();

// The token's entry, or null for a number outside the table or before start-up.
const token_table_entry* script_token_entry(short token);
// The handler and alternate flag of the first registration of a keyword; null when unknown.
script_handler script_keyword_handler(const char* text, bool* alternate);
short script_keyword_count();
// Entry `index` of the keyword table: its text (null past the end), handler and alternate flag.
const char* script_keyword_at(short index, script_handler* handler, bool* alternate);
// A parameter number's handler and whether its value is 32-bit; null outside the table.
script_handler script_parameter_handler(short number, bool* is_long);
// The handler that reads or writes a token: for tokens 5 and 6 the handler of the parameter in
// the low byte of the flags, which must be 32-bit for token 5 and 16-bit for token 6. Null when
// there is none.
script_handler script_handler_for(const token_header* header);

// Playback: a script is playing back in full; the playback was aborted.
extern bool full_playback;
extern bool aborted;

// A script command of its keyword alone that plays by calling play: registering, text to
// token, token to text and playing, as every handler of such a command does. Playback asks
// the requirements of its token.
bool keyword_script_command(short mode, session_channel* channel, char** text, const char* keyword,
                            short token, void (*play)(), script_handler self,
                            short requirements = kTokenNeedsDocument);
