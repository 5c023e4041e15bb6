#include "scripts/playback/Playback.h"

#include "scripts/registry/ScriptRegistry.h"

playback_state* global_pbs = nullptr;
bool single_stepping = false;
bool single_stepping_continue = false;

void playback_start(playback_state* state) {
    global_pbs = state;
    full_playback = state != nullptr;
    aborted = false;
}

bool playback_step(playback_state* state, bool) {
    if (!state || aborted) return false;
    return state->step && state->step(state);
}

void playback_stop(bool) { global_pbs = nullptr; }

void session_finished() {
    global_pbs = nullptr;
    full_playback = false;
    single_stepping = single_stepping_continue = false;
}

void session_exit_playback_single_step() { single_stepping = single_stepping_continue = false; }

void session_mouse_event(EventRecord*) {}
