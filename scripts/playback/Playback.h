// Playing a recorded script: its tokens are handed one at a time to their handlers in play
// mode, with each token's needs checked first. Playbacks nest, the innermost on top.
#pragma once

#include "platform/events/Events.h"
#include "scripts/tokens/ScriptTokens.h"

struct playback_state {
    playback_state* outer = nullptr;
    SInt32 ref_origin_x = 0, ref_origin_y = 0;  // 16.16
    SInt32 scale_x = 0, scale_y = 0;
    SInt32 cur_origin_x = 0, cur_origin_y = 0;
    UInt32 last_frame_tick = 0;
    void* canvas = nullptr;
    session_channel* channel = nullptr;
    short mode = 1;  // 1 script, 2 brush look, 3 script applied to a movie frame
    bool format_known = false;
    bool mapping_active = false;
    bool saving_frames = false;  // its document's frames are being written
    bool stroke_flags[2] = {false, false};
    short recorded_version = 0;
    bool stroke_playing = false;
    // A state without a channel plays through this instead (the event loop's own tests).
    bool (*step)(playback_state* state) = nullptr;
    void* session = nullptr;
    short script_version = 0;
};

// The playback state a handler is given in play mode: the driver hands it in place of the text.
inline playback_state* playing_state(char** text) { return reinterpret_cast<playback_state*>(text); }

// The innermost playback state, null when none.
extern playback_state* global_pbs;
extern bool single_stepping;
extern bool single_stepping_continue;

// Saving frames while a script plays (the script options): the document turns to a new frame
// of its frame stack when it changed, at most every frame_time_delta ticks.
extern bool save_frames_on_playback;
extern SInt32 frame_time_delta;
// Whether the state saves frames and frame_time_delta ticks have passed since the state's last frame.
bool playback_frame_due(const playback_state* state);
// Closes the open painting undo record, saves the frame and turns to a new one; `in_new_frame` (may be null) runs there before the
// frame is selected whole (when the playback maps its coordinates) and the time is noted.
// False when no new frame could be had.
bool playback_turn_frame(playback_state* state, void (*in_new_frame)() = nullptr);

// Starts playing script `id` of the library on top of the chain; false when it cannot be read.
bool playback_init(short id, short mode);
// Puts a state the caller keeps on top of the chain.
void playback_start(playback_state* state);
// Plays the next token; false when playback cannot go on.
bool playback_step(playback_state* state, bool handle_events);
// Ends the innermost playback, or all of them when `all` or aborted; true unless aborted.
bool playback_stop(bool all);
// Called with every playback state that ends, before it goes: a stroke it left open is ended.
void set_playback_stop_hook(void (*hook)(playback_state* state));
// Plays a script to its end in one call, beside any playback running; true unless aborted.
bool playback_session(short id, short mode);
// Ends the playback session.
void session_finished();
void session_exit_playback_single_step();
// A press while a script plays goes only to a classic palette window under it (the stop and
// pause controls); true when one took it. (These three are the scripts palette's.)
bool session_mouse_event(EventRecord* event);
