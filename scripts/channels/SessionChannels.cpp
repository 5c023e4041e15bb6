/*
 * Reads token streams through channels of two kinds: kind 1 hands the work to the script file's
 * sessions, and kind 0 walks a run of chunk resources, holding one chunk's handle at a time.
 * session_init opens a channel, the readers draw their bytes through read_raw, which hides the
 * borders between chunks, and get_session_offset and session_address note a place and return to
 * it. Numbers are big-endian in the stream and are turned into the machine's order on reading.
 * session_term lets go of what a channel holds and has to come before session_free, which deletes
 * it.
 */
#include "scripts/channels/SessionChannels.h"

#include <cstring>
#include <new>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/system/Sound.h"
#include "scripts/ScriptServices.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/files/ScriptFile.h"

short session_storage_type = 0;

namespace {

constexpr short kExtendedBytes = 12;
// Four bytes and 33 extended numbers: 4 + 33 * 12 = 400. In memory the numbers become doubles, so
// the caller's block takes 4 + 33 * 8 = 268 bytes.
constexpr short kBlockBytes = 400;
constexpr SInt32 kLengthLimit = 16777216;

short gSessionRsrcid = -1;
scr_file* gSessionScriptFile = nullptr;

// The innermost gathering alive, or null. While there is one, faults are counted in it and no
// message is shown.
StreamFaultGathering* g_gathering = nullptr;

void report(const char* message) {
    if (g_gathering)
        g_gathering->count();
    else if (script_services().error)
        script_services().error(message);
}

bool valid_length(SInt32 length) {
    // A length counts its 8-byte header, so 8 is a token without data. It has to be even and below
    // the limit; the unsigned comparison also turns away negative values, since -2 becomes
    // 4294967294.
    return !(length & 1) && UInt32(length) < UInt32(kLengthLimit) && length >= 8;
}

// The chunk after the one just used up; false at the end of the stream.
bool load_next_chunk(session_channel* c) {
    // The old chunk is let go before the end is tested, so a false return leaves the channel
    // empty, with readable at 0 and no stale cursor.
    c->flags &= UInt16(~kChannelHoldsChunk);
    if (c->buffer) DisposeHandle(c->buffer);
    c->buffer = nullptr;
    c->cursor = nullptr;
    c->readable = c->room = 0;
    if (c->flags & kChannelLastChunk) return false;
    Handle h = load_stream_chunk(c->res_file, c->next_type, c->next_id, nullptr);
    if (!h) {
        c->flags |= kChannelLastChunk;
        return false;
    }
    ++c->next_id;
    // Looking one id ahead tells the reader, and get_session_offset, whether anything follows. The
    // ids must run on without a gap, as the first missing one ends the stream.
    if (!stream_chunk_exists(c->res_file, c->next_type, c->next_id)) c->flags |= kChannelLastChunk;
    c->buffer = h;
    c->readable = c->room = SInt32(GetHandleSize(h));
    c->cursor = *h;
    c->flags |= kChannelHoldsChunk;
    return true;
}

// Copies count stream bytes (or skips them for a null destination); false at the end, after
// the bytes that were there.
bool read_raw(session_channel* c, UInt8* dest, SInt32 count) {
    // A count of 0 succeeds without touching the channel, even at the end of the stream; a
    // negative one fails.
    if (count <= 0) return count == 0;
    if (c->kind == 1) return script_session_get_bytes(c, dest, count);
    if (c->kind != 0) return false;
    while (count > 0) {
        // A read may span chunks: for 10 bytes with 6 left, the first round takes 6, the next
        // chunk is loaded and the second round takes 4.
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

void choose_chunks(session_channel* c, short use) {
    // Uses 1 and 3 read scripts from the session file; any other use reads the brush looks file.
    // The first chunk has a type of its own, and those after it share another.
    const bool script = use == 1 || use == 3;
    c->res_file = script ? GetSessionRsrcid() : GetBrushLooksRsrcid();
    c->first_type = script ? 'RECS' : 'BLKS';
    c->next_type = script ? 'RECC' : 'BLKC';
}

// The background recording's channel, which a follower reads behind.
session_channel* background_writer() {
    // The list is circular with session_channels as its head, so the walk ends on coming back to
    // it. The cast needs the link to be the first member of session_channel.
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        auto* c = reinterpret_cast<session_channel*>(q);
        if (c->kind == 1 && (c->flags & kChannelBackground) && c->buffer) return c;
    }
    return nullptr;
}

}  // namespace

void SetSessionRsrcid(short file) { gSessionRsrcid = file; }
short GetSessionRsrcid() { return gSessionRsrcid; }
void SetSessionScriptFile(scr_file* file) { gSessionScriptFile = file; }
scr_file* GetSessionScriptFile() { return gSessionScriptFile; }

namespace {

// How far the chunk's headers follow one another when read in the new form (eight bytes) or
// the old (four, a 32-bit length after a 16-bit 0xFFFF): the chunk's size when they reach its
// end (the last token, or a header after whole ones, may run on into the next chunk), else
// where the first bad one starts.
SInt32 headers_reach(const UInt8* bytes, SInt32 size, bool old) {
    SInt32 at = 0;
    while (at < size) {
        // Too few bytes for a header count as a header running on into the next chunk, but only
        // after at least one whole token. A chunk too short for its first header gives 0.
        if (size - at < (old ? 4 : 8)) return at == 0 ? 0 : size;
        const UInt8* b = bytes + at;
        SInt32 consumed;
        if (old) {
            const UInt32 length = ReadBigEndian16(b + 2);
            if (length == 0xFFFF) {
                if (size - at < 8) return at == 0 ? 0 : size;
                const UInt32 wide = ReadBigEndian32(b + 4);
                // The wide length is checked before 4 is added, so the sum cannot overflow. Here
                // the header takes 8 bytes and the length counts 4 of them, which is why the token
                // fills wide + 4 bytes of the stream.
                if (wide >= UInt32(kLengthLimit) || !valid_length(SInt32(wide + 4))) return at;
                consumed = SInt32(wide + 4);
            } else {
                if (!valid_length(SInt32(length + 4))) return at;
                // An old length counts its 4-byte header: 12 means 12 bytes in the stream, 4 of
                // header and 8 of data. In the new form the same token would have length 16, and
                // that is the value tested.
                consumed = SInt32(length);
            }
        } else {
            consumed = SInt32(ReadBigEndian32(b + 4));
            if (ReadBigEndian16(b) >= UInt16(kTokenCount) || !valid_length(consumed)) return at;
        }
        // Compared by subtraction, so that at + consumed is not formed until it is known to fit.
        if (consumed > size - at) return size;
        at += consumed;
    }
    return size;
}

}  // namespace

bool stream_uses_old_headers(const UInt8* bytes, SInt32 size) {
    // Tokens are big-endian, so in the new form one below 256 starts with a 0 byte, which settles
    // the matter at once.
    if (!bytes || size < 1 || bytes[0] == 0) return false;
    // A token numbered 256 or above begins with a byte of 1 in the new form too, as an old
    // token 1 does: the form whose headers follow one another further is the stream's.
    const SInt32 reach = headers_reach(bytes, size, false);
    // A stream whose new-form headers reach the end is new, whatever the old reading would give;
    // otherwise a tie goes to the old form. Take 12 bytes starting 01 00 00 0C with zeros after:
    // the new form finds length 0 and stops at 0, the old one finds length 12 and reaches 12, so
    // the stream is old.
    return reach < size && reach <= headers_reach(bytes, size, true);
}

// Returns a channel the caller owns, or null with everything taken so far given back. It is not
// put into session_channels here. A given name is emptied first, so it holds no leftover text if
// opening fails early.
session_channel* session_init(short kind, short id, short use, unsigned char* name) {
    auto* c = new (std::nothrow) session_channel{};
    if (!c) return nullptr;
    c->kind = kind;
    if (name) name[0] = 0;
    if (kind == 1) {
        scr_file* f = GetSessionScriptFile();
        if (!f || !script_session_allocate(c, f)) {
            delete c;
            return nullptr;
        }
        bool ok;
        // An id and use of -1 together ask for a follower, which copies the background recording's
        // channel and fails when there is none. Any other pair plays the script numbered id.
        if (id == -1 && use == -1) {
            session_channel* writer = background_writer();
            ok = writer != nullptr;
            if (ok) script_session_clone_writer(c, writer);
        } else {
            ok = script_session_playinit(f, c, id, name);
        }
        if (!ok) {
            script_session_free_buffers(c);
            delete c;
            return nullptr;
        }
        return c;
    }
    choose_chunks(c, use);
    c->first_id = c->next_id = id;
    Handle h = load_stream_chunk(c->res_file, c->first_type, id, name);
    if (!h) {
        delete c;
        return nullptr;
    }
    const SInt32 size = SInt32(GetHandleSize(h));
    // The header form is judged once, from the first chunk, and holds for the whole stream; later
    // chunks may begin in the middle of a token and could not be judged.
    if (stream_uses_old_headers(reinterpret_cast<UInt8*>(*h), size)) c->flags |= kChannelOldHeaders;
    ++c->next_id;
    if (!stream_chunk_exists(c->res_file, c->next_type, c->next_id)) c->flags |= kChannelLastChunk;
    c->buffer = h;
    c->readable = c->room = c->capacity = size;
    c->cursor = *h;
    c->flags |= kChannelHoldsChunk;
    return c;
}

void session_term(session_channel* channel) {
    if (!channel) return;
    // Channels that read behind this one lose their pointer to it before it goes, or they would
    // follow freed memory.
    for (queue* q = session_channels.next; q != &session_channels; q = q->next) {
        auto* c = reinterpret_cast<session_channel*>(q);
        if (c->follower == channel) c->follower = nullptr;
    }
    if (channel->kind == 1) {
        // Without a first page buffer there is nothing to write and no use of the file to give
        // back. Otherwise the changed pages go out before the header, and both before the buffers
        // are freed.
        if (channel->page_buffers[0]) {
            script_session_flush_modified(channel);
            sync_script_file_header(channel->file, false);
            if (channel->file) --channel->file->use_count;
            script_session_free_buffers(channel);
        }
        return;
    }
    if (channel->buffer) DisposeHandle(channel->buffer);
    channel->buffer = nullptr;
    channel->cursor = nullptr;
    channel->readable = channel->room = 0;
}

// Deletes the channel object and nothing it holds, so a chunk handle or page buffers would leak
// without session_term before it. Null is allowed in both.
void session_free(session_channel* channel) { delete channel; }

// Gatherings nest: each remembers the one outside it and puts it back when it ends, so they must
// end in the reverse order of their start, as objects on the stack do. A fault counts in the
// innermost one.
StreamFaultGathering::StreamFaultGathering() : outer_(g_gathering) { g_gathering = this; }
StreamFaultGathering::~StreamFaultGathering() { g_gathering = outer_; }

void kill_all_sessions() {
    // The head is taken afresh each round because the queue shrinks. A channel is unlinked before
    // it is ended and deleted, so the list does not point at freed memory. Queued channels must
    // come from new.
    while (!emptyqueue(&session_channels)) {
        auto* c = reinterpret_cast<session_channel*>(session_channels.next);
        remqueue(&c->link);
        c->link = {nullptr, nullptr};
        session_term(c);
        session_free(c);
    }
}

// Returns 0 when done, 1 when the bytes run out or the arguments are unusable, and -1 for a header
// with a bad token or length. A null destination skips the item, though a header is still checked.
short session_get_bytes(session_channel* channel, char* destination, short count, short type) {
    if (!channel || count < 0) return 1;
    const bool oldHeader = type == kElementHeader && (channel->flags & kChannelOldHeaders);
    // For extended numbers, blocks and headers the type fixes the size in the stream and count is
    // ignored; for the other types count is the number of bytes.
    SInt32 streamBytes = count;
    if (type == kElementExtended) streamBytes = kExtendedBytes;
    if (type == kElementBlock) streamBytes = kBlockBytes;
    if (type == kElementHeader) streamBytes = oldHeader ? 4 : 8;
    UInt8 local[kBlockBytes];
    // These types are as long in memory as in the stream, so they are read straight into the
    // destination and reordered in place. The rest change size and pass through local, which is as
    // large as the largest of them, the block.
    const bool direct = type != kElementExtended && type != kElementBlock && type != kElementHeader;
    UInt8* raw = direct ? reinterpret_cast<UInt8*>(destination) : local;
    if (!read_raw(channel, raw, streamBytes)) return 1;

    if (type == kElementHeader) {
        token_header h{};
        if (oldHeader) {
            h.token = local[0];
            h.flags = local[1];
            UInt32 length = ReadBigEndian16(local + 2);
            // 0xFFFF says that the real length follows in 32 bits. Token and flags have been taken
            // out by now, so local can be used again.
            if (length == 0xFFFF) {
                if (!read_raw(channel, local, 4)) return 1;
                length = ReadBigEndian32(local);
            }
            // Old lengths count 4 bytes of header and the struct counts 8. An old 12 becomes 16,
            // and length - 8 gives the 8 bytes of data for either form.
            h.length = SInt32(length + 4);
        } else {
            h.token = SInt16(ReadBigEndian16(local));
            h.flags = SInt16(ReadBigEndian16(local + 2));
            h.length = SInt32(ReadBigEndian32(local + 4));
        }
        // The unsigned comparison also refuses negative tokens. The header's bytes have been used
        // up by then, and the destination is left untouched.
        if (UInt16(h.token) >= UInt16(kTokenCount)) {
            report("session_get_bytes: bad token type");
            return -1;
        }
        if (!valid_length(h.length)) {
            report("session_get_bytes: bad token length");
            return -1;
        }
        if (destination) std::memcpy(destination, &h, sizeof h);
        return 0;
    }
    if (!destination) return 0;
    switch (type) {
        case kElementExtended: {
            double v;
            SANE_2_double(reinterpret_cast<const SANE_double*>(local), &v);
            std::memcpy(destination, &v, sizeof v);
            break;
        }
        case kElementBlock:
            // The block's first four bytes are not passed on but set to 0. Number i moves from
            // offset 4 + 12 * i to 4 + 8 * i, so the last one, i = 32, goes from 388 to 260.
            std::memset(destination, 0, 4);
            for (int i = 0; i < 33; ++i) {
                double v;
                SANE_2_double(reinterpret_cast<const SANE_double*>(local + 4 + kExtendedBytes * i),
                              &v);
                std::memcpy(destination + 4 + 8 * i, &v, sizeof v);
            }
            break;
        case kElementShorts:
            // An odd byte at the end is not part of a pair and stays as it was read.
            for (int i = 0; i + 2 <= count; i += 2) {
                const UInt16 v = ReadBigEndian16(raw + i);
                std::memcpy(destination + i, &v, 2);
            }
            break;
        case kElementLongs:
        case kElementFixed:
        case kElementFraction:
            for (int i = 0; i + 4 <= count; i += 4) {
                const UInt32 v = ReadBigEndian32(raw + i);
                std::memcpy(destination + i, &v, 4);
            }
            break;
        default:
            break;
    }
    return 0;
}

short session_get_pstring(session_channel* channel, token_header* header, unsigned char* string) {
    if (!channel || !header || !string) return 1;
    // To be called right after the header was read. At most 256 bytes are kept, a length byte and
    // 255 characters, so string needs that much room; the rest is skipped to leave the channel at
    // the next token.
    const SInt32 data = header->length - 8;
    const SInt32 taken = data < 256 ? data : 256;
    string[0] = 0;
    if (taken > 0 && !read_raw(channel, string, taken)) return 1;
    if (data > taken && !read_raw(channel, nullptr, data - taken)) return 1;
    if (taken <= 0)
        string[0] = 0;
    else if (string[0] > taken - 1)
        string[0] = UInt8(taken - 1);
    return 0;
}

short session_get_pstring2(session_channel* channel, unsigned char* string) {
    if (!channel || !string) return 1;
    if (!read_raw(channel, string, 1)) return 1;
    // The length byte and its characters are padded to an even total. Length 5 reads 5 more bytes
    // and length 4 reads 5 as well, the last being padding, so both take 6. At most 256 bytes
    // reach string.
    const SInt32 rest = (string[0] & 1) ? string[0] : string[0] + 1;
    return read_raw(channel, string + 1, rest) ? 0 : 1;
}

bool skip_token(session_channel* channel, token_header* header) {
    if (!channel || !header) return false;
    // Counts from the end of the header, so it is right only while none of the token's data has
    // been read. A token without data succeeds at once.
    const SInt32 n = header->length - 8;
    return n <= 0 || read_raw(channel, nullptr, n);
}

bool token_has_data(const token_header* header, SInt32 bytes) {
    // A null header counts as too short and is reported in the same way.
    if (header && header->length - 8 >= bytes) return true;
    report("session_get_bytes: bad token length");
    return false;
}

short session_put_bytes(session_channel* channel, char* source, short count, short type) {
    // Channels that are not of kind 1 are read-only here: bytes meant for them are dropped, and
    // the result is 0 as for a write.
    if (!channel || channel->kind != 1 || !source) return 0;
    const std::vector<UInt8> bytes = token_stream_form(source, count, type);
    if (!bytes.empty()) script_session_put_bytes(channel, bytes.data(), short(bytes.size()));
    return 0;
}

long get_session_offset(session_channel* channel) {
    if (!channel) return 0;
    if (channel->kind == 1) return get_script_session_offset(channel);
    if (channel->kind != 0 || !channel->buffer) return 0;
    SInt32 chunk = channel->next_id - 1;
    SInt32 offset = SInt32(channel->cursor - *channel->buffer);
    // At the end of a chunk with another to come, the place is given as the start of the next one.
    if (channel->readable == 0 && !(channel->flags & kChannelLastChunk)) {
        chunk = channel->next_id;
        offset = 0;
    }
    // The chunk id fills the high 16 bits and the offset the low 16: chunk 129 at offset 20 gives
    // 129 * 65536 + 20 = 8454164.
    return long((UInt32(UInt16(chunk)) << 16) | UInt16(offset));
}

bool session_address(session_channel* channel, long position) {
    if (!channel) return false;
    if (channel->kind == 1) return script_session_address(channel, position);
    // Going through SInt16 brings negative chunk ids back. next_id is one past the chunk held, so
    // a place in that chunk needs a move of the cursor and no loading.
    const SInt16 chunk = SInt16(UInt32(position) >> 16);
    const SInt32 offset = SInt32(position & 0xFFFF);
    if (!channel->buffer || chunk != channel->next_id - 1) {
        channel->flags &= UInt16(~kChannelHoldsChunk);
        if (channel->buffer) DisposeHandle(channel->buffer);
        channel->buffer = nullptr;
        channel->cursor = nullptr;
        channel->readable = channel->room = 0;
        // The first chunk is stored under a type of its own, so going back to it needs that type,
        // not the one of the chunks that follow.
        const OSType type = chunk == channel->first_id ? channel->first_type : channel->next_type;
        channel->next_id = chunk;
        Handle h = load_stream_chunk(channel->res_file, type, chunk, nullptr);
        if (!h) {
            SysBeep(1);
            return false;
        }
        ++channel->next_id;
        if (stream_chunk_exists(channel->res_file, channel->next_type, channel->next_id))
            channel->flags &= UInt16(~kChannelLastChunk);
        else
            channel->flags |= kChannelLastChunk;
        channel->buffer = h;
        channel->flags |= kChannelHoldsChunk;
    }
    const SInt32 size = SInt32(GetHandleSize(channel->buffer));
    // An offset equal to the size is allowed: nothing is left to read there, and the next read
    // loads the following chunk, if any.
    if (offset > size) {
        SysBeep(1);
        return false;
    }
    channel->readable = size - offset;
    channel->room = channel->capacity - offset;
    channel->cursor = *channel->buffer + offset;
    return true;
}

// Unlike session_get_pstring, this gathers the field in a buffer of its own and copies just the
// length and the characters to name. False means an empty field or a failed read, and name is then
// the empty string.
bool session_get_pascal_string(session_channel* channel, const token_header* header, unsigned char* name) {
    name[0] = 0;
    const long field = header ? long(header->length) - 8 : 0;
    if (field < 1) return false;
    unsigned char buffer[256];
    const short take = short(field < 256 ? field : 256);
    if (session_get_bytes(channel, reinterpret_cast<char*>(buffer), take, kElementBytes)) return false;
    // The count is a short, so a long rest is skipped in parts: a field of 40000 bytes leaves
    // 39744 after the first 256, skipped as 32766 and 6978.
    for (long rest = field - take; rest > 0;) {
        const short part = short(rest > 32766 ? 32766 : rest);
        if (session_get_bytes(channel, nullptr, part, kElementBytes)) return false;
        rest -= part;
    }
    const int n = buffer[0] < take ? buffer[0] : take - 1;
    name[0] = static_cast<unsigned char>(n);
    std::memcpy(name + 1, buffer + 1, size_t(n));
    return true;
}
