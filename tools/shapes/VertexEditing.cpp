/*
 * Edits a shape in place by dragging an anchor, a handle or the curve between two points. The
 * three gestures share one course: find what was hit, lock the shape, open the undo record, clear
 * the selection, follow a ShapeDragSource while redrawing the figure in exclusive-or, then finish
 * through edited and record a token. Curve moves and corner clicks are played back by running the
 * same gesture without a port on one recorded point. A handle change is instead played by its own
 * function, from an offset and a path naming the handle. The vertex hit test leaves its result in
 * the vpi_ globals, which are copied at once.
 */
#include "tools/shapes/VertexEditing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <new>

#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/LayerPaths.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "effects/generative/Polynomial.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDPorts.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/PointSelection.h"
#include "tools/shapes/ShapeDrag.h"
#include "tools/shapes/ShapeTokens.h"
#include "window/document/EditArea.h"

namespace {

constexpr UInt32 kControlKey = 0x1000, kShiftKey = 0x0200;
constexpr int kCornerCursor = 154;

// 16.16 products and quotients, truncated toward zero.
SInt32 xmul(SInt64 a, SInt64 b) { return SInt32(std::trunc(double(a) * double(b) / 65536.0)); }
// A zero divisor answers 0 rather than failing, so callers that must tell the two apart test it
// first. 1.0 by 2.0 is 65536 × 65536 / 131072 = 32768, which is 0.5.
SInt32 xdiv(SInt64 a, SInt64 b) { return b == 0 ? 0 : SInt32(std::trunc(double(a) * 65536.0 / double(b))); }
// The difference is formed in 64 bits because two coordinates far apart can exceed 32; only the
// result is narrowed.
BPoint sub(const BPoint& a, const BPoint& b) { return {SInt32(SInt64(a.x) - b.x), SInt32(SInt64(a.y) - b.y)}; }
BPoint add(const BPoint& a, const BPoint& b) { return {SInt32(SInt64(a.x) + b.x), SInt32(SInt64(a.y) + b.y)}; }
BPoint scaled(const BPoint& v, SInt32 s) { return {xmul(v.x, s), xmul(v.y, s)}; }
bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }
SInt32 length(const BPoint& v) { return FixedVectorLength(v.x, v.y); }

// The unit vector as 2.30 fractions.
void unit(const BPoint& v, SInt64* ux, SInt64* uy) {
    // 1073741824 is 1.0 in 2.30, so the vector (3, 4) gives 0.6 and 0.8 of it. A vector of no
    // length gives the direction (0, 0), which makes later dot products 0.
    const double l = std::hypot(double(v.x), double(v.y));
    *ux = l > 0 ? SInt64(std::trunc(v.x / l * 1073741824.0)) : 0;
    *uy = l > 0 ? SInt64(std::trunc(v.y / l * 1073741824.0)) : 0;
}
// A 2.30 direction times a 16.16 length.
BPoint along(SInt64 ux, SInt64 uy, SInt32 len) {
    // A 2.30 fraction times a 32-bit length needs at most about 61 bits, so the product fits
    // before the division.
    return {SInt32((ux * len) / 1073741824), SInt32((uy * len) / 1073741824)};
}
// The dot product of a 16.16 vector and a 2.30 direction, in 16.16.
SInt32 dot(const BPoint& d, SInt64 ux, SInt64 uy) {
    return SInt32((SInt64(d.x) * ux) / 1073741824 + (SInt64(d.y) * uy) / 1073741824);
}

struct Neighbours {
    short next = -1, prev = -1;
};

canvas* current() { return canvas::main_buffer; }

}  // namespace

// Declared here because the drags record through these commands, while their definitions need the
// play functions further down, which call the drags in turn.
const FixedValuesCommand& kCurveMoveCommand();
const FixedValuesCommand& kCornerClickCommand();

namespace {

// Must run before the first change to the shape, so that the data put into the record is the shape
// as it was. If the record cannot be opened, the edit still goes on without it.
void open_record(canvas* c, short kind, shape* s) {
    if (init_operations_undo(kind, c)) add_shape_data_swap(s);
}

// The common end of an edit. locked has to be the answer of the matching lock_shape. The shape is
// invalidated where it lies after the edit; the area it covered before is not dealt with here.
void edited(canvas* c, shape* s, bool locked) {
    shape_bounds(s);
    inval_shape_with_wings(s);
    refresh_closing_record(s);
    unlock_shape(s, locked);
    shape_bounds(s);
    c->changed = true;
    shape_layers_changed();
}

// Which handle a hit names and what moves with it.
struct HandleRoles {
    short owner = -1;  // the anchor the handle belongs to
    short before = -1;  // the point whose segment leads into the owner
    // Both pointers lead into the shape's own points, so they hold only while those stay where
    // they are.
    BPoint* dragged = nullptr;
    BPoint* opposite = nullptr;  // null when that segment does not exist
    bool remirror = false;  // an open end's free handle follows its incoming one afterwards
};

// A point's record holds the segment that leaves it: c1 is the handle at its own anchor, c2 the
// one at the next anchor. A second handle therefore belongs to the following point: on a closed
// outline of 4 points, c2 of point 3 has owner 0, before 3 and, as its opposite, c1 of point 0.
HandleRoles roles_of(shape* s, short i, short code) {
    control_point* cp = shape_points(s);
    HandleRoles r;
    const short next = next_point(s, i), prev = prev_point(s, i);
    if (code == kHitFirstControl) {
        r.owner = i;
        r.before = prev;
        r.dragged = &cp[i].c1;
        if (prev >= 0) r.opposite = &cp[prev].c2;
    } else {
        // Without a next point the owner falls back to point 0, so callers can index with it
        // unchecked.
        r.owner = next >= 0 ? next : short(i + 1 < s->count ? i + 1 : 0);
        r.before = i;
        r.dragged = &cp[i].c2;
        // A next point from which no segment leaves is an open end: its c1 shapes nothing, so it
        // is not treated as an opposite but mirrored once the change is done.
        if (next >= 0 && (cp[next].flags & kCPSegmentKind)) r.opposite = &cp[next].c1;
        r.remirror = (s->flags & kShapeOpen) && r.owner < s->count && !(cp[r.owner].flags & kCPSegmentKind);
    }
    return r;
}

// The opposite handle as the dragged one goes to S: mirrored, or keeping its own length.
void set_opposite(const BPoint& a, BPoint* opposite, const BPoint& s, bool preserve) {
    if (!preserve) {
        *opposite = mirror_about(a, s);
        return;
    }
    // Scales the reversed direction by the ratio of the two lengths. With the anchor at (0, 0),
    // the opposite at (-2, 0) and the dragged handle going to (0, 4), the ratio is 2 / 4, and the
    // opposite lands on (0, -2), still 2 long.
    const BPoint away = sub(a, s);
    const SInt32 l = length(away);
    // A handle dragged onto its anchor has no direction to reverse, so the opposite one stays as
    // it is.
    if (l == 0) return;
    const SInt32 r = xdiv(length(sub(*opposite, a)), l);
    *opposite = add(a, scaled(away, r));
}

GrafPort* port_of(const DocEvent& e) { return e.window ? GetWindowPort(e.window) : nullptr; }

}  // namespace

// Compares the cosine of the angle with 0.9, in either sense, so vectors pointing in opposite
// directions count too. Vectors 20 degrees apart (0.94) pass and 30 degrees apart (0.87) do not. A
// vector of no length gives 0 and never passes.
bool almost_collinear(const BPoint& u, const BPoint& v) {
    SInt64 ux, uy, vx, vy;
    unit(u, &ux, &uy);
    unit(v, &vx, &vy);
    const SInt32 d = SInt32(((ux * vx) >> 30) + ((uy * vy) >> 30)) >> 14;
    const SInt32 limit = SInt32(std::trunc(0.9 * 65536));
    return d > limit || d < -limit;
}

// Handles a segment whose first handle sits on its anchor a. With c = b - a and w = b - h, its
// point at x is a + (3x² - 2x³)c - 3x²(1 - x)w. The drag d is split into k times c plus m times w;
// k decides the new parameter x and m the scale s of w. The free handle thus stays on its line
// through b and only changes its length, while the grabbed point may slide to another parameter.
bool move_curve_fixed_wing(const BPoint& a, const BPoint& h, const BPoint& b, Fixed t,
                           const BPoint& d, BPoint* new_h) {
    const BPoint c = sub(b, a), w = sub(b, h);
    // When chord and handle are parallel they do not span the plane, and d cannot be split between
    // them.
    if (xmul(c.y, w.x) == xmul(c.x, w.y)) return false;
    const SInt64 det = SInt64(xmul(c.x, w.y)) - xmul(w.x, c.y);
    if (det == 0) return false;
    const SInt32 k = xdiv(SInt64(xmul(d.x, w.y)) - xmul(w.x, d.y), det);
    const SInt32 m = xdiv(SInt64(xmul(c.x, d.y)) - xmul(d.x, c.y), det);
    const double tt = t / 65536.0;
    const double ht = 3 * tt * tt - 2 * tt * tt * tt;
    double r[3], i2 = 0, i3 = 0;
    const short found = solve_cubic(2, -3, 0, ht + k / 65536.0, &r[0], &r[1], &r[2], &i2, &i3);
    if (found < 1) return false;
    // The count says which outputs are real roots: one, a root and a double one, or three.
    const int n = found;
    // Of the roots inside the segment the one nearest t; of two as near, the smaller.
    double x = -1;
    for (int i = 0; i < n; ++i) {
        if (!(r[i] > 0 && r[i] < 1)) continue;
        const double near = std::fabs(r[i] - tt), best = std::fabs(x - tt);
        if (x < 0 || near < best || (near == best && r[i] < x)) x = r[i];
    }
    // Inside the segment 3x² - 2x³ stays between 0 and 1, so a pull asking for 0.5 + 0.6 finds no
    // root there and is refused.
    if (x < 0) return false;
    const SInt32 xf = SInt32(std::trunc(x * 65536 + 0.5));
    const SInt32 dd = xmul(xmul(xf, xf), xf - 0x10000);
    // A root that rounds to 0 or to 1 gives the handle no weight at all, and no length of it could
    // reach the target.
    if (dd == 0) return false;
    const SInt32 t2 = xmul(t, t);
    // Without a drag k and m are 0, x equals t and s comes out as 1, leaving the handle in place.
    // At t = 0.5 with k = 0 and m = -0.1875, s is (-0.1875 - 0.375) / -0.375 = 1.5, a handle half
    // as long again.
    const SInt32 s = xdiv(SInt64(m) + 3 * SInt64(xmul(t2, t - 0x10000)), 3 * SInt64(dd));
    *new_h = sub(b, scaled(w, s));
    return true;
}

// Finds handles that carry the curve's point at t along by d while both ends stay put. The outputs
// count only when it answers true; on false one of them may already have been written.
bool move_curve(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3, Fixed t,
                const BPoint& d, BPoint* new_p1, BPoint* new_p2) {
    if (same(p1, p0)) {
        *new_p1 = p0;
        return move_curve_fixed_wing(p0, p2, p3, t, d, new_p2);
    }
    // The same problem seen from the other end: the ends swap places, and a point at 0.25 from one
    // end is at 0.75 from the other.
    if (same(p2, p3)) {
        *new_p2 = p3;
        return move_curve_fixed_wing(p3, p1, p0, 0x10000 - t, d, new_p1);
    }
    const BPoint f = sub(p1, p0), g = sub(p3, p2);
    // Nearly parallel handles would make the equations below close to unsolvable, so each handle
    // grows or shrinks by the full length of the drag instead. Take two handles 10 long and a drag
    // of 3 along the first: if p3 - p2 points the same way they become 13 and 7, if it points the
    // opposite way both become 13.
    if (almost_collinear(f, g)) {
        SInt64 fx, fy, gx, gy;
        unit(f, &fx, &fy);
        unit(g, &gx, &gy);
        const SInt32 lf = length(f), lg = length(g), ld = length(d);
        *new_p1 = add(p0, along(fx, fy, dot(d, fx, fy) < 1 ? lf - ld : lf + ld));
        *new_p2 = sub(p3, along(gx, gy, dot(d, gx, gy) < 1 ? lg + ld : lg - ld));
        return true;
    }
    // Both handles keep their directions and only their lengths are scaled, by a and b. ef and eg
    // are what each handle adds to the point at t, so a·ef + b·eg must equal d + ef + eg, solved
    // by determinants. With d zero both factors are 1; at t = 0.5 a drag of 0.375 times f gives a
    // = 2 and b = 1.
    const SInt32 u = 0x10000 - t;
    const SInt32 e1 = 3 * xmul(xmul(u, u), t), e2 = -3 * xmul(u, xmul(t, t));
    const BPoint ef{xmul(e1, f.x), xmul(e1, f.y)}, eg{xmul(e2, g.x), xmul(e2, g.y)};
    const SInt64 det = SInt64(xmul(ef.x, eg.y)) - xmul(eg.x, ef.y);
    // The two contributions lie on one line, at least after rounding, so no pair of factors
    // reaches an arbitrary target.
    if (det == 0) return false;
    const BPoint r = add(add(d, ef), eg);
    const SInt32 a = xdiv(SInt64(xmul(r.x, eg.y)) - xmul(eg.x, r.y), det);
    const SInt32 b = xdiv(SInt64(xmul(ef.x, r.y)) - xmul(r.x, ef.y), det);
    *new_p1 = add(p0, scaled(f, a));
    *new_p2 = sub(p3, scaled(g, b));
    return true;
}

bool shapes_vertex_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                        ShapeDragSource& drag) {
    if (!c || !vpi_hit_test(c, p)) return false;
    shape* s = vpi_shape;
    const short i = vpi_cp_index, code = vpi_point_code;
    control_point* cp = shape_points(s);
    if (!cp) return false;
    const bool locked = lock_shape(s);
    // A press on a selected anchor, or with Shift on an anchor, is declined before the undo
    // record, the selection or the recording is touched, so the caller can still treat it as
    // something else. On a handle Shift has another meaning, taken up below.
    if (code == kHitAnchor && ((cp[i].flags & kCPSelected) || (modifiers & kShiftKey))) {
        unlock_shape(s, locked);
        return false;
    }
    open_record(c, kWingChangeToken, s);
    clear_all_selected_bits(c);
    DragStart start{TickCount(), window, false};
    BPoint total{0, 0};
    DragSample sample;
    if (code == kHitAnchor) {
        inval_shape_with_wings(s);
        const short prev = prev_point(s, i);
        const bool keep_offset = prev >= 0 && !(cp[i].flags & kCPSegmentKind) && (s->flags & kShapeOpen);
        // The last point of an open shape has no segment leaving it. Its c1 is put back opposite
        // the incoming handle after the drag: with the anchor at (10, 10) and that handle at (7,
        // 10) the offset is (3, 0) and c1 ends at (13, 10).
        const BPoint offset = keep_offset ? sub(cp[i].anchor, cp[prev].c2) : BPoint{0, 0};
        cp[i].flags |= kCPSelected | kCPSegmentSelected;
        if (prev >= 0) cp[prev].flags |= kCPSegmentSelected;
        // The selection is recorded before the move because the move is recorded as an offset
        // alone, without naming the point.
        rec_full_selection_path();
        xor_point_figure(c, port, s, i);
        while (drag.Next(sample)) {
            if (!start.Moves(sample.window)) continue;
            // The old figure has to be drawn again before a point changes; the changed figure
            // would not cancel the one on the screen. The first drawing before the loop and the
            // last one after it complete the pairs.
            xor_point_figure(c, port, s, i);
            // Steps are measured from where the anchor is now, so samples dropped by the
            // click-or-drag rule lose nothing. From 10 through 12 to 15 the steps are 2 and 3, and
            // total ends at 5.
            const BPoint step = sub(sample.picture, cp[i].anchor);
            cp[i].anchor = sample.picture;
            cp[i].c1 = add(cp[i].c1, step);
            if (prev >= 0) cp[prev].c2 = add(cp[prev].c2, step);
            total = add(total, step);
            refresh_closing_record(s);
            xor_point_figure(c, port, s, i);
        }
        xor_point_figure(c, port, s, i);
        // A click without a drag arrives here too and records a zero offset.
        rec_control_point_move(total);
        if (keep_offset) cp[i].c1 = add(cp[i].anchor, offset);
    } else if (code == kHitFirstControl || code == kHitSecondControl) {
        HandleRoles r = roles_of(s, i, code);
        const bool toggled = modifiers & kControlKey;
        if (toggled) cp[r.owner].flags ^= kCPCorner;
        cp[r.owner].flags |= kCPSelected | kCPSegmentSelected;
        if (r.before >= 0) cp[r.before].flags |= kCPSegmentSelected;
        // By default the opposite handle keeps its own length and only turns; with Shift it
        // becomes an exact mirror image. Neither happens while the owner is a corner, which
        // Control has just toggled if it was held.
        const bool preserve = !(modifiers & kShiftKey);
        const BPoint a = cp[r.owner].anchor;
        xor_point_figure(c, port, s, r.owner);
        while (drag.Next(sample)) {
            if (!start.Moves(sample.window)) continue;
            xor_point_figure(c, port, s, r.owner);
            if (!(cp[r.owner].flags & kCPCorner) && r.opposite) set_opposite(a, r.opposite, sample.picture, preserve);
            // The offset must be added up before the handle is overwritten, since it is measured
            // from the handle's present place.
            total = add(total, sub(sample.picture, *r.dragged));
            *r.dragged = sample.picture;
            refresh_closing_record(s);
            xor_point_figure(c, port, s, r.owner);
        }
        xor_point_figure(c, port, s, r.owner);
        rec_wing_change(s, i, code, toggled, preserve, total);
        // Not part of the recorded offset: play_wing_change repeats this step by itself.
        if (r.remirror) cp[r.owner].c1 = mirror_about(a, cp[i].c2);
    }
    edited(c, s, locked);
    return true;
}

bool do_curve_move(canvas* c, GrafPort* port, const BPoint& from, ShapeDragSource& drag, BPoint* to) {
    BPoint own = from;
    if (!to) to = &own;
    *to = from;
    if (!c) return false;
    cruiser* layer = nullptr;
    short i = 0;
    Fixed t = 0;
    shape* s = nullptr;
    // Two window pixels expressed in picture units, or two picture pixels when the view has no
    // scale. A pick exactly at t = 0 or 1 is an anchor rather than the curve and is refused.
    const Fixed tolerance = 2 * (c->view_scale > 0 ? c->_one_pixel() : 0x10000);
    if (!rt_pick_path(c, from, tolerance, &layer, &i, &t, &s) || !s || t <= 0 || t >= 0x10000) return false;
    const bool locked = lock_shape(s);
    const short next = next_point(s, i);
    control_point* cp = shape_points(s);
    if (!cp || next < 0) {
        unlock_shape(s, locked);
        return false;
    }
    inval_shape_with_wings(s);
    open_record(c, kCurveMoveToken, s);
    clear_all_selected_bits(c);
    const short prev = prev_point(s, i);
    // Each sample is worked out from these copies and the whole distance from the press, not from
    // the sample before, so rounding does not build up over a long drag.
    const control_point was_i = cp[i], was_next = cp[next];
    const BPoint was_prev_c2 = prev >= 0 ? cp[prev].c2 : BPoint{0, 0};
    // A segment with both handles on their anchors stays a straight line: it is shifted as a
    // whole, taking along the neighbouring handles that belong to its two ends. A curved one keeps
    // its ends and changes only its handles.
    const bool straight = same(cp[i].c1, cp[i].anchor) && same(cp[i].c2, cp[next].anchor);
    if (!straight) cp[i].flags |= kCPSegmentSelected;
    DragSample sample;
    xor_point_figure(c, port, s, i);
    while (drag.Next(sample)) {
        xor_point_figure(c, port, s, i);
        *to = sample.picture;
        const BPoint d = sub(*to, from);
        if (straight) {
            cp[i].anchor = add(was_i.anchor, d);
            cp[i].c1 = add(was_i.c1, d);
            cp[i].c2 = add(was_i.c2, d);
            cp[next].anchor = add(was_next.anchor, d);
            cp[next].c1 = add(was_next.c1, d);
            // On a closed path of two points prev is next: its segment back moves with it.
            if (prev >= 0) cp[prev].c2 = add(was_prev_c2, d);
        } else {
            BPoint n1, n2;
            // Where no solution exists the handles stay at the last ones that worked, and a later
            // sample may succeed again.
            if (move_curve(was_i.anchor, was_i.c1, was_i.c2, was_next.anchor, t, d, &n1, &n2)) {
                cp[i].c1 = n1;
                cp[i].c2 = n2;
            }
        }
        refresh_closing_record(s);
        xor_point_figure(c, port, s, i);
    }
    xor_point_figure(c, port, s, i);
    edited(c, s, locked);
    const SInt32 v[4] = {from.x, from.y, to->x, to->y};
    rec_fixed_values(kCurveMoveCommand(), v);
    return true;
}

bool corner_click(canvas* c, GrafPort* port, const BPoint& from, ShapeDragSource& drag, BPoint* to) {
    BPoint own = from;
    if (!to) to = &own;
    *to = from;
    if (!c || !vpi_hit_test(c, from)) return false;
    shape* s = vpi_shape;
    const short i = vpi_cp_index, code = vpi_point_code;
    control_point* cp = shape_points(s);
    if (!cp) return false;
    const bool locked = lock_shape(s);
    inval_shape_with_wings(s);
    open_record(c, kCornerClickToken, s);
    clear_all_selected_bits(c);
    DragSample sample;
    // Within this distance in both x and y the pointer counts as being on the anchor, which puts
    // both handles there and so removes them. Without a view scale the limit is 3 picture pixels:
    // 2.9 away collapses the handles, 3.0 does not.
    const Fixed near = 3 * (c->view_scale > 0 ? c->_one_pixel() : 0x10000);
    if (code == kHitAnchor) {
        const short prev = prev_point(s, i);
        const bool keep_offset = prev >= 0 && !(cp[i].flags & kCPSegmentKind) && (s->flags & kShapeOpen);
        const BPoint offset = keep_offset ? sub(cp[i].anchor, cp[prev].c2) : BPoint{0, 0};
        cp[i].flags |= kCPSelected | kCPSegmentSelected;
        if (prev >= 0) cp[prev].flags |= kCPSegmentSelected;
        const BPoint a = cp[i].anchor;
        xor_point_figure(c, port, s, i);
        while (drag.Next(sample)) {
            xor_point_figure(c, port, s, i);
            *to = sample.picture;
            BPoint at = sample.picture;
            if (std::abs(SInt64(at.x) - a.x) < near && std::abs(SInt64(at.y) - a.y) < near) at = a;
            cp[i].c1 = at;
            // Dragging from an anchor pulls out a fresh pair of handles, equally long and
            // opposite, whatever they were before.
            if (prev >= 0) cp[prev].c2 = mirror_about(a, at);
            refresh_closing_record(s);
            xor_point_figure(c, port, s, i);
        }
        xor_point_figure(c, port, s, i);
        if (keep_offset) cp[i].c1 = add(a, offset);
    } else if (code == kHitFirstControl || code == kHitSecondControl) {
        HandleRoles r = roles_of(s, i, code);
        cp[r.owner].flags |= kCPSelected | kCPSegmentSelected;
        if (r.before >= 0) cp[r.before].flags |= kCPSegmentSelected;
        // Toggled by the press itself, even if no drag follows. A smooth point becomes a corner
        // whose opposite handle then stays put; a corner becomes smooth and its opposite handle
        // mirrors the dragged one, length included.
        cp[r.owner].flags ^= kCPCorner;
        const BPoint a = cp[r.owner].anchor;
        xor_point_figure(c, port, s, r.owner);
        while (drag.Next(sample)) {
            xor_point_figure(c, port, s, r.owner);
            *to = sample.picture;
            if (!(cp[r.owner].flags & kCPCorner) && r.opposite) *r.opposite = mirror_about(a, sample.picture);
            *r.dragged = sample.picture;
            refresh_closing_record(s);
            xor_point_figure(c, port, s, r.owner);
        }
        xor_point_figure(c, port, s, r.owner);
        if (r.remirror) cp[r.owner].c1 = mirror_about(a, cp[i].c2);
    }
    edited(c, s, locked);
    // The end point goes on record as the drag gave it, not as pulled onto the anchor; play-back
    // applies that rule again.
    const SInt32 v[4] = {from.x, from.y, to->x, to->y};
    rec_fixed_values(kCornerClickCommand(), v);
    return true;
}

bool shapes_vertex_down(const DocEvent& e) {
    canvas* c = e.canvas_;
    if (!c) return false;
    GrafPort* port = port_of(e);
    // Samples snap to the grid but the press does not: a snapped press could miss the point that
    // lies under the pointer.
    MouseDragSource drag(c, port, e.winPoint, true);
    return shapes_vertex_down(c, port, shape_tool_picture_point(c, e.winPoint, false), e.winPoint,
                              e.modifiers, drag);
}

bool shapes_curve_down(const DocEvent& e) {
    canvas* c = e.canvas_;
    if (!c) return false;
    GrafPort* port = port_of(e);
    // Neither press nor samples snap to the grid here: the move is their difference, and snapping
    // only one of them would add a jump.
    MouseDragSource drag(c, port, e.winPoint, false);
    return do_curve_move(c, port, shape_tool_picture_point(c, e.winPoint, false), drag, nullptr);
}

void corner_tool_down(const DocEvent& e) {
    using namespace Vexlo::Lumivar;
    if ((e.modifiers & Tools::kToolModifierMask & cmdKey) != 0) {
        shapes_pointer_down(e);
        return;
    }
    canvas* c = e.canvas_;
    if (!c) return;
    GrafPort* port = port_of(e);
    CCursor::set_cursor(kShapeDragCursor);
    MouseDragSource drag(c, port, e.winPoint, true);
    corner_click(c, port, shape_tool_picture_point(c, e.winPoint, false), drag, nullptr);
}

// ---- Script commands ---------------------------------------------------------------------------

namespace {

// Bounds the size read from text so that it still fits 32 bits with the header and the pad byte
// added.
constexpr long kMostPathBytes = 100000000;

// Fails only without a document: a point that no longer hits a curve leaves the shapes alone and
// the step still succeeds. The move that does take place records itself again from within
// do_curve_move.
bool play_curve_move(const SInt32* v) {
    canvas* c = current();
    if (!c) return false;
    const BPoint from{v[0], v[1]}, to{v[2], v[3]};
    PlayedDragSource drag(from, to);
    do_curve_move(c, nullptr, from, drag, nullptr);
    return true;
}

bool play_corner_click(const SInt32* v) {
    canvas* c = current();
    if (!c) return false;
    const BPoint from{v[0], v[1]}, to{v[2], v[3]};
    PlayedDragSource drag(from, to);
    corner_click(c, nullptr, from, drag, nullptr);
    return true;
}

// The data of one handle change. corner set means that the owner's corner flag is toggled, not
// that it becomes a corner.
struct WingChange {
    SInt32 dx = 0, dy = 0;
    UInt8 corner = 0, preserve = 0;
    std::string path;
};

void write_wing_change(session_channel* channel, const WingChange& w) {
    // Tokens are of even length: an odd text is followed by one byte more.
    const SInt32 pad = SInt32(w.path.size() & 1);
    const token_writer out{channel};
    // 22 is the 8-byte header, two offsets of 4, two flags of 1 and the 4-byte size. A path of 5
    // bytes makes a token of 28, while the size field still says 5.
    out.header(kWingChangeToken, SInt32(w.path.size()) + 22 + pad);
    out.s32(w.dx);
    out.s32(w.dy);
    out.put(&w.corner, 1, kElementBytes);
    out.put(&w.preserve, 1, kElementBytes);
    out.s32(SInt32(w.path.size()));
    // The count is passed as a short, so a long path goes out in pieces: 70000 bytes as 32000,
    // 32000 and 6000. The reader takes it in the same steps.
    for (size_t at = 0; at < w.path.size(); at += 32000)
        out.put(w.path.data() + at, short(std::min<size_t>(32000, w.path.size() - at)), kElementBytes);
    if (pad) out.put("", 1, kElementBytes);
}

bool read_wing_change(session_channel* channel, const token_header* h, WingChange& w) {
    if (!channel || !h || h->length < 22) return token_has_data(nullptr, 0);
    SInt32 size = 0;
    if (session_get_bytes(channel, reinterpret_cast<char*>(&w.dx), 4, kElementLongs) ||
        session_get_bytes(channel, reinterpret_cast<char*>(&w.dy), 4, kElementLongs) ||
        session_get_bytes(channel, reinterpret_cast<char*>(&w.corner), 1, kElementBytes) ||
        session_get_bytes(channel, reinterpret_cast<char*>(&w.preserve), 1, kElementBytes) ||
        session_get_bytes(channel, reinterpret_cast<char*>(&size), 4, kElementLongs))
        return false;
    // The size must account for the rest of the token exactly.
    if (size < 0 || size + 22 + (size & 1) != h->length) return token_has_data(nullptr, 0);
    // The size comes from the token, so the allocation may fail; that fails the command with an
    // alert instead of ending the program.
    try {
        w.path.assign(size_t(size), '\0');
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(11);
        return false;
    }
    for (SInt32 at = 0; at < size; at += 32000) {
        const short n = short(std::min<SInt32>(32000, size - at));
        if (session_get_bytes(channel, w.path.data() + at, n, kElementBytes)) return false;
    }
    // The pad byte has to be consumed as well, or the channel would stand one byte short of the
    // token's end.
    return !(size & 1) || !session_get_bytes(channel, nullptr, 1, kElementBytes);
}

bool play_wing_change(const WingChange& w) {
    canvas* c = current();
    if (!c) return false;
    shape* s = nullptr;
    short i = 0, code = 0;
    if (!interpret_control_point_path(w.path, &s, &i, &code)) return false;
    // An anchor has no handle to change.
    if (code == kHitAnchor) return true;
    control_point* cp = shape_points(s);
    const bool locked = lock_shape(s);
    open_record(c, kWingChangeToken, s);
    clear_all_selected_bits(c);
    HandleRoles r = roles_of(s, i, code);
    cp[r.owner].flags |= kCPSelected | kCPSegmentSelected;
    if (r.before >= 0) cp[r.before].flags |= kCPSegmentSelected;
    // Toggled before the opposite handle is considered, as in the live drag, because the new state
    // decides whether that handle follows.
    if (w.corner) cp[r.owner].flags ^= kCPCorner;
    Rect before;
    // Zero from bezier_shape_rect means a rectangle was had. It is taken before the points change,
    // since the old area could not be found afterwards, and is invalidated below.
    const bool had = !bezier_shape_rect(c, s, &before);
    const BPoint a = cp[r.owner].anchor;
    const BPoint target = add(*r.dragged, BPoint{w.dx, w.dy});
    if (!(cp[r.owner].flags & kCPCorner) && r.opposite) set_opposite(a, r.opposite, target, w.preserve != 0);
    *r.dragged = target;
    if (r.remirror) cp[r.owner].c1 = mirror_about(a, cp[i].c2);
    if (had && document_services().inval_back) document_services().inval_back(c, nullptr, &before, true, true);
    edited(c, s, locked);
    return true;
}

}  // namespace

const FixedValuesCommand& kCurveMoveCommand() {
    static const FixedValuesCommand command{"curve_move", kCurveMoveToken, 4, {"fromx", "fromy", "tox", "toy"},
                                            {345, 345, 345, 345}, play_curve_move};
    return command;
}

const FixedValuesCommand& kCornerClickCommand() {
    static const FixedValuesCommand command{"corner_click", kCornerClickToken, 4,
                                            {"start_x", "start_y", "end_x", "end_y"},
                                            {347, 348, 347, 348}, play_corner_click};
    return command;
}

void rec_wing_change(shape* s, short index, short code, bool corner, bool preserve, const BPoint& delta) {
    WingChange w;
    w.dx = delta.x;
    w.dy = delta.y;
    w.corner = corner ? 1 : 0;
    w.preserve = preserve ? 1 : 0;
    w.path = control_point_path(s, index, code);
    write_wing_change(nullptr, w);
}

bool proc_wing_change(short mode, session_channel* channel, token_header* header, char** text, bool) {
    WingChange w;
    switch (mode) {
        case kScriptRegister:
            register_keyword("control_point_wing_change", proc_wing_change);
            register_token(kWingChangeToken, proc_wing_change, kTokenNeedsDocument);
            register_token_flags(kWingChangeToken, 2);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            long corner = 0, preserve = 0, size = 0;
            if (!kw_fixed_in(text, "delta_x", &w.dx) || !kw_fixed_in(text, "delta_y", &w.dy)) return false;
            if (!kw_long(text, "corner", &corner, 0, 1) || !kw_long(text, "preserve", &preserve, 0, 1) ||
                !kw_long(text, "size", &size, 0, kMostPathBytes) || !assure_eol(text))
                return false;
            // The path follows the command line as a block of size bytes, so the line's end must
            // have been consumed first.
            if (!read_string_data(w.path, size)) return false;
            w.corner = UInt8(corner);
            w.preserve = UInt8(preserve);
            write_wing_change(channel, w);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_wing_change(channel, header, w)) return false;
            char line[200];
            std::snprintf(line, sizeof line,
                          "control_point_wing_change delta_x %8.5f delta_y %8.5f corner %d preserve %d size %ld\n",
                          w.dx / 65536.0, w.dy / 65536.0, int(w.corner), int(w.preserve), long(w.path.size()));
            script_output(line);
            write_string_data(w.path);
            return true;
        }
        case kScriptPlay:
            if (!read_wing_change(channel, header, w)) return false;
            write_wing_change(nullptr, w);  // to every open recording as it plays
            return play_wing_change(w);
        default:
            return true;
    }
}

bool proc_curve_move(short mode, session_channel* channel, token_header* header, char** text, bool) {
    // The shared body registers whatever handler it is given, so the command passes its own
    // function.
    return proc_fixed_values(kCurveMoveCommand(), proc_curve_move, mode, channel, header, text);
}

bool proc_corner_click(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kCornerClickCommand(), proc_corner_click, mode, channel, header, text);
}

namespace Vexlo::Lumivar::Tools {

void CCornerPointTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    if (!DropperDownIfOptionKey(event)) corner_tool_down(event);
    // The corner drag runs to the button's release within the press, so the press is ended here at
    // once.
    CTool::OnMouseUp(event);
}

void CCornerPointTool::OnTrackCursor(const DocEvent& event) {
    if (tool_services().set_floater_cursor_and_palettes)
        TrackShapeHover(event);
    else
        CCursor::set_cursor(kCornerCursor);
}

void register_vertex_editing() {
    CToolSelector::RegisterToolClass(kCornerTool, [] { return static_cast<CTool*>(new (std::nothrow) CCornerPointTool); });
    static const script_handler handlers[] = {proc_wing_change, proc_curve_move, proc_corner_click};
    add_script_handlers(handlers, 3);
}

}  // namespace Vexlo::Lumivar::Tools
