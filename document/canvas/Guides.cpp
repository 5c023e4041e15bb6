/*
 * Keeps a document's guides in two circular linked lists, one per orientation, sorted by ascending
 * position, and converts them and the ruler settings to and from fixed-size byte records. The list
 * head is a sentinel inside the guide record and is set up on first access, so code that walks a
 * list directly first tests its next link for null. Packing walks each list backwards, which lets
 * unpacking rebuild the order by inserting at the head.
 */
#include "document/canvas/Guides.h"

#include <cstring>
#include <new>

#include "document/canvas/Canvas.h"

namespace {

queue* ready(queue* list) {
    // A null next link marks a head not yet set up; initialising it again later would lose the
    // guides linked to it.
    if (!list->next) initqueue(list);
    return list;
}

// Memory order: the resource byte-order flippers make the fields big-endian in the file.
void put32(UInt8* p, UInt32 v) { std::memcpy(p, &v, 4); }
// Copied bytewise because the 32-bit fields sit at offsets 2 and 6 of a record, which need not be
// aligned.
UInt32 get32(const UInt8* p) {
    UInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

queue* guide_list(canvas* c, bool vertical) {
    if (!c || !c->guide_info) return nullptr;
    return ready(vertical ? &c->guide_info->vertical : &c->guide_info->horizontal);
}

void insert_guide_sorted(queue* list, guide_entry* g) {
    queue* after = list;
    // Passes guides of equal position too, so a new guide lands after its equals: 20 put into 10,
    // 20, 30 goes between 20 and 30.
    for (queue* q = list->next; q != list && guide_of(q)->position <= g->position; q = q->next)
        after = q;
    insqueue(after, &g->link);
}

bool add_guide_direct(canvas* c, Fixed position, bool vertical) {
    queue* list = guide_list(c, vertical);
    if (!list) return false;
    auto* g = new (std::nothrow) guide_entry;
    if (!g) return false;
    g->position = position;
    insert_guide_sorted(list, g);
    return true;
}

void delete_guide(guide_entry* g) {
    if (!g) return;
    // A guide with null links was never put in a list and is simply freed.
    if (g->link.next) remqueue(&g->link);
    delete g;
}

void free_guides(guide_info_record* g) {
    if (!g) return;
    for (queue* list : {&g->vertical, &g->horizontal}) {
        if (!list->next) continue;
        while (!emptyqueue(list)) delete_guide(guide_of(list->next));
    }
}

size_t count_guides(const guide_info_record* g) {
    if (!g) return 0;
    size_t n = 0;
    for (const queue* list : {&g->vertical, &g->horizontal}) {
        if (!list->next) continue;
        for (const queue* q = list->next; q != list; q = q->next) ++n;
    }
    return n;
}

std::vector<UInt8> pack_guides(const canvas* c) {
    std::vector<UInt8> out;
    if (!c || !c->guide_info) return out;
    out.reserve(count_guides(c->guide_info) * kPackedGuideSize);
    for (bool vertical : {true, false}) {
        const queue* list = vertical ? &c->guide_info->vertical : &c->guide_info->horizontal;
        if (!list->next) continue;
        // Starts at the tail, so the largest position is written first; the loop ends on returning
        // to the head.
        for (const queue* q = list->previous; q != list; q = q->previous) {
            const guide_entry* g = guide_of(q);
            // Zeroed first, so bytes 1 and 11, which hold no field, are always written as 0.
            UInt8 r[kPackedGuideSize] = {};
            r[0] = vertical ? 1 : 0;
            put32(r + 2, UInt32(g->position));
            put32(r + 6, g->colour);
            r[10] = g->locked ? 1 : 0;
            out.insert(out.end(), r, r + kPackedGuideSize);
        }
    }
    return out;
}

bool unpack_guides(canvas* c, const UInt8* data, size_t size) {
    if (!c || !c->guide_info) return false;
    if (size && !data) return false;
    // The whole records are read; a stray tail after them is left, and told of.
    const size_t whole = size - size % kPackedGuideSize;
    // With 30 bytes, two records are read and the last 6 make the result false.
    for (size_t at = 0; at < whole; at += kPackedGuideSize) {
        const UInt8* r = data + at;
        auto* g = new (std::nothrow) guide_entry;
        if (!g) return false;  // the guides made so far stay
        g->position = Fixed(get32(r + 2));
        g->colour = get32(r + 6) & 0x00FFFFFFu;
        g->locked = r[10] ? 1 : 0;
        // Written largest first, so putting each at the head yields ascending lists; a record
        // out of order is placed where it belongs instead, so the lists stay sorted.
        queue* list = guide_list(c, r[0] != 0);
        // Equal positions also go to the head, which restores their order from before packing,
        // since the later of two equals was written first.
        if (list->next == list || guide_of(list->next)->position >= g->position)
            insqueue(list, &g->link);
        else
            insert_guide_sorted(list, g);
    }
    return whole == size;
}

std::vector<UInt8> pack_ruler_guide_prefs(const canvas* c) {
    // The result always has the full length; the bytes of an absent ruler or guide record stay 0.
    std::vector<UInt8> r(kPackedRulerSize, 0);
    if (!c) return r;
    if (const ruler_info_record* ri = c->ruler_info) {
        r[0] = ri->shown ? 1 : 0;
        r[1] = ri->option ? 1 : 0;
        std::memcpy(&r[2], &ri->unit, 2);
        put32(&r[4], UInt32(ri->values[0]));
        put32(&r[8], UInt32(ri->values[1]));
    }
    if (const guide_info_record* gi = c->guide_info) {
        r[12] = gi->shown ? 1 : 0;
        r[13] = gi->option ? 1 : 0;
    }
    return r;
}

bool unpack_ruler_guide_prefs(canvas* c, const UInt8* r, size_t size) {
    // A ruler record is required, whereas the guide settings are skipped if the document has no
    // guide record.
    if (!c || !c->ruler_info || size != kPackedRulerSize || !r) return false;
    ruler_info_record* ri = c->ruler_info;
    ri->shown = r[0] ? 1 : 0;
    ri->option = r[1] ? 1 : 0;
    std::memcpy(&ri->unit, &r[2], 2);
    ri->values[0] = SInt32(get32(&r[4]));
    ri->values[1] = SInt32(get32(&r[8]));
    if (c->guide_info) {
        c->guide_info->shown = r[12] ? 1 : 0;
        c->guide_info->option = r[13] ? 1 : 0;
    }
    return true;
}
