// The state of a script being played back, as the event loop sees it: the session's steps are
// played one per idle pass until a step fails or nothing is left to play.
#pragma once

#include "platform/events/Events.h"

struct playback_state {
    // Plays the next recorded step; false when playback cannot go on. A session without one
    // has nothing to play.
    bool (*step)(playback_state* state) = nullptr;
    void* session = nullptr;
    short script_version = 0;
};

// The playback state of the script being played, null when none.
extern playback_state* global_pbs;
extern bool single_stepping;
extern bool single_stepping_continue;

// Starts playing state back in full (the caller keeps state).
void playback_start(playback_state* state);
// Plays the next step; false when playback cannot go on.
bool playback_step(playback_state* state, bool);
// Stops the playback: nothing is left to play.
void playback_stop(bool);
// Ends the playback session.
void session_finished();
void session_exit_playback_single_step();
// A press that arrives while a script plays back belongs to the session, which has no use for
// it while it plays: it is dropped.
void session_mouse_event(EventRecord* event);
