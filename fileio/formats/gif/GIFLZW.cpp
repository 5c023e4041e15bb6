#include "fileio/formats/gif/GIFLZW.h"

namespace {

constexpr int kCodes = 4096;
constexpr int kFullTable = 4094;
constexpr long kLeastRoom = 2000;
constexpr long kLongestString = 10000;

// ---- compressor -------------------------------------------------------------------------------

// The strings of the table are found by their prefix's code and last index: every string of the
// table is unique and its prefix is one of the table's, so that pair names the string. They sit
// in an open-addressed table whose slots of an older table are told apart by a stamp, so that a
// fresh table costs nothing.
constexpr int kSlotBits = 14;
constexpr UInt32 kSlotMask = (1u << kSlotBits) - 1;
struct Slot {
    UInt32 key = 0;  // (prefix code << 8) | last index
    UInt16 code = 0;
    UInt16 stamp = 0;
};

struct Encoder {
    Slot slots[1 << kSlotBits];
    UInt16 stamp = 0;
    long room = 0;
    int next_free = 0, width = 0, clear = 0;
    short bits = 0;
    int pending_length = 0, pending_code = 0;
    UInt32 accumulator = 0;
    int bits_used = 0;
    bool open = false;
};
Encoder g_enc;

inline UInt32 slot_of(UInt32 key) { return (key * 2654435761u) >> (32 - kSlotBits); }

void encode_init(short b) {
    Encoder& e = g_enc;
    if (++e.stamp == 0) {
        for (Slot& s : e.slots) s.stamp = 0;
        e.stamp = 1;
    }
    const int singles = 1 << b;
    e.room = kLZWStoreBytes - singles;
    e.next_free = singles + 2;
    e.width = b + 1;
    e.pending_length = 0;
}

struct Output {
    UInt8* at;
    long n = 0;
    void emit(int code) {
        Encoder& e = g_enc;
        e.accumulator |= UInt32(code) << e.bits_used;
        e.bits_used += e.width;
        while (e.bits_used >= 8) {
            at[n++] = UInt8(e.accumulator);
            e.accumulator >>= 8;
            e.bits_used -= 8;
        }
    }
};

// After a code that adds no entry the decompressor adds the entry this code completes: the
// width it reads the next code at follows that.
void widen_for_decoder() {
    Encoder& e = g_enc;
    if (e.next_free == (1 << e.width) && e.width < 12) ++e.width;
}

void flush_table(Output& out) {
    Encoder& e = g_enc;
    if (e.pending_length > 0) out.emit(e.pending_code);
    widen_for_decoder();
    out.emit(e.clear);
    encode_init(e.bits);
}

void end_stream(Output& out) {
    Encoder& e = g_enc;
    if (e.pending_length > 0) out.emit(e.pending_code);
    widen_for_decoder();
    out.emit(e.clear + 1);
    // Zero codes push the end code's last bits out as whole bytes.
    for (int i = 0; i < 5; ++i) out.emit(0);
    e.open = false;
}

bool table_full() { return g_enc.next_free >= kFullTable || g_enc.room < kLeastRoom; }

}  // namespace

long LZW_store_room() { return g_enc.room; }

bool LZW_compress(const UInt8* indices, long count, UInt8* out, long* out_length, short b,
                  bool first, bool last) {
    Encoder& e = g_enc;
    if (out_length) *out_length = 0;
    if (!out || !out_length || count < 0 || (count > 0 && !indices) || b < 2 || b > 8) return false;
    Output o{out};
    if (first) {
        e.bits = b;
        e.clear = 1 << b;
        encode_init(b);
        e.accumulator = UInt32(e.clear);
        e.bits_used = e.width;
        e.open = true;
    } else if (!e.open || e.bits != b) {
        return false;
    }
    if (table_full() && (count > 0 || !last)) flush_table(o);
    const UInt8 index_mask = UInt8(e.clear - 1);
    for (long i = 0; i < count; ++i) {
        const UInt8 x = indices[i] & index_mask;
        if (e.pending_length == 0) {
            e.pending_code = x;
            e.pending_length = 1;
            continue;
        }
        const int length = e.pending_length + 1;
        const UInt32 key = UInt32(e.pending_code) << 8 | x;
        UInt32 at = slot_of(key);
        while (e.slots[at].stamp == e.stamp && e.slots[at].key != key) at = (at + 1) & kSlotMask;
        if (e.slots[at].stamp == e.stamp) {
            e.pending_code = e.slots[at].code;
            e.pending_length = length;
            continue;
        }
        o.emit(e.pending_code);
        e.room -= length;
        if (length >= e.room || length > kLongestString) {
            e.open = false;
            *out_length = o.n;
            return false;
        }
        e.slots[at] = Slot{key, UInt16(e.next_free++), e.stamp};
        if (e.next_free == (1 << e.width) + 1 && e.width < 12) ++e.width;
        e.pending_length = 1;
        e.pending_code = x;
        if (table_full()) {
            if (i == count - 1 && last) break;
            flush_table(o);
        }
    }
    if (last) end_stream(o);
    *out_length = o.n;
    return true;
}

// ---- decompressor -----------------------------------------------------------------------------

namespace {

// Each string is its prefix's string and one index more, so the table holds only that.
struct Decoder {
    SInt16 prefix[kCodes];
    UInt8 suffix[kCodes];
    UInt8 first_index[kCodes];
    UInt16 length[kCodes];
    int next_free = 0, width = 0, clear = 0;
    UInt32 mask = 0;
    short bits = 0;
    UInt32 accumulator = 0;
    int bits_left = 0;
    int previous = -1;
    bool started = false, ended = false;
};
Decoder g_dec;

void decode_reset() {
    Decoder& d = g_dec;
    d.next_free = d.clear + 2;
    d.width = d.bits + 1;
    d.mask = (1u << d.width) - 1;
    d.previous = -1;
}

void decode_init(short b) {
    Decoder& d = g_dec;
    d.bits = b;
    d.clear = 1 << b;
    for (int i = 0; i < kCodes; ++i) {
        const bool single = i < d.clear;
        d.prefix[i] = -1;
        d.suffix[i] = single ? UInt8(i) : 0;
        d.first_index[i] = single ? UInt8(i) : 0;
        d.length[i] = single ? 1 : 0;
    }
    decode_reset();
    d.accumulator = 0;
    d.bits_left = 0;
    d.started = true;
    d.ended = false;
}

// The longest string the table can hold.
constexpr long kLeastOutputRoom = kCodes;

}  // namespace

bool LZW_uncompress(const UInt8** in, long* in_count, UInt8** out, long* out_room,
                    bool* more_data, short b, bool first) {
    Decoder& d = g_dec;
    if (!in || !in_count || !out || !out_room || !more_data) return false;
    if (first) {
        if (b < 1 || b > 8) return false;
        decode_init(b);
    } else if (!d.started || d.bits != b) {
        return false;
    }
    if (d.ended) {
        *more_data = false;
        return true;
    }
    while (*out_room >= kLeastOutputRoom) {
        while (d.bits_left < d.width) {
            if (*in_count <= 0 || !*in) return true;
            d.accumulator |= UInt32(**in) << d.bits_left;
            ++*in;
            --*in_count;
            d.bits_left += 8;
        }
        const int code = int(d.accumulator & d.mask);
        d.accumulator >>= d.width;
        d.bits_left -= d.width;
        if (code == d.clear) {
            decode_reset();
            continue;
        }
        if (code == d.clear + 1) {
            d.ended = true;
            *more_data = false;
            return true;
        }
        if (code > d.next_free) return false;
        if (d.previous < 0) {
            // With nothing before it only a single index can be decoded; a code that would
            // extend a previous string is passed over.
            if (code >= d.clear) continue;
            **out = UInt8(code);
            ++*out;
            --*out_room;
            d.previous = code;
            continue;
        }
        if (d.next_free < kCodes) {
            const int n = d.next_free++;
            d.prefix[n] = SInt16(d.previous);
            d.suffix[n] = code < n ? d.first_index[code] : d.first_index[d.previous];
            d.first_index[n] = d.first_index[d.previous];
            d.length[n] = UInt16(d.length[d.previous] + 1);
            if (d.next_free == (1 << d.width) && d.width < 12) {
                ++d.width;
                d.mask = (1u << d.width) - 1;
            }
        }
        const long length = d.length[code];
        UInt8* at = *out;
        int k = code;
        for (long p = length; p > 0 && k >= 0; k = d.prefix[k]) at[--p] = d.suffix[k];
        *out += length;
        *out_room -= length;
        d.previous = code;
    }
    return true;
}
