// Thick anti-aliased segments whose half width changes linearly from one end to the other,
// with a round cap at each end. They draw into a preview buffer of 32-bit pixels (the current
// colour over white, coverage in the top byte) or into the top byte of a coverage mask, which
// the caller composites afterwards. Overlaps keep the larger coverage, so branches drawn over
// one another never darken. One rendering is active at a time.
#pragma once

#include "platform/core/MacTypes.h"

class IPictureDatabase;

// Points are 16.16 (x = column, y = row) in the target's pixels; a pixel is sampled at its
// integer point. Rectangles are bottom- and right-exclusive.
struct FixedPoint {
    SInt32 x = 0, y = 0;
};

// Fills the buffer (rows of cols pixels) with white of coverage 0; colour's low 24 bits draw.
bool start_preview_line_rendering(UInt32* buffer, short rows, short cols, UInt32 colour);
// Draws coverage into the top byte of mask (rows × cols), through the profile table of the
// brush profile kind given. False when the row buffer cannot be had.
bool start_picture_line_rendering(IPictureDatabase* mask, short rows, short cols,
                                  short profile_kind);
void end_line_rendering();

// Begins a segment: its start cap is drawn and the rest waits for render_line_end. A segment of
// zero length draws nothing and leaves nothing pending. True when the cap touched the target.
bool render_line(FixedPoint p1, FixedPoint p2, SInt32 hw1, SInt32 hw2, Rect* out, bool hard);
// The pending segment's body and end cap; out gets the union of everything the segment drew.
bool render_line_end(Rect* out, bool hard);
// The rectangle the whole segment can touch, clipped to the target; false when wholly outside.
bool render_line_rect(FixedPoint p1, FixedPoint p2, SInt32 hw1, SInt32 hw2, Rect* out, bool hard);

// The primitives: a half disc facing direction (16.16 unit vector), and the tapered body
// between two ends whose ends are cut square to dir1 and dir2.
bool render_half_circle(FixedPoint centre, SInt32 hw, FixedPoint direction, Rect* out, bool hard);
bool render_line_interior(FixedPoint p1, FixedPoint p2, FixedPoint dir1, FixedPoint dir2,
                          SInt32 hw1, SInt32 hw2, Rect* out, bool hard);

// Brings the coverage profile up to date for a brush profile kind: 1 x², 2 smooth step,
// 4 1 - (1 - x)²; 3, 5 and 6 have none (linear coverage); other kinds leave it as it is.
void compute_profile_table(short kind);
// The profile entry for depth i / 4096, or -1 without a table.
int profile_entry(int i);

// Nearest integer with halves toward zero, floor and ceiling, held to 16 bits as the boxes are.
short dround(double v);
short dfloor(double v);
short dceiling(double v);
