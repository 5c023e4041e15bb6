/*
 * Finds the shape that a point touches, in two ways. The hit test looks at anchors and at the
 * control handles of selected segments, and leaves its answer in the vpi globals. The path pick
 * runs the shape walker over an outline and tests each flattened step in pp_np, which keeps its
 * state between calls in the pp globals. Searches over a group pass by hidden and locked shapes.
 * Because the state is global, one search has to finish, and its answer be read, before the next
 * of its kind begins.
 */
#include "editing/shapes/PathPicking.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FixedMath.h"
#include "document/canvas/Canvas.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"

bool vpi_found = false;
shape* vpi_shape = nullptr;
short vpi_cp_index = 0;
short vpi_point_code = 0;
BPoint vpi_pt{0, 0};

namespace {

constexpr Fixed kOne = 0x10000;

// The path pick's state.
BPoint pp_pickpoint{0, 0};
shape_point pp_lastpoint{0, 0, 0};
const control_point* pp_lastsegment = nullptr;
bool pp_got_segment = false;
shape* pp_shape = nullptr;
canvas* pp_canvas = nullptr;

bool passed_by(const cruiser* c) { return c->flags & (kCruiserHidden | kCruiserLocked); }

// Every layer below the group, into its groups (with open_only, into those open in the layers
// palette only); false when the visit stopped it.
template <class Visit>
bool for_each_layer(cruiser_group* g, bool top_first, Visit visit, bool open_only = false) {
    if (!g || !g->children.next) return true;
    queue* const head = &g->children;
    for (queue* q = top_first ? head->previous : head->next; q != head;
         q = top_first ? q->previous : q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) {
            if (open_only && !c->group_open) continue;
            if (!for_each_layer(static_cast<cruiser_group*>(c), top_first, visit, open_only)) return false;
        } else if (!visit(c)) {
            return false;
        }
    }
    return true;
}

// The hit test of one shape and, failing it, of its members.
bool hit_shape(canvas* c, shape* s) {
    // Anchors are tried in a first pass over the shape, so an anchor wins over a handle lying on
    // the same spot, even one of an earlier record.
    control_point* cp = shape_points(s);
    if (cp && s->count > 0) {
        for (short i = 0; i < s->count; ++i)
            if (shape_pt_in_hotspot(c, vpi_pt, cp[i].anchor)) {
                vpi_shape = s;
                vpi_cp_index = i;
                vpi_point_code = kHitAnchor;
                return true;
            }
        for (short i = 0; i < s->count; ++i) {
            if (!(cp[i].flags & kCPSegmentKind) || !(cp[i].flags & kCPSegmentSelected)) continue;
            const short code = shape_pt_in_hotspot(c, vpi_pt, cp[i].c1)   ? kHitFirstControl
                               : shape_pt_in_hotspot(c, vpi_pt, cp[i].c2) ? kHitSecondControl
                                                                           : 0;
            if (code) {
                vpi_shape = s;
                vpi_cp_index = i;
                vpi_point_code = code;
                return true;
            }
        }
    }
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (hit_shape(c, member_shape(q))) return true;
    return false;
}

// How far from the outline a pick still takes it, in picture units: the distance the program
// installs in window pixels at the canvas's view scale, else one picture pixel.
Fixed (*g_pick_distance)() = nullptr;
SInt64 pp_reach = kOne;
SInt64 pick_reach(canvas* c) {
    const Fixed d = g_pick_distance ? g_pick_distance() : 0;
    if (d <= 0) return kOne;
    const SInt64 pixel = c && c->view_scale > 0 ? c->_one_pixel() : kOne;
    // Both factors are 16.16, so the product is shifted back: 3 pixels (0x30000) with _one_pixel()
    // at 0x8000 give 0x18000, or 1.5. The result does not fall below one picture pixel.
    return std::max<SInt64>(kOne, (SInt64(d) * pixel) >> 16);
}

short pp_start_proc(shape* s) {
    pp_shape = s;
    return 0;
}

// Whether the pick point lies within one pixel of the step from the previous flattened point
// to p; p's parameter becomes the hit's.
short pp_np(shape_point* p, control_point* segment) {
    shape_point L = pp_lastpoint;
    // The last point of the segment before is where this one's parameter starts.
    if (segment != pp_lastsegment) L.t = 0;
    const bool had = pp_got_segment;
    pp_lastpoint = *p;
    pp_lastsegment = segment;
    pp_got_segment = true;
    const BPoint& k = pp_pickpoint;
    const SInt64 dx = SInt64(L.x) - p->x, dy = SInt64(L.y) - p->y;
    // A step counts as long when it spans 2.0 or more either way. Shorter ones, and the first
    // point of a pick, which has no step behind it, go to the hotspot test instead; this also
    // keeps length from being zero.
    if (had && (std::llabs(dx) > 0x1FFFF || std::llabs(dy) > 0x1FFFF)) {
        const SInt64 left = std::min<SInt64>(L.x, p->x) - pp_reach, right = std::max<SInt64>(L.x, p->x) + pp_reach;
        const SInt64 top = std::min<SInt64>(L.y, p->y) - pp_reach, bottom = std::max<SInt64>(L.y, p->y) + pp_reach;
        if (k.x < left || k.x > right || k.y < top || k.y > bottom) return 0;
        const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
        // The unit vector from p to L as 16.16 fractions; products truncated.
        const SInt64 ux = SInt64(double(dx) / length * 65536.0), uy = SInt64(double(dy) / length * 65536.0);
        const SInt64 ax = SInt64(k.x) - p->x, ay = SInt64(k.y) - p->y;
        const SInt64 bx = SInt64(k.x) - L.x, by = SInt64(k.y) - L.y;
        // The projections reject a point beyond p, then one before L. With L = (0, 0), p = (10, 0)
        // and the pick at (4, 0.5), the unit vector is (-1, 0), the first sum is 6, s is 4 and
        // across is -0.5, within a reach of 1.
        if (((ax * ux) >> 16) + ((ay * uy) >> 16) < 0) return 0;
        const SInt64 s = -(((bx * ux) >> 16) + ((by * uy) >> 16));
        if (s < 0) return 0;
        const SInt64 across = ((ux * ay) >> 16) - ((uy * ax) >> 16);
        if (std::llabs(across) > pp_reach) return 0;
        // The parameter is interpolated by the distance along the step: from 0 at L to 0.5 at p,
        // with s = 4 and length 10, it is 0.2.
        p->t = Fixed(L.t + SInt64(double(SInt64(p->t) - L.t) * double(s) / length));
        return 1;
    }
    return shape_pt_in_hotspot(pp_canvas, k, {p->x, p->y}) ? 1 : 0;
}

bool pick(shape* s, const BPoint& p, Fixed tolerance, bool select) {
    if (!s) return false;
    // The state of the previous pick is cleared first; otherwise the first point here would be
    // joined to the last point of that outline.
    pp_pickpoint = p;
    pp_got_segment = false;
    pp_lastsegment = nullptr;
    pp_shape = nullptr;
    pp_canvas = canvas::main_buffer;
    pp_reach = pick_reach(pp_canvas);
    shape_procs procs;
    std_shape_procs(&procs, kWalkStop | kWalkFlatten | kWalkPictureCoordinates);
    // tolerance sets how finely the outline is flattened; how near the pick must be comes from
    // pp_reach.
    procs.flatness = tolerance;
    procs.start_proc = [](shape* sh) { pp_start_proc(sh); };
    procs.fp_proc = pp_np;
    procs.np_proc = pp_np;
    return (select ? process_shape_select(s, &procs) : process_shape(s, &procs)) != 0;
}

bool pick_path(cruiser_group* group, const BPoint& p, Fixed tolerance, cruiser** layer,
               short* index, Fixed* t, shape** holder, bool select) {
    bool found = false;
    // The walk starts at the opposite end of the list from hit_test and stops at the first outline
    // hit.
    for_each_layer(group, false, [&](cruiser* c) {
        if (c->kind != kCruiserShape || passed_by(c)) return true;
        auto* s = static_cast<shape*>(c);
        const Bounds& b = s->fixed_bounds;
        // The bounds are widened by the reach, so a pick just outside them still gets its outline
        // tested; 64-bit sums keep edges near the 32-bit limit from overflowing.
        const SInt64 r = pick_reach(canvas::main_buffer);
        if (SInt64(p.x) < SInt64(b.min_x) - r || SInt64(p.x) > SInt64(b.max_x) + r ||
            SInt64(p.y) < SInt64(b.min_y) - r || SInt64(p.y) > SInt64(b.max_y) + r)
            return true;
        if (!pick(s, p, tolerance, select)) return true;
        found = true;
        if (layer) *layer = c;
        // Read straight after the walk, before another can replace them. The index belongs to the
        // shape in holder, which need not be the layer itself. On a miss the outputs are left
        // alone.
        if (index) *index = return_cpoint;
        if (t) *t = return_t;
        if (holder) *holder = return_shape;
        return false;
    });
    return found;
}

}  // namespace

void install_shape_pick_distance(Fixed (*window_pixels)()) { g_pick_distance = window_pixels; }

bool shape_pt_in_hotspot(canvas* c, const BPoint& a, const BPoint& b) {
    // Five window pixels to each side, borders excluded: with a pixel of 1.0 and b.x = 100, an a.x
    // of 104.9 is inside and 105 is not.
    const SInt64 p = 5 * SInt64(c && c->view_scale > 0 ? c->_one_pixel() : kOne);
    return SInt64(b.x) - p < a.x && a.x < SInt64(b.x) + p && SInt64(b.y) - p < a.y &&
           a.y < SInt64(b.y) + p;
}

// Returns 1 to go on and 0 to stop on a hit, the reverse of pp_np, where 1 is the hit.
short vpi_proc(canvas* c, cruiser* layer) {
    if (!layer || layer->kind != kCruiserShape || passed_by(layer)) return 1;
    auto* s = static_cast<shape*>(layer);
    if (!shape_points(s)) return 1;
    if (!hit_shape(c, s)) return 1;
    vpi_found = true;
    return 0;
}

namespace {

bool hit_test(canvas* c, const BPoint& p, bool open_only) {
    // A miss resets this flag alone, so the other vpi values may still be those of an earlier hit.
    vpi_found = false;
    vpi_pt = p;
    for_each_layer(c, true, [&](cruiser* l) { return vpi_proc(c, l) != 0; }, open_only);
    return vpi_found;
}

}  // namespace

bool vpi_hit_test(canvas* c, const BPoint& p) { return hit_test(c, p, false); }
bool vpi_hit_test_open_groups(canvas* c, const BPoint& p) { return hit_test(c, p, true); }

bool rt_pick_p_shape(shape* s, const BPoint& p, Fixed tolerance) {
    return pick(s, p, tolerance, false);
}
bool rt_pick_p_shape_select(shape* s, const BPoint& p, Fixed tolerance) {
    return pick(s, p, tolerance, true);
}

bool rt_pick_path(cruiser_group* group, const BPoint& p, Fixed tolerance, cruiser** layer,
                  short* index, Fixed* t, shape** holder) {
    return pick_path(group, p, tolerance, layer, index, t, holder, false);
}
bool rt_pick_path_select(cruiser_group* group, const BPoint& p, Fixed tolerance,
                         cruiser** layer, short* index, Fixed* t, shape** holder) {
    return pick_path(group, p, tolerance, layer, index, t, holder, true);
}

void casb_shape(shape* s) {
    if (!s) return;
    // The bound takes in the closing record, so it needs no refresh afterwards. Only flags change:
    // nothing is redrawn here and the layer's own selected field stays as it is.
    if (control_point* cp = shape_points(s))
        for (short i = 0; i <= s->count; ++i) cp[i].flags &= ~(kCPSelected | kCPSegmentSelected);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) casb_shape(member_shape(q));
}

void clear_all_selected_bits(cruiser_group* group) {
    // Hidden and locked shapes are cleared too, unlike in the hit tests, and the visitor returns
    // true so that the walk is not cut short.
    for_each_layer(group, false, [](cruiser* c) {
        if (c->kind == kCruiserShape) casb_shape(static_cast<shape*>(c));
        return true;
    });
}
