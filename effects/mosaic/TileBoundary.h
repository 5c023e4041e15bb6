// Tile outlines: closed polygons of 16.16 picture points (x right, y down) with a closing copy
// of the first point, and what the mosaic does with them: bounds, near-duplicate removal,
// offsetting inward and outward with the loops offsetting makes cut away, doubled area,
// orientation, reversal, moving, scaling, copying and the even-odd point test. All arithmetic is
// fixed point with double intermediates truncated toward zero at every product; those
// truncations decide which edges count as parallel or coincident.
#pragma once

#include <algorithm>

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

struct tb_point {
    SInt32 x, y;
};

struct tile_boundary {
    queue link;  // outlines can be chained in a list
    SInt16 count;
    SInt32 left, top, right, bottom;  // valid after tile_boundary_bounds
    // count + 1 points follow the record
};

inline tb_point* tb_points(tile_boundary* o) { return reinterpret_cast<tb_point*>(o + 1); }
inline const tb_point* tb_points(const tile_boundary* o) {
    return reinterpret_cast<const tb_point*>(o + 1);
}

// The allocation size travels as a signed 16-bit byte count, which on a 28-byte record caps an
// outline at 4,091 vertices. Recorded tile commands and subtractions may carry that many, so the
// cap stays there whatever the width of this build's record.
constexpr long kTileBoundaryMaxPoints = 4091;

// Room for count + 1 points from the mosaic's table, every field zero, the count set; null for a
// count outside 0 to kTileBoundaryMaxPoints or when memory can't be had.
tile_boundary* alloc_tile_boundary(short count);
void free_tile_boundary(tile_boundary* o);

void tile_boundary_bounds(tile_boundary* o);

// The union of outlines' 16.16 bounds (each after tile_boundary_bounds), empty until the first.
struct tile_bounds_union {
    SInt32 left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void add(const tile_boundary* o) {
        if (!o) return;
        if (!any) {
            *this = {o->left, o->top, o->right, o->bottom, true};
            return;
        }
        left = std::min(left, o->left);
        top = std::min(top, o->top);
        right = std::max(right, o->right);
        bottom = std::max(bottom, o->bottom);
    }
    // Meeting: neither lies entirely outside the other.
    bool meets(const tile_boundary* o) const {
        return any && o && !(o->right < left || o->left > right || o->bottom < top || o->top > bottom);
    }
    // The pixels the bounds touch.
    Rect pixels() const {
        return {short(top >> 16), short(left >> 16), short(-((-bottom) >> 16) + 1), short(-((-right) >> 16) + 1)};
    }
};
tile_boundary* compress_degenerates(tile_boundary* o);
// A new outline offset by d (positive: inward for orientation 0), or null; o is compressed.
tile_boundary* inset_tile_boundary(tile_boundary* o, SInt32 d);
// A new outline offset the other way by d with square sharp corners, or null; o is compressed.
// Its bounds are left to the caller.
tile_boundary* widen_tile_boundary(tile_boundary* o, SInt32 d);
// The outline with every self-crossing loop cut away; may be a new record (o is then freed).
// Null, with o freed, when the outline of a kept loop cannot be had.
struct Bounds;
tile_boundary* trim_self_intersections(tile_boundary* o, const Bounds* reference);
// Twice the enclosed area in 16.16 square pixels, never negative.
SInt32 tile_boundary_area(const tile_boundary* o);
short tile_boundary_ort(const tile_boundary* o);
short orient_tile_boundary(tile_boundary* o, short orientation);
short reverse_tile_boundary(tile_boundary* o);
void translate_tile_boundary(tile_boundary* o, SInt32 dx, SInt32 dy);
void scale_tile_boundary(tile_boundary* o, SInt32 sx, SInt32 sy);
tile_boundary* copy_tile_boundary(const tile_boundary* o);
short pt_in_tile_boundary(SInt32 x, SInt32 y, const tile_boundary* o);
