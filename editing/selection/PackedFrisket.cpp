/*
 * Converts paths and their nested holes to and from one big-endian block: a code word, a count, a
 * table of record offsets, then the records, each followed by its children. Packing goes over the
 * same paths twice, to measure and then to write, so calculate_packed_frisket_size and
 * pack_frisket must agree to the byte. Offsets count from the start of the block, not of the
 * record. Reading goes through Reader, which builds a path and its children by recursion; one bad
 * record refuses the whole block, and unpack_frisket_block adds nothing to the caller's list until
 * all records have been read.
 */
#include "editing/selection/PackedFrisket.h"

#include <cstring>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/system/Sound.h"

namespace {

constexpr long kRecordFixed = 28;  // P, points offset, C word and the four words at G
constexpr long kShortFixed = 12;
constexpr long kCptBytes = 28;
// These bits of the C word lie just above the child count; a record with one of them set is
// refused.
constexpr UInt32 kUnusedBits = 0x001F0000;
constexpr UInt32 kChildCountMask = 0x0000FFFF;

struct FlagBit {
    UInt32 packed;
    UInt16 flag;
};
// Used in both directions, by pack_frisket and by Reader::record, so a flag added here is both
// stored and restored. The named, open and group bits are handled apart, as they come from other
// fields of the path.
constexpr FlagBit kFlagBits[] = {
    {kPackedInverted, kFrisketInverted},
    {kPackedBezierClosed, kFrisketBezierClosed},
    {kPackedControlPoints, kFrisketControlPoints},
    {kPackedRendered, kFrisketRendered},
    {kPackedRepresentative, kFrisketRepresentative},
    {kPackedWinding, kFrisketWinding},
    {kPackedNoHit, kFrisketNoHit},
    {kPacked0200, kFrisketKept0200},
};

bool hasPoints(const frisket* f) { return f->points && f->point_count > 0; }
bool hasCpts(const frisket* f) { return f->cpts && f->cpt_count > 0; }
// Paths with nothing to store are left out of a block.
bool packable(const frisket* f) { return f->group || hasPoints(f) || hasCpts(f); }

// Counting, measuring and writing children all go through this filter; that keeps the child count
// equal to the number of offset slots filled. A list whose next is null was not initialised and
// counts as empty.
template <class F>
void eachPackable(const queue* list, F f) {
    if (!list->next) return;
    for (const queue* q = list->next; q != list; q = q->next)
        if (packable(frisket_of(const_cast<queue*>(q)))) f(frisket_of(const_cast<queue*>(q)));
}

long childCount(const frisket* f) {
    long n = 0;
    eachPackable(&f->holes, [&](const frisket*) { ++n; });
    return n;
}

// Length byte plus characters, rounded up to a multiple of 4 so that the following words stay
// aligned: 3 characters take 4 bytes, 5 take 8. An empty name takes none.
long nameArea(const frisket* f) {
    const long L = f->name[0] > kFrisketNameLength ? kFrisketNameLength : f->name[0];
    return L ? (L + 1 + 3) & ~3L : 0;
}

// Counts the closing point, which repeats the first, so a path of 4 points stores 5. With
// omit_points a path that has control points stores none, and the reader rebuilds them from the
// curve. Groups store neither kind, and the reader refuses a group that has either.
long storedPoints(const frisket* f, bool omit_points) {
    if (f->group || !hasPoints(f) || (omit_points && f->cpts)) return 0;
    return f->point_count + 1;
}

long storedCpts(const frisket* f) { return f->group || !f->cpts ? 0 : f->cpt_count; }

// Leaves the children's records out, though not their offset slots. A path with a 4-letter name, 4
// points, no control points and no holes takes 28 + 8 + 40 = 76 bytes.
long ownSize(const frisket* f, bool omit_points) {
    return kRecordFixed + 4 * childCount(f) + nameArea(f) + kCptBytes * storedCpts(f) +
           8 * storedPoints(f, omit_points);
}

void put(char*& at, UInt32 v) {
    WriteBigEndian32(at, v);
    at += 4;
}

// Flattens a path whose curve is current; with restore its flags are put back afterwards.
void flattenCurrentCurve(frisket* f, bool restore) {
    if (!(f->flags & kFrisketControlPoints) || !hasCpts(f)) return;
    const UInt16 flags = f->flags;
    bezier_to_frisket(f);
    frisket_bounds(f);
    if (restore) f->flags = flags;
}

Handle newBlock(long size) { return size > 0 ? NewHandle(size) : nullptr; }

// The reader: every position is checked against the block before it is read.
class Reader {
public:
    Reader(const char* block, long size) : b_(reinterpret_cast<const UInt8*>(block)), size_(size) {}

    // Compares against the room left instead of adding at and bytes, so a huge count cannot
    // overflow the sum and pass.
    bool fits(long at, long bytes) const {
        return at >= 0 && bytes >= 0 && at <= size_ && bytes <= size_ - at;
    }
    // Makes no check of its own: the caller must have shown with fits, or by a bound already
    // tested, that the four bytes lie in the block.
    UInt32 word(long at) const { return ReadBigEndian32(b_ + at); }
    const UInt8* bytes(long at) const { return b_ + at; }
    long size() const { return size_; }

    // The record at R with its children; none start before min_start. end gets the first byte
    // after the record and its children.
    frisket* record(long R, long min_start, const unsigned char* name, bool as_rendered,
                    int depth, long* end) const;

private:
    // Borrowed from the caller, so the block must stay in place for as long as the Reader is used.
    const UInt8* b_;
    long size_;
};

frisket* Reader::record(long R, long min_start, const unsigned char* name, bool as_rendered,
                        int depth, long* end) const {
    if (depth > kPackedFrisketMaxDepth || R < min_start || !fits(R, kShortFixed)) return nullptr;
    const UInt32 P = word(R), points_at_word = word(R + 4), cword = word(R + 8);
    if (cword & kUnusedBits) return nullptr;
    const long C = long(cword & kChildCountMask);
    const long children_at = R + kShortFixed;
    if (!fits(children_at, 4 * C)) return nullptr;
    // Offsets are 32-bit words; beyond the block they are refused below.
    const long points_at = long(points_at_word);
    // Compared as an unsigned word first, so an offset with its top bit set cannot turn negative
    // where long has 32 bits. The points must also lie beyond the child table.
    if (points_at_word > UInt32(size_) || points_at < children_at + 4 * C) return nullptr;
    // A point count must fit its 16-bit field with its closing point.
    if (P > 32768 || !fits(points_at, 8 * long(P))) return nullptr;
    const bool is_group = cword & kPackedGroup;
    if (is_group && P) return nullptr;
    // The form shows only in the gap before the points. With 2 children a short record's points
    // can start at R + 20, while a long one needs at least R + 36 to hold the four words at G.
    const bool is_long = points_at - R >= 4 * C + kRecordFixed;

    // Frees the half-built path on every early return below; clearing made.f at the end passes
    // ownership to the caller.
    struct Owned {
        frisket* f;
        ~Owned() { freefrisket(f); }
    } made{new_frisket()};
    frisket* f = made.f;
    if (!f) return nullptr;
    f->opacity = 0;  // what a short record, which stores none, reads as
    if (is_group) {
        DisposeHandle(f->points);
        f->points = nullptr;
        f->group = 1;
    }
    for (const FlagBit& fb : kFlagBits)
        if (cword & fb.packed) f->flags |= fb.flag;
    f->open = (cword & kPackedOpen) ? 1 : 0;
    if (P > 0) {
        Handle h = NewHandle(Size(8 * P));
        if (!h) return nullptr;
        // Relies on BPoint being two 32-bit values, x then y, as pack_frisket writes them.
        for (long i = 0; i < 2 * long(P); ++i)
            reinterpret_cast<SInt32*>(*h)[i] = SInt32(word(points_at + 4 * i));
        DisposeHandle(f->points);
        f->points = h;
        f->point_count = SInt16(P - 1);
        BPoint* p = frisket_points(f);
        // The closing point is set from the first one whatever the block held, so the outline ends
        // where it starts. P of 5 gives a point_count of 4 and writes p[4].
        p[f->point_count] = p[0];
    }
    if (is_long) {
        // The four words need no fits call: is_long puts G + 16 at or before points_at, which was
        // checked against the block. The name and control points are likewise held below
        // points_at.
        const long G = children_at + 4 * C;
        f->grouplevel = SInt16(SInt32(word(G)));
        f->opacity = UInt16(word(G + 4));
        f->feather_radius = SInt32(word(G + 8));
        const UInt32 K = word(G + 12);
        if (K > 0x7FFF || (is_group && K)) return nullptr;
        long at = G + 16;
        if (cword & kPackedNamed) {
            if (!fits(at, 1)) return nullptr;
            const long L = *bytes(at);
            const long n = (L + 1 + 3) & ~3L;
            if (at + n > points_at) return nullptr;
            // A longer name is cut to what the field holds, but at still moves on by the full
            // stored length, or the control points would be read from the wrong place.
            const long kept = L > kFrisketNameLength ? kFrisketNameLength : L;
            f->name[0] = UInt8(kept);
            std::memcpy(f->name + 1, bytes(at + 1), size_t(kept));
            at += n;
        }
        if (at + kCptBytes * long(K) > points_at) return nullptr;
        if (K > 0) {
            f->cpts = NewHandle(Size(kCptBytes * K));
            if (!f->cpts) return nullptr;
            for (long i = 0; i < 7 * long(K); ++i)
                reinterpret_cast<SInt32*>(*f->cpts)[i] = SInt32(word(at + 4 * i));
            f->cpt_count = SInt16(K);
            // No stored points means they were left out when packing, so they are made from the
            // curve here; if that fails, the record is refused.
            if (f->point_count == 0 && !bezier_to_frisket(f)) return nullptr;
        }
    } else if (name) {
        // The caller's name serves short records, which cannot store one. Children are passed a
        // null name, so it goes to top-level paths alone.
        const long kept = name[0] > kFrisketNameLength ? kFrisketNameLength : name[0];
        f->name[0] = UInt8(kept);
        std::memcpy(f->name + 1, name + 1, size_t(kept));
    }
    // Children follow their parent's own part, each one after the one before: no record can
    // point into itself or share another's bytes, so a block reads in one pass over it.
    long next = points_at + 8 * long(P);
    for (long i = 0; i < C; ++i) {
        long child_end = 0;
        frisket* child = record(long(word(children_at + 4 * i)), next, nullptr, as_rendered,
                                depth + 1, &child_end);
        if (!child) return nullptr;
        add_frisket_hole(f, child);
        next = child_end;
    }
    if (as_rendered) {
        // Holes get the same flags, because as_rendered is handed down the recursion.
        f->flags |= kFrisketRendered | kFrisketSelected;
        f->flags &= UInt16(~(kFrisketRepresentative | kFrisketControlPoints));
    }
    frisket_bounds(f);
    *end = next;
    made.f = nullptr;
    return f;
}

// The top-level records of a block into list; false when any is refused.
bool readBlock(const Reader& r, queue* list, bool as_rendered, const unsigned char* name,
               bool exactly_one) {
    if (!r.fits(0, 8) || r.word(0) != kPackedFrisketCode) return false;
    const UInt32 count_word = r.word(4);
    if (count_word > 0xFFFF) return false;
    const long N = SInt16(UInt16(count_word));
    if (exactly_one && N != 1) return false;
    if (N <= 0) return true;
    if (!r.fits(8, 4 * N)) return false;
    // The first record may start right after the offset table, and each later one no earlier than
    // the end of the one before it with its children.
    long next = 8 + 4 * N;
    for (long i = 0; i < N; ++i) {
        long end = 0;
        frisket* f = r.record(long(r.word(8 + 4 * i)), next, name, as_rendered, 1, &end);
        if (!f) return false;
        // Adding at the tail keeps the block's order. On a later failure the records already
        // linked stay in list, and the caller frees them.
        insqueue(list->previous, &f->link);
        next = end;
    }
    return true;
}

}  // namespace

long calculate_packed_frisket_size(const frisket* f, bool omit_points) {
    if (!packable(f)) return 0;
    long size = ownSize(f, omit_points);
    eachPackable(&f->holes, [&](const frisket* h) {
        size += calculate_packed_frisket_size(h, omit_points);
    });
    return size;
}

// offset is where destination lies within the whole block; the points and child offsets are built
// from it. Returns the bytes written, children included, by which the caller moves on. The buffer
// must already have the size that calculate_packed_frisket_size gives for the same omit_points.
long pack_frisket(const frisket* f, char* destination, long offset, bool omit_points) {
    if (!packable(f)) return 0;
    const long C = childCount(f), n = nameArea(f), K = storedCpts(f);
    const long P = storedPoints(f, omit_points);
    char* at = destination;
    put(at, UInt32(P));
    put(at, UInt32(offset + kRecordFixed + 4 * C + n + kCptBytes * K));
    UInt32 cword = UInt32(C);
    for (const FlagBit& fb : kFlagBits)
        if (f->flags & fb.flag) cword |= fb.packed;
    if (n) cword |= kPackedNamed;
    if (f->open) cword |= kPackedOpen;
    if (f->group) cword |= kPackedGroup;
    put(at, cword);
    char* child_slots = at;
    at += 4 * C;
    put(at, UInt32(SInt32(f->grouplevel)));
    put(at, UInt32(f->opacity));
    put(at, UInt32(f->feather_radius));
    put(at, UInt32(K));
    if (n) {
        // Clears the padding after the name, so that no leftover memory ends up in the block.
        std::memset(at, 0, size_t(n));
        at[0] = char(n - 1 < f->name[0] ? n - 1 : f->name[0]);
        std::memcpy(at + 1, f->name + 1, size_t(UInt8(at[0])));
        at += n;
    }
    if (const cpt* c = frisket_cpts(f))
        for (long i = 0; i < K; ++i)
            for (SInt32 w : {c[i].fl, c[i].x, c[i].y, c[i].c1x, c[i].c1y, c[i].c2x, c[i].c2y})
                put(at, UInt32(w));
    if (P > 0) {
        const BPoint* p = frisket_points(f);
        for (long i = 0; i < P; ++i) {
            put(at, UInt32(p[i].x));
            put(at, UInt32(p[i].y));
        }
    }
    eachPackable(&f->holes, [&](const frisket* h) {
        // The slot is filled just before the child is written, when at stands exactly where its
        // record will begin.
        WriteBigEndian32(child_slots, UInt32(offset + (at - destination)));
        child_slots += 4;
        at += pack_frisket(h, at, offset + (at - destination), omit_points);
    });
    return long(at - destination);
}

// A mask of 0 takes every path, another value those with at least one of its flags. A null or
// empty list still gives a block, 8 bytes with a count of 0, which reads back as no paths. The
// caller owns the handle.
Handle pack_frisket_queue(queue* paths, short mask, bool omit_points) {
    std::vector<frisket*> taken;
    if (paths && paths->next)
        for (queue* q = paths->next; q != paths; q = q->next) {
            frisket* f = frisket_of(q);
            if (mask && !(f->flags & UInt16(mask))) continue;
            // Must come before measuring, since it remakes the points that the size depends on.
            flattenCurrentCurve(f, mask == 0);
            if (packable(f)) taken.push_back(f);
        }
    const long header = 8 + 4 * long(taken.size());
    long total = header;
    for (frisket* f : taken) total += calculate_packed_frisket_size(f, omit_points);
    Handle h = newBlock(total);
    if (!h) return nullptr;
    char* at = *h;
    put(at, kPackedFrisketCode);
    put(at, UInt32(taken.size()));
    // Two paths of 76 and 68 bytes have a 16-byte header, so their records start at 16 and 92 and
    // the block ends at 160. The second loop goes through the same offsets again to write them.
    long offset = header;
    for (frisket* f : taken) {
        put(at, UInt32(offset));
        offset += calculate_packed_frisket_size(f, omit_points);
    }
    offset = header;
    for (frisket* f : taken) offset += pack_frisket(f, *h + offset, offset, omit_points);
    return h;
}

Handle pack_a_frisket(frisket* f, bool omit_points) {
    if (!f) return nullptr;
    flattenCurrentCurve(f, false);
    Handle h = newBlock(12 + calculate_packed_frisket_size(f, omit_points));
    if (!h) return nullptr;
    char* at = *h;
    put(at, kPackedFrisketCode);
    put(at, 1);
    put(at, 12);
    pack_frisket(f, at, 12, omit_points);
    return h;
}

// Reads into a list of its own and moves the paths over once all have been read, so a refused
// block leaves paths as it was. A list not yet initialised is set up first.
bool unpack_frisket_block(queue* paths, const char* block, long size, bool as_rendered,
                          const unsigned char* name) {
    queue read;
    initqueue(&read);
    if (!paths || !block || !readBlock(Reader(block, size), &read, as_rendered, name, false)) {
        free_frisket_queue(&read);
        SysBeep(1);
        return false;
    }
    if (!paths->next) initqueue(paths);
    while (!emptyqueue(&read)) {
        queue* q = read.next;
        remqueue(q);
        insqueue(paths->previous, q);
    }
    return true;
}

bool unpack_frisket_queue(queue* paths, Handle block, bool as_rendered, const unsigned char* name) {
    if (!block || !*block) {
        SysBeep(1);
        return false;
    }
    return unpack_frisket_block(paths, *block, long(GetHandleSize(block)), as_rendered, name);
}

frisket* unpack_a_frisket(Handle block) {
    queue read;
    initqueue(&read);
    if (!block || !*block ||
        !readBlock(Reader(*block, long(GetHandleSize(block))), &read, false, nullptr, true)) {
        free_frisket_queue(&read);
        SysBeep(1);
        return nullptr;
    }
    frisket* f = frisket_of(read.next);
    // Taken out of the local list, which ends with this call; the path then belongs to the caller.
    remqueue(&f->link);
    return f;
}

// Reads the record at offset with no block header checked, though offsets inside the record still
// count from block. Failure gives null without the beep of the other readers, and the caller owns
// the result.
frisket* unpack_frisket(const char* block, long size, long offset, const unsigned char* name,
                        bool as_rendered) {
    if (!block) return nullptr;
    long end = 0;
    return Reader(block, size).record(offset, 0, name, as_rendered, 1, &end);
}
