/*
 * Records script tokens as a big-endian byte stream, into the session script file for channels of
 * kind 1 and into numbered resource chunks otherwise. A channel is started and linked into a
 * shared list, takes tokens, and is ended, which stores what it still buffers. A token is an
 * eight-byte header followed by its value, if it has one, and both are converted from native
 * layout on the way. Writers name one channel or reach each listed channel whose flags accept
 * broadcasts, unless broadcasting is suspended.
 */
#include "scripts/tokens/ScriptTokens.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/Extended80.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"

// Head of a circular list, not a channel itself: when it points to itself no channel is linked,
// and a walk ends on coming back to it.
queue session_channels = {&session_channels, &session_channels};
bool broadcasting_suspended = false;

namespace {

constexpr short kExtendedBytes = 12;
// Four leading bytes and 33 extended values: 4 + 33 * 12 = 400.
constexpr short kBlockBytes = 400;

// The 80-bit extended format, the exponent word written twice.
void double_to_extended(double value, UInt8 out[kExtendedBytes]) {
    double_to_extended80(value, out);
    out[2] = out[0];
    out[3] = out[1];
}

double extended_to_double(const UInt8 in[kExtendedBytes]) { return extended80_to_double(in); }

}  // namespace

// Works on a copy, so the caller's buffer keeps its native byte order. For extended and block
// values count is ignored, and the buffer must hold 8 and 268 (4 + 33 * 8) bytes.
std::vector<UInt8> token_stream_form(const char* buffer, short count, short type) {
    std::vector<UInt8> out;
    if (type == kElementExtended) {
        double v;
        std::memcpy(&v, buffer, sizeof v);
        out.resize(kExtendedBytes);
        double_to_extended(v, out.data());
        return out;
    }
    if (type == kElementBlock) {
        out.assign(kBlockBytes, 0);
        for (int i = 0; i < 33; ++i) {
            double v;
            std::memcpy(&v, buffer + 4 + 8 * i, sizeof v);
            double_to_extended(v, out.data() + 4 + kExtendedBytes * i);
        }
        return out;
    }
    out.assign(buffer, buffer + (count > 0 ? count : 0));
    UInt8* p = out.data();
    if (type == kElementShorts) {
        // Only whole elements are converted: with count 5, bytes 0 to 3 become two shorts and byte
        // 4 is copied as it is.
        for (int i = 0; i + 2 <= count; i += 2) {
            UInt16 v;
            std::memcpy(&v, p + i, 2);
            WriteBigEndian16(p + i, v);
        }
    } else if (type >= kElementLongs && type <= kElementFraction) {
        for (int i = 0; i + 4 <= count; i += 4) {
            UInt32 v;
            std::memcpy(&v, p + i, 4);
            WriteBigEndian32(p + i, v);
        }
    } else if (type == kElementHeader && count >= 8) {
        token_header h;
        std::memcpy(&h, p, sizeof h);
        WriteBigEndian16(p, UInt16(h.token));
        WriteBigEndian16(p + 2, UInt16(h.flags));
        WriteBigEndian32(p + 4, UInt32(h.length));
    }
    return out;
}

namespace {

// Writes the buffer's bytes as the next resource chunk; the buffer is empty again afterwards.
// Write errors are ignored.
void write_chunk(session_channel* c) {
    c->flags &= UInt16(~kChannelHoldsChunk);
    const bool first = c->flags & kChannelFirstChunkPending;
    // The chunks after the first take consecutive IDs under next_type; get_session_size relies on
    // this run and stops at the first gap.
    if (first) c->first_id = c->next_id;
    add_stream_chunk(c->res_file, first ? c->first_type : c->next_type, c->next_id, *c->buffer,
                     c->capacity - c->room);
    ++c->next_id;
    c->flags &= UInt16(~kChannelFirstChunkPending);
    c->cursor = *c->buffer;
    c->room = c->capacity;
    c->flags |= kChannelHoldsChunk;
}

// The length counts the header's own 8 bytes. A null channel means broadcast, so the direct
// writers must turn null away before calling this.
void put_header(session_channel* channel, short token, short flags, SInt32 length) {
    token_header h{token, flags, length};
    if (channel)
        token_put_inner(channel, reinterpret_cast<const char*>(&h), sizeof h, kElementHeader);
    else
        token_put(reinterpret_cast<const char*>(&h), sizeof h, kElementHeader);
}

void put_value(session_channel* channel, const void* v, short count, short type) {
    if (channel)
        token_put_inner(channel, static_cast<const char*>(v), count, type);
    else
        token_put(static_cast<const char*>(v), count, type);
}

}  // namespace

void token_put_inner(session_channel* channel, const char* buffer, short count, short type) {
    if (!channel || !channel->buffer || !buffer) return;
    const std::vector<UInt8> bytes = token_stream_form(buffer, count, type);
    if (bytes.empty()) return;
    if (channel->kind == 1) {
        script_session_put_bytes(channel, bytes.data(), short(bytes.size()));
        return;
    }
    const UInt8* p = bytes.data();
    SInt32 left = SInt32(bytes.size());
    // A value may straddle chunks: with 6 bytes of room, a header puts 6 bytes in this chunk and 2
    // in the next. One that just fits leaves the chunk full but unwritten until the next put or
    // token_end, so no empty chunk follows it.
    while (left > channel->room) {
        const SInt32 n = channel->room;
        std::memcpy(channel->cursor, p, size_t(n));
        p += n;
        left -= n;
        channel->cursor += n;
        channel->room = 0;
        write_chunk(channel);
    }
    std::memcpy(channel->cursor, p, size_t(left));
    channel->cursor += left;
    channel->room -= left;
}

void token_put(const char* buffer, short count, short type) {
    if (broadcasting_suspended) return;
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        // The cast holds only while the link is the first member of session_channel. The walk
        // reads q->next after the write, so a channel must stay linked while it is written to.
        auto* c = reinterpret_cast<session_channel*>(q);
        constexpr UInt16 wanted = kChannelMayWrite | kChannelReceivesBroadcast;
        if ((c->flags & wanted) == wanted) token_put_inner(c, buffer, count, type);
    }
}

// The earlier state is returned so that pairs can nest: an inner pair gives back true and the
// outer suspension holds. Writes to a named channel are not held back.
bool temp_suspend_broadcasting() {
    const bool previous = broadcasting_suspended;
    broadcasting_suspended = true;
    return previous;
}

void temp_resume_broadcasting(bool previous) { broadcasting_suspended = previous; }

// Null means failure, with nothing left in the list. Broadcasts pass the new channel by until
// kChannelReceivesBroadcast is set, which is not done here.
session_channel* token_start(short kind, short use) {
    const bool script = use == 1;
    const short file = script ? GetSessionRsrcid() : GetBrushLooksRsrcid();
    const OSType first = script ? 'RECS' : 'BLKS';
    const OSType next = script ? 'RECC' : 'BLKC';
    short highest = script ? -1 : 0;
    if (kind == 0) {
        // Both types share one run of IDs: a script in chunks 5, 6 and 7 has only 5 under the
        // first type, so searching that type alone would give the new script 6.
        for (OSType t : {first, next}) {
            const short id = highest_stream_chunk_id(file, t);
            if (id > highest) highest = id;
        }
    }
    RIP_memory_prep(131072);
    auto* c = new (std::nothrow) session_channel{};
    if (!c) return nullptr;
    c->flags = kChannelMayWrite | kChannelFirstChunkPending | kChannelHoldsChunk;
    c->kind = kind;
    if (kind == 1) {
        scr_file* f = GetSessionScriptFile();
        if (!f || !script_session_allocate(c, f)) {
            delete c;
            return nullptr;
        }
        if (!script_session_recordinit(f, c)) {
            script_session_free_buffers(c);
            delete c;
            return nullptr;
        }
        c->capacity = kChannelChunkSize;
    } else {
        c->buffer = NewHandleClear(kChannelChunkSize);
        if (!c->buffer) {
            delete c;
            return nullptr;
        }
        c->res_file = file;
        c->first_type = first;
        c->next_type = next;
        c->next_id = c->first_id = SInt16(highest + 1);
        c->capacity = c->room = kChannelChunkSize;
        c->readable = 0;
        c->cursor = *c->buffer;
    }
    insqueue(session_channels.previous, &c->link);
    return c;
}

// Until this runs, the last bytes of a resource channel are only in its buffer. The channel object
// is not deleted here.
void token_end(session_channel* channel) {
    if (!channel || !channel->buffer) return;
    if (channel->kind == 1) {
        script_session_flush_modified(channel);
        clear_script_flags(channel->file, channel->slot, kScriptBeingRecorded);
        sync_script_file_header(channel->file, false);
        if (channel->file) --channel->file->use_count;
        script_session_free_buffers(channel);
    } else {
        if (channel->capacity - channel->room > 0) write_chunk(channel);
        DisposeHandle(channel->buffer);
        channel->buffer = nullptr;
        channel->cursor = nullptr;
    }
    if (channel->link.next) remqueue(&channel->link);
    channel->link = {nullptr, nullptr};
}

void double_2_SANE(const double* value, SANE_double* out) {
    if (value && out) double_to_extended(*value, out->bytes);
}

void SANE_2_double(const SANE_double* in, double* value) {
    if (in && value) *value = extended_to_double(in->bytes);
}

void rec_token(short token) { put_header(nullptr, token, 0, 8); }
void rec_token_direct(session_channel* channel, short token) {
    if (channel) put_header(channel, token, 0, 8);
}
void rec_token_and_flags(short token, short flags) { put_header(nullptr, token, flags, 8); }
void rec_token_and_flags_direct(session_channel* channel, short token, short flags) {
    if (channel) put_header(channel, token, flags, 8);
}

// The parameter number travels in the header's flags field; the length is 8 for the header plus 2
// for the value.
void rec_short_parameter_change(short number, short value) {
    put_header(nullptr, 6, number, 10);
    put_value(nullptr, &value, 2, kElementShorts);
}
void rec_short_parameter_change_direct(session_channel* channel, short number, short value) {
    if (!channel) return;
    put_header(channel, 6, number, 10);
    put_value(channel, &value, 2, kElementShorts);
}
void rec_long_parameter_change(short number, long value) {
    // A long can be 8 bytes wide while the stream holds 4; copying 4 bytes straight from it would
    // take the wrong half on a big-endian machine.
    const SInt32 v = SInt32(value);
    put_header(nullptr, 5, number, 12);
    put_value(nullptr, &v, 4, kElementFixed);
}
void rec_long_parameter_change_direct(session_channel* channel, short number, long value) {
    if (!channel) return;
    const SInt32 v = SInt32(value);
    put_header(channel, 5, number, 12);
    put_value(channel, &v, 4, kElementFixed);
}

namespace {
// The length byte and characters of a Pascal string, with the pad byte when they are odd.
short padded_pascal_bytes(unsigned char* string) {
    // Four characters make n 5: string[5] becomes 0 and 6 is returned. The pad goes into the
    // caller's array; at length 254 it lands at index 255, and length 255 needs none, so 256 bytes
    // suffice.
    const short n = short(string[0] + 1);
    if (n & 1) string[n] = 0;
    return short((n + 1) & ~1);
}

void put_pascal_string(session_channel* channel, short token, unsigned char* string) {
    if (!string) return;
    const short n = padded_pascal_bytes(string);
    put_header(channel, token, 0, 8 + n);
    put_value(channel, string, n, kElementBytes);
}

void put_c_string(session_channel* channel, short token, const char* text) {
    if (!text) text = "";
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    // The size must fit the short given to put_value. 32766 is the largest even one, so a cut text
    // keeps 32765 characters and its zero byte, and needs no pad.
    if (copy.size() > 32766) {
        copy.resize(32766);
        copy.back() = 0;
    }
    if (copy.size() & 1) copy.push_back(0);
    put_header(channel, token, 0, SInt32(8 + copy.size()));
    put_value(channel, copy.data(), short(copy.size()), kElementBytes);
}
}  // namespace

void rec_pascal_string(short token, unsigned char* string) {
    put_pascal_string(nullptr, token, string);
}
void rec_pascal_string_direct(session_channel* channel, short token, unsigned char* string) {
    if (channel) put_pascal_string(channel, token, string);
}
void rec_c_string(short token, const char* text) { put_c_string(nullptr, token, text); }
void rec_c_string_direct(session_channel* channel, short token, const char* text) {
    if (channel) put_c_string(channel, token, text);
}
