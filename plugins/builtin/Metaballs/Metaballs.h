// The metaballs that the liquid layers share: round, soft-edged influences with a centre, a
// radius and a smoothness that widens the radius into a rim; their falloff; the Liquid Metal ball
// list drawn from a pool of fixed-size records in chunks with in-use bitmaps; the field a list
// sums, kept as floats bit for bit in a plane's 32-bit pixels; and both layers' packed data,
// big-endian. The liquid layers' modules compile this file each for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace liquid_metaballs {

struct irect {
    int16_t top = 0, left = 0, bottom = 0, right = 0;
};

struct metaball {
    metaball* next = nullptr;  // the ball list's ring
    metaball* prev = nullptr;
    float x = 0, y = 0;
    uint32_t reserved = 0;  // carried through the packed data, never read
    float radius = 0, smoothness = 0, amount = 0;
    uint8_t negative = 0, selected = 0;
    // Derived by calc_dependents.
    float left = 0, top = 0, right = 0, bottom = 0;
    float inner_radius = 0, outer_radius = 0, inner_radius_sq = 0, outer_radius_sq = 0, falloff_scale = 0;
    irect core_rect, outer_rect, handle_rect;
};

// Truncation toward zero then one step down (up) when the value lies below (above) it, within
// 16 bits: a value beyond them, or no number, is taken at the nearer end (0 for NaN).
int16_t myfloor(float v);
int16_t myceiling(float v);
int16_t myround(float v);  // halves away from zero

// The derived fields. False, nothing changed, for a radius or smoothness that is not a positive
// finite number or a centre that is not finite: the falloff would divide by zero.
bool calc_dependents(metaball& b);
// True unless the rectangles overlap; touching edges do not.
bool rect_outside_rect(const irect& a, const irect& b);

// The weight at squared distance d2: 1 inside the inner radius, 0 beyond the outer, between them
// the smooth step 1 - (3 - 2t)t² (linear 1 - t for the lens's brush dab).
float falloff(const metaball& b, double d2, bool linear = false);
// A ball's signed contribution, amount x weight.
float contribution(const metaball& b, double d2);

// The ball list: a ring with a head of its own.
struct ball_list {
    metaball head;
    ball_list() { head.next = head.prev = &head; }
    ball_list(const ball_list&) = delete;
    ball_list& operator=(const ball_list&) = delete;
};
void append_ball(ball_list& list, metaball* b);
void insert_before(metaball* at, metaball* b);
void unlink_ball(metaball* b);
int32_t lcountqueue(const ball_list& list);

// out[i] = -0.5 + the sum of every ball's contribution at (x0 + i, y).
void metaball_vector(const ball_list& list, float x0, float y, int16_t count, float* out);
// One ball's contribution added along a run.
void add_metaball_vector(const metaball& b, float x0, float y, int16_t count, float* row);

// A field of floats kept bit for bit in a plane's pixels, moved a row at a time.
struct field_plane {
    void* context;
    int rows, columns;
    void (*get_row)(void* context, int row, int column, int count, uint32_t* out);
    void (*put_row)(void* context, int row, int column, int count, const uint32_t* in);
};
// The ball's contribution added to (removed from) the stored field over its clipped outer box.
void add_in_metaball(const field_plane& field, const metaball& b);
void rem_out_metaball(const field_plane& field, metaball& b);

// Planes of floats as a layer's packed data carries them, so that they survive saving and opening
// bit for bit: the tag "LFLD", the box of the words that are not blank (top, left, bottom, right)
// and the planes' size, 16-bit each, then the box's words of each plane in turn a row at a time,
// all big-endian. Planes holding only blank words are the tag, an empty box and the size alone.
// Every plane has the first one's size.
constexpr size_t kFieldHead = 16;
std::vector<uint8_t> pack_planes(const field_plane* planes, int count, uint32_t blank);
// The planes put back from those bytes: every word outside the box blank, those in it bit for bit.
// False, the planes untouched, when the tag is missing, the size is not the planes', the box lies
// outside them or the bytes do not hold exactly the box's words of every plane.
bool unpack_planes(const uint8_t* data, size_t size, const field_plane* planes, int count, uint32_t blank);

// The record pool: chunks of a fixed number of slots, each chunk a block holding its header, its
// in-use bitmap and its slots. A slot is a word naming its chunk, then the record.
struct pool_memory {
    // Whether that many bytes may be had; null: always.
    bool (*available)(int32_t bytes);
    void* (*allocate)(int32_t bytes);  // null on failure
    void (*release)(void* block);
};
struct rec_chunk;
struct rec_tb {
    rec_chunk* current = nullptr;
    uint16_t index = 0;       // where the next search starts
    uint16_t per_chunk = 0;   // slots per chunk
    uint16_t slot_size = 0;   // the record rounded up, plus the chunk word
    pool_memory memory{};
    rec_chunk* first = nullptr;
};
struct rec_chunk {
    rec_chunk* next = nullptr;  // the ring of the table's chunks
    rec_tb* table = nullptr;
    void* block = nullptr;
    uint8_t* bitmap = nullptr;
    uint8_t* slots = nullptr;
};

rec_tb* init_rectab(uint16_t record_size, uint16_t per_chunk, const pool_memory& memory);
// 0, or 1 when the memory check refuses or the block cannot be had.
int alloc_chunk(rec_tb* table, bool first, rec_tb** out);
void* allocrec(rec_tb* table);  // null on failure; the record is not cleared
// 0 freed, 1 the record is another table's, 2 its slot lies outside its chunk, 3 already free.
int16_t freerec(rec_tb* table, void* record);
void term_rectab(rec_tb* table);
// The first clear bit at or after start and below limit; start when start is not below limit;
// limit when there is none.
int16_t ffclr(const uint8_t* bitmap, int16_t limit, int16_t start);

// Every ball unlinked and handed back to the pool.
void dispose_balls(ball_list& list, rec_tb* pool);

// The settings both layers pack (16.16 values as they are kept).
struct lens_settings {
    int8_t tool = 0;
    int32_t global_scale = 0, global_smoothness = 0, global_size = 0, global_spacing = 0;
    int16_t dialog_x = 100, dialog_y = 100;
};
struct metal_settings {
    uint8_t show_handles = 0, tool = 0, surface_tension = 0;
    int16_t metal_type = 0;
    int32_t global_scale = 0, global_smoothness = 0, global_size = 0, global_amount = 0, global_spacing = 0,
            global_refraction = 0;
    int16_t dialog_x = 100, dialog_y = 100;
};

constexpr size_t kLensPackedSize = 24;
constexpr size_t kMetalHeader = 36, kPackedBall = 28, kMetalTrailer = 4;
size_t metal_packed_size(int32_t balls);
// The size of the settings, balls and trailer that data of at least kMetalHeader bytes counts,
// whatever follows; 0 when the count does not fit.
size_t metal_record_size(const uint8_t* data);

void pack_lens(const lens_settings& s, uint8_t* out);
// False for data shorter than the record; the brush's own radius and smoothness are not in it.
bool unpack_lens(const uint8_t* data, size_t size, lens_settings& s);

// out holds metal_packed_size(lcountqueue(list)) bytes.
void pack_metal(const metal_settings& s, const ball_list& list, uint8_t* out);
enum class unpack_result { ok, too_short, no_memory };
// Settings and balls (appended in order from the pool) from packed data; the data is only read.
// Data whose size cannot hold every ball it counts is refused and changes nothing; a ball the pool
// cannot give stops the reading there (the balls read stay); a ball whose radius or smoothness is
// refused by calc_dependents is left out. The dialog position is read only when the trailer is
// exactly there or a packed field follows it, else it becomes (100, 100).
unpack_result unpack_metal(const uint8_t* data, size_t size, metal_settings& s, ball_list& list, rec_tb* pool);

}  // namespace liquid_metaballs
