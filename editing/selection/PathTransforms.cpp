/*
 * Changes the geometry of selection paths, singly or by the list. A caller fills the file-wide
 * parameters, then a per-path function or a list function sends each path through process_frisket,
 * which applies one point procedure to its stored coordinates. Bounds are worked out after the
 * points have changed, since they depend on them. As the parameters are shared and stay set
 * between calls, one transform has to finish before another sets them.
 */
#include "editing/selection/PathTransforms.h"

long frisket_trans_delta[2] = {0, 0};
long oldcenter[2] = {0, 0}, newcenter[2] = {0, 0};
long x_factor = 0x10000, y_factor = 0x10000;
long ff_axis = 0;
bool ff_horizontal = true;
long mag_anchor[2] = {0, 0}, mag_x_factor = 0x10000, mag_y_factor = 0x10000;
bool mag_x_apply = true, mag_y_apply = true;
long skew_anchor[2] = {0, 0}, skew_x_factor = 0, skew_y_factor = 0;
bool skew_x_apply = true;
long rot_anchor[2] = {0, 0}, rot_matrix[4] = {0x10000, 0, 0, 0x10000};
long frisket_oldcenter_x = 0, frisket_oldcenter_y = 0, frisket_center_x = 0, frisket_center_y = 0;
long frisket_xx = 0x10000, frisket_xy = 0, frisket_yx = 0, frisket_yy = 0x10000;
// Starts inside out, each minimum above its maximum, so it covers nothing until a path is added.
Bounds my_bounds{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};

namespace {

// A coordinate difference times a 16.16 factor, truncated toward zero.
long times(long d, long factor) { return long(double(d) * double(factor) / 65536.0); }

// Rounds a 16.16 value to the nearest whole pixel, halves going up: 0x18000 (1.5) gives 0x20000,
// and -0x18000 (-1.5) gives -0x10000.
long whole_pixel(long v) { return (v + 0x8000) & ~0xFFFFL; }


// Reads the next link before calling f, so f may unlink or free the path it is given, but not the
// one after it. A null list or one whose links were never set up is passed over.
template <class F>
void each(queue* list, F f) {
    if (!list || !list->next) return;
    for (queue* q = list->next; q != list;) {
        queue* next = q->next;
        f(frisket_of(q));
        q = next;
    }
}

// Stored coordinates are SInt32 while the procedures take long, so the pair is copied out and
// back.
void walk_pair(SInt32& x, SInt32& y, void (*proc)(long*)) {
    long p[2] = {x, y};
    proc(p);
    x = SInt32(p[0]);
    y = SInt32(p[1]);
}

frisket* reshaped(frisket* f, void (*proc)(long*)) {
    f->flags &= UInt16(~kFrisketRepresentative);
    process_frisket(f, proc);
    frisket_bounds(f);
    return nullptr;
}

}  // namespace

void process_frisket(frisket* f, void (*proc)(long* point)) {
    if (!f || !proc) return;
    if (f->group) {
        each(&f->holes, [&](frisket* m) { process_frisket(m, proc); });
        return;
    }
    if (f->point_count >= 1 && f->points) {
        const bool did = temp_lock_frisket(f);
        BPoint* p = frisket_points(f);
        // The loop runs to point_count inclusive because the closing point is stored after the
        // counted ones; leaving it out would tear the outline open.
        for (short i = 0; i <= f->point_count; ++i) walk_pair(p[i].x, p[i].y, proc);
        temp_unlock_frisket(f, did);
    }
    if (f->cpt_count >= 1 && f->cpts) {
        // Only the call that set the lock flag clears it, so a lock already held by a caller
        // survives the walk.
        const bool set_here = !(f->flags & kFrisketCptsLocked);
        f->flags |= kFrisketCptsLocked;
        cpt* c = frisket_cpts(f);
        for (short i = 0; i < f->cpt_count; ++i) {
            walk_pair(c[i].x, c[i].y, proc);
            walk_pair(c[i].c1x, c[i].c1y, proc);
            walk_pair(c[i].c2x, c[i].c2y, proc);
        }
        if (set_here) f->flags &= UInt16(~kFrisketCptsLocked);
    }
    each(&f->holes, [&](frisket* h) { process_frisket(h, proc); });
}

void te_point(long* p) {
    p[0] += frisket_trans_delta[0];
    p[1] += frisket_trans_delta[1];
}

// Carries oldcenter onto newcenter while scaling. With centres 100 and 200 and a factor of
// 0x20000, 110 becomes 200 + 10 * 2 = 220.
void sf_point(long* p) {
    p[0] = newcenter[0] + times(p[0] - oldcenter[0], x_factor);
    p[1] = newcenter[1] + times(p[1] - oldcenter[1], y_factor);
}

// Mirrors one coordinate about the axis: with the axis at 100, 130 becomes 70.
void flip_point(long* p) {
    if (ff_horizontal)
        p[0] = 2 * ff_axis - p[0];
    else
        p[1] = 2 * ff_axis - p[1];
}

void me_point(long* p) {
    if (mag_x_apply) p[0] = mag_anchor[0] + times(p[0] - mag_anchor[0], mag_x_factor);
    if (mag_y_apply) p[1] = mag_anchor[1] + times(p[1] - mag_anchor[1], mag_y_factor);
}

void me_point_constrained(long* p) {
    me_point(p);
    if (mag_x_apply) p[0] = whole_pixel(p[0]);
    if (mag_y_apply) p[1] = whole_pixel(p[1]);
}

void sk_point(long* p) {
    // The distance is taken once, before either coordinate changes, so the x step can't feed into
    // the y step.
    const long d = skew_x_apply ? p[0] - skew_anchor[0] : p[1] - skew_anchor[1];
    p[0] += times(d, skew_x_factor);
    p[1] += times(d, skew_y_factor);
}

void re_point(long* p) {
    // Both differences are taken before p[0] is overwritten. With the matrix {0, -0x10000,
    // 0x10000, 0}, an offset of (10, 0) turns into (0, 10).
    const long dx = p[0] - rot_anchor[0], dy = p[1] - rot_anchor[1];
    p[0] = rot_anchor[0] + times(dx, rot_matrix[0]) + times(dy, rot_matrix[1]);
    p[1] = rot_anchor[1] + times(dx, rot_matrix[2]) + times(dy, rot_matrix[3]);
}

// Here frisket_yx scales dy into x and frisket_xy scales dx into y. The quarter turn shown by (10,
// 0) to (0, 10) therefore needs frisket_xy = 0x10000 and frisket_yx = -0x10000.
void ro_pt(long* p) {
    const long dx = p[0] - frisket_oldcenter_x, dy = p[1] - frisket_oldcenter_y;
    p[0] = times(dx, frisket_xx) + frisket_center_x + times(dy, frisket_yx);
    p[1] = times(dx, frisket_xy) + frisket_center_y + times(dy, frisket_yy);
}

frisket* trans_frisket(frisket* f) {
    f->flags &= UInt16(~kFrisketRepresentative);
    translate_frisket(f, frisket_trans_delta);
    frisket_bounds(f);
    return nullptr;
}
frisket* magnify_frisket(frisket* f) { return reshaped(f, me_point); }
frisket* magnify_frisket_constrained(frisket* f) { return reshaped(f, me_point_constrained); }
frisket* skew_frisket(frisket* f) { return reshaped(f, sk_point); }
frisket* rotate_frisket2(frisket* f) { return reshaped(f, re_point); }
frisket* flip_frisket(frisket* f) { return reshaped(f, flip_point); }
frisket* rotate_frisket(frisket* f) {
    process_frisket(f, ro_pt);
    return nullptr;
}

// Overwrites the shared frisket_trans_delta, so a later trans_frisket moves by this delta unless
// the caller sets it again.
void translate_frisket(frisket* f, long* delta) {
    if (!f || !delta) return;
    frisket_trans_delta[0] = delta[0];
    frisket_trans_delta[1] = delta[1];
    process_frisket(f, te_point);
    f->bounds.min_x = SInt32(f->bounds.min_x + delta[0]);
    f->bounds.max_x = SInt32(f->bounds.max_x + delta[0]);
    f->bounds.min_y = SInt32(f->bounds.min_y + delta[1]);
    f->bounds.max_y = SInt32(f->bounds.max_y + delta[1]);
}

// Plain paths that aren't rendered stay where they are, even inside a group. A group's bounds are
// therefore rebuilt from its members instead of being shifted.
void translate_frisket_queue(queue* paths, long offset[2]) {
    each(paths, [&](frisket* f) {
        if (f->group) {
            translate_frisket_queue(&f->holes, offset);
            compute_frisket_queue_bounds(&f->holes, &f->bounds);
        } else if (f->flags & kFrisketRendered) {
            translate_frisket(f, offset);
        }
    });
}

// The bounds are emptied before the walk, so an empty list gives empty bounds, and each nested
// call can start from an uninitialised Bounds.
void compute_frisket_queue_bounds(queue* paths, Bounds* bounds) {
    null_bounds(bounds);
    each(paths, [&](frisket* f) {
        if (f->group) {
            Bounds members;
            compute_frisket_queue_bounds(&f->holes, &members);
            add_bounds_to_bounds(&members, bounds);
        } else if (f->flags & kFrisketRendered) {
            add_bounds_to_bounds(&f->bounds, bounds);
        }
    });
}

// Leaves the representative mark alone, unlike flip_frisket_queue, which clears it through
// flip_frisket.
void scale_frisket_queue(queue* paths, long* old_center, long xf, long yf, long* new_center) {
    oldcenter[0] = old_center[0];
    oldcenter[1] = old_center[1];
    newcenter[0] = new_center[0];
    newcenter[1] = new_center[1];
    x_factor = xf;
    y_factor = yf;
    each(paths, [](frisket* f) {
        process_frisket(f, sf_point);
        frisket_bounds(f);
    });
}

void flip_frisket_queue(queue* paths, long axis, bool horizontal) {
    ff_axis = axis;
    ff_horizontal = horizontal;
    each(paths, [](frisket* f) { flip_frisket(f); });
}

void rotate_frisket_queue(queue* paths) {
    each(paths, [](frisket* f) { rotate_frisket(f); });
}

bool all_representative_friskets(queue* paths) {
    bool all = true;
    each(paths, [&](frisket* f) {
        if (f->group)
            all = all && all_representative_friskets(&f->holes);
        else if (!(f->flags & kFrisketRepresentative))
            all = false;
    });
    return all;
}

frisket* AdjustFrisketBounds(frisket* f) {
    frisket_bounds(f);
    return nullptr;
}

frisket* orient_frisket_cw(frisket* f) {
    orient_frisket(f, 0);
    return nullptr;
}

// Only grows my_bounds, so a new total needs it emptied before the walk.
frisket* xadd_frisket(frisket* f) {
    add_bounds_to_bounds(&f->bounds, &my_bounds);
    return nullptr;
}

short scg_proc(frisket* f, short, short) {
    if (f->group && !f->open && (f->flags & kFrisketSelected)) frisket_bounds(f);
    return 1;
}
