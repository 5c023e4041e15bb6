// Patterns and nozzles in scripts by name and by content: the change tokens that name the
// library and the item, the body tokens that carry the item's pixels and fields so that a script
// plays on a machine whose library lacks it, their recorders, the guarantee that a library holds
// a named item (stored from a body when missing), the two names of each default library and the
// keys of legacy item names. Pattern and nozzle are twins, told apart by a kind. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "materials/PortfolioFile.h"

struct session_channel;
struct token_header;

// The bit of the change mask a recorded pattern change sets.
constexpr UInt32 kPatternChanged = 0x10;
constexpr short kNozzleChangeToken = 162, kPatternChangeToken = 163, kPatternBodyToken = 167,
                kNozzleBodyToken = 169;
// Words before the pixels of a body.
constexpr SInt32 kPatternBodyHead = 22, kNozzleBodyHead = 28;
// Legacy item name tables of the display-name substitution.
constexpr short kLegacyNozzleNames = 17000, kLegacyPatternNames = 17001;

// What the program above installs at start-up; null entries decline.
struct PatternScriptServices {
    // The key of a legacy name in the table; empty when it is none.
    std::string (*legacy_key)(const std::string& name, short table) = nullptr;
    short (*stop_alert)(short alert) = nullptr;
};
void install_pattern_script_services(const PatternScriptServices* services);

// A body: the words of its head and its pixels, host order. Words 0 and 1 are height and width.
using ItemBody = std::vector<UInt32>;
// Whether the body holds a whole item: positive sizes within a document's largest side, the
// head and every row it claims (and, for a nozzle, cells that fit).
bool pattern_body_valid(const ItemBody& body);
bool nozzle_body_valid(const ItemBody& body);

// The named item (looked up in the application library, then the user one, when where is null)
// as body words; empty when it cannot be read.
ItemBody load_pattern_from_library(ConstStr255Param name, attr_pointer where);
ItemBody load_nozzle_from_library(ConstStr255Param name, attr_pointer where);

// Whether the library (its name in script form) holds the item; unless check_only, a missing one
// is stored from body (which must be valid), the library made when it is missing. A legacy name
// is replaced in place by its key.
bool assure_pattern(bool check_only, ConstStr255Param library, unsigned char* name, const ItemBody* body);
bool assure_nozzle(bool check_only, ConstStr255Param library, unsigned char* name, const ItemBody* body);

bool is_legacy_pattern(unsigned char* name);
bool is_legacy_nozzle(unsigned char* name);
// The default library's platform-neutral name and its script name, converted in place; other
// names are left alone.
void Common2Mac_pattern_library(unsigned char* name);
void Mac2Common_pattern_library(unsigned char* name);
void Common2Mac_nozzle_library(unsigned char* name);
void Mac2Common_nozzle_library(unsigned char* name);

// The item's change (its body first when recordings are self-contained), to every channel; the
// direct forms write only the change into one channel.
void rec_pattern_change(ConstStr255Param library, ConstStr255Param name);
void rec_nozzle_change(ConstStr255Param library, ConstStr255Param name);
void rec_pattern_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name);
void rec_nozzle_change_direct(session_channel* channel, ConstStr255Param library, ConstStr255Param name);
// The current pattern (nozzle) recorded under the application library's name.
void rec_current_pattern();
void rec_current_nozzle();
// The current pattern (nozzle) into one channel as a recording's starting state, its body first
// while recordings are self-contained; nothing without a current one.
void rec_pattern_state_direct(session_channel* channel);
void rec_nozzle_state_direct(session_channel* channel);

// Makes the named item current at scale 1 and records it.
void new_pattern(ConstStr255Param name, bool keep_clone_source);
void new_nozzle(ConstStr255Param name);
// After the library was switched: the selector again and the change recorded.
void change_pattern_lib();
void change_nozzle_lib();

bool proc_pattern_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_pattern_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_nozzle_change(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_nozzle_body(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_pattern_body_scripts();
