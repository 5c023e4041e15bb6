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
    for (short id = c->first_id; id < c->next_id; ++id)
        remove_stream_chunk(c->res_file, id == c->first_id ? kFirstChunk : kNextChunk, id);
}

}  // namespace

short find_brush_look(ConstStr255Param name) {
    if (!name) return -1;
    return find_named_stream_chunk(GetBrushLooksRsrcid(), kFirstChunk, name);
}

void remove_brush_look(short id) {
    const short file = GetBrushLooksRsrcid();
    if (!remove_stream_chunk(file, kFirstChunk, id)) return;
    for (short next = short(id + 1); next > id && remove_stream_chunk(file, kNextChunk, next); ++next) {
    }
}

bool record_brush_look(StringPtr name, short& id, bool (*ask_name)(StringPtr)) {
    if (!name || GetBrushLooksRsrcid() < 0) return false;
    session_channel* c = token_start(0, kLookUse);
    if (!c) return false;
    rec_script_version_number_direct(c, GetScriptVersionNumber());
    record_state_stuff_direct(c);
    token_end(c);
    const bool named = ask_name && ask_name(name) && name[0] > 0;
    if (!named) {
        discard(c);
        session_free(c);
        return false;
    }
    id = c->first_id;
    name_stream_chunk(c->res_file, kFirstChunk, id, name);
    session_free(c);
    return true;
}

LookImport import_brush_look(ConstStr255Param name, const char* path, bool replace) {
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
    const short old = replace ? find_brush_look(name) : short(-1);
    name_stream_chunk(c->res_file, kFirstChunk, c->first_id, name);
    if (old >= 0 && old != c->first_id) remove_brush_look(old);
    session_free(c);
    return kLookImported;
}
