/*
 * Turns shapes into big-endian bytes and back, in a document form and a list form that share one
 * body of header, points and note. writeBody and readBody handle that body; the forms differ in
 * how they recurse into members, by the header's child count or by a count word before each list.
 * The writers check no bounds, so the buffer must first be sized with the matching size function.
 * The readers carry a cursor with the bytes remaining and dispose of a shape they cannot finish.
 */
#include "editing/shapes/PackedShape.h"

#include <bit>
#include <cstring>

#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr bool kLittleHost = std::endian::native == std::endian::little;
constexpr long kPointBytes = long(sizeof(control_point));
constexpr int kNameField = 33;  // a length byte and 32 characters
constexpr int kNameLength = kNameField - 1;
constexpr long kLongestNote = 256;

// Big-endian fields, byte-swapped on a little-endian host.
void put32(char* at, UInt32 v) {
    // memcpy is used because at may be unaligned: the two-byte counts and note lengths can leave a
    // later field off a 4-byte boundary.
    std::memcpy(at, &v, 4);
    if (kLittleHost) long_swap(at);
}
void put16(char* at, UInt16 v) {
    std::memcpy(at, &v, 2);
    if (kLittleHost) short_swap(reinterpret_cast<unsigned short*>(at));
}
UInt32 get32(const char* at) {
    UInt32 v;
    std::memcpy(&v, at, 4);
    if (kLittleHost) long_swap(&v);
    return v;
}
UInt16 get16(const char* at) {
    UInt16 v;
    std::memcpy(&v, at, 2);
    if (kLittleHost) short_swap(&v);
    return v;
}

// Header offsets.
enum : int {
    kSize = 0,
    kVersion = 2,
    kChildCount = 4,
    kLayerKind = 8,
    kNestLevel = 10,
    kSelected = 13,
    kRectTop = 14,
    kRectLeft = 16,
    kRectBottom = 18,
    kRectRight = 20,
    kFlags = 22,
    kName = 26,
    kShapeKind = 64,
    kJoinCap = 66,
    kAux = 67,
    kFillColour = 68,
    kStrokeColour = 72,
    kStrokeWidth = 76,
    kMiterLimit = 80,
    kFlatness = 84,
    kCount = 86,
    // Four 32-bit edges fill 88 to 103, up to the opacities; the last field ends at 106 + 2 = 108,
    // the header size.
    kBounds = 88,
    kFillOpacity = 104,
    kStrokeOpacity = 106,
};

long memberCount(const shape* s) {
    long n = 0;
    for (const queue* q = s->members.next; q != &s->members; q = q->next) ++n;
    return n;
}

const shape* firstMember(const shape* s) {
    return emptyqueue(const_cast<queue*>(&s->members)) ? nullptr
                                                      : member_shape(s->members.next);
}

// Valid only when another shape follows: the last link leads back to the list head, which is no
// shape.
const shape* nextInList(const shape* s) { return member_shape(s->link.next); }

// A text as a Pascal string of at most max characters; what does not convert is left out.
void toPascal(const TKVStringUTF8& text, unsigned char* out, UInt32 max) {
    out[0] = 0;
    TKVStringUTF8 cut(text);
    if (cut.Length() > max) cut.SetLength(max);
    if (!cut.ToPPtr(out)) out[0] = 0;
    if (out[0] > max) out[0] = static_cast<unsigned char>(max);
}

// The note block's length field and its padded length.
long noteField(const shape* s, unsigned char* text) {
    toPascal(s->note, text, kLongestNote - 1);
    // L counts the length byte too: a note of 3 characters gives 4, and the longest, 255, gives
    // 256. An empty note gives 0, not 1.
    return text[0] ? long(text[0]) + 1 : 0;
}

// Has to agree with writeBody byte for byte, since buffers are allocated from it. With count 2 and
// a four-character note it is 108 + 40 * 3 + 2 + 6 = 236: L is 5 and is padded to 6.
long bodySize(const shape* s) {
    unsigned char note[256];
    const long L = noteField(s, note);
    const long points = (shape_points(s) ? s->count : 0) + 1;
    return kPackedShapeHeaderSize + kPointBytes * points + 2 + ((L + 1) & ~1L);
}

// The header, the control points and the note block.
char* writeBody(char* out, const shape* s) {
    long size;
    externalize_shape(out, s, &size);
    out += size;
    if (const control_point* cp = shape_points(s)) {
        auto* mutable_shape = const_cast<shape*>(s);
        const bool locked = lock_shape(mutable_shape);
        // The bound is inclusive because the block holds count + 1 records, the last being the
        // closing one.
        for (short i = 0; i <= s->count; ++i) {
            SInt32 words[10];
            std::memcpy(words, &cp[i], sizeof words);
            for (SInt32 w : words) {
                put32(out, UInt32(w));
                out += 4;
            }
        }
        unlock_shape(mutable_shape, locked);
    } else {
        // A shape without points still has its one record.
        std::memset(out, 0, size_t(kPointBytes));
        out += kPointBytes;
    }
    unsigned char note[256];
    const long L = noteField(s, note);
    put16(out, UInt16(L));
    out += 2;
    if (L) {
        std::memcpy(out, note, size_t(L));
        if (L & 1) out[L] = 0;
        out += (L + 1) & ~1L;
    }
    return out;
}

// Reads a header, its points and its note into a new shape; null (nothing kept) on failure.
shape* readBody(const char*& data, long& remaining, long* child_count) {
    if (remaining < kPackedShapeHeaderSize) return nullptr;
    shape* s = allocate_shape(0, 0);
    if (!s) return nullptr;
    auto fail = [&] {
        dispose_cruiser(s);
        return nullptr;
    };
    short size;
    if (!input_shape(s, data, &size, child_count)) return fail();
    const char* p = data + kPackedShapeHeaderSize;
    long left = remaining - kPackedShapeHeaderSize;
    // One record more than n is stored: with n = 3 at least 160 bytes have to be left.
    const short n = s->count;
    // The count is checked against the bytes before anything is allocated for it.
    if (n < 0 || kPointBytes * (n + 1) > left) return fail();
    if (allocate_shape_points(s, n) != 0) return fail();
    control_point* cp = shape_points(s);
    for (short i = 0; i <= n; ++i) {
        SInt32 words[10];
        for (SInt32& w : words) {
            w = SInt32(get32(p));
            p += 4;
        }
        std::memcpy(&cp[i], words, sizeof words);
    }
    left -= kPointBytes * (n + 1);
    if (left < 2) return fail();
    // Read as signed, so a stored length above 32767 turns negative and is refused below.
    const long L = SInt16(get16(p));
    p += 2;
    left -= 2;
    const long padded = (L + 1) & ~1L;
    if (L < 0 || L > kLongestNote || padded > left) return fail();
    if (L > 0) {
        // The string's own length must lie within its block.
        const auto* text = reinterpret_cast<const unsigned char*>(p);
        // With L = 4 the length byte may be 3 at most; a larger one would make FromPPtr read past
        // the note.
        if (long(text[0]) + 1 > L) return fail();
        s->note.FromPPtr(text);
    } else {
        s->note.Empty();
    }
    p += padded;
    left -= padded;
    // The caller's cursor moves only now, after the checks have passed.
    data = p;
    remaining = left;
    return s;
}

// Inserting after the list's last link keeps members in the order they were stored.
void append(queue* list, shape* s) { insqueue(list->previous, &s->link); }

// Reads a body, then as many children as its header announced, each with its own subtree. The
// depth test bounds the recursion, and an inflated child count ends in failure once the data run
// out, because each body needs at least the 108 bytes of a header.
shape* readTree(const char*& data, long& remaining, int depth) {
    if (depth > kPackedShapeMaxDepth) return nullptr;
    long children = 0;
    shape* s = readBody(data, remaining, &children);
    if (!s) return nullptr;
    if (children < 0) {
        dispose_cruiser(s);
        return nullptr;
    }
    for (long i = 0; i < children; ++i) {
        shape* child = readTree(data, remaining, depth + 1);
        if (!child) {
            dispose_cruiser(s);
            return nullptr;
        }
        append(&s->members, child);
    }
    return s;
}

// The header's child count is ignored in this form, as each shape is followed by a list of its
// own, if only a count of 0. remaining is one counter shared by the nested calls, so what an inner
// list consumes is also deducted for the outer one.
const char* readList(const char* data, long* remaining, queue* list, void (*callback)(shape*),
                     int depth) {
    if (depth > kPackedShapeMaxDepth || *remaining < 2) return nullptr;
    const short count = SInt16(get16(data));
    data += 2;
    *remaining -= 2;
    for (short i = 0; i < count; ++i) {
        shape* s = readBody(data, *remaining, nullptr);
        if (!s) return nullptr;
        // The members are complete before the shape joins the list, so neither the list nor the
        // callback meets a half-read shape.
        data = readList(data, remaining, &s->members, nullptr, depth + 1);
        if (!data) {
            dispose_cruiser(s);
            return nullptr;
        }
        append(list, s);
        if (callback) callback(s);
    }
    return data;
}

}  // namespace

void externalize_shape(char* buffer, const shape* s, long* size_out) {
    // Clearing the header first gives the gaps between fields and the unused end of the name a
    // fixed value.
    std::memset(buffer, 0, size_t(kPackedShapeHeaderSize));
    put16(buffer + kSize, UInt16(kPackedShapeHeaderSize));
    put16(buffer + kVersion, UInt16(kPackedShapeVersion));
    put32(buffer + kChildCount, UInt32(memberCount(s)));
    put16(buffer + kLayerKind, UInt16(s->kind));
    put16(buffer + kNestLevel, UInt16(s->nest_level));
    buffer[kSelected] = s->selected ? 1 : 0;
    put16(buffer + kRectTop, UInt16(s->bounds.top));
    put16(buffer + kRectLeft, UInt16(s->bounds.left));
    put16(buffer + kRectBottom, UInt16(s->bounds.bottom));
    put16(buffer + kRectRight, UInt16(s->bounds.right));
    put32(buffer + kFlags, s->flags);
    toPascal(s->name, reinterpret_cast<unsigned char*>(buffer + kName), kNameLength);
    put16(buffer + kShapeKind, UInt16(s->shape_kind));
    buffer[kJoinCap] = char(s->join_cap);
    buffer[kAux] = char(s->shape_aux);
    put32(buffer + kFillColour, s->fill_color);
    put32(buffer + kStrokeColour, s->stroke_color);
    put32(buffer + kStrokeWidth, UInt32(s->stroke_width));
    put32(buffer + kMiterLimit, UInt32(s->miter_limit));
    put16(buffer + kFlatness, s->flatness);
    // Count 0 for a shape without a point block matches the single zeroed record writeBody adds,
    // since a reader expects count + 1 records.
    put16(buffer + kCount, UInt16(shape_points(s) ? s->count : 0));
    put32(buffer + kBounds, UInt32(s->fixed_bounds.min_x));
    put32(buffer + kBounds + 4, UInt32(s->fixed_bounds.min_y));
    put32(buffer + kBounds + 8, UInt32(s->fixed_bounds.max_x));
    put32(buffer + kBounds + 12, UInt32(s->fixed_bounds.max_y));
    put16(buffer + kFillOpacity, s->fill_opacity);
    put16(buffer + kStrokeOpacity, s->stroke_opacity);
    *size_out = kPackedShapeHeaderSize;
}

Boolean input_shape(shape* s, const char* buffer, short* size_out, long* child_count_out) {
    const short size = SInt16(get16(buffer + kSize));
    const short version = SInt16(get16(buffer + kVersion));
    const long children = SInt32(get32(buffer + kChildCount));
    if (size_out) *size_out = size;
    if (child_count_out) *child_count_out = children;
    // This test and the name check come before s is touched, so a refused header leaves the shape
    // as it was, members included.
    if (version != kPackedShapeVersion || size != kPackedShapeHeaderSize) return false;
    const auto* name = reinterpret_cast<const unsigned char*>(buffer + kName);
    if (name[0] > kNameLength) return false;

    while (!emptyqueue(&s->members)) {
        queue* q = s->members.next;
        remqueue(q);
        member_shape(q)->Dispose();
    }
    s->kind = SInt16(get16(buffer + kLayerKind));
    s->nest_level = SInt16(get16(buffer + kNestLevel));
    s->selected = buffer[kSelected] ? 1 : 0;
    s->bounds.top = SInt16(get16(buffer + kRectTop));
    s->bounds.left = SInt16(get16(buffer + kRectLeft));
    s->bounds.bottom = SInt16(get16(buffer + kRectBottom));
    s->bounds.right = SInt16(get16(buffer + kRectRight));
    // The points are in use only while a walk runs; a stored mark would lock them for good.
    s->flags = get32(buffer + kFlags) & ~UInt32(kShapeOutlineLocked);
    s->name.FromPPtr(name);
    s->shape_kind = SInt16(get16(buffer + kShapeKind));
    s->join_cap = UInt8(buffer[kJoinCap]);
    s->shape_aux = UInt8(buffer[kAux]);
    s->fill_color = get32(buffer + kFillColour);
    s->stroke_color = get32(buffer + kStrokeColour);
    s->stroke_width = SInt32(get32(buffer + kStrokeWidth));
    s->miter_limit = SInt32(get32(buffer + kMiterLimit));
    s->flatness = get16(buffer + kFlatness);
    // Only the number is set here; the point block has to be allocated and filled by the caller,
    // as readBody does.
    s->count = SInt16(get16(buffer + kCount));
    s->fixed_bounds = {SInt32(get32(buffer + kBounds)), SInt32(get32(buffer + kBounds + 4)),
                       SInt32(get32(buffer + kBounds + 8)), SInt32(get32(buffer + kBounds + 12))};
    s->fill_opacity = get16(buffer + kFillOpacity);
    s->stroke_opacity = get16(buffer + kStrokeOpacity);
    // The origin has no field of its own in the header and is rederived from the top left of the
    // bounds.
    s->origin_h = s->bounds.left;
    s->origin_v = s->bounds.top;
    return true;
}

long externalized_shape_size(const shape* s) {
    long size = bodySize(s);
    for (const queue* q = s->members.next; q != &s->members; q = q->next)
        size += externalized_shape_size(member_shape(const_cast<queue*>(q)));
    return size;
}

char* externalize_shape_tree(char* buffer, const shape* s) {
    buffer = writeBody(buffer, s);
    for (const queue* q = s->members.next; q != &s->members; q = q->next)
        buffer = externalize_shape_tree(buffer, member_shape(const_cast<queue*>(q)));
    return buffer;
}

shape* internalize_shape_tree(const char*& data, long& remaining) {
    // Working copies keep the caller's position unchanged when a deeper record fails after earlier
    // ones were read.
    const char* p = data;
    long left = remaining;
    shape* s = readTree(p, left, 0);
    if (s) {
        data = p;
        remaining = left;
    }
    return s;
}

long s_pack_estimate(const shape* first, short count) {
    // Two bytes for the count word, which an empty list has too. Two childless shapes with count 1
    // and no note take 2 + 2 * (190 + 2) = 386 bytes, where 190 is 108 + 80 + 2.
    long size = 2;
    const shape* s = first;
    for (short i = 0; i < count && s; ++i, s = i < count ? nextInList(s) : nullptr) {
        size += bodySize(s);
        size += s_pack_estimate(firstMember(s), short(memberCount(s)));
    }
    return size;
}

char* pack_shapes_inner(char* buffer, const shape* first, short count) {
    // The count word then says 0, which fits the two bytes s_pack_estimate allows for a null
    // first.
    if (!first) count = 0;
    put16(buffer, UInt16(count));
    buffer += 2;
    const shape* s = first;
    for (short i = 0; i < count; ++i, s = i < count ? nextInList(s) : nullptr) {
        buffer = writeBody(buffer, s);
        buffer = pack_shapes_inner(buffer, firstMember(s), short(memberCount(s)));
    }
    return buffer;
}

Handle pack_shapes(const shape* first, short count) {
    const long size = s_pack_estimate(first, count);
    Handle h = NewHandle(Size(size));
    if (!h) return nullptr;
    pack_shapes_inner(*h, first, count);
    return h;
}

const char* unpack_shapes_inner(const char* data, long* remaining, queue* list,
                                void (*callback)(shape*)) {
    return readList(data, remaining, list, callback, 0);
}

Boolean unpack_shapes(Handle h, queue* list, void (*callback)(shape*)) {
    // A null or empty handle counts as no data and takes the damaged-data path, alert included.
    long remaining = h && *h ? long(GetHandleSize(h)) : 0;
    if (remaining > 0 && unpack_shapes_inner(*h, &remaining, list, callback)) return true;
    if (document_services().stop_alert) document_services().stop_alert(kShapeDataDamagedAlert);
    return false;
}
