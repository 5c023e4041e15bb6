// The tokens that describe a script rather than an operation: its version, artist, times,
// reference rectangle, random seeds, format marker, instruction text and view angle, and the
// token that plays another script of the library from inside a script.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

// Year, month, day, hour, minute, second, day of the week (1 Sunday), as the time tokens hold.
struct script_date_time {
    SInt16 year, month, day, hour, minute, second, weekday;
};

// "date YYYY-MM-DD time HH:MM", a Pascal string.
void DTR2string(const script_date_time& when, unsigned char* text);
// Reads "date" and a date, then optionally "time" and a time; what is missing or unreadable is
// taken from the current date and time. False only when the "date" keyword is missing.
bool string2DTR(char** cursor, script_date_time* when);

bool proc_start_time(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_end_time(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_artist_name(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_playback(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_playback_reference(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_view_rot_angle(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_instruction_string(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_start_rnd(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_is_lumivar_3(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_script_version_number(short mode, session_channel* c, token_header* h, char** text,
                                bool);

// Writes token 263 / the 16-byte token 105 into every recording channel.
void rec_script_version_number(short version);
// The seeds' token, after which the tables the strokes draw from start afresh from its seed.
void rec_start_rnd();

// Adds the ten handlers to those initialize_scripts registers.
void install_header_token_scripts();
