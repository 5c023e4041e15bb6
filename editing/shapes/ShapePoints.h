// The control points of a shape's outline and the shape records' allocation.
//
// A shape of n points keeps n + 1 records in one block: record i holds anchor i, its outgoing
// handle and the incoming handle of anchor i + 1, so segment i is the cubic from anchor i
// through c1 of record i and c2 of record i to the anchor of record i + 1. Record n is always a
// copy of record 0, so a closed outline's last segment returns to anchor 0.
#pragma once

#include "core/KVUtils.h"
#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

// Bits of control_point::flags.
enum : SInt32 {
    kCPSegmentKind = 0x000F0000,  // the segment leaving the anchor: a curve, or none
    kCPCurve = 0x00010000,
    kCPCorner = 0x00100000,  // the two handles move independently
    kCPSelected = 0x00200000,
    kCPAffected = 0x00400000,  // to be redrawn by the editing tools
    kCPSegmentSelected = 0x00800000,
};

// Ten 32-bit words, stored in documents in this order.
struct control_point {
    SInt32 flags;
    BPoint anchor;
    BPoint c1;  // outgoing handle of this anchor
    BPoint c2;  // incoming handle of the next anchor
    SInt32 reserved[3];  // kept and copied, never interpreted
};
static_assert(sizeof(control_point) == 40);

// The cap kind of shape::join_cap (low four bits) and the join kind (high four bits).
enum : UInt8 { kCapProjecting = 2, kJoinMiter = 0 };
inline UInt8 shape_cap(const shape* s) { return s->join_cap & 0x0F; }
inline UInt8 shape_join(const shape* s) { return s->join_cap >> 4; }

// A new empty shape of the kind (every attribute zero, no members, no points), or null when
// memory runs out.
shape* allocate_shape(short kind, short unused);
// The block of n + 1 records (zeroed), the count set to n: 0. Any earlier block is freed.
// -1 when memory runs out or n is negative; the shape is then left with count 0 and no block.
short allocate_shape_points(shape* s, short n);
// The block resized to n + 1 records, those kept that fit and new ones zeroed, the count set
// to n. -1, the shape unchanged, when memory runs out or n is negative.
short resize_shape_points(shape* s, short n);
// The shape's records, or null when it has none.
control_point* shape_points(const shape* s);
// Copies record 0 into record n after the records changed.
void refresh_closing_record(shape* s);

// Marks the points in use: true, or false when they were already (a nested bracket, which
// leaves the mark to the outermost one).
bool lock_shape(shape* s);
void unlock_shape(shape* s, bool was_locked);

// The shape of a compound path's member list link.
inline shape* member_shape(queue* q) { return static_cast<shape*>(cruiser::FromLink(q)); }

// Reverses the outline's direction (nothing below two points): the records in reverse order,
// each segment's handles taken from the segment that now runs the other way; the new last
// point ends an open outline, its outgoing handle the mirror of its incoming one.
void reverse_edges(shape* s);
// Makes the outline run counter-clockwise on screen (orientation 1) or clockwise (0), each
// compound member the other way round from its parent.
void orient_shape(shape* s, short orientation);
// 1 when the flattened outline runs counter-clockwise on screen, 0 when clockwise or flat.
short shape_orientation(shape* s);
// A deep copy: its own control points and compound members, no rasterised layers; null when
// memory runs out.
shape* copyshape(const shape* s);
// The box of every anchor and handle of the shape and its members, in 16.16.
void shape_wing_rect(const shape* s, Bounds* b);
