// The token stream of a script: token headers, the channels a stream is recorded into or read
// from, the writer that appends elements to one channel or to every recording channel, and the
// reader that takes them back in native form.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

// Eight bytes in the stream, all big-endian; `length` counts the header and is always even.
struct token_header {
    SInt16 token;
    SInt16 flags;  // tokens 5 and 6: the parameter number in the low byte
    SInt32 length;
};

constexpr short kTokenCount = 348;  // token numbers 1 to 347

// Element types: how a value is written into the stream and read back.
enum : short {
    kElementBytes = 0,
    kElementShorts = 1,
    kElementLongs = 2,  // 2, 3 and 4 are treated alike
    kElementFixed = 3,
    kElementFraction = 4,
    kElementExtended = 5,
    kElementHeader = 6,
    kElementBlock = 7,
};

// Bits of session_channel::flags.
enum : UInt16 {
    kChannelMayWrite = 0x0002,
    kChannelFirstChunkPending = 0x0004,
    kChannelLastChunk = 0x0008,
    kChannelHoldsChunk = 0x0010,
    kChannelReceivesBroadcast = 0x0040,
    kChannelModified = 0x0080,
    kChannelOldHeaders = 0x0100,
    kChannelBackground = 0x0400,
};

constexpr SInt32 kChannelChunkSize = 65536;

// One token stream being recorded or read. Kind 0 keeps the stream in resource chunks of at
// most 64 KB, kind 1 in a script of the paged script file.
struct session_channel {
    queue link;  // in session_channels while recording
    UInt16 flags;
    SInt16 kind;
    SInt16 res_file;
    Handle buffer;
    Handle page_buffers[2];
    char* cursor;
    SInt32 capacity;
    SInt32 readable;
    SInt32 room;
    SInt16 next_id;
    SInt16 first_id;
    SInt32 position;
    OSType first_type;
    OSType next_type;
};

// The recording channels, oldest first.
extern queue session_channels;
// While set, token_put writes nothing.
extern bool broadcasting_suspended;

// Appends one element of `type` to the channel (nothing without a buffer). The caller's values
// are swapped to stream order in place and back again.
void token_put_inner(session_channel* channel, const char* buffer, short count, short type);
// The same for every channel that may write and receives broadcast tokens.
void token_put(const char* buffer, short count, short type);

bool temp_suspend_broadcasting();
void temp_resume_broadcasting(bool previous);

// A new recording channel appended to session_channels, or null. `use` 1 a script, 2 a brush
// look. The caller decides whether it receives broadcast tokens.
session_channel* token_start(short kind, short use);
// Finishes the recording and takes the channel out of session_channels; the owner frees the
// record (session_free).
void token_end(session_channel* channel);

// Frees what a channel holds; the record itself stays.
void session_term(session_channel* channel);
// Frees a record made by token_start or session_init.
void session_free(session_channel* channel);
// Ends and frees every recording channel and empties the list.
void kill_all_sessions();

// Reads one element; 0 done, 1 the stream has ended, -1 a bad token header. A null
// destination skips the bytes.
short session_get_bytes(session_channel* channel, char* destination, short count, short type);
// Skips the data of the token whose header was just read.
bool skip_token(session_channel* channel, token_header* header);
// The current position, for coming back to it.
long get_session_offset(session_channel* channel);

// The common token shapes, to every recording channel and to one channel.
void rec_token(short token);
void rec_token_direct(session_channel* channel, short token);
void rec_token_and_flags(short token, short flags);
void rec_token_and_flags_direct(session_channel* channel, short token, short flags);
void rec_short_parameter_change(short number, short value);
void rec_short_parameter_change_direct(session_channel* channel, short number, short value);
void rec_long_parameter_change(short number, long value);
void rec_long_parameter_change_direct(session_channel* channel, short number, long value);
