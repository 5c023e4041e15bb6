/*
 * Keeps three tables, for token numbers, parameter numbers and keywords, and answers lookups in
 * them with the handler of the operation. add_script_handlers collects handlers first;
 * initialize_scripts then empties the tables, asks the installed handlers in a probing pass what
 * they would register, and registers for real in the order of kScriptTableRows. The register
 * functions serve both passes, switched by the probing flag. Table lookups before a building, or
 * after terminate_script_tables, find nothing. terminate_scripts is the counterpart at quit for
 * sessions, playback and script files.
 */
#include "scripts/registry/ScriptRegistry.h"

#include <cstring>
#include <string>
#include <vector>

#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/list/ScriptList.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptHandlerRows.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptText.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

struct parameter_table_entry {
    script_handler handler;
    UInt16 flags;
};

// The keyword is held as an offset into script_keywords, not as a pointer, because that string may
// move its storage as keywords are appended.
struct keyword_table_entry {
    script_handler handler;
    SInt32 offset;
    SInt16 alternate;
};

constexpr UInt16 kParameterLong = 0x0001;
constexpr UInt16 kParameterReserved = 0x4000;

std::vector<token_table_entry> to_table;
std::vector<parameter_table_entry> pn_table;
// Sized to kKeywordCapacity by a building; just the first n_kw_table entries are in use, and
// lookups stop there.
std::vector<keyword_table_entry> kw_table;
short n_kw_table = 0;
std::string script_keywords;
std::vector<script_handler> installed_handlers;

// While an installed handler is asked which operation it registers, its registrations are
// noted here instead of being stored.
bool probing = false;
// The first token and the first parameter number a handler asks for; -1 means it asked for none.
struct probe_result {
    short token = -1;
    short parameter = -1;
};
probe_result probe;

// Whether the tables stand as the last building left them: nothing registered, installed,
// refused or freed since (see initialize_scripts_unless_built).
bool tables_as_built = false;
unsigned alerts_raised = 0;

void alert(short n) {
    tables_as_built = false;
    ++alerts_raised;
    if (script_services().stop_alert) script_services().stop_alert(n);
}

// Appends the text with its own zero byte, so that keyword_text can hand out a C string from the
// middle of the buffer. With "abc" stored at offset 0, the next keyword starts at 4.
SInt32 alloc_kw(const char* text) {
    const SInt32 offset = SInt32(script_keywords.size());
    script_keywords.append(text);
    script_keywords.push_back('\0');
    return offset;
}

const char* keyword_text(const keyword_table_entry& e) {
    return script_keywords.c_str() + e.offset;
}

// Callers compare n_kw_table with the capacity first; here an unbuilt table or a null text is
// passed over without an alert.
void append_keyword(const char* text, script_handler handler, bool alternate) {
    tables_as_built = false;
    if (kw_table.empty() || !text) return;
    kw_table[size_t(n_kw_table)] = {handler, alloc_kw(text), SInt16(alternate ? 1 : 0)};
    ++n_kw_table;
}

// Tokens and parameter numbers that are reserved and have no handler.
constexpr short kReservedTokens[] = {
    5,   6,   64,  82,  83,  84,  85,  131, 137, 138, 147, 151, 152, 155, 180, 181, 182, 186,
    190, 211, 212, 215, 216, 231, 232, 234, 235, 239, 240, 241, 242, 243, 244, 245, 246, 247,
    248, 249, 250, 251, 252, 262, 264, 280, 281, 283, 300, 340, 341, 342, 344, 345};
constexpr short kReservedParameters[] = {5, 6, 40};

}  // namespace

// While probing, only the first token is noted, so a handler that registers several takes its
// place in the table order by the first one.
void register_token(short token, script_handler handler, short requirements) {
    if (probing) {
        if (probe.token < 0) probe.token = token;
        return;
    }
    tables_as_built = false;
    if (token < 0 || token >= kTokenCount || to_table.empty()) {
        alert(460);
        return;
    }
    token_table_entry& e = to_table[size_t(token)];
    if (e.handler || (e.requirements & kTokenReserved)) {
        alert(461);
        return;
    }
    e.handler = handler;
    e.requirements = UInt16(requirements);
}

// Flags are added to those present and register_token leaves them alone, so the two calls can come
// in either order.
void register_token_flags(short token, short flags) {
    if (probing) return;
    tables_as_built = false;
    if (token < 0 || token >= kTokenCount || to_table.empty()) {
        alert(460);
        return;
    }
    to_table[size_t(token)].kind_flags |= UInt16(flags);
}

void register_parameter_number(short number, script_handler handler, bool is_long) {
    if (probing) {
        if (probe.parameter < 0) probe.parameter = number;
        return;
    }
    tables_as_built = false;
    if (number < 0 || number >= kParameterCount || pn_table.empty()) {
        alert(462);
        return;
    }
    parameter_table_entry& e = pn_table[size_t(number)];
    if (e.handler || e.flags) {
        alert(463);
        return;
    }
    e.handler = handler;
    // A null handler marks the number as reserved, which makes later registrations of it end in
    // alert 463.
    e.flags = UInt16((handler ? 0 : kParameterReserved) | (is_long ? kParameterLong : 0));
}

void register_keyword(const char* text, script_handler handler) {
    if (probing) return;
    if (n_kw_table >= kKeywordCapacity) {
        alert(458);
        return;
    }
    append_keyword(text, handler, false);
}

void register_keyword_alternate(const char* text, script_handler handler, bool alternate) {
    if (probing) return;
    if (n_kw_table >= kKeywordCapacity) {
        alert(458);
        return;
    }
    for (short i = 0; i < n_kw_table; ++i) {
        if (std::strcmp(keyword_text(kw_table[size_t(i)]), text) == 0) {
            alert(459);
            return;
        }
    }
    append_keyword(text, handler, alternate);
}

// Copies the pointers, so the caller's array need not outlive the call; the tables change only at
// the next building.
void add_script_handlers(const script_handler* handlers, int count) {
    tables_as_built = false;
    for (int i = 0; i < count; ++i) installed_handlers.push_back(handlers[i]);
}

void clear_script_handlers() {
    tables_as_built = false;
    installed_handlers.clear();
}

// Recording and playback in progress are ended before kill_all_sessions closes what remains, and
// the listed copy and the session file are let go before the script files are closed. rec_chan and
// always_chan are set to null once ended, so no pointer to an ended session stays behind in them.
void terminate_scripts() {
    // A stroke the playing script draws is ended first: the tool would go on reading it.
    end_script_stroke_playback();
    if (full_recording) {
        full_recording = false;
        end_recording_session(rec_chan);
        rec_chan = nullptr;
    }
    if (full_playback || play_paused || global_pbs) session_finished();
    if (always_chan) {
        end_recording_session(always_chan);
        always_chan = nullptr;
    }
    kill_all_sessions();
    full_playback = false;
    // The listed copy of a resource-file library's script is a script file of the list's own,
    // in the temporary folder: it goes with the others.
    drop_listed_script_copy();
    release_session_file();
    // Takes the head of the queue each time, so close_script_file has to unlink the file for the
    // loop to end. The cast relies on the queue link standing at the start of scr_file.
    while (!emptyqueue(&script_files))
        close_script_file(reinterpret_cast<scr_file*>(script_files.next));
    SetSessionScriptFile(nullptr);
}

// Can be run again after the handlers change, as it starts from empty tables. It also resets the
// session queue, so a session still open would drop out of the list.
bool initialize_scripts() {
    tables_as_built = false;
    const unsigned alerts_before = alerts_raised;
    to_table.assign(size_t(kTokenCount), token_table_entry{});
    pn_table.assign(size_t(kParameterCount), parameter_table_entry{});
    kw_table.assign(size_t(kKeywordCapacity), keyword_table_entry{});
    script_keywords.clear();
    initqueue(&session_channels);
    broadcasting_suspended = false;
    n_kw_table = 0;
    for (short t : kReservedTokens) to_table[size_t(t)].requirements = kTokenReserved;
    for (short p : kReservedParameters) pn_table[size_t(p)].flags = kParameterReserved;

    // Which operation each installed handler registers.
    std::vector<probe_result> owns(installed_handlers.size());
    // While this is set the register functions store nothing and raise no alert. It has to be
    // cleared before the loop over the rows, or the real registrations would be lost.
    probing = true;
    for (size_t i = 0; i < installed_handlers.size(); ++i) {
        probe = {};
        if (installed_handlers[i])
            installed_handlers[i](kScriptRegister, nullptr, nullptr, nullptr, false);
        owns[i] = probe;
    }
    probing = false;
    std::vector<bool> called(installed_handlers.size(), false);
    for (int row = 0; row < kScriptTableRowCount; ++row) {
        const script_table_row& r = kScriptTableRows[row];
        script_handler own = nullptr;
        // Takes the first handler not yet called whose number matches the row. Of two handlers
        // that register token 47, the first gets the row; the second is called in the last loop
        // and meets alert 461.
        for (size_t i = 0; i < installed_handlers.size() && !own; ++i) {
            const short n = r.parameter ? owns[i].parameter : owns[i].token;
            if (installed_handlers[i] && !called[i] && n == r.number) {
                own = installed_handlers[i];
                called[i] = true;
            }
        }
        if (own)
            own(kScriptRegister, nullptr, nullptr, nullptr, false);
        else
            register_table_row(row, stand_in_handler(row));
    }
    // Handlers of operations the table does not hold register last.
    for (size_t i = 0; i < installed_handlers.size(); ++i)
        if (installed_handlers[i] && !called[i])
            installed_handlers[i](kScriptRegister, nullptr, nullptr, nullptr, false);
    // After the registrations, which clear it; a building that alerted is done again, alerts
    // and all.
    tables_as_built = alerts_raised == alerts_before;
    return true;
}

bool initialize_scripts_unless_built() {
    // A building would leave every table, the session list and the broadcasting as they are.
    if (tables_as_built && emptyqueue(&session_channels) && !broadcasting_suspended) return true;
    return initialize_scripts();
}

// The installed handlers stay, so initialize_scripts can fill the tables again.
void terminate_script_tables() {
    tables_as_built = false;
    to_table.clear();
    pn_table.clear();
    kw_table.clear();
    script_keywords.clear();
    n_kw_table = 0;
}

const token_table_entry* script_token_entry(short token) {
    if (token < 0 || token >= kTokenCount || to_table.empty()) return nullptr;
    return &to_table[size_t(token)];
}

script_handler script_keyword_handler(const char* text, bool* alternate) {
    for (short i = 0; i < n_kw_table; ++i) {
        const keyword_table_entry& e = kw_table[size_t(i)];
        if (std::strcmp(keyword_text(e), text) == 0) {
            if (alternate) *alternate = e.alternate != 0;
            return e.handler;
        }
    }
    return nullptr;
}

short script_keyword_count() { return n_kw_table; }

// The returned text points into script_keywords and holds until the next keyword is registered or
// the tables are built again or freed.
const char* script_keyword_at(short index, script_handler* handler, bool* alternate) {
    if (index < 0 || index >= n_kw_table) return nullptr;
    const keyword_table_entry& e = kw_table[size_t(index)];
    if (handler) *handler = e.handler;
    if (alternate) *alternate = e.alternate != 0;
    return keyword_text(e);
}

// For a number outside the table is_long is left as the caller set it; a free or reserved number
// sets it to false and returns null.
script_handler script_parameter_handler(short number, bool* is_long) {
    if (number < 0 || number >= kParameterCount || pn_table.empty()) return nullptr;
    const parameter_table_entry& e = pn_table[size_t(number)];
    if (is_long) *is_long = e.flags & kParameterLong;
    return e.handler;
}

script_handler script_handler_for(const token_header* header) {
    if (!header) return nullptr;
    if (header->token == 5 || header->token == 6) {
        bool is_long = false;
        // The low byte can reach 255, beyond kParameterCount, so the range check in
        // script_parameter_handler is needed. Flags of 0x0107 ask for parameter 7.
        script_handler h = script_parameter_handler(short(header->flags & 0xFF), &is_long);
        return h && is_long == (header->token == 5) ? h : nullptr;
    }
    const token_table_entry* e = script_token_entry(header->token);
    return e ? e->handler : nullptr;
}

namespace {
// Searches the rows and not the tables, so names are found before a building too.
const char* row_handler_name(short number, bool parameter) {
    for (int row = 0; row < kScriptTableRowCount; ++row)
        if (kScriptTableRows[row].number == number && kScriptTableRows[row].parameter == parameter)
            return kScriptTableRows[row].handler;
    return nullptr;
}
}  // namespace

const char* script_token_handler_name(short token) { return row_handler_name(token, false); }
const char* script_parameter_handler_name(short number) { return row_handler_name(number, true); }

bool full_playback = false;
bool aborted = false;

// The header is not passed in, so a token's length and flags play no part here.
bool keyword_script_command(short mode, session_channel* channel, char** text, const char* keyword,
                            short token, void (*play)(), script_handler self, short requirements) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, requirements);
            return true;
        case kScriptTextToToken:
            if (!assure_eol(text)) return false;
            rec_token_direct(channel, token);
            return true;
        case kScriptTokenToText:
            script_output(keyword);
            script_output("\n");
            return true;
        case kScriptPlay:
            play();
            return true;
        default:
            return true;
    }
}
