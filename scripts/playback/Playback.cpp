#include "scripts/playback/Playback.h"

#include <algorithm>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "platform/core/Ticks.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"

playback_state* global_pbs = nullptr;
bool single_stepping = false;
bool single_stepping_continue = false;
bool save_frames_on_playback = false;
SInt32 frame_time_delta = 60;

namespace {

constexpr short kLongParameterToken = 5;
constexpr short kShortParameterToken = 6;
constexpr short kCloseToken = 57;
constexpr UInt16 kKindOpensDocument = 0x0001;
constexpr UInt16 kKindCreatesDocument = 0x0008;
constexpr short kNoDocumentAlert = 173, kMovieFrameAlert = 307, kSavingFramesAlert = 404,
                kDamagedScriptAlert = 449;
// The tokens that carry a stroke's points or its end: after a frame turn they go on in the new
// frame under an undo record of their own.
constexpr short kStrokeTokens[] = {2, 3, 53, 295, 296, 334, 335};
// The requirement bits tested before a token plays, in the order they are tested; bit 2 (a
// document) is tested first and aborts the playback instead of passing the token over.
constexpr UInt16 kPassOverBits[] = {0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080};

bool stopping = false;
void (*stop_hook)(playback_state*) = nullptr;

void* current_document() {
    return script_services().current_document ? script_services().current_document() : nullptr;
}

// The token's needs are met on the document, or the token is passed over.
bool needs_met(const token_table_entry& entry, void* canvas) {
    for (UInt16 bit : kPassOverBits)
        if ((entry.requirements & bit) &&
            !(script_services().meets_requirement &&
              script_services().meets_requirement(canvas, bit)))
            return false;
    return true;
}

void stop_alert(short n) {
    if (script_services().stop_alert) script_services().stop_alert(n);
}

bool is_stroke_token(short token) {
    for (short t : kStrokeTokens)
        if (t == token) return true;
    return false;
}

void next_frame() {
    if (script_services().next_frame) script_services().next_frame();
}

void link(playback_state* s) {
    s->outer = global_pbs;
    global_pbs = s;
    full_playback = true;
}

// A white thumbnail pixel, whatever its alpha byte holds: the blank picture a new or imported
// script is given.
bool white_pixel(UInt32 p) { return (p & 0x00FFFFFF) == 0x00FFFFFF; }

// A script of the library's file played to its stop that shows no picture of its own (none, or
// the blank one) takes the document it left as its thumbnail; true when it did, and the script
// selector is to reload. A thumbnail that cannot be read for want of memory is left alone.
bool give_played_script_a_thumbnail(playback_state* s) {
    session_channel* c = s ? s->channel : nullptr;
    if (!c || c->kind != 1 || !c->file || !current_document()) return false;
    unsigned char name[256] = {};
    bool has = false;
    get_script_info(c->file, c->slot, name, &has);
    if (has) {
        std::unique_ptr<script_thumbnail> t(new (std::nothrow) script_thumbnail);
        if (!t || !load_script_thumbnail(c->file, c->slot, t.get())) return false;
        if (!std::all_of(std::begin(t->pixels), std::end(t->pixels), white_pixel)) return false;
    }
    save_session_thumbnail(c, name);
    sync_script_file_header(c->file, false);
    return true;
}

}  // namespace

bool playback_frame_due(const playback_state* s) {
    // The difference keeps its meaning across the tick count's wrap.
    return save_frames_on_playback && s && s->saving_frames &&
           UInt32(TickCount()) - s->last_frame_tick >= UInt32(std::max<SInt32>(frame_time_delta, 0));
}

bool playback_turn_frame(playback_state* s, void (*in_new_frame)()) {
    if (!s) return false;
    // A stroke going on across the turn leaves its record closed in the frame before; the new
    // frame's part gets a record of its own.
    if (script_services().finish_painting_undo) script_services().finish_painting_undo();
    if (!script_services().next_frame || !script_services().next_frame()) return false;
    if (in_new_frame) in_new_frame();
    if (s->mapping_active && script_services().select_whole_frame) script_services().select_whole_frame();
    s->last_frame_tick = UInt32(TickCount());
    return true;
}

void set_playback_stop_hook(void (*hook)(playback_state*)) { stop_hook = hook; }

void playback_start(playback_state* state) {
    aborted = false;
    if (state) link(state);
}

bool playback_init(short id, short mode) {
    auto* s = new (std::nothrow) playback_state{};
    if (!s) return false;
    s->canvas = current_document();
    s->mode = mode;
    unsigned char name[256] = {};
    s->channel = session_init(session_storage_type, id, mode, name);
    if (!s->channel) {
        delete s;
        return false;
    }
    aborted = false;
    link(s);
    rec_playback(name);
    s->last_frame_tick = UInt32(TickCount());
    if (!save_frames_on_playback) return true;
    if (!s->canvas) {
        stop_alert(kNoDocumentAlert);
        playback_stop(true);
        return false;
    }
    Rect selected{};
    s->mapping_active = script_services().reference_rectangle && script_services().reference_rectangle(&selected);
    if (!script_services().start_frame_output || !script_services().start_frame_output()) {
        playback_stop(true);
        return false;
    }
    s->saving_frames = true;
    return true;
}

namespace {

bool play_one_token(playback_state* state) {
    if (!state) return false;
    if (!state->channel) return !aborted && state->step && state->step(state);
    bool new_frame = false;
    if (playback_frame_due(state) && script_services().document_changed &&
        script_services().document_changed(state->canvas)) {
        if (!playback_turn_frame(state)) return false;
        new_frame = true;
    }
    // The operation a token plays works in the room the tile store keeps free, and a little more
    // for its own buffers: what lacks is paged out before it starts.
    RIP_memory_prep(UInt64(RIP_GetDesiredFreeMem()) + 300000);
    session_channel* c = state->channel;
    token_header h{};
    if (session_get_bytes(c, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) {
        if (state == global_pbs && state->outer) return playback_stop(false);
        return false;
    }
    const token_table_entry* entry = script_token_entry(h.token);
    if (!entry) return false;
    if (new_frame && is_stroke_token(h.token) && script_services().start_painting_undo)
        script_services().start_painting_undo();
    if ((entry->requirements & 0x0002) && !state->canvas) {
        stop_alert(kNoDocumentAlert);
        aborted = true;
        return false;
    }
    if (!needs_met(*entry, state->canvas)) return skip_token(c, &h);
    single_stepping_continue = entry->requirements & kTokenStepContinues;
    script_handler handler = nullptr;
    if (h.token == kLongParameterToken || h.token == kShortParameterToken) {
        // A parameter number past the table, or one registered with the other width, ends
        // playback: its value cannot be read as recorded.
        handler = script_handler_for(&h);
        if (!handler) return false;
    } else {
        // Another document cannot take over while the playback writes this one's frames.
        if ((entry->kind_flags & kKindOpensDocument) && (state->mode == 3 || save_frames_on_playback)) {
            stop_alert(state->mode == 3 ? kMovieFrameAlert : kSavingFramesAlert);
            aborted = true;
            return false;
        }
        if (h.token == kCloseToken && aborted) return false;
        handler = entry->handler;
        if (!handler) {
            skip_token(c, &h);
            return false;
        }
    }
    if (!handler(kScriptPlay, c, &h, reinterpret_cast<char**>(state), false)) return false;
    if ((entry->kind_flags & kKindOpensDocument) && (entry->kind_flags & kKindCreatesDocument))
        state->mapping_active = false;
    state->canvas = current_document();
    return true;
}

}  // namespace

bool playback_step(playback_state* state, bool handle_events) {
    if (!state) return false;
    // Played to the end in one call, a script keeps its windows drawn and is stopped by the user
    // between its tokens.
    if (handle_events) {
        if (script_services().draw_pending_updates) script_services().draw_pending_updates();
        if (script_services().test_abort && script_services().test_abort()) return false;
    }
    StreamFaultGathering faults;
    const bool more = play_one_token(state);
    if (faults.faults() == 0) return more;
    // The script's bytes are damaged where they were read: playing ends there, said once and
    // about the script, never in the reader's own words.
    stop_alert(kDamagedScriptAlert);
    aborted = true;
    return false;
}

bool playback_stop(bool all) {
    if (stopping || !global_pbs) return true;
    stopping = true;
    const bool reload = give_played_script_a_thumbnail(global_pbs);
    const bool result = !aborted;
    do {
        playback_state* s = global_pbs;
        if (!s) break;
        global_pbs = s->outer;
        if (!global_pbs) full_playback = false;
        if (stop_hook) stop_hook(s);
        if (s->channel) {
            session_term(s->channel);
            if (save_frames_on_playback && s->saving_frames) next_frame();
            session_free(s->channel);
            delete s;
        }
    } while (global_pbs && (aborted || all));
    if (!global_pbs) aborted = false;
    stopping = false;
    if (!global_pbs && script_services().playback_finished) script_services().playback_finished();
    // Once the chain is unwound: the selector, reloading, may choose its script again, which
    // stops whatever still plays.
    if (reload) redo_scripts();
    return result;
}

bool playback_session(short id, short mode) {
    playback_state* saved = global_pbs;
    const bool saved_full = full_playback;
    global_pbs = nullptr;
    if (!playback_init(id, mode)) {
        global_pbs = saved;
        full_playback = saved_full;
        return false;
    }
    while (playback_step(global_pbs, true)) {
    }
    const bool aborted_now = aborted;
    bool result = playback_stop(true);
    if (aborted_now) result = false;
    global_pbs = saved;
    full_playback = saved_full || saved;
    return result;
}
