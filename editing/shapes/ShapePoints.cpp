/*
 * Owns the relocatable block of point records behind a shape and the operations that treat an
 * outline as a whole: sizing, reversing, orienting, copying and boxing. Code that changes records
 * in place ends with refresh_closing_record, so the extra record matches record 0 again. Orienting
 * measures the signed area through the shape walker, whose callbacks gather it in file-level
 * variables, and reverses only on a mismatch. Orienting, copying and boxing recurse into compound
 * members.
 */
#include "editing/shapes/ShapePoints.h"

#include <algorithm>
#include <new>
#include <vector>

#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"

shape* allocate_shape(short kind, short) {
    auto* s = new (std::nothrow) shape;
    if (s) s->shape_kind = kind;
    return s;
}

short allocate_shape_points(shape* s, short n) {
    if (s->points) DisposeHandle(s->points);
    s->points = nullptr;
    s->count = 0;
    if (n < 0) return -1;
    // One record more than the count: n = 3 takes 4 records, 160 bytes, and n = 0 still takes one.
    Handle h = NewHandleClear(Size(n + 1) * Size(sizeof(control_point)));
    if (!h) return -1;
    s->points = h;
    s->count = n;
    return 0;
}

short resize_shape_points(shape* s, short n) {
    if (!s || n < 0) return -1;
    if (!s->points) return allocate_shape_points(s, n);
    const short before = s->count;
    SetHandleSize(s->points, Size(n + 1) * Size(sizeof(control_point)));
    if (MemError() != noErr) return -1;
    // Fetched only after the resize, which may move the block and leave earlier record pointers
    // dangling.
    control_point* cp = shape_points(s);
    // Growing from 3 to 5 clears records 4 and 5; record 3, the former closing copy, stays as it
    // was. The new closing record is not filled here, so the caller refreshes it once the points
    // are set.
    for (short i = short(before + 1); i <= n; ++i) cp[i] = control_point{};
    s->count = n;
    return 0;
}

control_point* shape_points(const shape* s) {
    return s->points ? reinterpret_cast<control_point*>(*s->points) : nullptr;
}

void refresh_closing_record(shape* s) {
    if (control_point* cp = shape_points(s)) cp[s->count] = cp[0];
}

bool lock_shape(shape* s) {
    // Only a flag is set; the handle itself is not locked in memory.
    if (s->flags & kShapeOutlineLocked) return false;
    s->flags |= kShapeOutlineLocked;
    return true;
}

void unlock_shape(shape* s, bool was_locked) {
    if (was_locked) s->flags &= ~UInt32(kShapeOutlineLocked);
}

void reverse_edges(shape* s) {
    control_point* cp = shape_points(s);
    const short n = cp ? s->count : 0;
    if (n < 2) return;
    const bool locked = lock_shape(s);
    if (!(s->flags & kShapeOpen)) {
        // A closed outline keeps its first anchor and every segment: anchor k comes from n - k,
        // and segment k is the old segment that ended there, run backwards.
        const std::vector<control_point> old(cp, cp + n);
        for (short k = 0; k < n; ++k) {
            const control_point& a = old[size_t((n - k) % n)];
            // With n = 4 and k = 1 the anchor is old 3 and the handles come from old segment 2,
            // which ran from 2 to 3.
            const control_point& seg = old[size_t((2 * n - k - 1) % n)];
            cp[k] = a;
            cp[k].c1 = seg.c2;
            cp[k].c2 = seg.c1;
        }
        refresh_closing_record(s);
        unlock_shape(s, locked);
        return;
    }
    // The closing record stays out of the reversal and is rewritten at the end.
    std::reverse(cp, cp + n);
    // Record i + 1 held segment i's handles before the reversal, in the other direction.
    for (short i = 0; i + 1 < n; ++i) {
        const BPoint c1 = cp[i + 1].c2, c2 = cp[i + 1].c1;
        cp[i].c1 = c1;
        cp[i].c2 = c2;
    }
    cp[0].flags = (cp[0].flags & ~kCPSegmentKind) | kCPCurve;
    control_point& last = cp[n - 1];
    last.flags &= ~kCPSegmentKind;
    const BPoint in = cp[n - 2].c2;
    // Doubled in 64 bits: an anchor at 20000 pixels is 1310720000 in 16.16, and twice that
    // overflows 32 bits.
    last.c1 = {SInt32(2 * SInt64(last.anchor.x) - in.x), SInt32(2 * SInt64(last.anchor.y) - in.y)};
    refresh_closing_record(s);
    unlock_shape(s, locked);
}

namespace {

double area_sum = 0;
BPoint area_first{0, 0}, area_last{0, 0};

short areaFirst(shape_point* p, control_point*) {
    area_sum = 0;
    area_first = area_last = {p->x, p->y};
    return 0;
}

short areaNext(shape_point* p, control_point*) {
    // Cross products summed over the edges give twice the signed area, in double because products
    // of 16.16 values outgrow 32 bits.
    area_sum += double(area_last.x) * double(p->y) - double(p->x) * double(area_last.y);
    area_last = {p->x, p->y};
    return 0;
}

}  // namespace

short shape_orientation(shape* s) {
    shape_procs procs;
    std_shape_procs(&procs, kWalkFlatten | kWalkPictureCoordinates | kWalkOwnOutline);
    procs.fp_proc = areaFirst;
    procs.np_proc = areaNext;
    area_sum = 0;
    proc_edgequeue(s, &procs);
    // The edge back to the first point closes the sum, for open outlines too. The unit square
    // (0,0), (1,0), (1,1), (0,1) gives 2, hence 0.
    area_sum += double(area_last.x) * double(area_first.y) - double(area_first.x) * double(area_last.y);
    // With y downwards a positive sum runs clockwise on screen.
    return area_sum < 0 ? 1 : 0;
}

void orient_shape(shape* s, short orientation) {
    if (!s) return;
    if (shape_points(s) && s->count >= 2 && shape_orientation(s) != orientation) reverse_edges(s);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        orient_shape(member_shape(q), short(1 - orientation));
}

shape* copyshape(const shape* s) {
    if (!s) return nullptr;
    shape* c = allocate_shape(s->shape_kind, 0);
    if (!c) return nullptr;
    c->AssignAttributes(*s);
    // The mark belongs to whoever is using the original; copied, it would make lock_shape return
    // false on the copy, and no one would clear it.
    c->flags &= ~UInt32(kShapeOutlineLocked);
    if (const control_point* cp = shape_points(s)) {
        if (allocate_shape_points(c, s->count) != 0) {
            dispose_cruiser(c);
            return nullptr;
        }
        std::copy(cp, cp + s->count + 1, shape_points(c));
    }
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) {
        shape* child = copyshape(member_shape(q));
        if (!child) {
            dispose_cruiser(c);
            return nullptr;
        }
        // Inserting after the current last member keeps the members in their original order.
        insqueue(c->members.previous, &child->link);
    }
    return c;
}

void shape_wing_rect(const shape* s, Bounds* b) {
    null_bounds(b);
    if (!s) return;
    // The closing record is skipped as a repeat of record 0. A cubic stays within the hull of its
    // anchors and handles, so the box holds the curve but may be larger.
    if (const control_point* cp = shape_points(s))
        for (short i = 0; i < s->count; ++i) {
            add_point_to_bounds(&cp[i].anchor, b);
            add_point_to_bounds(&cp[i].c1, b);
            add_point_to_bounds(&cp[i].c2, b);
        }
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) {
        Bounds child;
        shape_wing_rect(member_shape(q), &child);
        add_bounds_to_bounds(&child, b);
    }
}
