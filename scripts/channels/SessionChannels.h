// Reading token streams: opening a stored script or brush look, reading its elements in native
// form with every token header checked, coming back to a position, rewriting bytes in place,
// and closing channels. Writing is the token writer's (ScriptTokens.h).
#pragma once

#include "scripts/tokens/ScriptTokens.h"

// Where the script library keeps its scripts: 0 in a resource file (GetSessionRsrcid, a
// registry number of the core library's resource files), 1 in a script file.
extern short session_storage_type;
void SetSessionRsrcid(short file);
short GetSessionRsrcid();
void SetSessionScriptFile(scr_file* file);
scr_file* GetSessionScriptFile();

// A new reading channel, not in session_channels, or null. `id` is the first chunk's id
// (kind 0) or the slot (kind 1); `use` 1 or 3 a script, otherwise a brush look; `name` (256
// bytes) receives the script's name. Kind 1 with id and use -1 follows the background
// recording from where it is now.
session_channel* session_init(short kind, short id, short use, unsigned char* name);
// Frees what a channel holds; the record itself stays.
void session_term(session_channel* channel);
// Frees a record made by token_start or session_init.
void session_free(session_channel* channel);
// Ends and frees every recording channel and empties the list.
void kill_all_sessions();

// Faults a stream's reading meets (a bad token header, a token too short for its handler) are
// reported through the error service with the reader's own text, unless a player gathers them:
// then they are only counted, for the player to say once that the script is damaged. The
// innermost gathering counts.
class StreamFaultGathering {
public:
    StreamFaultGathering();
    ~StreamFaultGathering();
    StreamFaultGathering(const StreamFaultGathering&) = delete;
    StreamFaultGathering& operator=(const StreamFaultGathering&) = delete;
    int faults() const { return faults_; }
    void count() { ++faults_; }

private:
    StreamFaultGathering* outer_;
    int faults_ = 0;
};

// Reads one element; 0 done, 1 the stream has ended, -1 a bad token header (reported). A null
// destination skips the bytes.
short session_get_bytes(session_channel* channel, char* destination, short count, short type);
// The data of a token that is one padded Pascal string, into 256 bytes: data beyond them is
// skipped and the length byte never claims more characters than were read.
short session_get_pstring(session_channel* channel, token_header* header, unsigned char* string);
// One padded Pascal string element into 256 bytes.
short session_get_pstring2(session_channel* channel, unsigned char* string);
// Skips the data of the token whose header was just read, however long; false when the
// stream ended first.
bool skip_token(session_channel* channel, token_header* header);
// Whether the token's data holds at least `bytes` (a handler's fixed part); a shorter token is
// reported as a bad token length.
bool token_has_data(const token_header* header, SInt32 bytes);
// The Pascal string a token holds (name has room for 256 bytes; a longer field is read to its
// end and cut); false when the token is short of one.
bool session_get_pascal_string(session_channel* channel, const token_header* header, unsigned char* name);
// Overwrites bytes at the channel's position (script-file channels only); always 0.
short session_put_bytes(session_channel* channel, char* source, short count, short type);
// The current position, for coming back to it with session_address.
long get_session_offset(session_channel* channel);
bool session_address(session_channel* channel, long position);

// Whether the first chunk of a resource stream is in the old four-byte-header form: its first
// byte is not 0 and its headers follow one another further in that form than in the new one.
bool stream_uses_old_headers(const UInt8* bytes, SInt32 size);
