/*
 * Cuts small records out of large malloc'd chunks and takes them back, with each chunk's free
 * space described by a ring of holes. vlralloc searches from the table's rove position, cuts from
 * the front of a hole that is big enough, and adds a chunk when none is. vlrfree finds the chunk
 * through the header in front of the record, then widens a neighbouring hole or links a new one in
 * address order. The table itself lives inside the first chunk's block, so that block must be
 * freed last.
 */
#include "effects/mosaic/VlrTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"

struct vlr_chunk;

// A descriptor lives in the chunk's holes array, not in the free space it describes, so a chunk
// can have at most hole_slots separate holes.
struct vlr_hole {
    vlr_hole* next;  // ring of the chunk's holes, address order
    vlr_hole* previous;
    long size;
    char* start;
};

struct vlr_tab {
    SInt32 chunk_size;
    SInt32 hole_slots;
    vlr_chunk* rove_chunk;
    vlr_hole* rove_hole;
    vlr_chunk* ring_first;  // the chunk ring holds chunks only
    vlr_chunk* ring_last;
    SInt32 chunks_allowed;
};

struct vlr_chunk {
    vlr_chunk* next;
    vlr_chunk* previous;
    vlr_hole* first_hole;
    vlr_hole* holes;   // hole_slots descriptors
    UInt8* used;       // bit i of byte i / 8, low bit first
    vlr_tab* table;
    void* block;
    char* space;
};

struct vlr_header {
    SInt32 use;
    SInt32 total;
    vlr_chunk* chunk;
};
static_assert(sizeof(vlr_header) == kVlrHeaderSize, "record header size");

namespace {

void (*g_report)(const char*) = nullptr;

void report(const char* text) {
    if (g_report) g_report(text);
}

long round_up(long v, long to) { return (v + to - 1) / to * to; }

// A whole multiple of 8 bytes, so the record space after the bitmap stays aligned: 100 slots need
// 13 bytes and get 16.
long bitmap_bytes(long slots) { return round_up((slots + 7) / 8, 8); }

bool memory_prep(long bytes) {
    // Tests and tools run without a tile store: nothing to make room in.
    return !RIP_pool() || RIP_memory_prep(UInt64(bytes));
}

vlr_hole* take_descriptor(vlr_chunk* c) {
    const long slots = c->table->hole_slots;
    for (long i = 0; i < slots; ++i) {
        if (!(c->used[i / 8] & (1u << (i % 8)))) {
            c->used[i / 8] = UInt8(c->used[i / 8] | (1u << (i % 8)));
            return &c->holes[i];
        }
    }
    return nullptr;
}

void release_descriptor(vlr_chunk* c, vlr_hole* h) {
    const long i = long(h - c->holes);
    c->used[i / 8] = UInt8(c->used[i / 8] & ~(1u << (i % 8)));
}

// Links h into the ring just before `before` (h alone when before is null).
void link_before(vlr_hole* h, vlr_hole* before) {
    if (!before) {
        h->next = h->previous = h;
        return;
    }
    h->next = before;
    h->previous = before->previous;
    before->previous->next = h;
    before->previous = h;
}

// One block holds, in order, the table (first chunk only), the chunk, its descriptors, their
// bitmap and the record space. Failure returns before anything is linked, so the table is left as
// it was.
vlr_chunk* add_chunk(vlr_tab* t, bool first) {
    const long head = first ? round_up(long(sizeof(vlr_tab)), 8) : 0;
    const long descriptors = long(sizeof(vlr_hole)) * t->hole_slots;
    const long bytes =
        head + long(sizeof(vlr_chunk)) + descriptors + bitmap_bytes(t->hole_slots) + t->chunk_size;
    if (!memory_prep(bytes)) return nullptr;
    char* block = static_cast<char*>(std::malloc(size_t(bytes)));
    if (!block) return nullptr;
    auto* c = reinterpret_cast<vlr_chunk*>(block + head);
    c->block = block;
    c->holes = reinterpret_cast<vlr_hole*>(c + 1);
    c->used = reinterpret_cast<UInt8*>(c->holes + t->hole_slots);
    std::memset(c->used, 0, size_t(bitmap_bytes(t->hole_slots)));
    c->space = reinterpret_cast<char*>(c->used) + bitmap_bytes(t->hole_slots);
    if (first) {
        // From here t is the copy in the block. The ring, rove and count writes below must reach
        // that copy, because the caller's proto is dropped.
        std::memcpy(block, t, sizeof(vlr_tab));
        t = reinterpret_cast<vlr_tab*>(block);
    }
    c->table = t;
    if (!t->ring_first) {
        c->next = c->previous = c;
        t->ring_first = t->ring_last = c;
    } else {
        // New chunks go in right after the first one, so ring_first never moves and the ring reads
        // first, newest, then older.
        vlr_chunk* after = t->ring_first;
        c->previous = after;
        c->next = after->next;
        after->next->previous = c;
        after->next = c;
        if (t->ring_last == after) t->ring_last = c;
    }
    c->used[0] = 1;
    vlr_hole* h = &c->holes[0];
    h->size = t->chunk_size;
    h->start = c->space;
    link_before(h, nullptr);
    c->first_hole = h;
    t->rove_chunk = c;
    t->rove_hole = h;
    --t->chunks_allowed;
    return c;
}

// Takes need bytes off the low end of h, which keeps its descriptor and its place in the ring. The
// next search starts at the hole before h.
void* cut(vlr_tab* t, vlr_chunk* c, vlr_hole* h, long need) {
    auto* r = reinterpret_cast<vlr_header*>(h->start);
    h->start += need;
    h->size -= need;
    r->use = 1;
    r->total = SInt32(need);
    r->chunk = c;
    t->rove_chunk = c;
    t->rove_hole = h->previous;
    return r + 1;
}

}  // namespace

void set_vlr_error_report(void (*r)(const char*)) { g_report = r; }

vlr_tab* init_vlrtab(long chunk_size, long hole_slots) {
    // The upper bound leaves room to round chunk_size up to 8 and still fit an SInt32.
    if (chunk_size <= kVlrHeaderSize || hole_slots < 1 || chunk_size > 0x7FFFFFF0 ||
        hole_slots > 0x100000)
        return nullptr;
    vlr_tab proto{};
    proto.chunk_size = SInt32(round_up(chunk_size, kVlrRecordAlignment));
    proto.hole_slots = SInt32(hole_slots);
    proto.chunks_allowed = 2147483647;
    vlr_chunk* c = add_chunk(&proto, true);
    return c ? c->table : nullptr;
}

void* vlralloc(vlr_tab* t, long size) {
    if (!t || size < 0) return nullptr;
    if (size > 0x7FFFFFF0 - kVlrHeaderSize) {
        report("Corrupt hole size in VLRALLOC");
        return nullptr;
    }
    // A 20-byte request becomes 24 + 16 = 40 bytes, and the search below then wants a hole of at
    // least 56.
    const long need = round_up(size, kVlrRecordAlignment) + kVlrHeaderSize;
    if (need >= t->chunk_size) {
        report("Corrupt hole size in VLRALLOC");
        return nullptr;
    }
    vlr_chunk* c = t->rove_chunk;
    vlr_hole* start = t->rove_hole;
    do {
        vlr_hole* h = start;
        do {
            // A hole is never used whole: its descriptor stays to take the next free.
            if (h->size >= need + 16) return cut(t, c, h, need);
            h = h->next;
        } while (h != start);
        c = c->next;
        start = c->first_hole;
    } while (c != t->rove_chunk);
    if (t->chunks_allowed <= 0) return nullptr;
    // In a fresh chunk need < chunk_size is enough. Both are multiples of 8, so its hole keeps at
    // least 8 bytes.
    vlr_chunk* fresh = add_chunk(t, false);
    if (!fresh) return nullptr;
    return cut(t, fresh, fresh->first_hole, need);
}

void vlrfree(vlr_tab* t, void* record) {
    if (!t || !record) return;
    auto* r = static_cast<vlr_header*>(record) - 1;
    vlr_chunk* c = r->chunk;
    if (!c || c->table != t) {
        report("Bad Table Address in VLRFREE");
        return;
    }
    if (--r->use > 0) return;
    char* begin = reinterpret_cast<char*>(r);
    const long total = r->total;
    char* end = begin + total;
    vlr_hole* h = c->first_hole;
    do {
        // Holes come in address order, so the first one at or past the record's end is its upper
        // neighbour. The hole below was already tested for touching on an earlier pass.
        if (end <= h->start) {
            if (end == h->start) {
                h->start = begin;
                h->size += total;
            } else if (vlr_hole* n = take_descriptor(c)) {
                n->start = begin;
                n->size = total;
                link_before(n, h);
                if (h == c->first_hole) c->first_hole = n;
            }
            return;
        }
        if (begin == h->start + h->size) {
            h->size += total;
            vlr_hole* next = h->next;
            // The record filled the gap between two holes: with holes at 60-100 and 140-200,
            // freeing 100-140 leaves one of 60-200. The first_hole test keeps the ring's wrap from
            // being taken for a higher neighbour.
            if (next != c->first_hole && next->start == end) {
                h->size += next->size;
                next->previous->next = next->next;
                next->next->previous = next->previous;
                release_descriptor(c, next);
                // The released descriptor may be handed out again, so the rove must not stay on
                // it.
                if (t->rove_hole == next) t->rove_hole = h;
            }
            return;
        }
        h = h->next;
    } while (h != c->first_hole);
    // Past every hole: a new last hole (without a descriptor the space stays unusable).
    if (vlr_hole* n = take_descriptor(c)) {
        n->start = begin;
        n->size = total;
        link_before(n, c->first_hole);
    }
}

void term_vlrtab(vlr_tab* t) {
    if (!t) return;
    vlr_chunk* first = t->ring_first;
    for (vlr_chunk* c = first->next; c != first;) {
        vlr_chunk* next = c->next;
        std::free(c->block);
        c = next;
    }
    std::free(first->block);  // holds the table
}

std::vector<std::vector<vlr_hole_view>> vlr_layout(const vlr_tab* t) {
    std::vector<std::vector<vlr_hole_view>> out;
    if (!t) return out;
    const vlr_chunk* c = t->ring_first;
    do {
        std::vector<vlr_hole_view> holes;
        const vlr_hole* h = c->first_hole;
        do {
            holes.push_back({long(h->start - c->space), h->size});
            h = h->next;
        } while (h != c->first_hole);
        out.push_back(holes);
        c = c->next;
    } while (c != t->ring_first);
    return out;
}

// Gives the offset of the record's header, not of its data, or -1 when its chunk is not in this
// ring. The index is not permanent: a later chunk joins at position 1 and pushes the others up.
long vlr_record_offset(const vlr_tab* t, const void* record, int* chunk) {
    const auto* r = static_cast<const vlr_header*>(record) - 1;
    int i = 0;
    const vlr_chunk* c = t->ring_first;
    while (c != r->chunk) {
        c = c->next;
        ++i;
        if (c == t->ring_first) return -1;
    }
    if (chunk) *chunk = i;
    return long(reinterpret_cast<const char*>(r) - c->space);
}

void vlr_set_chunks_allowed(vlr_tab* t, SInt32 allowed) {
    if (t) t->chunks_allowed = allowed;
}
