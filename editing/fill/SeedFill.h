// The seed fill: finds the connected area of a picture that matches a seed pixel and marks it
// in a bit set of one bit per pixel of the whole picture. Two searches share the bit set and
// the per-pixel test: a scan-line search driven by a stack of row segments, and the shadow
// flood fill. A search is bracketed: set the picture, limit and match settings, zerobitset,
// one search, the conversion, disposebitset. Not reentrant.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
struct mask_entry;

// How inside compares a sample.
constexpr SInt16 kMatchExact = 1;      // the seed's colour exactly
constexpr SInt16 kMatchWand = 2;       // the magic wand's colour set
constexpr SInt16 kMatchLuminance = 3;  // the raw top byte above match_luminance_min
constexpr SInt16 kMatchTolerance = 5;  // within fill_total_tolerance of the seed

extern picture* pb_picture;  // the canvas or its current floating layer
extern canvas* pb_buffer;    // the document
// Bit x of row y is bit 7 - x % 8 of byte y * fill_bitrowbytes + x / 8, over the whole picture.
extern UInt8* fill_bitset;
extern SInt16 fill_bitrowbytes;
extern Rect fill_totrect;  // the set bits' bounds
extern Rect rt_limit;      // no search leaves it
extern SInt16 match_type;
extern UInt32 seed_pix;
extern SInt16 fill_tolerance;
extern SInt16 fill_feather;
extern SInt16 fill_total_tolerance;
extern SInt16 fill_antialias;
extern SInt16 match_luminance_min;
extern bool fill_visible_layer;
extern bool search_visibility_mask;
extern bool fill_to_user_mask;
extern mask_entry* fill_mds;
extern bool fill_incomplete;  // the segment stack ran out of memory in the last search
// The magic wand's colour set, asked by match type 2; null matches nothing.
extern bool (*wand_color_in_set)(UInt32 colour);
// The same answers as a table of cells, for the searches to test many pixels at once: colour c
// is in the set when cells[cell] is not 0, its cell the sum over its low, middle and high bytes
// b of (b >> shift) << place. No cells: the set has no such table.
// The set may also come as boxes of colours: c is in it when for some box i each of c's three
// low bytes b has (b - low byte of lows[i]) mod 256 <= that byte of widths[i] (boxes = 0: no
// such form). And value, when not -1, is the selection byte wand_mask_value gives every colour
// of the set.
struct WandCellTable {
    static constexpr int kMaxBoxes = 16;
    const UInt8* cells = nullptr;
    UInt32 count = 0;
    int shift[3] = {0, 0, 0}, place[3] = {0, 0, 0};  // low, middle, high byte
    int boxes = 0;
    UInt32 lows[kMaxBoxes] = {}, widths[kMaxBoxes] = {};
    int value = -1;
};
// The table of the in-set function it is asked about, or one with no cells when that function
// is not its own; null: no table.
extern WandCellTable (*wand_cell_table)(bool (*in_set)(UInt32 colour));

// Transparency byte t of a layer pixel as the searches see it through the visibility mask.
UInt32 vis_mask_xlate(int t);

// The raw pixel of pb_picture at (x, y), which must lie in it.
UInt32 load_pixel(int x, int y);

bool zerobitset();
void disposebitset();
inline void sbit(UInt8* row, int x) { row[x >> 3] = UInt8(row[x >> 3] | (0x80 >> (x & 7))); }
inline bool tbit(const UInt8* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
void set(int x, int y);
bool inside(int x, int y);
void seed_fill_search(int x, int y);
void flood_search(int x, int y);
inline int weighted_rgb_diff(UInt32 a, UInt32 b) {
    auto d = [&](int shift) {
        const int x = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        return x < 0 ? -x : x;
    };
    return (d(16) + d(8) + d(0)) / 3;
}
int mask_diff(UInt32 a, UInt32 b);
// A four-neighbour dilation of the bit set by one pixel within the limit.
void grow_bitset_area();
// Sets the bit of every pixel of fill_totrect whose colour is in the magic wand's set.
void find_colors_in_rt();
// The magic wand's search: match type 2 over layer colours as seen, within the wand's limit
// when it has one, else the whole picture.
extern bool (*wand_limit_rect)(Rect* limit);
void wand_setup();
// The magic wand's converter: each set pixel's colour through the wand's colour cube into the
// document's selection byte, at the document's place; false when a row buffer cannot be had.
extern UInt8 (*wand_mask_value)(UInt32 colour);
bool fillmaskbitset();
// fillmaskbitset after the selection bytes of unselect (the document's coordinates) are made
// unselected, as clear_friskets makes them: in the same pass over the tiles where it can.
bool fillmaskbitset_unselecting(const Rect& unselect);
// find_colors_in_rt and then fillmaskbitset_unselecting(unselect), a tile at a time where it
// can: each tile read and written while it is in the caches.
bool find_colors_unselecting(const Rect& unselect);
// The bit set the custom-tile effect's point plotter writes into.
extern UInt8* bit_drawing_bits;
extern SInt32 bit_drawing_rowbytes;
void init_bit_drawing(UInt8* bits, SInt32 rowbytes);
// The limit clamped to the picture, so that no search reads or sets bits outside the set.
Rect clamped_limit(const Rect& limit);
