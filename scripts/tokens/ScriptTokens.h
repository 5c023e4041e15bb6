// The token stream of a script: token headers, the channels a stream is recorded into or read
// from, the writer that appends elements to one channel or to every recording channel, and the
// reader that takes them back in native form.
#pragma once

#include <vector>

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

// Eight bytes in the stream, all big-endian; `length` counts the header and is always even.
struct token_header {
    SInt16 token;
    SInt16 flags;  // tokens 5 and 6: the parameter number in the low byte
    SInt32 length;
};

constexpr short kTokenCount = 348;  // token numbers 1 to 347
// The first token of a script stream (its version) and of a brush look stream.
constexpr short kScriptVersionToken = 263, kBrushLookToken = 132;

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
    // Kind 1: the recording stopped early (a page write failed, or the file is full); the
    // script keeps what reached the file and nothing more is written.
    kChannelEnded = 0x0800,
    // Kind 1: a page of the recording could not be written (the disk is full): what the file
    // holds of it is not the recording.
    kChannelLost = 0x1000,
};

constexpr SInt32 kChannelChunkSize = 65536;

struct scr_file;
struct session_channel;

// A page write of a script-file channel: its result (0 done, 1 in progress, otherwise the
// error of the write), its page buffer and the channel.
struct ASyncDIOBuffer {
    SInt32 result;
    Handle buffer;
    session_channel* channel;
};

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
    // Kind 1 only.
    scr_file* file;
    UInt16 page_index;  // ordinal of the page in the script's chain
    UInt16 page;
    SInt16 slot;
    UInt16 map_entry;
    UInt16 next_map_entry;
    session_channel* follower;  // the channel that reads what this one writes
    ASyncDIOBuffer* io_current;
    ASyncDIOBuffer* io_other;
    ASyncDIOBuffer requests[2];
};

// The recording channels, oldest first.
extern queue session_channels;
// While set, token_put writes nothing.
extern bool broadcasting_suspended;

// The stream form of one element of `type` (empty for a negative count of a counted type).
std::vector<UInt8> token_stream_form(const char* buffer, short count, short type);

// Appends one element of `type` to the channel (nothing without a buffer). The caller's values
// are swapped to stream order in place and back again.
void token_put_inner(session_channel* channel, const char* buffer, short count, short type);
// The same for every channel that may write and receives broadcast tokens.
void token_put(const char* buffer, short count, short type);

bool temp_suspend_broadcasting();
void temp_resume_broadcasting(bool previous);

// A new recording channel appended to session_channels, or null. Kind 0 records into resource
// chunks, kind 1 into a new script of the library's script file. `use` 1 a script, 2 a brush
// look. The caller decides whether it receives broadcast tokens.
session_channel* token_start(short kind, short use);
// Finishes the recording and takes the channel out of session_channels; the owner frees the
// record (session_free, SessionChannels.h).
void token_end(session_channel* channel);

// The 80-bit extended form of a double in the stream: the sign-and-exponent word twice, then
// the 64-bit significand, all big-endian.
struct SANE_double {
    UInt8 bytes[12];
};
void double_2_SANE(const double* value, SANE_double* out);
void SANE_2_double(const SANE_double* in, double* value);

// The common token shapes, to every recording channel and to one channel.
void rec_token(short token);
void rec_token_direct(session_channel* channel, short token);
void rec_token_and_flags(short token, short flags);
void rec_token_and_flags_direct(session_channel* channel, short token, short flags);
void rec_short_parameter_change(short number, short value);
void rec_short_parameter_change_direct(session_channel* channel, short number, short value);
void rec_long_parameter_change(short number, long value);
void rec_long_parameter_change_direct(session_channel* channel, short number, long value);
// A token holding one Pascal string, padded to even with a zero byte written into the caller's
// buffer after the last character (the buffer holds 256 bytes).
void rec_pascal_string(short token, unsigned char* string);
void rec_pascal_string_direct(session_channel* channel, short token, unsigned char* string);
// A token holding a C string with its terminating zero, and one more zero when that is odd.
void rec_c_string(short token, const char* text);
void rec_c_string_direct(session_channel* channel, short token, const char* text);
