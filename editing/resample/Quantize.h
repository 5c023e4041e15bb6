// Colour quantisation in three stages, each usable alone: a popularity histogram of an image's
// colours at a few bits per channel; a median cut of the colour cube into boxes, each box cut
// along the axis whose cost (its length in a perceptual U, V, W space times the pixels it would
// move) is highest, whose leaves become a palette; and the inverse of a palette, a coarse colour
// cube of palette indices, with an integer error diffusion that turns rows of pixels into
// indices. The histogram, the tree and the diffusion rows are module state: one run at a time,
// main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"

// The inverse table's layout in its handle: seed, resolution r, (2^r)^3 palette indices (cell
// (R << 2r) | (G << r) | B), then a block of 262 bytes: the count of palette colours that fell into
// a cell taken already, two zeros, and at 3 + i the link of colour i.
struct ITab {
    SInt32 iTabSeed;
    short iTabRes;
    UInt8 iTTable[1];
};
constexpr long kITabHeader = 6;
constexpr long kITabTrailer = 262;
inline long itab_size(short resolution) { return kITabHeader + (1L << (3 * resolution)) + kITabTrailer; }

// Allocates and clears the histogram of 16-bit counts for 1 to 8 bits per channel; false for other
// bits or when memory runs out.
bool init_quantize(short bits);
// Counts count pixels (0x??RRGGBB, the top byte ignored) into a histogram of those bits; a count
// stops at 65,535 and the pixels that meet a full cell are not counted in the total.
void add_popularity(const UInt32* pixels, long count, short bits);
void term_quantize();
// The pixels counted, less those that met a full cell.
UInt32 total_popularity();
// The histogram's count of a cell (R' n^2 + G' n + B'); 0 outside it.
UInt16 popularity_of(long cell);

// Builds colours palette entries from the histogram and writes their red, green and blue (the
// 8-bit value shifted left by 8) from entry first on, upward to 127 and then downward from
// first + colours - 1; entries the run does not reach keep their contents. False when the
// histogram is not of those bits, the entries do not fit the table or the boxes cannot be had.
bool do_median_cut(ColorTable** table, short first, short colours, short bits);
// The entries the last cut wrote, leaf by leaf; their count.
short median_cut_entries(short* entries, short room);
// The histogram cut into at most colours colours, written as 0xRRGGBB leaf by leaf into out; how
// many (0 when the cut fails).
short median_cut_colours(short colours, short bits, UInt32* out);

// Fills the inverse table (resized to itab_size(resolution)) of the table's entries 0 .. ctSize:
// every cell gets the colour whose own cell is fewest axis steps away. Resolutions 3 to 6; false
// for others or when memory runs out.
bool compute_itable(ColorTable** table, Handle itab, short resolution);

// Error diffusion, row by row from the top, for rows of at most width pixels: setup remembers the
// palette (12-bit) and the inverse table (at least 1,000 bytes, else false); calc writes a palette
// index per pixel of a row (up to the width given to setup); term frees the rows.
bool diffusion_setup(short width, ColorTable** table, Handle itab);
void diffusion_calc(const UInt32* pixels, UInt8* indices, short width);
void diffusion_term();

// The perceptual space the cut measures its boxes in (from CIE 1964 U*, V*, W*), for r, g, b in
// 0 .. 1.
void RGB_to_UVW(float red, float green, float blue, float* U, float* V, float* W);
float UVW_distance(float U1, float V1, float W1, float U2, float V2, float W2);
