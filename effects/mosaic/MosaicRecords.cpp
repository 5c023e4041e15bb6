/*
 * Keeps a document's mosaic tiles and the attribute records they refer to in two circular queues
 * on the canvas. Tiles carry only an attribute index, and equal sets of values are meant to share
 * one record. Both lists can be packed into a big-endian handle, read back from either of two
 * layouts, copied whole, or scaled with the picture. Tile changes are noted as references in the
 * newest undo record, which must be open by then; playing that record turns it into its own redo.
 * install_mosaic hooks all this into the document and undo service tables.
 */
#include "effects/mosaic/MosaicRecords.h"

#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "effects/mosaic/VlrTable.h"
#include "platform/core/MacMemory.h"

SInt32 base_tile_width = 10 << 16, base_tile_height = 8 << 16, pressure_min_fraction = 0x8000,
       grout_width = 2 << 16;
SInt32 random_angle_spread = 0x4000, random_length_tolerance = 0x1000,
       random_width_tolerance = 0x1000, random_grout_tolerance = 0x5000;
short mosaic_tool = 1, slider_state = 1;
bool mosaic_first_use = true, respect_edge = false, point_start = false;
short maxval = 255, maxsat = 255, maxhue = 255;

namespace {

MosaicServices g_services;

// Two bytes of index and four for each value, so 34 holds only while there are eight values. Pack
// and unpack both count on it.
constexpr long kAttributeRecordSize = 34;
// Colour 4, attribute index 2, outline count 2, outset count 2; the points follow.
constexpr long kTileHeaderSize = 10;
// The older shape of a tile has no index: colour, all the values themselves, then the two counts.
constexpr long kLayout1TileHeaderSize = 4 + 4 * kMosaicValueCount + 4;
constexpr long kPointSize = 8;
constexpr short kMaxStoredPoints = 1000;

// A null next means the head was never set up, which differs from an empty list, whose head points
// at itself. Walking an unset head would follow null.
void make_list(queue* head) {
    if (!head->next) initqueue(head);
}

// The cast holds only while link is the first member of the record; the same goes for
// attributes_of.
mosaic_tile* tile_of(queue* q) { return reinterpret_cast<mosaic_tile*>(q); }
mosaic_attributes* attributes_of(queue* q) { return reinterpret_cast<mosaic_attributes*>(q); }

// The successor is fetched before f runs, so f may unlink or free the tile it is given, but not
// the one after it. The walk can't be stopped early; callers that are done set a flag and return
// at once.
template <typename F>
void each_tile(canvas* doc, F f) {
    make_list(&doc->mosaic_tiles);
    for (queue* q = doc->mosaic_tiles.next; q != &doc->mosaic_tiles;) {
        queue* next = q->next;
        f(tile_of(q));
        q = next;
    }
}

// Big-endian fields out.
struct writer {
    // No bounds are kept here: the buffer must have been sized exactly beforehand, as the first
    // pass of pack_mosaic_tiles does.
    UInt8* p;
    void u16(UInt32 v) {
        *p++ = UInt8(v >> 8);
        *p++ = UInt8(v);
    }
    void u32(UInt32 v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
};

// Big-endian fields in, never past the end.
struct reader {
    const UInt8* p;
    long size, at = 0;
    // Compared by subtraction so that a large n can't overflow at + n. The read methods don't
    // check by themselves; the caller asks here first for the whole piece it is about to read.
    bool has(long n) const { return n >= 0 && size - at >= n; }
    UInt32 u16() {
        const UInt32 v = UInt32(p[at]) << 8 | p[at + 1];
        at += 2;
        return v;
    }
    UInt32 u32() {
        // The high half is read in its own statement because the operands of | have no fixed order
        // of evaluation, and each u16 moves the position.
        const UInt32 hi = u16();
        return hi << 16 | u16();
    }
    SInt16 s16() { return SInt16(UInt16(u16())); }
    SInt32 s32() { return SInt32(u32()); }
};


void remove_and_free(mosaic_tile* t) {
    // Unlinked first, since the link lies inside the memory being freed.
    remqueue(&t->link);
    free_mosaic_tile(t);
}

bool is_attributes_record(queue* q) {
    // Records of the two lists differ in size; the table keeps each record's size.
    const auto* header = reinterpret_cast<const SInt32*>(reinterpret_cast<const char*>(q) - kVlrHeaderSize);
    // The table's sizes are rounded up to its alignment and include the header; with an alignment
    // of 16, a 40-byte record would count as 48 plus the header. The test tells the two kinds
    // apart only while their rounded sizes differ.
    const long rounded = (long(sizeof(mosaic_attributes)) + kVlrRecordAlignment - 1) /
                         kVlrRecordAlignment * kVlrRecordAlignment;
    return header[1] == rounded + kVlrHeaderSize;
}

// Reads one outline of count points; null (alert shown) without memory.
tile_boundary* read_outline(reader& r, short count) {
    tile_boundary* o = alloc_tile_boundary(count);
    if (!o) return nullptr;
    tb_point* p = tb_points(o);
    for (short k = 0; k < count; ++k) {
        p[k].x = r.s32();
        p[k].y = r.s32();
    }
    // The closing point is not stored in the data, so it is rebuilt here; the outline therefore
    // needs room for count + 1 points. The bounds aren't stored either and are computed next.
    p[count] = p[0];
    tile_boundary_bounds(o);
    return o;
}

// The meaning of value depends on the undo record's kind: a colour for recolouring, the tile's
// former predecessor for removal.
mosaic_tile_reference* new_reference(mosaic_tile* tile, uintptr_t value) {
    auto* ref = reinterpret_cast<mosaic_tile_reference*>(NewPtrClear(sizeof(mosaic_tile_reference)));
    if (!ref) return nullptr;
    ref->tile = tile;
    ref->value = value;
    return ref;
}

// Grows r by the tile's outline in whole pixels. Right and bottom are exclusive, hence the + 1: an
// outline from 2.5 to 7.25 covers 2 to 8. The clamps keep the results within a short, as 32767 + 1
// would not fit. While first is true r holds nothing yet and is replaced, so its initial zeros
// never join the union.
bool outline_bounds(mosaic_tile* t, Rect* r, bool* first) {
    if (!t->outline) return false;
    const tile_boundary* o = t->outline;
    const Rect b = {short(std::max<SInt32>(o->top >> 16, -32767)),
                    short(std::max<SInt32>(o->left >> 16, -32767)),
                    short(std::min<SInt32>((o->bottom >> 16) + 1, 32767)),
                    short(std::min<SInt32>((o->right >> 16) + 1, 32767))};
    if (*first) {
        *r = b;
        *first = false;
    } else {
        r->top = std::min(r->top, b.top);
        r->left = std::min(r->left, b.left);
        r->bottom = std::max(r->bottom, b.bottom);
        r->right = std::max(r->right, b.right);
    }
    return true;
}

void rerender(canvas* doc, const Rect* r) {
    if (g_services.rerender) g_services.rerender(doc, r);
}

}  // namespace

void install_mosaic_services(const MosaicServices* s) { g_services = s ? *s : MosaicServices{}; }
const MosaicServices& mosaic_services() { return g_services; }

mosaic_tile* alloc_mosaic_tile() {
    auto* t = static_cast<mosaic_tile*>(vlralloc(mostab, sizeof(mosaic_tile)));
    // Zeroed so that a tile whose outlines are not read yet can already be passed to
    // free_mosaic_tile.
    if (t) std::memset(static_cast<void*>(t), 0, sizeof(mosaic_tile));
    return t;
}

// Does not unlink: a tile still in a list must be taken out before this.
void free_mosaic_tile(mosaic_tile* t) {
    if (!t) return;
    free_tile_boundary(t->outline);
    free_tile_boundary(t->outset);
    t->outline = t->outset = nullptr;
    vlrfree(mostab, t);
}

// Unlike a tile, the record comes back uncleared; callers clear it or assign it whole before use.
mosaic_attributes* alloc_mosaic_attributes() {
    return static_cast<mosaic_attributes*>(vlralloc(mostab, sizeof(mosaic_attributes)));
}

void free_mosaic_attributes(mosaic_attributes* a) {
    if (a) vlrfree(mostab, a);
}

// Takes a record of either list, told apart by the size in its table header. Only records from
// mostab may come here; undo references are allocated another way and have no such header.
void free_mosaic_record(queue* q) {
    if (!q) return;
    if (is_attributes_record(q))
        free_mosaic_attributes(attributes_of(q));
    else
        free_mosaic_tile(tile_of(q));
}

// Returns the index of a record with exactly these values, or appends one numbered one above the
// largest in use. An empty list gives 1; indexes 1 and 4 give 5, gaps not being refilled. -1 means
// no memory.
long assign_mosaic_attributes_index(canvas* doc, const SInt32 values[kMosaicValueCount]) {
    make_list(&doc->mosaic_attributes);
    short largest = 0;
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next) {
        mosaic_attributes* a = attributes_of(q);
        if (std::equal(values, values + kMosaicValueCount, a->values)) return a->index;
        largest = std::max(largest, a->index);
    }
    mosaic_attributes* a = alloc_mosaic_attributes();
    if (!a) return -1;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->index = SInt16(largest + 1);
    std::copy(values, values + kMosaicValueCount, a->values);
    insqueue(doc->mosaic_attributes.previous, &a->link);
    return a->index;
}

mosaic_attributes* get_mosaic_attributes(short index) {
    // The search runs in the main buffer's list, so an index taken from a tile of another document
    // would be looked up in the wrong place.
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->mosaic_attributes.next) return nullptr;
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next)
        if (attributes_of(q)->index == index) return attributes_of(q);
    return nullptr;
}

mosaic_tile* pick_tile(canvas* doc, SInt32 x, SInt32 y) {
    mosaic_tile* found = nullptr;
    each_tile(doc, [&](mosaic_tile* t) {
        const tile_boundary* o = t->outline;
        if (found || !o) return;
        // The bounds are a cheap test before the exact one. Where tiles overlap, the one earliest
        // in the list wins.
        if (x >= o->left && x <= o->right && y >= o->top && y <= o->bottom &&
            pt_in_tile_boundary(x, y, o))
            found = t;
    });
    return found;
}

long get_tile_count(canvas* doc) {
    long n = 0;
    each_tile(doc, [&](mosaic_tile*) { ++n; });
    return n;
}

Handle pack_mosaic_tiles(canvas* doc) {
    make_list(&doc->mosaic_tiles);
    make_list(&doc->mosaic_attributes);
    long tiles = 0, attributes = 0;
    // Marker 2, attribute count 2, tile count 4. One attribute record and one tile with four
    // points in each outline come to 8 + 34 + 10 + 64 = 116 bytes. Any change to what is written
    // below must be matched in this sum.
    long size = 8;
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next)
        ++attributes;
    size += kAttributeRecordSize * attributes;
    each_tile(doc, [&](mosaic_tile* t) {
        ++tiles;
        const long p = t->outline ? t->outline->count : 0, o = t->outset ? t->outset->count : 0;
        size += kTileHeaderSize + kPointSize * (p + o);
    });
    if (RIP_pool() && !RIP_memory_prep(UInt64(size))) return nullptr;
    Handle h = NewHandle(size);
    if (!h) return nullptr;
    writer w{reinterpret_cast<UInt8*>(*h)};
    // 0xFFFE marks the layout with a shared attribute table. It is the only one written; 0xFFFF is
    // still read.
    w.u16(0xFFFE);
    w.u16(UInt16(attributes));
    w.u32(UInt32(tiles));
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next) {
        const mosaic_attributes* a = attributes_of(q);
        w.u16(UInt16(a->index));
        for (SInt32 v : a->values) w.u32(UInt32(v));
    }
    each_tile(doc, [&](mosaic_tile* t) {
        w.u32(t->colour);
        w.u16(UInt16(t->attributes));
        w.u16(UInt16(t->outline ? t->outline->count : 0));
        w.u16(UInt16(t->outset ? t->outset->count : 0));
        for (const tile_boundary* o : {t->outline, t->outset}) {
            if (!o) continue;
            const tb_point* p = tb_points(o);
            for (long k = 0; k < o->count; ++k) {
                w.u32(UInt32(p[k].x));
                w.u32(UInt32(p[k].y));
            }
        }
    });
    return h;
}

// False means an unknown marker, data too short for its counts, or a stop asked for by the
// progress service. Later damage or lack of memory still returns true, and the tiles read up to
// then stay in the document.
bool unpack_mosaic_tiles(canvas* doc, Handle data, long position) {
    if (!doc || !data || !*data) return false;
    make_list(&doc->mosaic_tiles);
    make_list(&doc->mosaic_attributes);
    reader r{reinterpret_cast<const UInt8*>(*data), long(GetHandleSize(data))};
    if (!r.has(2)) {
        mosaic_alert(kDamagedMosaicAlert);
        return false;
    }
    const UInt32 marker = r.u16();
    if (marker != 0xFFFF && marker != 0xFFFE) {
        mosaic_alert(kDamagedMosaicAlert);
        return false;
    }
    const bool layout1 = marker == 0xFFFF;
    long tiles = 0;
    if (layout1) {
        if (!r.has(4)) {
            mosaic_alert(kDamagedMosaicAlert);
            return false;
        }
        tiles = r.s32();
    } else {
        if (!r.has(6)) {
            mosaic_alert(kDamagedMosaicAlert);
            return false;
        }
        const long attributes = r.s16();
        tiles = r.s32();
        // A count the data cannot hold is refused before anything is made of it.
        if (attributes < 0 || !r.has(attributes * kAttributeRecordSize)) {
            mosaic_alert(kDamagedMosaicAlert);
            return true;
        }
        for (long k = 0; k < attributes; ++k) {
            mosaic_attributes* a = alloc_mosaic_attributes();
            if (!a) {
                mosaic_alert(kMosaicMemoryAlert);
                return true;
            }
            std::memset(static_cast<void*>(a), 0, sizeof *a);
            a->index = r.s16();
            for (SInt32& v : a->values) v = r.s32();
            insqueue(doc->mosaic_attributes.previous, &a->link);
        }
    }
    for (long k = 0; k < tiles; ++k) {
        // A true answer ends the reading at once; tiles already linked remain in the list for the
        // caller to deal with.
        if (g_services.read_progress && g_services.read_progress(position + r.at)) return false;
        if (!r.has(layout1 ? kLayout1TileHeaderSize : kTileHeaderSize)) {
            mosaic_alert(kDamagedMosaicAlert);
            break;
        }
        mosaic_tile* t = alloc_mosaic_tile();
        if (!t) break;
        // Linked before its fields are read, so each failure from here on has to go through
        // remove_and_free.
        insqueue(doc->mosaic_tiles.previous, &t->link);
        t->colour = r.u32();
        if (layout1) {
            SInt32 values[kMosaicValueCount];
            for (SInt32& v : values) v = r.s32();
            // Here every tile brings its own values; tiles with equal ones end up sharing one
            // record.
            const long index = assign_mosaic_attributes_index(doc, values);
            if (index < 0) {
                mosaic_alert(kMosaicMemoryAlert);
                remove_and_free(t);
                break;
            }
            t->attributes = SInt16(index);
        } else {
            t->attributes = r.s16();
        }
        const short p = r.s16(), q = r.s16();
        // Both counts are checked, and room for all their points at once, because read_outline
        // reads unchecked. Counts of 4 and 4 need 64 bytes.
        if (p < 2 || p > kMaxStoredPoints || q < 1 || q > kMaxStoredPoints ||
            !r.has(kPointSize * (long(p) + q))) {
            mosaic_alert(kDamagedMosaicAlert);
            remove_and_free(t);
            break;
        }
        t->outline = read_outline(r, p);
        t->outset = t->outline ? read_outline(r, q) : nullptr;
        if (!t->outline || !t->outset) {
            mosaic_alert(kMosaicMemoryAlert);
            remove_and_free(t);
            break;
        }
    }
    // Reached after a break as well, so a partly read mosaic also gets its coverage plane.
    if (!emptyqueue(&doc->mosaic_tiles)) alloc_mosaic_coverage(doc);
    return true;
}

bool copy_mosaic_lists(canvas* doc, queue* tiles, queue* attributes) {
    make_list(&doc->mosaic_tiles);
    make_list(&doc->mosaic_attributes);
    make_list(tiles);
    make_list(attributes);
    // Empties both target lists completely, so they should hold nothing when the function is
    // called. It returns false to let the failing paths return its result directly.
    auto undo = [&] {
        while (!emptyqueue(tiles)) {
            queue* q = tiles->next;
            remqueue(q);
            free_mosaic_tile(tile_of(q));
        }
        while (!emptyqueue(attributes)) {
            queue* q = attributes->next;
            remqueue(q);
            free_mosaic_attributes(attributes_of(q));
        }
        return false;
    };
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next) {
        mosaic_attributes* a = alloc_mosaic_attributes();
        if (!a) return undo();
        *a = *attributes_of(q);
        // The assignment also copied the source record's link; insqueue must come after it to set
        // the link for the new list.
        insqueue(attributes->previous, &a->link);
    }
    bool ok = true;
    each_tile(doc, [&](mosaic_tile* t) {
        if (!ok) return;
        mosaic_tile* c = alloc_mosaic_tile();
        if (!c) {
            ok = false;
            return;
        }
        // Linked before the outlines are copied, so that a half-copied tile is found and freed by
        // undo.
        insqueue(tiles->previous, &c->link);
        c->colour = t->colour;
        c->attributes = t->attributes;
        c->flags = t->flags;
        c->outline = t->outline ? copy_tile_boundary(t->outline) : nullptr;
        c->outset = t->outset ? copy_tile_boundary(t->outset) : nullptr;
        if ((t->outline && !c->outline) || (t->outset && !c->outset)) ok = false;
    });
    return ok || undo();
}

void resize_mosaic_tiles(canvas* doc, short old_height, short old_width, short new_height,
                         short new_width) {
    if (!doc || old_height <= 0 || old_width <= 0) return;
    // 16.16 factors: a width going from 200 to 300 gives 0x18000, and a value of 10 << 16 becomes
    // 15 << 16. The product is formed in double because it would overflow 32 bits.
    const SInt32 fx = ZFixRatio(new_width, old_width), fy = ZFixRatio(new_height, old_height);
    auto scale = [](SInt32 v, SInt32 f) { return truncInt(double(v) * double(f) / 65536.0); };
    make_list(&doc->mosaic_attributes);
    for (queue* q = doc->mosaic_attributes.next; q != &doc->mosaic_attributes; q = q->next) {
        SInt32* v = attributes_of(q)->values;
        // Only these three values follow the picture, all by the horizontal factor; the others
        // stay. Indexes don't change, so tiles keep their records.
        for (int k : {0, 1, 3}) v[k] = scale(v[k], fx);
    }
    each_tile(doc, [&](mosaic_tile* t) {
        for (tile_boundary* o : {t->outline, t->outset}) {
            if (!o) continue;
            scale_tile_boundary(o, fx, fy);
            tile_boundary_bounds(o);
        }
    });
    // The coverage plane was made for the old size.
    if (doc->xd.valid()) {
        // Released first, because alloc_mosaic_coverage accepts any plane that is already valid.
        // The new one takes its size from doc, whose width and height must be the new ones by now.
        doc->xd.release();
        if (!emptyqueue(&doc->mosaic_tiles)) alloc_mosaic_coverage(doc);
    }
}

bool alloc_mosaic_coverage(canvas* doc) {
    // A document without a colour plane has no picture for the tiles to cover.
    if (!doc || !doc->pd.valid()) return false;
    if (doc->xd.valid()) return true;
    if (AllocationRefused("mosaic coverage")) return false;
    picture_database::new_database(doc->xd, doc, doc->width, doc->height, 0xFF000000u,
                                   doc->pd->GetType(), false,
                                   0, 0);
    return doc->xd.valid();
}

bool open_mosaic_start_undo(canvas* doc) {
    if (!doc || !init_other_undo(doc, kUndoMosaicStarted, kMosaicStartedToken, false)) return false;
    Rect whole = {0, 0, doc->height, doc->width};
    background_undo_save(doc, &whole, false);
    return true;
}

namespace {

// A reference appended to the newest record of doc.
bool note(canvas* doc, mosaic_tile* tile, uintptr_t value) {
    // The reference goes to whichever undo record is newest, so the right one must be opened
    // before any tile is noted. It points at the tile itself, which must stay allocated as long as
    // the record may be played.
    undo_stack_entry* e = doc ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e || !tile) return false;
    mosaic_tile_reference* ref = new_reference(tile, value);
    if (!ref) return false;
    if (!e->mosaic_tiles.next) initqueue(&e->mosaic_tiles);
    insqueue(e->mosaic_tiles.previous, &ref->link);
    return true;
}

}  // namespace

bool note_mosaic_tile(canvas* doc, mosaic_tile* tile) { return note(doc, tile, 0); }

bool note_mosaic_colour(canvas* doc, mosaic_tile* tile, UInt32 previous) {
    return note(doc, tile, previous);
}

bool remove_mosaic_tile_for_undo(canvas* doc, mosaic_tile* tile) {
    // The predecessor has to be noted while the tile is still linked. If noting fails, the tile
    // stays in the list. The tile is not freed, as undo puts this same one back.
    if (!tile || !note(doc, tile, uintptr_t(tile->link.previous))) return false;
    remqueue(&tile->link);
    return true;
}

// Each pass swaps what the record holds with what the document holds and flips its direction, so
// the same call serves undo and redo.
void perform_mosaic_undo(undo_stack_entry* e, canvas* doc) {
    if (!e || !doc) return;
    if (e->kind == kUndoMosaicGrout) {
        rerender(doc, nullptr);
        return;
    }
    if (!e->mosaic_tiles.next) initqueue(&e->mosaic_tiles);
    make_list(&doc->mosaic_tiles);
    queue* head = &e->mosaic_tiles;
    Rect area = {0, 0, 0, 0};
    bool first = true;
    switch (e->kind) {
        case kUndoMosaicLaid:
            for (queue* q = head->next; q != head; q = q->next) {
                auto* ref = reinterpret_cast<mosaic_tile_reference*>(q);
                // The predecessor is noted at the moment of removal, with earlier tiles of the
                // record already gone. From A B C, removing B and then C notes A for both.
                ref->value = uintptr_t(ref->tile->link.previous);
                remqueue(&ref->tile->link);
                outline_bounds(ref->tile, &area, &first);
            }
            e->kind = kUndoMosaicRemoved;
            break;
        case kUndoMosaicRemoved:
            // Backwards, undoing the last removal first, so that each noted predecessor is in the
            // list again when needed. With A noted for both B and C, C goes in after A, then B
            // after A, giving A B C; forwards would give A C B.
            for (queue* q = head->previous; q != head; q = q->previous) {
                auto* ref = reinterpret_cast<mosaic_tile_reference*>(q);
                auto* before = reinterpret_cast<queue*>(ref->value);
                insqueue(before ? before : doc->mosaic_tiles.previous, &ref->tile->link);
                outline_bounds(ref->tile, &area, &first);
            }
            e->kind = kUndoMosaicLaid;
            break;
        case kUndoMosaicRecoloured: {
            // A tile changed twice is listed twice: undo walks back to its oldest colour, redo
            // forward to its newest. The record remembers which way it goes next.
            const bool redo = e->saved_short_c != 0;
            for (queue* q = redo ? head->next : head->previous; q != head;
                 q = redo ? q->next : q->previous) {
                auto* ref = reinterpret_cast<mosaic_tile_reference*>(q);
                // Swapping keeps the chain whole. For red to green to blue the references hold red
                // and green; undo leaves the tile red and the references green and blue, and redo
                // walks forward through them to blue.
                const UInt32 c = ref->tile->colour;
                ref->tile->colour = UInt32(ref->value);
                ref->value = c;
                outline_bounds(ref->tile, &area, &first);
            }
            e->saved_short_c = redo ? 0 : 1;
            break;
        }
        default:
            return;
    }
    // Repainted only after the lists and colours have changed, and not at all when no tile had an
    // outline.
    if (!first) rerender(doc, &area);
}

void fill_mosaic_document_services(DocumentServices& d) {
    d.free_mosaic_record = free_mosaic_record;
    d.pack_mosaic_tiles = pack_mosaic_tiles;
    d.unpack_mosaic_tiles = unpack_mosaic_tiles;
    d.copy_mosaic_lists = copy_mosaic_lists;
    d.resize_mosaic_tiles = resize_mosaic_tiles;
}

void mosaic_alert(short number) {
    if (document_services().stop_alert) document_services().stop_alert(number);
}

void install_mosaic() {
    init_mosaic_allocation();
    // The tables are read, altered and installed again, so that entries set by others survive.
    DocumentServices d = document_services();
    fill_mosaic_document_services(d);
    install_document_services(&d);
    UndoServices u = undo_services();
    u.mosaic_undo = perform_mosaic_undo;
    install_undo_services(&u);
}
