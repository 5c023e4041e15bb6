/*
 * Computes metaball fields, keeps the balls in a pooled linked list, and packs both fields and
 * settings into big-endian bytes. calc_dependents derives each ball's radii and bounds, which the
 * falloff and row functions then rely on, so it has to run after a ball's position, radius or
 * smoothness changes. Fields are reached a row at a time through field_plane's callbacks, with
 * each word holding the bits of a float when balls are added. Ball records come from allocrec and
 * go back through freerec, and the list that links them is circular with its head as the end mark.
 * unpack_metal ties these together by reading packed bytes into pool records, checking them and
 * appending them to the list.
 */
#include "plugins/builtin/Metaballs/Metaballs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace liquid_metaballs {

namespace {

// Clamping comes before the cast because converting an out-of-range double to a 16-bit integer is
// undefined. The cast drops the fraction toward zero, so -2.7 becomes -2, and NaN gives 0.
int16_t to16(double v) {
    if (std::isnan(v)) return 0;
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
// The float's bits are copied unchanged, so be_float gets back exactly the same value.
void put_float(uint8_t* p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put_be32(p, v);
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
float be_float(const uint8_t* p) {
    const uint32_t v = be32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
constexpr size_t round8(size_t n) { return (n + 7) & ~size_t(7); }
// The word before each record that names its chunk: a pointer, so the record stays aligned.
constexpr size_t kSlotWord = 8;

// Bits count from the lowest of each byte, so slot 10 is bit 2 of byte 1. allocrec and freerec set
// and clear them in the same order.
bool bit(const uint8_t* bitmap, int i) { return (bitmap[i / 8] >> (i % 8)) & 1; }

}  // namespace

// Truncation has already rounded negative values up, so one is taken off when the value lies below
// the result: -2.7 gives -2 and then -3. At -32768 it stops instead of wrapping.
int16_t myfloor(float v) {
    const int16_t t = to16(v);
    return double(v) < double(t) && t > -32768 ? int16_t(t - 1) : t;
}

// The mirror of myfloor: 2.1 truncates to 2 and is raised to 3, while -2.7 is already right at -2.
int16_t myceiling(float v) {
    const int16_t t = to16(v);
    return double(v) > double(t) && t < 32767 ? int16_t(t + 1) : t;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
int16_t myround(float v) { return to16(std::round(double(v))); }

// A radius of 20 with smoothness 0.5 gives an inner radius of 10, an outer radius of 30 and a
// falloff_scale of 1/20. From smoothness 1 upward the inner radius stays at 0. On false the
// derived fields are not complete, and the ball should not be used.
bool calc_dependents(metaball& b) {
    const bool sound = std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.radius) &&
                       std::isfinite(b.smoothness) && b.radius > 0 && b.smoothness > 0;
    if (!sound) return false;
    b.inner_radius = std::max(0.0f, b.radius * (1 - b.smoothness));
    b.outer_radius = b.radius * (1 + b.smoothness);
    // A very small smoothness can vanish in float rounding and leave both radii equal, which would
    // make falloff_scale a division by zero.
    if (!std::isfinite(b.outer_radius) || !(b.outer_radius > b.inner_radius)) return false;
    b.inner_radius_sq = b.inner_radius * b.inner_radius;
    b.outer_radius_sq = b.outer_radius * b.outer_radius;
    b.falloff_scale = 1 / (b.outer_radius - b.inner_radius);
    b.left = b.x - b.outer_radius;
    b.top = b.y - b.outer_radius;
    b.right = b.x + b.outer_radius;
    b.bottom = b.y + b.outer_radius;
    b.core_rect = irect{myfloor(b.y - b.radius), myfloor(b.x - b.radius), myceiling(b.y + b.radius),
                        myceiling(b.x + b.radius)};
    b.outer_rect = irect{myfloor(b.top), myfloor(b.left), myceiling(b.bottom), myceiling(b.right)};
    const int16_t cx = myround(b.x), cy = myround(b.y);
    // Five pixels each way about the rounded centre, with right and bottom exclusive: a centre at
    // 10 covers 8 to 12.
    b.handle_rect = irect{int16_t(cy - 2), int16_t(cx - 2), int16_t(cy + 3), int16_t(cx + 3)};
    return true;
}

// Right and bottom edges are exclusive, so rectangles that merely touch, one ending at 10 and the
// other starting at 10, count as apart.
bool rect_outside_rect(const irect& a, const irect& b) {
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Takes the squared distance, so that points beyond the outer radius or within the inner one need
// no square root. With radii 10 and 30, a distance of 15 gives t = 0.25, which yields 0.75 when
// linear and 0.84375 on the smooth curve. Both curves run from 1 at the inner radius to 0 at the
// outer.
float falloff(const metaball& b, double d2, bool linear) {
    if (d2 > b.outer_radius_sq) return 0;
    if (d2 < b.inner_radius_sq) return 1;
    const double t = (std::sqrt(d2) - b.inner_radius) * b.falloff_scale;
    // The squared radii are rounded floats, so t can land slightly outside 0 to 1 even after the
    // tests above.
    if (t >= 1) return 0;
    if (t <= 0) return 1;
    return float(linear ? 1 - t : 1 - (3 - 2 * t) * t * t);
}

float contribution(const metaball& b, double d2) {
    const float c = b.amount * falloff(b, d2);
    return b.negative ? -c : c;
}

// In a circular list the place before the head is the tail, so balls keep the order in which they
// were appended.
void append_ball(ball_list& list, metaball* b) { insert_before(&list.head, b); }

// The old neighbour is linked to b before at->prev is overwritten, since at->prev is the only way
// to reach it here. b must not be in a list already, or that list would keep pointing at it.
void insert_before(metaball* at, metaball* b) {
    b->next = at;
    b->prev = at->prev;
    at->prev->next = b;
    at->prev = b;
}

// The ball is left linked to itself, so unlinking it again changes nothing. Its memory stays with
// the pool until freerec.
void unlink_ball(metaball* b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    b->next = b->prev = b;
}

int32_t lcountqueue(const ball_list& list) {
    int32_t n = 0;
    for (const metaball* b = list.head.next; b != &list.head; b = b->next) ++n;
    return n;
}

// Adds to what the row already holds, with row[i] standing for x0 + i. Given x0 = 10 and a ball
// from 12.5 to 20.2, from is 2 and to is 11, so x runs from 12 to 20. The pixel at 12 lies outside
// the ball, and falloff gives it 0.
void add_metaball_vector(const metaball& b, float x0, float y, int16_t count, float* row) {
    if (count <= 0) return;
    const float last = x0 + float(count - 1);
    if (last < b.left || x0 > b.right || y < b.top || y > b.bottom) return;
    const int from = std::max(0, int(myfloor(b.left - x0)));
    const int to = std::min(int(count), int(myfloor(b.right - x0)) + 1);
    const double dy = double(y) - b.y;
    for (int i = from; i < to; ++i) {
        const double dx = double(x0) + i - b.x;
        row[i] += contribution(b, dx * dx + dy * dy);
    }
}

// Starting at -0.5 moves the level, so the result crosses zero where the contributions add up to
// one half.
void metaball_vector(const ball_list& list, float x0, float y, int16_t count, float* out) {
    for (int i = 0; i < count; ++i) out[i] = -0.5f;
    for (const metaball* b = list.head.next; b != &list.head; b = b->next) add_metaball_vector(*b, x0, y, count, out);
}

// Reads, adds and writes back just the part of the ball's square that lies on the field. The
// ball's derived bounds must be current. If either row buffer cannot be had, the field is left as
// it was and the caller is not told.
void add_in_metaball(const field_plane& field, const metaball& b) {
    const irect box{myfloor(b.top), myfloor(b.left), myceiling(b.bottom), myceiling(b.right)};
    const irect whole{0, 0, int16_t(std::min(field.rows, 32767)), int16_t(std::min(field.columns, 32767))};
    if (rect_outside_rect(box, whole)) return;
    const int top = std::max(box.top, whole.top), bottom = std::min(box.bottom, whole.bottom);
    const int left = std::max(box.left, whole.left), right = std::min(box.right, whole.right);
    const int n = right - left;
    if (n <= 0) return;
    auto* words = new (std::nothrow) uint32_t[size_t(n)];
    auto* values = new (std::nothrow) float[size_t(n)];
    if (words && values)
        for (int r = top; r < bottom; ++r) {
            field.get_row(field.context, r, left, n, words);
            std::memcpy(values, words, size_t(n) * 4);  // bit for bit
            add_metaball_vector(b, float(left), float(r), int16_t(n), values);
            std::memcpy(words, values, size_t(n) * 4);
            field.put_row(field.context, r, left, n, words);
        }
    delete[] words;
    delete[] values;
}

// Adds the ball with its sign turned, then turns it back. The ball must still have the shape,
// place and amount it was added with, so remove it before editing it. Float rounding can leave a
// tiny remainder in the field.
void rem_out_metaball(const field_plane& field, metaball& b) {
    b.negative = b.negative ? 0 : 1;
    add_in_metaball(field, b);
    b.negative = b.negative ? 0 : 1;
}

// Answers the first clear bit from start on, or limit when there is none. A start at or past limit
// comes straight back, so callers test for a result that is not below the limit.
int16_t ffclr(const uint8_t* bitmap, int16_t limit, int16_t start) {
    if (start >= limit) return start;
    for (int i = std::max<int>(start, 0); i < limit; ++i)
        if (!bit(bitmap, i)) return int16_t(i);
    return limit;
}

// One block holds, in order, the table header (first chunk only), the chunk header, the bitmap and
// the slots, each part rounded up to 8 bytes. For 50 slots the bitmap needs 7 bytes and gets 8.
// The answer is 0 on success and 1 on failure, and a failure leaves the table unchanged.
int alloc_chunk(rec_tb* table, bool first, rec_tb** out) {
    const size_t n = table->per_chunk;
    const size_t bitmap_bytes = ((n + 7) / 8 + 3) & ~size_t(3);
    const size_t head = first ? round8(sizeof(rec_tb)) : 0;
    const size_t bytes = head + round8(sizeof(rec_chunk)) + round8(bitmap_bytes) + n * table->slot_size;
    if (bytes > size_t(INT32_MAX)) return 1;
    if (table->memory.available && !table->memory.available(int32_t(bytes))) return 1;
    auto* block = static_cast<uint8_t*>(table->memory.allocate(int32_t(bytes)));
    if (!block) return 1;
    rec_tb* owner = table;
    if (first) {
        // For the first chunk the table passed in is merely a set of parameters. The lasting table
        // is a copy inside the block, with its chunk pointers cleared so that the ring below
        // starts empty.
        owner = new (block) rec_tb(*table);
        owner->current = owner->first = nullptr;
        owner->index = 0;
    }
    auto* c = new (block + head) rec_chunk;
    c->table = owner;
    c->block = block;
    c->bitmap = block + head + round8(sizeof(rec_chunk));
    c->slots = c->bitmap + round8(bitmap_bytes);
    std::memset(c->bitmap, 0, bitmap_bytes);
    // The chunks form a ring. The first points to itself, and a later one goes in after the
    // current chunk and becomes current, so the next search starts in it.
    if (!owner->current) {
        c->next = c;
        owner->first = c;
    } else {
        c->next = owner->current->next;
        owner->current->next = c;
    }
    owner->current = c;
    if (out) *out = owner;
    return 0;
}

// A record of 60 bytes takes a slot of 72: 64 after rounding and 8 for the chunk word. The slot
// size must fit 16 bits. The allocate and release callbacks are required, while available may be
// null.
rec_tb* init_rectab(uint16_t record_size, uint16_t per_chunk, const pool_memory& memory) {
    if (per_chunk == 0 || !memory.allocate || !memory.release) return nullptr;
    rec_tb params;
    const size_t slot = round8(record_size) + kSlotWord;
    if (slot > 0xFFFF) return nullptr;
    params.slot_size = uint16_t(slot);
    params.per_chunk = per_chunk;
    params.memory = memory;
    rec_tb* table = nullptr;
    if (alloc_chunk(&params, true, &table)) return nullptr;
    table->index = 0;
    return table;
}

// Searches from just after the last slot given out, then through the other chunks, then through
// the start of the first one searched, and adds a chunk if all are full. The record's bytes are
// not cleared, so the caller has to construct the object in it.
void* allocrec(rec_tb* table) {
    if (!table || !table->current) return nullptr;
    const int16_t n = int16_t(table->per_chunk);
    rec_chunk* start = table->current;
    const int16_t from = int16_t(table->index);
    rec_chunk* c = start;
    int16_t i = ffclr(c->bitmap, n, from);
    if (i >= n) {
        i = n;
        for (c = start->next; c != start; c = c->next)
            if ((i = ffclr(c->bitmap, n, 0)) < n) break;
        // This is also reached at once when the ring has a single chunk. With from at 0 the whole
        // chunk has been searched already, and ffclr answers 0, which leads to a new chunk.
        if (c == start) {
            // Back at the start: once more from 0 up to where the search began.
            i = ffclr(start->bitmap, from, 0);
            if (i >= from) {
                if (alloc_chunk(table, false, nullptr)) return nullptr;
                // alloc_chunk has made the new, empty chunk current, so its slot 0 is free.
                c = table->current;
                i = 0;
            }
        }
    }
    c->bitmap[i / 8] = uint8_t(c->bitmap[i / 8] | (1 << (i % 8)));
    uint8_t* slot = c->slots + size_t(i) * table->slot_size;
    // The owning chunk's address goes in front of the record, which lets freerec find the chunk
    // from the record pointer alone.
    std::memcpy(slot, &c, sizeof c);
    table->current = c;
    table->index = uint16_t(i + 1 >= n ? 0 : i + 1);
    return slot + kSlotWord;
}

// Answers 0 when freed, 1 for a null argument or a chunk not in this table, 2 for an address that
// is not the start of a slot, and 3 for a slot already free. It clears the slot's bit and nothing
// more: destructors are the caller's task, and chunks stay allocated until term_rectab.
int16_t freerec(rec_tb* table, void* record) {
    if (!table || !record) return 1;
    uint8_t* slot = static_cast<uint8_t*>(record) - kSlotWord;
    rec_chunk* c = nullptr;
    std::memcpy(&c, slot, sizeof c);
    // The chunk word is trusted only once the table knows the chunk.
    bool known = false;
    if (rec_chunk* k = table->first)
        do {
            known = k == c;
            k = k->next;
        } while (!known && k != table->first);
    if (!known || c->table != table) return 1;
    // The order matters here: the bit index is valid only after the offset is known to be a whole
    // number of slots within the chunk.
    const ptrdiff_t offset = slot - c->slots;
    if (offset < 0 || offset % table->slot_size != 0 || offset / table->slot_size >= table->per_chunk) return 2;
    const int i = int(offset / table->slot_size);
    if (!bit(c->bitmap, i)) return 3;
    c->bitmap[i / 8] = uint8_t(c->bitmap[i / 8] & ~(1 << (i % 8)));
    return 0;
}

// The table itself lies in the first chunk's block, so the callbacks are copied out beforehand and
// that block goes last. The table and all its records are invalid afterwards, and no record's
// destructor is run.
void term_rectab(rec_tb* table) {
    if (!table || !table->first) return;
    const pool_memory memory = table->memory;
    rec_chunk* first = table->first;
    for (rec_chunk* c = first->next; c != first;) {
        // The link is read before release, because it lies in the block being released.
        rec_chunk* next = c->next;
        memory.release(c->block);
        c = next;
    }
    memory.release(first->block);  // with the table's header
}

// Each ball is unlinked before it is destroyed, since its links are stored in the record itself.
// The balls must come from this pool. The list ends up empty and can be used again.
void dispose_balls(ball_list& list, rec_tb* pool) {
    while (list.head.next != &list.head) {
        metaball* b = list.head.next;
        unlink_ball(b);
        b->~metaball();
        freerec(pool, b);
    }
}

namespace {

void put16(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(uint16_t(v) >> 8));
    out.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 24; k >= 0; k -= 8) out.push_back(uint8_t(v >> k));
}
// The cast through int16_t restores the sign, so the bytes FF FF read as -1.
int get16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

const uint8_t kFieldTag[4] = {'L', 'F', 'L', 'D'};

}  // namespace

// A first pass finds one box that encloses the non-blank words of all planes, and a second writes
// that box from each plane in turn. A single such word at row 3, column 5 gives the box 3, 5, 4, 6
// and one word per plane. Size is taken from the first plane, so all must share it.
std::vector<uint8_t> pack_planes(const field_plane* planes, int count, uint32_t blank) {
    const int rows = count > 0 ? planes[0].rows : 0, columns = count > 0 ? planes[0].columns : 0;
    int top = rows, left = columns, bottom = 0, right = 0;
    std::vector<uint32_t> row(size_t(std::max(columns, 0)));
    for (int k = 0; k < count; ++k)
        for (int r = 0; r < rows; ++r) {
            planes[k].get_row(planes[k].context, r, 0, columns, row.data());
            for (int c = 0; c < columns; ++c)
                if (row[size_t(c)] != blank) {
                    top = std::min(top, r), bottom = std::max(bottom, r + 1);
                    left = std::min(left, c), right = std::max(right, c + 1);
                }
        }
    // With nothing but blank words the box is set to zeros, which unpack_planes reads as empty,
    // and no words follow the head.
    if (bottom <= top || right <= left) top = left = bottom = right = 0;
    std::vector<uint8_t> out(kFieldTag, kFieldTag + 4);
    for (int x : {top, left, bottom, right, rows, columns}) put16(out, x);
    const size_t n = size_t(right - left);
    out.reserve(out.size() + size_t(bottom - top) * n * 4 * size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k)
        for (int r = top; r < bottom; ++r) {
            planes[k].get_row(planes[k].context, r, left, int(n), row.data());
            for (size_t i = 0; i < n; ++i) put32(out, row[i]);
        }
    return out;
}

// Every check comes before the first write, so false leaves the planes untouched. The stored rows
// and columns must equal the planes' own, and the length must match the box exactly, with no bytes
// left over.
bool unpack_planes(const uint8_t* d, size_t size, const field_plane* planes, int count, uint32_t blank) {
    if (!d || count < 1 || size < kFieldHead || std::memcmp(d, kFieldTag, 4) != 0) return false;
    const int rows = planes[0].rows, columns = planes[0].columns;
    const int top = get16(d + 4), left = get16(d + 6), bottom = get16(d + 8), right = get16(d + 10);
    if (get16(d + 12) != rows || get16(d + 14) != columns) return false;
    const bool empty = top == 0 && left == 0 && bottom == 0 && right == 0;
    if (!empty && (top < 0 || left < 0 || bottom > rows || right > columns || bottom <= top || right <= left))
        return false;
    const size_t n = size_t(right - left), m = size_t(bottom - top);
    if (size - kFieldHead != n * m * 4 * size_t(count)) return false;
    // The stored box may cover a small part of the plane, so each row is first set to blank to
    // clear old contents outside it.
    std::vector<uint32_t> row(size_t(columns), blank);
    for (int k = 0; k < count; ++k)
        for (int r = 0; r < rows; ++r) planes[k].put_row(planes[k].context, r, 0, columns, row.data());
    const uint8_t* at = d + kFieldHead;
    for (int k = 0; k < count; ++k)
        for (int r = top; r < bottom; ++r) {
            for (size_t i = 0; i < n; ++i, at += 4) row[i] = be32(at);
            planes[k].put_row(planes[k].context, r, left, int(n), row.data());
        }
    return true;
}

size_t metal_packed_size(int32_t balls) { return kMetalHeader + kPackedBall * size_t(std::max(balls, 0)) + kMetalTrailer; }

// Reads the ball count at offset 4, so at least 8 bytes must be there. The sum is made in 64 bits,
// and 0 is answered when the total does not fit a size_t.
size_t metal_record_size(const uint8_t* d) {
    const uint64_t n = be32(d + 4);
    const uint64_t total = kMetalHeader + kPackedBall * n + kMetalTrailer;
    return total > uint64_t(SIZE_MAX) ? 0 : size_t(total);
}

// Clearing first gives the bytes no setting uses a fixed value, so equal settings pack to equal
// bytes. The buffer must hold kLensPackedSize bytes.
void pack_lens(const lens_settings& s, uint8_t* out) {
    std::memset(out, 0, kLensPackedSize);
    out[0] = uint8_t(s.tool);
    put_be32(out + 4, uint32_t(s.global_scale));
    put_be32(out + 8, uint32_t(s.global_smoothness));
    put_be32(out + 12, uint32_t(s.global_size));
    put_be32(out + 16, uint32_t(s.global_spacing));
    put_be16(out + 20, uint16_t(s.dialog_x));
    put_be16(out + 22, uint16_t(s.dialog_y));
}

// Data that is too short is refused before s is touched. Longer data is accepted and the rest
// ignored.
bool unpack_lens(const uint8_t* d, size_t size, lens_settings& s) {
    if (!d || size < kLensPackedSize) return false;
    s.tool = int8_t(d[0]);
    s.global_scale = int32_t(be32(d + 4));
    s.global_smoothness = int32_t(be32(d + 8));
    s.global_size = int32_t(be32(d + 12));
    s.global_spacing = int32_t(be32(d + 16));
    s.dialog_x = int16_t(be16(d + 20));
    s.dialog_y = int16_t(be16(d + 22));
    return true;
}

// The buffer must hold metal_packed_size of the list's length. Radii and bounds derived from a
// ball are not stored, because unpack_metal works them out again.
void pack_metal(const metal_settings& s, const ball_list& list, uint8_t* out) {
    const int32_t n = lcountqueue(list);
    std::memset(out, 0, metal_packed_size(n));
    out[0] = s.show_handles ? 1 : 0;
    out[1] = s.tool;
    out[2] = s.surface_tension ? 1 : 0;
    put_be32(out + 4, uint32_t(n));
    put_be16(out + 8, uint16_t(s.metal_type));
    // This order is part of the packed layout and must match the pointer table in unpack_metal.
    const int32_t settings[6] = {s.global_scale,  s.global_smoothness, s.global_size,
                                 s.global_amount, s.global_spacing,    s.global_refraction};
    for (int i = 0; i < 6; ++i) put_be32(out + 12 + 4 * i, uint32_t(settings[i]));
    uint8_t* p = out + kMetalHeader;
    for (const metaball* b = list.head.next; b != &list.head; b = b->next, p += kPackedBall) {
        put_float(p, b->x);
        put_float(p + 4, b->y);
        put_be32(p + 8, b->reserved);
        put_float(p + 12, b->radius);
        put_float(p + 16, b->smoothness);
        put_float(p + 20, b->amount);
        p[24] = b->negative;
        p[25] = b->selected;
    }
    // After the loop p stands just past the last ball, where the trailer begins.
    put_be16(p, uint16_t(s.dialog_x));
    put_be16(p + 2, uint16_t(s.dialog_y));
}

// Balls are appended to whatever the list already holds. too_short is answered before anything is
// changed, but on no_memory the settings are already replaced and the balls read so far stay in
// the list for the caller to dispose of.
unpack_result unpack_metal(const uint8_t* d, size_t size, metal_settings& s, ball_list& list, rec_tb* pool) {
    if (!d || size < kMetalHeader) return unpack_result::too_short;
    const uint64_t n = be32(d + 4);
    // The count comes from the data and may be as large as 32 bits allow, so the product is made
    // in 64 bits to keep it from wrapping.
    const uint64_t needed = kMetalHeader + kPackedBall * n;
    if (needed > size) return unpack_result::too_short;
    s.show_handles = d[0];
    s.tool = d[1];
    s.surface_tension = d[2];
    s.metal_type = int16_t(be16(d + 8));
    int32_t* settings[6] = {&s.global_scale,  &s.global_smoothness, &s.global_size,
                            &s.global_amount, &s.global_spacing,    &s.global_refraction};
    for (int i = 0; i < 6; ++i) *settings[i] = int32_t(be32(d + 12 + 4 * i));
    const size_t tail = needed + kMetalTrailer;
    // The dialog position is read only if the data ends right after the trailer or a packed
    // field's tag follows it. Otherwise the position becomes 100, 100.
    if (size == tail || (size >= tail + 4 && std::memcmp(d + tail, kFieldTag, 4) == 0)) {
        s.dialog_x = int16_t(be16(d + needed));
        s.dialog_y = int16_t(be16(d + needed + 2));
    } else {
        s.dialog_x = s.dialog_y = 100;
    }
    const uint8_t* p = d + kMetalHeader;
    for (uint64_t i = 0; i < n; ++i, p += kPackedBall) {
        void* slot = allocrec(pool);
        if (!slot) return unpack_result::no_memory;
        auto* b = new (slot) metaball;
        b->x = be_float(p);
        b->y = be_float(p + 4);
        b->reserved = be32(p + 8);
        b->radius = be_float(p + 12);
        b->smoothness = be_float(p + 16);
        b->amount = be_float(p + 20);
        b->negative = p[24] ? 1 : 0;
        b->selected = p[25] ? 1 : 0;
        // A ball with unusable numbers is given back to the pool and skipped, so the list can end
        // up shorter than the stored count while the answer is still ok.
        if (!calc_dependents(*b) || !std::isfinite(b->amount)) {
            b->~metaball();
            freerec(pool, b);
            continue;
        }
        append_ball(list, b);
    }
    return unpack_result::ok;
}

}  // namespace liquid_metaballs
