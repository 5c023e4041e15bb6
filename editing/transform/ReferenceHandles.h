// The eight handles of a reference layer's box and the three drags they start: scaling about
// the opposite handle, rotating about the layer's centre and skewing by an edge. Every step is
// computed from the transform the press found, so a long drag gathers no rounding; a step that
// cannot be taken leaves the transform as the step before left it.
#pragma once

#include "editing/transform/ReferenceLayers.h"

// Handle codes run round the box from the bottom-left corner: even codes are corners, odd codes
// the middles of the edges.
enum : short {
    kHandleBottomLeft = 0,
    kHandleLeft = 1,
    kHandleTopLeft = 2,
    kHandleTop = 3,
    kHandleTopRight = 4,
    kHandleRight = 5,
    kHandleBottomRight = 6,
    kHandleBottom = 7,
};
inline bool is_edge_handle(short code) { return (code & 1) != 0; }

// The anchor of a scale drag of the handle on the box (left l, top t, right r, bottom b, any one
// unit): the opposite handle; and whether the handle scales x and y.
void handle_scale_anchor(long l, long t, long r, long b, short code, long a[2], bool& xs, bool& ys);

// The rectangle of the layer's full source (the picture, or level 0 of its pyramid).
Rect reference_source_rect(const layer& l);

// The handle points of a reference layer in 16.16 canvas coordinates, by code; false for a
// layer without a source.
bool reference_handle_points(const layer& l, long out[8][2]);

// The state of one drag, taken at the press.
struct reference_drag {
    ref_trans start{};
    Rect source{0, 0, 0, 0};
    short code = 0;
    bool shift = false;  // one magnitude for both factors of a corner scale
    long press[2] = {0, 0};   // the press in 16.16 canvas coordinates
    long centre[2] = {0, 0};  // the layer's centre at the press (rotation)
};
// The drag from the layer as it is at a press at `press` (16.16 canvas coordinates).
reference_drag begin_reference_drag(const layer& l, short code, const long press[2], bool shift);

// One step of each drag with the pointer at `pointer` (16.16 canvas coordinates): the new
// transform in out, false when the step changes nothing (out untouched).
bool reference_scale_step(const reference_drag& d, const long pointer[2], ref_trans& out);
bool reference_rotate_step(const reference_drag& d, const long pointer[2], ref_trans& out);
// A skew that would make the matrix singular gives false with out as it was.
bool reference_skew_step(const reference_drag& d, const long pointer[2], ref_trans& out);
