// Recording sessions: the full recording the user starts and names, the background recording
// kept from the workspace set-up to quit, and the head and tail every recorded script carries.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/tokens/ScriptTokens.h"

struct scr_file;

extern bool full_recording;
extern session_channel* rec_chan;
extern session_channel* always_chan;
extern bool record_state;  // a full recording starts with the seeds, state and colours
// Library items a recording uses travel inside it, for machines whose libraries lack them.
extern bool script_fully_self_contained;

constexpr short kScriptVersionNumber = 11;
// The stop alert of a full recording that could not be stored (the disk is full).
constexpr short kRecordingNotStoredAlert = 448;
short GetScriptVersionNumber();

// The account's full name, else the login name, at most 63 bytes, as a Pascal string.
void script_artist_name(unsigned char* name);

// A new recording channel on the library's storage with the head written, or null.
session_channel* start_recording_session(bool full);
// Writes the tail, closes the channel, names and keeps the script (or deletes it when naming
// is cancelled) and frees the channel.
void end_recording_session(session_channel* channel);
// Asks for a script's name until it is free in the file (or the user replaces the script
// holding it, stop alert 83); false when naming is cancelled.
bool choose_script_name(scr_file* file, short own_slot, unsigned char* name);
// Removes the script the channel wrote.
void delete_last_recording(session_channel* channel);

// Starts or ends the full recording; false when it could not start.
bool toggle_full_recording();
void start_always_recording();
// Deletes background recordings older than `days` (0 read as 1) before `now` (seconds since 1904).
void delete_expired_sessions(short days, UInt32 now);
// "short date, one space, time without seconds" of a time in seconds since 1904.
void DTR2name(UInt32 seconds, unsigned char* name);

// Head and tail writers into one channel.
void rec_script_version_number_direct(session_channel* channel, short version);
void rec_artist_name(session_channel* channel);
void rec_start_time(session_channel* channel);
void rec_end_time(session_channel* channel);
// Null channel: into every recording channel.
void rec_playback_reference(session_channel* channel, const Rect& rect);
// The seeds' token; the generator seed it holds.
SInt32 rec_start_rnd_direct(session_channel* channel);
// A recording's strokes draw from the tables the generator fills (the dither of soft dabs) as
// well as from the seeds: they are filled afresh from the recorded generator seed once its token
// is written and again once it is played, so that a playback in another run draws the same.
void restart_random_tables(SInt32 generator);
void record_state_stuff_direct(session_channel* channel);
// Called whenever a script starts playing; records nothing.
void rec_playback(const unsigned char* name);
