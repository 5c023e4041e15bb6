#include "scripts/tokens/ScriptTokens.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "scripts/ScriptServices.h"

queue session_channels = {&session_channels, &session_channels};
bool broadcasting_suspended = false;

namespace {

constexpr short kExtendedBytes = 12;
constexpr short kBlockBytes = 400;

// The 80-bit extended format as five big-endian words, the exponent word written twice.
void double_to_extended(double value, UInt8 out[kExtendedBytes]) {
    UInt64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const UInt16 sign = UInt16((bits >> 48) & 0x8000);
    const int e = int((bits >> 52) & 0x7FF);
    const UInt64 m = bits & ((UInt64(1) << 52) - 1);
    UInt16 exponent = sign;
    UInt64 significand = 0;
    if (e == 0x7FF) {
        exponent |= 0x7FFF;
        significand = (UInt64(1) << 63) | (m << 11);
    } else if (e != 0) {
        exponent |= UInt16(e - 1023 + 16383);
        significand = (UInt64(1) << 63) | (m << 11);
    } else if (m != 0) {
        int top = 51;
        while (!(m >> top)) --top;
        exponent |= UInt16(top - 1074 + 16383);
        significand = m << (63 - top);
    }
    WriteBigEndian16(out, exponent);
    WriteBigEndian16(out + 2, exponent);
    WriteBigEndian64(out + 4, significand);
}

double extended_to_double(const UInt8 in[kExtendedBytes]) {
    const UInt16 exponent = ReadBigEndian16(in);
    const UInt64 significand = ReadBigEndian64(in + 4);
    const bool negative = exponent & 0x8000;
    const int e = exponent & 0x7FFF;
    double v;
    if (e == 0x7FFF)
        v = (significand << 1) ? std::nan("") : INFINITY;
    else
        v = std::ldexp(double(significand), e - 16383 - 63);
    return negative ? -v : v;
}

// The stream form of one element.
std::vector<UInt8> encode(const char* buffer, short count, short type) {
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

char* buffer_start(session_channel* c) { return c->buffer ? *c->buffer : nullptr; }

// Writes the full buffer as the next resource chunk; the buffer is empty again afterwards.
// Write errors are ignored.
void write_chunk(session_channel* c) {
    c->flags &= UInt16(~kChannelHoldsChunk);
    const bool first = c->flags & kChannelFirstChunkPending;
    if (first) c->first_id = c->next_id;
    if (script_services().add_chunk)
        script_services().add_chunk(c->res_file, first ? c->first_type : c->next_type, c->next_id,
                                    c->buffer);
    ++c->next_id;
    c->flags &= UInt16(~kChannelFirstChunkPending);
    c->cursor = buffer_start(c);
    c->room = c->capacity;
    c->flags |= kChannelHoldsChunk;
}

bool load_next_chunk(session_channel* c) {
    c->flags &= UInt16(~kChannelHoldsChunk);
    if (c->buffer) DisposeHandle(c->buffer);
    c->buffer = nullptr;
    c->cursor = nullptr;
    c->readable = c->room = 0;
    if (c->flags & kChannelLastChunk) return false;
    const ScriptServices& s = script_services();
    Handle h = s.load_chunk ? s.load_chunk(c->res_file, c->next_type, c->next_id) : nullptr;
    if (!h) {
        c->flags |= kChannelLastChunk;
        return false;
    }
    ++c->next_id;
    if (!s.chunk_exists || !s.chunk_exists(c->res_file, c->next_type, c->next_id))
        c->flags |= kChannelLastChunk;
    c->buffer = h;
    c->readable = c->room = SInt32(GetHandleSize(h));
    c->cursor = *h;
    c->flags |= kChannelHoldsChunk;
    return true;
}

// Copies count stream bytes (or skips them for a null destination); false at the end.
bool read_raw(session_channel* c, UInt8* dest, SInt32 count) {
    if (c->kind != 0) return false;
    while (count > 0) {
        if (c->readable <= 0 && !load_next_chunk(c)) return false;
        const SInt32 n = count < c->readable ? count : c->readable;
        if (dest) {
            std::memcpy(dest, c->cursor, size_t(n));
            dest += n;
        }
        c->cursor += n;
        c->readable -= n;
        c->room -= n;
        count -= n;
    }
    return true;
}

void report(const char* message) {
    if (script_services().error) script_services().error(message);
}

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
    const std::vector<UInt8> bytes = encode(buffer, count, type);
    if (channel->kind != 0) return;  // script files keep their own pages
    const UInt8* p = bytes.data();
    SInt32 left = SInt32(bytes.size());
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
        auto* c = reinterpret_cast<session_channel*>(q);
        constexpr UInt16 wanted = kChannelMayWrite | kChannelReceivesBroadcast;
        if ((c->flags & wanted) == wanted) token_put_inner(c, buffer, count, type);
    }
}

bool temp_suspend_broadcasting() {
    const bool previous = broadcasting_suspended;
    broadcasting_suspended = true;
    return previous;
}

void temp_resume_broadcasting(bool previous) { broadcasting_suspended = previous; }

session_channel* token_start(short kind, short use) {
    // Script files are not kept yet: only resource streams can be recorded.
    if (kind != 0) return nullptr;
    const bool script = use == 1;
    const short file = script ? GetSessionRsrcid() : GetBrushLooksRsrcid();
    const OSType first = script ? 'RECS' : 'BLKS';
    const OSType next = script ? 'RECC' : 'BLKC';
    short highest = script ? -1 : 0;
    if (const auto scan = script_services().highest_chunk_id) {
        for (OSType t : {first, next}) {
            const short id = scan(file, t);
            if (id > highest) highest = id;
        }
    }
    auto* c = new (std::nothrow) session_channel{};
    if (!c) return nullptr;
    c->buffer = NewHandleClear(kChannelChunkSize);
    if (!c->buffer) {
        delete c;
        return nullptr;
    }
    c->flags = kChannelMayWrite | kChannelFirstChunkPending | kChannelHoldsChunk;
    c->kind = kind;
    c->res_file = file;
    c->first_type = first;
    c->next_type = next;
    c->next_id = c->first_id = SInt16(highest + 1);
    c->capacity = c->room = kChannelChunkSize;
    c->cursor = *c->buffer;
    insqueue(session_channels.previous, &c->link);
    return c;
}

void token_end(session_channel* channel) {
    if (!channel || !channel->buffer) return;
    const SInt32 used = channel->capacity - channel->room;
    if (used > 0) {
        SetHandleSize(channel->buffer, used);
        write_chunk(channel);
    }
    DisposeHandle(channel->buffer);
    channel->buffer = nullptr;
    channel->cursor = nullptr;
    remqueue(&channel->link);
    channel->link = {nullptr, nullptr};
}

void session_term(session_channel* channel) {
    if (!channel) return;
    if (channel->buffer) DisposeHandle(channel->buffer);
    channel->buffer = nullptr;
    channel->cursor = nullptr;
    channel->readable = channel->room = 0;
}

void session_free(session_channel* channel) { delete channel; }

void kill_all_sessions() {
    while (!emptyqueue(&session_channels)) {
        auto* c = reinterpret_cast<session_channel*>(session_channels.next);
        remqueue(&c->link);
        session_term(c);
        session_free(c);
    }
}

short session_get_bytes(session_channel* channel, char* destination, short count, short type) {
    if (!channel) return 1;
    const bool oldHeader = type == kElementHeader && (channel->flags & kChannelOldHeaders);
    SInt32 streamBytes = count;
    if (type == kElementExtended) streamBytes = kExtendedBytes;
    if (type == kElementBlock) streamBytes = kBlockBytes;
    if (type == kElementHeader) streamBytes = oldHeader ? 4 : 8;
    if (streamBytes < 0) return 1;
    std::vector<UInt8> raw(size_t(streamBytes) + 4);
    if (!read_raw(channel, raw.data(), streamBytes)) return 1;

    token_header h{};
    if (type == kElementHeader) {
        if (oldHeader) {
            h.token = raw[0];
            h.flags = raw[1];
            UInt32 length = ReadBigEndian16(raw.data() + 2);
            if (length == 0xFFFF) {
                if (!read_raw(channel, raw.data(), 4)) return 1;
                length = ReadBigEndian32(raw.data());
            }
            h.length = SInt32(length + 4);
        } else {
            h.token = SInt16(ReadBigEndian16(raw.data()));
            h.flags = SInt16(ReadBigEndian16(raw.data() + 2));
            h.length = SInt32(ReadBigEndian32(raw.data() + 4));
        }
        if (UInt16(h.token) >= UInt16(kTokenCount)) {
            report("session_get_bytes: bad token type");
            return -1;
        }
        if ((h.length & 1) || UInt32(h.length) >= 16777216u) {
            report("session_get_bytes: bad token length");
            return -1;
        }
    }
    if (!destination) return 0;
    switch (type) {
        case kElementHeader:
            std::memcpy(destination, &h, sizeof h);
            break;
        case kElementExtended: {
            const double v = extended_to_double(raw.data());
            std::memcpy(destination, &v, sizeof v);
            break;
        }
        case kElementBlock: {
            std::memset(destination, 0, 4);
            for (int i = 0; i < 33; ++i) {
                const double v = extended_to_double(raw.data() + 4 + kExtendedBytes * i);
                std::memcpy(destination + 4 + 8 * i, &v, sizeof v);
            }
            break;
        }
        case kElementShorts:
            for (int i = 0; i + 2 <= count; i += 2) {
                const UInt16 v = ReadBigEndian16(raw.data() + i);
                std::memcpy(destination + i, &v, 2);
            }
            if (count & 1) destination[count - 1] = char(raw[size_t(count - 1)]);
            break;
        case kElementLongs:
        case kElementFixed:
        case kElementFraction: {
            int i = 0;
            for (; i + 4 <= count; i += 4) {
                const UInt32 v = ReadBigEndian32(raw.data() + i);
                std::memcpy(destination + i, &v, 4);
            }
            std::memcpy(destination + i, raw.data() + i, size_t(count - i));
            break;
        }
        default:
            std::memcpy(destination, raw.data(), size_t(count));
            break;
    }
    return 0;
}

bool skip_token(session_channel* channel, token_header* header) {
    const short n = short(header->length - 8);
    if (n > 0) session_get_bytes(channel, nullptr, n, kElementBytes);
    return true;
}

long get_session_offset(session_channel* channel) {
    if (!channel || channel->kind != 0 || !channel->buffer) return 0;
    SInt32 chunk = channel->next_id - 1;
    SInt32 offset = SInt32(channel->cursor - *channel->buffer);
    if (channel->readable == 0 && !(channel->flags & kChannelLastChunk)) {
        chunk = channel->next_id;
        offset = 0;
    }
    return long((UInt32(UInt16(chunk)) << 16) | UInt16(offset));
}

void rec_token(short token) { put_header(nullptr, token, 0, 8); }
void rec_token_direct(session_channel* channel, short token) {
    if (channel) put_header(channel, token, 0, 8);
}
void rec_token_and_flags(short token, short flags) { put_header(nullptr, token, flags, 8); }
void rec_token_and_flags_direct(session_channel* channel, short token, short flags) {
    if (channel) put_header(channel, token, flags, 8);
}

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
