/*
 * Stores the current state, or the tokens read from a text file, as a named stream of chunks in
 * the looks resource file. Both ways write through a session channel, end it with token_end,
 * settle the name and only then put it on the first chunk, by which the lookup and removal
 * functions find a look. A failure or cancel after the channel opens discards its chunks and frees
 * it. The installed name dialog serves recordings that bring no ask function of their own, and
 * imports without replace.
 */
#include "scripts/sessions/LookSessions.h"

#include <cstring>

#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr OSType kFirstChunk = FOUR_CHAR_CODE("BLKS"), kNextChunk = FOUR_CHAR_CODE("BLKC");
constexpr short kLookUse = 2;

// The chunks the channel wrote, all of them.
void discard(session_channel* c) {
    // next_id is one past the last chunk written: with first_id 200 and next_id 203, chunk 200
    // goes as BLKS, 201 and 202 as BLKC. Equal ids remove nothing.
    for (short id = c->first_id; id < c->next_id; ++id)
        remove_stream_chunk(c->res_file, id == c->first_id ? kFirstChunk : kNextChunk, id);
}

constexpr OSType kPreviewPicture = FOUR_CHAR_CODE("PIKT"), kPreviewPict = FOUR_CHAR_CODE("PICT");
constexpr short kLookExistsAlert = 95, kNameTooLongAlert = 335;
constexpr UInt8 kLookNameMax = 31;

bool (*gNameDialog)(StringPtr name, short* answer) = nullptr;

short question(short alert) {
    // With no alert installed the answer is 2, which keeps the older look.
    return script_services().question_alert ? script_services().question_alert(alert) : 2;
}

// Asks for a free name until one is chosen (alert 95 answered 1 deletes the look holding it);
// false when the user cancels.
bool choose_look_name(StringPtr name, bool (*ask)(StringPtr), bool skip_dialog) {
    for (;;) {
        short answer = 1;
        if (ask) {
            if (!ask(name) || !name[0]) return false;
            if (name[0] > kLookNameMax) {
                if (script_services().stop_alert) script_services().stop_alert(kNameTooLongAlert);
                continue;
            }
        } else if (!get_new_look_name(name, &answer, skip_dialog) || answer != 1) {
            return false;
        }
        // A free name ends the loop; a taken one that the user won't replace brings the naming
        // step round again.
        if (find_brush_look(name) < 0) return true;
        if (skip_dialog || question(kLookExistsAlert) == 1) {
            delete_brush_look(name);
            return true;
        }
        skip_dialog = false;
    }
}

}  // namespace

void set_look_name_dialog(bool (*dialog)(StringPtr name, short* answer)) { gNameDialog = dialog; }

bool get_new_look_name(StringPtr name, short* answer, bool skip_dialog) {
    if (answer) *answer = 1;
    if (skip_dialog) return true;
    if (!gNameDialog) return false;
    // Starts as cancel, so a dialog that leaves the answer unset doesn't count as OK.
    short a = 2;
    const bool ran = gNameDialog(name, &a);
    if (answer) *answer = a;
    return ran;
}

void delete_brush_look(ConstStr255Param name) {
    if (!name || !name[0]) return;
    const short file = GetBrushLooksRsrcid();
    const short id = find_brush_look(name);
    if (id >= 0) remove_brush_look(id);
    // Previews are found by name, not by the look's id, so they go even when no look holds the
    // name.
    for (OSType type : {kPreviewPicture, kPreviewPict}) {
        const short preview = find_named_stream_chunk(file, type, name);
        if (preview != -1) remove_stream_chunk(file, type, preview);
    }
}

short find_brush_look(ConstStr255Param name) {
    if (!name) return -1;
    return find_named_stream_chunk(GetBrushLooksRsrcid(), kFirstChunk, name);
}

void remove_brush_look(short id) {
    const short file = GetBrushLooksRsrcid();
    if (!remove_stream_chunk(file, kFirstChunk, id)) return;
    // Stops at the first id without a chunk. The test next > id also ends it at the top of the
    // range, where 32767 + 1 is cast to -32768.
    for (short next = short(id + 1); next > id && remove_stream_chunk(file, kNextChunk, next); ++next) {
    }
}

bool record_brush_look(StringPtr name, short& id, bool (*ask_name)(StringPtr)) {
    if (!name || GetBrushLooksRsrcid() < 0) return false;
    session_channel* c = token_start(0, kLookUse);
    if (!c) return false;
    rec_token_direct(c, kBrushLookToken);
    rec_script_version_number_direct(c, GetScriptVersionNumber());
    record_state_stuff_direct(c);
    token_end(c);
    // Naming may delete the look that holds the name, so it must come before name_stream_chunk
    // gives that name to the new one.
    if (!choose_look_name(name, ask_name, false)) {
        discard(c);
        session_free(c);
        return false;
    }
    id = c->first_id;
    name_stream_chunk(c->res_file, kFirstChunk, id, name);
    session_free(c);
    return true;
}

LookImport import_brush_look(ConstStr255Param name, const char* path, bool replace, StringPtr named) {
    if (!name || !name[0] || !path || GetBrushLooksRsrcid() < 0) return kLookNotRead;
    session_channel* c = token_start(0, kLookUse);
    if (!c) return kLookNotRead;
    const bool read = text_file_to_session(c, path);
    token_end(c);
    // A text of no tokens writes no chunk: there is no look to name, and the older one stays.
    const bool recorded = c->next_id > c->first_id;
    if (!read || !recorded) {
        discard(c);
        session_free(c);
        return read ? kLookNothingRecorded : kLookNotRead;
    }
    // Without a name dialog the given name is taken as it stands.
    Str255 chosen;
    std::memcpy(chosen, name, size_t(name[0]) + 1);
    if (gNameDialog && !replace) {
        if (!choose_look_name(chosen, nullptr, false)) {
            discard(c);
            session_free(c);
            return kLookNotRead;
        }
    } else {
        const short old = find_brush_look(chosen);
        // replace is tested first, so it shows no alert. The older look goes only now that the new
        // text has been read; a refusal discards the new chunks instead.
        if (old >= 0 && old != c->first_id && (replace || question(kLookExistsAlert) == 1))
            delete_brush_look(chosen);
        else if (old >= 0 && old != c->first_id) {
            discard(c);
            session_free(c);
            return kLookNotRead;
        }
    }
    name_stream_chunk(c->res_file, kFirstChunk, c->first_id, chosen);
    session_free(c);
    // The caller's buffer must have room for the length byte and the whole chosen name.
    if (named) std::memcpy(named, chosen, size_t(chosen[0]) + 1);
    return kLookImported;
}
