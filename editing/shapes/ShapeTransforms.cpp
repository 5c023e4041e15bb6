/*
 * Scales, skews and rotates the selected shapes, either by a live handle drag or by a played
 * script command, and records the result as a command. Both ways share one file-wide state: start
 * gathers the shapes with an untouched copy of each and writes the undo record, apply maps the
 * points afresh from those copies, and finish disposes of the copies and recomputes the groups. A
 * drag runs Begin, then Step repeatedly, then End; a command goes through the same stages once in
 * play. Separately, transform_cruiser maps one layer in place through a ref_trans, with neither
 * copies nor undo. Coordinates and factors are 16.16 fixed point; the rotation matrix is 2.30.
 */
#include "editing/shapes/ShapeTransforms.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/transform/ReferenceLayers.h"
#include "platform/core/FixMath.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// The value 1.0 in 16.16 and in 2.30. As doubles they keep the products below out of 32-bit
// integer arithmetic.
constexpr double kOne = 65536.0, kOne30 = 1073741824.0;

// Selects the fields of g that map_point reads: the adjust map uses fx, fy and the apply flags,
// the skew map m and offset, the rotate map m alone. All three measure from anchor.
enum MapKind { kAdjustMap, kSkewMap, kRotateMap };

// A live shape paired with its copy from before the operation. The copy belongs to this record
// until finish disposes of it.
struct ref_record {
    shape* s;
    shape* copy;
};

// The state every operation shares; one runs at a time.
struct transform_state {
    // Holds selected shapes and those inside selected groups. Members of a compound are not
    // listed; transform_from_original reaches them through their owner.
    std::vector<ref_record> refs;
    // Inner groups stand before the groups that contain them, the order compute_group_rect needs
    // when the list is walked forward.
    std::vector<cruiser_group*> groups;
    Bounds box{0, 0, 0, 0};  // the shapes' bounds before the operation
    bool box_empty = true;
    bool undo = false;  // an undo record is open for the operation
    // 16.16 for a skew but 2.30 for a rotation, so the identity written here is only right for a
    // skew; Begin stores fract1 on the diagonal for a rotation.
    SInt32 m[4] = {0x10000, 0, 0, 0x10000};
    SInt32 anchor[2] = {0, 0};
    SInt32 offset[2] = {0, 0};  // where the skew carries the anchor
    // Axes that the adjust map scales; a false flag leaves that coordinate exactly as it was.
    bool x_apply = false, y_apply = false;
    SInt32 fx = 0x10000, fy = 0x10000;
};
transform_state g;

// Saturates to 32 bits, since casting a double that is out of range is undefined in C++. The first
// test is negated so that NaN fails it too and comes out as INT32_MIN.
SInt32 clamp32(double v) {
    if (!(v >= double(INT32_MIN))) return v > 0 ? INT32_MAX : INT32_MIN;
    return v > double(INT32_MAX) ? INT32_MAX : SInt32(v);
}
double t(double v) { return std::trunc(v); }

// Each product truncated toward zero before the sums.
void map_point(MapKind k, BPoint* p) {
    // Taken in double, because two 32-bit coordinates can lie further apart than 32 bits hold.
    const double dx = double(p->x) - g.anchor[0], dy = double(p->y) - g.anchor[1];
    switch (k) {
        case kSkewMap:
            // With m1 at 0x8000 (0.5), a point 10.0 below the anchor moves 5.0 in x. A point on
            // the anchor lands on offset, so the anchor stays put when offset equals it.
            p->x = clamp32(t(g.m[1] * dy / kOne) + t(g.m[0] * dx / kOne) + g.offset[0]);
            p->y = clamp32(t(g.m[3] * dy / kOne) + t(g.m[2] * dx / kOne) + g.offset[1]);
            break;
        // For a quarter turn m is 0, 1, -1, 0: a point 10 to the right of the anchor has dx 10, so
        // y becomes the anchor's plus 10 and x the anchor's own.
        case kRotateMap:
            // Read the other way round from the skew: m1 multiplies dx in y, m2 dy in x.
            p->x = clamp32(t(g.m[2] * dy / kOne30) + t(g.m[0] * dx / kOne30) + g.anchor[0]);
            p->y = clamp32(t(g.m[3] * dy / kOne30) + t(g.m[1] * dx / kOne30) + g.anchor[1]);
            break;
        case kAdjustMap:
            // A factor of 0x8000 about an anchor at 100 takes 140 to 120. A negative factor
            // mirrors the point to the other side of the anchor.
            if (g.x_apply) p->x = clamp32(t(dx * g.fx / kOne) + g.anchor[0]);
            if (g.y_apply) p->y = clamp32(t(dy * g.fy / kOne) + g.anchor[1]);
            break;
    }
}

// Every point of target from the same point of its untouched copy.
void transform_from_original(shape* target, const shape* original, MapKind k) {
    const bool locked = lock_shape(target);
    control_point* to = shape_points(target);
    const control_point* from = shape_points(original);
    // With differing point counts the indexes would not correspond, so the points are left alone;
    // the members below are still visited.
    if (to && from && target->count == original->count) {
        for (short i = 0; i < target->count; ++i) {
            // The copy's point is restored first and then mapped, so nothing of an earlier step
            // remains and rounding cannot build up over a drag.
            to[i] = from[i];
            map_point(k, &to[i].anchor);
            map_point(k, &to[i].c1);
            map_point(k, &to[i].c2);
        }
        // Comes after the loop, when the points have their new values.
        refresh_closing_record(target);
    }
    unlock_shape(target, locked);
    // Member i from member i of the copy.
    queue* a = target->members.next;
    const queue* b = original->members.next;
    // The lists are matched by position only, and the walk ends with the shorter one.
    for (; a && b && a != &target->members && b != &original->members; a = a->next, b = b->next)
        transform_from_original(member_shape(a), member_shape(const_cast<queue*>(b)), k);
}

// Gathers one selected layer into g. A group enters its children first and itself last, which
// gives g.groups its inner-first order.
void add_ref_list(cruiser* c) {
    if (c->kind == kCruiserGroup) {
        auto* group = static_cast<cruiser_group*>(c);
        for (queue* q = group->children.next; q && q != &group->children; q = q->next)
            add_ref_list(cruiser::FromLink(q));
        if (g.undo) add_undo_group_bounds(group);
        g.groups.push_back(group);
        return;
    }
    // Layers that are neither group nor shape take no part in the operation.
    if (c->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(c);
    // A shape that cannot be copied is left out.
    shape* copy = copyshape(s);
    if (!copy) return;
    g.refs.push_back({s, copy});
    // The first shape sets the box outright. Joining it to the initial zero box would stretch the
    // result to the origin and shift every anchor derived from it.
    if (g.box_empty) {
        g.box = s->fixed_bounds;
        g.box_empty = false;
    } else {
        add_bounds_to_bounds(&s->fixed_bounds, &g.box);
    }
}

// Adds an outline entry for each shape, going down into groups but not into compound members.
void shape_data_swap_proc(cruiser* c) {
    if (c->kind == kCruiserGroup) {
        auto* group = static_cast<cruiser_group*>(c);
        for (queue* q = group->children.next; q && q != &group->children; q = q->next)
            shape_data_swap_proc(cruiser::FromLink(q));
        return;
    }
    // The shape's record keeps its compound members with it.
    if (c->kind == kCruiserShape) add_shape_data_swap(static_cast<shape*>(c));
}

void invalidate_selected(cruiser* c) {
    if (c->kind == kCruiserShape)
        inval_shape_with_wings(static_cast<shape*>(c));
    else if (c->kind == kCruiserGroup)
        inval_floating_selection(canvas::main_buffer, c);
}

// Opens an operation. It leaves m, anchor, offset, the factors and the apply flags alone: a played
// command sets them before this call, and Begin sets them after it because they depend on the box
// gathered here.
void start(short kind) {
    canvas* doc = canvas::main_buffer;
    g.refs.clear();
    g.groups.clear();
    g.box_empty = true;
    g.box = Bounds{0, 0, 0, 0};
    // Without a document or an undo record the shapes are still gathered and can be changed; only
    // the undo entries are left out.
    g.undo = doc && init_operations_undo(kind, doc);
    // add_ref_list keeps the groups' rectangles, shape_data_swap_proc the outlines.
    for_all_selected_floaters(add_ref_list);
    if (!g.undo) return;
    for_all_selected_floaters(shape_data_swap_proc);
    // Undo walks the record backward and redo forward: a rectangle entry after the outlines
    // too recomputes each group once its members have changed either way.
    for (cruiser_group* group : g.groups) add_undo_group_bounds(group);
    // Closed before any point moves. The steps of a drag add nothing to the record, so the whole
    // drag is undone at once.
    done_with_undo();
}

// One step over every shape from its copy: redrawn where it was and where it is.
void apply(MapKind k) {
    // The bounds are recomputed between the two invalidations: the first must still cover the old
    // place, the second the new one.
    for (const ref_record& r : g.refs) {
        inval_shape_with_wings(r.s);
        transform_from_original(r.s, r.copy, k);
        shape_bounds(r.s);
        r.s->SetCacheDirty(true);
        inval_shape_with_wings(r.s);
    }
    // Runs after all shapes have moved, inner groups first, since an outer rectangle depends on
    // those inside it.
    for (auto it = g.groups.begin(); it != g.groups.end(); ++it) compute_group_rect(*it);
    if (canvas* doc = canvas::main_buffer) doc->changed = true;
}

// Closes an operation, including one that gathered nothing. The matrix, factors and anchor stay in
// g.
void finish() {
    // Each copy is disposed of once here and the list then cleared, so no record is left pointing
    // to a freed copy.
    for (const ref_record& r : g.refs) dispose_cruiser(r.copy);
    g.refs.clear();
    // Inner groups were met first: each group's rectangle after those inside it.
    for (cruiser_group* group : g.groups) compute_group_rect(group);
    g.groups.clear();
    for_all_selected_floaters(invalidate_selected);
}

// True when the determinant is zero at 16.16 precision. Products too small for that count as
// equal: with m0 and m3 at 0x80 and the others 0, 128 * 128 / 65536 is 0.25, truncated to 0, and
// the matrix is singular.
bool singular_skew(const SInt32 m[4]) {
    return t(double(m[0]) * m[3] / kOne) == t(double(m[1]) * m[2] / kOne);
}

// A quotient times 65536 as 16.16, truncated; false beyond it.
bool ratio(double num, double den, SInt32& out) {
    // 30 over 20 gives 1.5, stored as 0x18000. A zero divisor yields infinity or NaN, both of
    // which fail the range test, and out then keeps its value.
    const double v = t(num / den * kOne);
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX))) return false;
    out = SInt32(v);
    return true;
}

// The sum is made in 64 bits, because two large coordinates of the same sign would overflow 32
// bits before the halving.
void centre_of(const Bounds& b, SInt32 c[2]) {
    c[0] = SInt32((SInt64(b.min_x) + b.max_x) / 2);
    c[1] = SInt32((SInt64(b.min_y) + b.max_y) / 2);
}

SInt32 diff32(SInt32 a, SInt32 b) { return clamp32(double(a) - double(b)); }

// The handles of one copy's own bounds, round from the top-left, through the map.
void mapped_handles(const shape* s, MapKind k, std::vector<BPoint>& out) {
    // Called with the untouched copy, so these are the bounds from before the operation. Mapping
    // them gives a box that leans or turns with the shape, which bounds taken afterwards could not
    // show.
    const Bounds& b = s->fixed_bounds;
    const SInt32 mx = SInt32((SInt64(b.min_x) + b.max_x) / 2), my = SInt32((SInt64(b.min_y) + b.max_y) / 2);
    const BPoint pts[8] = {{b.min_x, b.min_y}, {b.min_x, my}, {b.min_x, b.max_y}, {mx, b.max_y},
                           {b.max_x, b.max_y}, {b.max_x, my}, {b.max_x, b.min_y}, {mx, b.min_y}};
    for (BPoint p : pts) {
        map_point(k, &p);
        out.push_back(p);
    }
}

// Runs a whole operation in one go from parameters already placed in g. The old places are
// invalidated first, the new ones by finish. With no shape gathered, apply is skipped and the
// document is not marked changed.
void play(MapKind k, short kind) {
    for_all_selected_floaters(invalidate_selected);
    start(kind);
    if (!g.refs.empty()) apply(k);
    finish();
}

// Maps the shape's own points, not a copy's, so calling it twice applies the transform twice.
void xform_shape(shape* s, const ref_trans& rt) {
    const bool locked = lock_shape(s);
    if (control_point* cp = shape_points(s)) {
        for (short i = 0; i < s->count; ++i)
            for (BPoint* p : {&cp[i].anchor, &cp[i].c1, &cp[i].c2}) {
                // reference_to_instance works on a pair of longs in place, so each point is
                // carried over and clamped back to 32 bits.
                long v[2] = {p->x, p->y};
                reference_to_instance(rt, v);
                p->x = clamp32(double(v[0]));
                p->y = clamp32(double(v[1]));
            }
        refresh_closing_record(s);
    }
    unlock_shape(s, locked);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) xform_shape(member_shape(q), rt);
}

}  // namespace

// Fills out with the eight handle positions of a shape, or of a group made up of shapes only. For
// null or another layer it returns false and leaves out untouched.
bool shape_handle_points(cruiser* c, long out[8][2]) {
    if (!c) return false;
    long l = 0, tp = 0, r = 0, b = 0, far_r = 0, far_b = 0;
    if (c->kind == kCruiserShape) {
        const Bounds& fb = static_cast<shape*>(c)->fixed_bounds;
        l = fb.min_x, tp = fb.min_y, r = fb.max_x, b = fb.max_y;
        far_r = r, far_b = b;
    } else if (c->kind == kCruiserGroup && is_group_of_all_shapes(c)) {
        // Group bounds are whole units, shifted up to the 16.16 scale of a shape's bounds.
        l = long(c->bounds.left) << 16, tp = long(c->bounds.top) << 16;
        r = long(c->bounds.right) << 16, b = long(c->bounds.bottom) << 16;
        // The far handles of a group sit one unit inside: a right bound of 50 puts them at 49.0.
        // The middles are still taken from the full bounds, so left 10 and right 50 give 30.0.
        far_r = long(c->bounds.right - 1) << 16, far_b = long(c->bounds.bottom - 1) << 16;
    } else {
        return false;
    }
    const long mx = (l + r) / 2, my = (tp + b) / 2;
    // Index 0 is the bottom-left corner, and the rest go up the left side and round. Even indexes
    // are corners, odd ones edges: 1 left, 3 top, 5 right, 7 bottom, the numbering the skew uses
    // for its handle codes.
    const long pts[8][2] = {{l, far_b}, {l, my},     {l, tp},       {mx, tp},
                            {far_r, tp}, {far_r, my}, {far_r, far_b}, {mx, far_b}};
    for (int i = 0; i < 8; ++i) {
        out[i][0] = pts[i][0];
        out[i][1] = pts[i][1];
    }
    return true;
}

// Starts a drag of one handle. Returns false, with the state already released, when the selection
// holds no shape that could be copied; Step and End then do nothing.
bool ShapeHandleDrag::Begin(Kind kind, short code, const SInt32 press[2], bool shift) {
    kind_ = kind;
    code_ = short(code & 7);
    press_[0] = press[0];
    press_[1] = press[1];
    shift_ = shift;
    // Stays false until a step takes effect, so a click without movement records no command.
    applied_ = false;
    start(kind);
    if (g.refs.empty()) {
        finish();
        active_ = false;
        return false;
    }
    active_ = true;
    const Bounds& b = g.box;
    switch (kind) {
        case kAdjust: {
            bool xs = false, ys = false;
            long a[2];
            // Derives the fixed point and the scaled axes from the handle's code and the box round
            // all gathered shapes, so several shapes scale as one.
            handle_scale_anchor(b.min_x, b.min_y, b.max_x, b.max_y, code_, a, xs, ys);
            g.anchor[0] = SInt32(a[0]);
            g.anchor[1] = SInt32(a[1]);
            g.x_apply = xs;
            g.y_apply = ys;
            g.fx = g.fy = 0x10000;
            break;
        }
        case kSkew:
            // The anchor sits on the edge that stays, so that a played skew, which carries the
            // anchor nowhere, repeats the drag: the right side for the left edge, the bottom
            // for the top edge, else the top-left corner.
            g.anchor[0] = code_ == 1 ? b.max_x : b.min_x;
            g.anchor[1] = code_ == 3 ? b.max_y : b.min_y;
            g.offset[0] = g.anchor[0];
            g.offset[1] = g.anchor[1];
            // Identity to begin with: Step replaces two entries, and the other two must already be
            // right.
            g.m[0] = g.m[3] = 0x10000;
            g.m[1] = g.m[2] = 0;
            break;
        case kRotate:
            // All shapes turn about the middle of their common box, not each about its own.
            centre_of(b, g.anchor);
            g.m[0] = g.m[3] = fract1;
            g.m[1] = g.m[2] = 0;
            break;
    }
    return true;
}

// Applies the pointer position p as measured from the press, not from the previous step. When it
// returns false, the shapes stay as the last successful step left them.
bool ShapeHandleDrag::Step(const SInt32 p[2]) {
    if (!active_) return false;
    const Bounds& b = g.box;
    switch (kind_) {
        case kAdjust: {
            // With the pointer on the anchor both factors would be 0 and flatten the shapes to a
            // point.
            if (p[0] == g.anchor[0] && p[1] == g.anchor[1]) return false;
            const double sx = double(press_[0]) - g.anchor[0], sy = double(press_[1]) - g.anchor[1];
            if (sx == 0 && sy == 0) return false;
            // An axis the handle does not scale, or whose press lies on the anchor's line,
            // keeps its factor at 1: its zero offset is no divisor.
            SInt32 fx = 0x10000, fy = 0x10000;
            // Anchor 100, press at 200, pointer at 250: 150 over 100 gives 1.5, or 0x18000. A
            // pointer beyond the anchor gives a negative factor, which mirrors the shapes.
            if (g.x_apply && sx != 0 && !ratio(double(p[0]) - g.anchor[0], sx, fx)) return false;
            if (g.y_apply && sy != 0 && !ratio(double(p[1]) - g.anchor[1], sy, fy)) return false;
            if (g.x_apply && g.y_apply && shift_) {
                // With shift, the box's longer side decides the size of both factors, while the
                // other axis keeps its own sign. For a box 200 wide and 100 high, fx 1.5 and fy
                // -0.7 become 1.5 and -1.5. For a square, fy decides.
                if (SInt64(b.max_x) - b.min_x > SInt64(b.max_y) - b.min_y)
                    fy = fy < 0 ? -std::abs(fx) : std::abs(fx);
                else
                    fx = fx < 0 ? -std::abs(fy) : std::abs(fy);
            }
            g.fx = fx;
            g.fy = fy;
            apply(kAdjustMap);
            break;
        }
        case kSkew: {
            const double dx = double(p[0]) - press_[0], dy = double(p[1]) - press_[1];
            const double w = double(b.max_x) - b.min_x, h = double(b.max_y) - b.min_y;
            // Worked out in a local copy, so a refused step leaves the last good matrix in g for
            // End to record.
            SInt32 m[4] = {g.m[0], g.m[1], g.m[2], g.m[3]};
            SInt32 a = 0, c = 0;
            const bool horizontal = code_ == 1 || code_ == 5;
            // Even codes are corners, which do not skew.
            if (!(code_ & 1)) return false;
            // A box without width (height) has no factor to give that edge: it stays at 1.
            if ((horizontal ? w : h) == 0) return false;
            if (!ratio(dx, horizontal ? w : h, a) || !ratio(dy, horizontal ? w : h, c)) return false;
            const bool far = code_ == 5 || code_ == 7;
            if (horizontal) {
                // The left edge lies on the negative side of its anchor, hence the reversed sign.
                // With width 100, pulling it 20 further left gives a = -0.2 and m0 = 1.2; pulling
                // it 10 down gives c = 0.1 and m2 = -0.1, which moves points at dx = -100 down by
                // 10.
                m[0] = clamp32(65536.0 + (far ? double(a) : -double(a)));
                m[2] = far ? c : clamp32(-double(c));
            } else {
                // For the top and bottom edges dy is the distance from the anchor, so a sideways
                // pull goes into m1 and the stretch into m3.
                m[1] = far ? a : clamp32(-double(a));
                m[3] = clamp32(65536.0 + (far ? double(c) : -double(c)));
            }
            if (singular_skew(m)) return false;
            for (int i = 0; i < 4; ++i) g.m[i] = m[i];
            apply(kSkewMap);
            break;
        }
        case kRotate: {
            // A pointer on the centre has no direction to measure.
            if (p[0] == g.anchor[0] && p[1] == g.anchor[1]) return false;
            // FixATan2 takes x before y, the reverse of the C library's atan2, and returns
            // radians. Subtracting the angle of the press makes the turn start from 0 wherever the
            // handle was grabbed.
            const Fixed a0 = FixATan2(diff32(press_[0], g.anchor[0]), diff32(press_[1], g.anchor[1]));
            const Fixed a1 = FixATan2(diff32(p[0], g.anchor[0]), diff32(p[1], g.anchor[1]));
            const Fixed turn = a1 - a0;
            g.m[0] = FracCos(turn);
            g.m[1] = FracSin(turn);
            g.m[2] = -FracSin(turn);
            g.m[3] = FracCos(turn);
            apply(kRotateMap);
            break;
        }
    }
    applied_ = true;
    return true;
}

// Ends the drag and records one command with its final values, however many steps there were.
void ShapeHandleDrag::End() {
    if (!active_) return;
    if (applied_) {
        switch (kind_) {
            case kAdjust: rec_adjust_shape_handles(g.x_apply, g.y_apply, g.fx, g.fy, g.anchor); break;
            case kSkew: rec_shape_skews(g.m, g.anchor); break;
            case kRotate: rec_shape_rots(g.m, g.anchor); break;
        }
    }
    finish();
    active_ = false;
}

// Mapped box points for a skew or rotation in progress, eight for each gathered shape. Empty for a
// scaling drag, before the first successful step and after End.
std::vector<BPoint> ShapeHandleDrag::MappedHandles() const {
    std::vector<BPoint> out;
    if (!active_ || !applied_ || kind_ == kAdjust) return out;
    for (const ref_record& r : g.refs) mapped_handles(r.copy, kind_ == kSkew ? kSkewMap : kRotateMap, out);
    return out;
}

// Scales the selection by 16.16 factors about the given anchor. It records no command itself; the
// script handler does that after playing.
void do_adjust_handles_shapes(bool x_apply, bool y_apply, SInt32 x_factor, SInt32 y_factor, SInt32 anchor_x,
                              SInt32 anchor_y) {
    g.x_apply = x_apply;
    g.y_apply = y_apply;
    g.fx = x_factor;
    g.fy = y_factor;
    g.anchor[0] = anchor_x;
    g.anchor[1] = anchor_y;
    play(kAdjustMap, kAdjustShapeHandlesToken);
}

bool do_shape_skews(const SInt32 m[4], SInt32 anchor_x, SInt32 anchor_y) {
    // Tested before g or the selection is touched, so a refused matrix changes nothing.
    if (singular_skew(m)) return false;
    for (int i = 0; i < 4; ++i) g.m[i] = m[i];
    // Offset equal to the anchor keeps that point in place, as Begin sets it for a drag.
    g.anchor[0] = g.offset[0] = anchor_x;
    g.anchor[1] = g.offset[1] = anchor_y;
    play(kSkewMap, kSkewShapesToken);
    return true;
}

// Takes the matrix in 2.30, in the order cosine, sine, minus sine, cosine, the order in which Step
// builds it.
void do_shape_rots(const SInt32 m[4], SInt32 anchor_x, SInt32 anchor_y) {
    for (int i = 0; i < 4; ++i) g.m[i] = m[i];
    g.anchor[0] = anchor_x;
    g.anchor[1] = anchor_y;
    play(kRotateMap, kRotateShapesToken);
}

// Returns the single shared transform by reference, so what a caller changes lasts for the rest of
// the run.
ref_trans& duplicate_transform() {
    static ref_trans t = [] {
        ref_trans d{};
        // Identity in both directions; the destination below is 100.0 in 16.16.
        d.v[kRefForwardsXX] = d.v[kRefForwardsYY] = d.v[kRefBackwardsXX] = d.v[kRefBackwardsYY] = 0x10000;
        d.v[kRefDestX] = d.v[kRefDestY] = 100 << 16;
        return d;
    }();
    return t;
}

// Maps a layer and, for a group, everything inside it, then recomputes bounds from the inside out.
// It adds no undo entry and invalidates nothing; null and other kinds of layer are passed over.
void transform_cruiser(cruiser* c, const ref_trans& rt) {
    if (!c) return;
    if (c->kind == kCruiserGroup) {
        auto* group = static_cast<cruiser_group*>(c);
        for (queue* q = group->children.next; q && q != &group->children; q = q->next)
            transform_cruiser(cruiser::FromLink(q), rt);
        compute_group_rect(group);
        return;
    }
    if (c->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(c);
    xform_shape(s, rt);
    shape_bounds(s);
    s->SetCacheDirty(true);
}

// ---- Script commands ----

namespace {

// Each length is eight more than the fields written after the header: two shorts and four longs
// make 20, giving 28, and six longs make 24, giving 32. The readers demand exactly these numbers,
// so a change of fields needs a change here.
constexpr SInt32 kAdjustLength = 28, kMatrixLength = 32;

// For the adjust command v holds x factor, y factor, anchor x and anchor y, with the last two
// unused. For a matrix command it holds the four entries and then the anchor.
struct shape_token {
    SInt16 x_apply = 0, y_apply = 0;
    SInt32 v[6] = {0, 0, 0, 0, 0, 0};  // factors and anchor, or the matrix and anchor
};

// The order of the fields must match read_adjust. A recorded command comes here with a null
// channel, one converted from text with the channel it was given.
void write_adjust(session_channel* c, const shape_token& s) {
    const token_writer w{c};
    w.header(kAdjustShapeHandlesToken, kAdjustLength);
    w.s16(s.x_apply);
    w.s16(s.y_apply);
    for (int i = 0; i < 4; ++i) w.s32(s.v[i]);
}

void write_matrix(session_channel* c, short token, const shape_token& s) {
    const token_writer w{c};
    w.header(token, kMatrixLength);
    for (SInt32 v : s.v) w.s32(v);
}

bool bad_length() { return token_has_data(nullptr, 0); }

// A nonzero result from session_get_bytes means failure. The values read before it stay in v, so
// callers must drop the whole token.
bool read_longs(session_channel* c, SInt32* v, int n) {
    for (int i = 0; i < n; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 4, kElementLongs)) return false;
    return true;
}

bool read_adjust(session_channel* c, const token_header* h, shape_token& s) {
    // The length is checked before a field is read, so a token of another size is refused whole.
    if (!c || !h || h->length != kAdjustLength) return bad_length();
    if (session_get_bytes(c, reinterpret_cast<char*>(&s.x_apply), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&s.y_apply), 2, kElementShorts) || !read_longs(c, s.v, 4))
        return false;
    // A flag beyond 0 or 1 is no recorder's.
    return (s.x_apply == 0 || s.x_apply == 1) && (s.y_apply == 0 || s.y_apply == 1) ? true : bad_length();
}

bool read_matrix(session_channel* c, const token_header* h, shape_token& s) {
    if (!c || !h || h->length != kMatrixLength) return bad_length();
    return read_longs(c, s.v, 6);
}

// A decimal of the line times unit, half added and truncated toward zero; a value that 32 bits
// cannot hold fails the line.
bool read_scaled(char** text, const char* keyword, double unit, SInt32* out) {
    double d = 0;
    if (!kw_double(text, keyword, &d, 1, 0)) return false;
    const double v = std::trunc(d * unit + 0.5);
    // The limit depends on unit: in 2.30 an entry of 2.0 becomes 2147483648, one past the largest
    // 32-bit value, and fails, while an anchor in 16.16 may go up to just under 32768.
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX))) {
        set_script_text_error(kTextBadValue);
        return false;
    }
    *out = SInt32(v);
    return true;
}

// Listed in the order of shape_token's v, because the parsing loops use one index for both.
const char* const kMatrixNames[6] = {"matrix_xx", "matrix_xy", "matrix_yx", "matrix_yy", "anchor_x", "anchor_y"};
const char* const kAdjustNames[4] = {"x_factor", "y_factor", "anchor_x", "anchor_y"};

void list_fixed(session_channel* c, short label) {
    // The offset is taken before the value's bytes are read, so that the element points at its own
    // field.
    add_sl_Fixed(label, get_session_offset(c), -0x7FFFFFFF - 1, 0x7FFFFFFF);
    session_get_bytes(c, nullptr, 4, kElementLongs);
}

// The two commands of a matrix and an anchor; the rotation's matrix is 2.30.
bool proc_matrix(short mode, session_channel* c, token_header* h, char** text, short token, const char* keyword,
                 script_handler self) {
    const bool rotation = token == kRotateShapesToken;
    // Applies to the four matrix entries only; the anchor is 16.16 in both commands.
    const double unit = rotation ? kOne30 : kOne;
    shape_token s;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text) return false;
            for (int i = 0; i < 6; ++i)
                if (!read_scaled(text, kMatrixNames[i], i < 4 ? unit : kOne, &s.v[i])) return false;
            // The token is written only once the whole line has parsed, so a bad line leaves no
            // partial token.
            if (!assure_eol(text)) return false;
            write_matrix(c, token, s);
            return true;
        case kScriptTokenToText: {
            if (!read_matrix(c, h, s)) return false;
            char line[400];
            std::snprintf(line, sizeof line,
                          "%s matrix_xx %8.5f matrix_xy %8.5f matrix_yx %8.5f matrix_yy %8.5f anchor_x %8.5f "
                          "anchor_y %8.5f\n",
                          keyword, s.v[0] / unit, s.v[1] / unit, s.v[2] / unit, s.v[3] / unit, s.v[4] / kOne,
                          s.v[5] / kOne);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_matrix(c, h, s)) return false;
            // A played command is recorded again after it has run; a skew that was refused returns
            // first and is not recorded.
            if (rotation) {
                do_shape_rots(s.v, s.v[4], s.v[5]);
                rec_shape_rots(s.v, s.v + 4);
            } else {
                // A singular matrix would flatten the shapes: the step fails.
                if (!do_shape_skews(s.v, s.v[4], s.v[5])) return false;
                rec_shape_skews(s.v, s.v + 4);
            }
            return true;
        case kScriptListElements:
            if (!h || h->length != kMatrixLength) return bad_length();
            // The elements are listed in the order write_matrix stores them, since each call moves
            // on through the channel.
            for (short i = 0; i < 4; ++i) {
                if (rotation) {
                    add_sl_Fract(short(345 + i), get_session_offset(c), -0x7FFFFFFF - 1, 0x7FFFFFFF);
                    session_get_bytes(c, nullptr, 4, kElementLongs);
                } else {
                    list_fixed(c, short(345 + i));
                }
            }
            list_fixed(c, 347);
            list_fixed(c, 348);
            return true;
        // Modes not handled here count as success.
        default:
            return true;
    }
}

}  // namespace

void rec_adjust_shape_handles(bool x_apply, bool y_apply, SInt32 x_factor, SInt32 y_factor, const SInt32 anchor[2]) {
    shape_token s;
    // Written as exactly 0 or 1, the only values read_adjust accepts.
    s.x_apply = x_apply ? 1 : 0;
    s.y_apply = y_apply ? 1 : 0;
    s.v[0] = x_factor;
    s.v[1] = y_factor;
    s.v[2] = anchor[0];
    s.v[3] = anchor[1];
    write_adjust(nullptr, s);
}

namespace {
void rec_matrix(short token, const SInt32 m[4], const SInt32 anchor[2]) {
    shape_token s;
    for (int i = 0; i < 4; ++i) s.v[i] = m[i];
    s.v[4] = anchor[0];
    s.v[5] = anchor[1];
    write_matrix(nullptr, token, s);
}
}  // namespace

void rec_shape_skews(const SInt32 m[4], const SInt32 anchor[2]) { rec_matrix(kSkewShapesToken, m, anchor); }
void rec_shape_rots(const SInt32 m[4], const SInt32 anchor[2]) { rec_matrix(kRotateShapesToken, m, anchor); }

bool proc_adjust_shape_handles(short mode, session_channel* c, token_header* h, char** text, bool) {
    shape_token s;
    switch (mode) {
        case kScriptRegister:
            register_keyword("adjust_shape_handles", proc_adjust_shape_handles);
            register_token(kAdjustShapeHandlesToken, proc_adjust_shape_handles, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            short xa = 0, ya = 0;
            // The range 0 to 1 given here matches the flag check in read_adjust, so a converted
            // line can be read back.
            if (!kw_short(text, "x_apply", &xa, 0, 1) || !kw_short(text, "y_apply", &ya, 0, 1)) return false;
            for (int i = 0; i < 4; ++i)
                if (!read_scaled(text, kAdjustNames[i], kOne, &s.v[i])) return false;
            if (!assure_eol(text)) return false;
            s.x_apply = xa;
            s.y_apply = ya;
            write_adjust(c, s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_adjust(c, h, s)) return false;
            char line[400];
            std::snprintf(line, sizeof line,
                          "adjust_shape_handles x_apply %d y_apply %d x_factor %8.5f y_factor %8.5f anchor_x %8.5f "
                          "anchor_y %8.5f\n",
                          s.x_apply, s.y_apply, s.v[0] / kOne, s.v[1] / kOne, s.v[2] / kOne, s.v[3] / kOne);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_adjust(c, h, s)) return false;
            do_adjust_handles_shapes(s.x_apply != 0, s.y_apply != 0, s.v[0], s.v[1], s.v[2], s.v[3]);
            // The anchor is the second pair in v, hence v + 2.
            rec_adjust_shape_handles(s.x_apply != 0, s.y_apply != 0, s.v[0], s.v[1], s.v + 2);
            return true;
        case kScriptListElements:
            if (!h || h->length != kAdjustLength) return bad_length();
            for (int i = 0; i < 2; ++i) {
                add_sl_short(345, get_session_offset(c), 0, 1);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            list_fixed(c, 346);
            list_fixed(c, 346);
            list_fixed(c, 347);
            list_fixed(c, 348);
            return true;
        default:
            return true;
    }
}

bool proc_shape_rots(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The function passes itself on, so that the keyword and the token are both registered to this
    // wrapper and come back with the right token.
    return proc_matrix(mode, c, h, text, kRotateShapesToken, "rotate_shapes", proc_shape_rots);
}

bool proc_shape_skews(short mode, session_channel* c, token_header* h, char** text, bool) {
    return proc_matrix(mode, c, h, text, kSkewShapesToken, "skew_shapes", proc_shape_skews);
}

void install_shape_transform_scripts() {
    // Static, so the array outlives this call. The count passed below must match its entries.
    static const script_handler handlers[] = {proc_adjust_shape_handles, proc_shape_rots, proc_shape_skews};
    add_script_handlers(handlers, 3);
}
