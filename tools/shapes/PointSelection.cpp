/*
 * Handles a press of the shape selection tools: it finds what lies under the pointer, marks points
 * and segments by bits in their flags, and moves what is selected. shape_pickstart has to run
 * before anything is marked, because it stores the shift state and clears the old marks;
 * finish_pick then brings the layers' selection into line with the points, redraws, records and,
 * if due, starts the move. kCPAffected is the working mark that passes from picking to redrawing,
 * undo and dragging. Walks over the canvas go through each_shape and with_members, so groups and
 * compound members are covered by the same visitors.
 */
#include "tools/shapes/PointSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/Ticks.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/ShapeDrag.h"
#include "tools/shapes/ShapeTokens.h"
#include "tools/shapes/VertexEditing.h"

// Set by search_control_points when it finds a point; a miss leaves the old values, so read them
// only after it returned true.
shape* scp_a = nullptr;
short scp_index = 0;

namespace {

constexpr UInt32 kShiftKey = 0x0200;
constexpr short kMoveUndo = 196;

// Stored by shape_pickstart for selcpt and selcurve, which read it for each mark they set.
bool pick_shift = false;

// Hidden and locked shapes cannot be picked. each_shape does not test for this, so the picking
// visitors do it themselves.
bool passed_by(const cruiser* c) { return c->flags & (kCruiserHidden | kCruiserLocked); }
Fixed one_pixel(const canvas* c) { return c && c->view_scale > 0 ? c->_one_pixel() : 0x10000; }

// Every shape below the group, bottom of the stack first, into groups.
template <class Visit>
void each_shape(cruiser_group* g, Visit visit) {
    // The link to the next layer is read after the visit, so a visitor must not unlink the shape
    // it is given.
    if (!g || !g->children.next) return;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) each_shape(static_cast<cruiser_group*>(c), visit);
        else if (c->kind == kCruiserShape) visit(static_cast<shape*>(c));
    }
}

// A shape and its compound members, the members after it.
template <class Visit>
void with_members(shape* s, Visit visit) {
    visit(s);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next) with_members(member_shape(q), visit);
}

// With shift, a selected point becomes unselected. It is marked affected in both cases, because
// its handles have to be redrawn either way.
void selcpt(control_point& p) {
    p.flags = pick_shift ? p.flags ^ kCPSelected : p.flags | kCPSelected;
    p.flags |= kCPAffected;
}

void selcurve(control_point& p) {
    p.flags = pick_shift ? p.flags ^ kCPSegmentSelected : p.flags | kCPSegmentSelected;
    p.flags |= kCPAffected;
}

// With shift each point is toggled for itself, so a partly selected shape has its selection
// inverted, not completed. The refresh carries point 0's new flags into the closing copy.
void selshape(shape* s) {
    with_members(s, [](shape* m) {
        control_point* cp = shape_points(m);
        for (short i = 0; cp && i < m->count; ++i) selcpt(cp[i]);
        refresh_closing_record(m);
    });
}

void clear_affected(canvas* c) {
    each_shape(c, [](shape* s) {
        with_members(s, [](shape* m) {
            control_point* cp = shape_points(m);
            // Runs up to and including index count, the closing copy of record 0, which holds
            // flags of its own.
            for (short i = 0; cp && i <= m->count; ++i) cp[i].flags &= ~kCPAffected;
        });
    });
}

void shape_pickstart(canvas* c, bool shift, bool keep) {
    pick_shift = shift;
    // keep is for a press on something already selected: the rest of the selection then stays, so
    // that the drag can move all of it.
    if (!shift && !keep) deselect_all_control_points(c);
    clear_affected(c);
}

bool has_affected(const shape* s) {
    const control_point* cp = shape_points(s);
    for (short i = 0; cp && i < s->count; ++i)
        if (cp[i].flags & kCPAffected) return true;
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (has_affected(member_shape(q))) return true;
    return false;
}

// The shapes with affected segments redrawn with their handles.
void pick_inval(canvas* c) {
    each_shape(c, [](shape* s) {
        if (has_affected(s)) inval_shape_with_wings(s);
    });
}

// A segment is affected when an anchor at either end of it is selected.
void set_affected_curves(canvas* c) {
    each_shape(c, [](shape* s) {
        with_members(s, [](shape* m) {
            control_point* cp = shape_points(m);
            for (short i = 0; cp && i < m->count; ++i) {
                const short next = next_point(m, i);
                // An open end has no next point and starts no segment.
                if (next < 0) continue;
                if ((cp[i].flags & kCPSelected) || (cp[next].flags & kCPSelected)) cp[i].flags |= kCPAffected;
            }
        });
    });
}

// The selected anchors move with their own handles; the incoming handle of a selected anchor
// moves too.
void move_selected(canvas* c, const BPoint& d) {
    // A record's c2 belongs to the anchor after it. If only B of a segment A–B is selected, B's
    // anchor and c1 move together with A's c2, while A's anchor and c1 stay; with both selected
    // the whole segment shifts.
    each_shape(c, [&](shape* s) {
        with_members(s, [&](shape* m) {
            control_point* cp = shape_points(m);
            if (!cp) return;
            for (short i = 0; i < m->count; ++i) {
                if (cp[i].flags & kCPSelected) {
                    cp[i].anchor = {cp[i].anchor.x + d.x, cp[i].anchor.y + d.y};
                    cp[i].c1 = {cp[i].c1.x + d.x, cp[i].c1.y + d.y};
                }
                const short next = next_point(m, i);
                if (next >= 0 && (cp[next].flags & kCPSelected)) cp[i].c2 = {cp[i].c2.x + d.x, cp[i].c2.y + d.y};
            }
            // Without this, the closing segment would still be drawn to the old place of point 0.
            refresh_closing_record(m);
        });
    });
}

// Drawing twice with unchanged points erases the curves, so calls come in pairs around each move.
// Without a port, as in playback, nothing is drawn.
void xor_affected(canvas* c, GrafPort* port) {
    if (!port) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPort(port);
    each_shape(c, [&](shape* s) {
        with_members(s, [&](shape* m) {
            control_point* cp = shape_points(m);
            for (short i = 0; cp && i < m->count; ++i) {
                const short next = next_point(m, i);
                // The closing segment ends at the copy after the last record, which lies at index
                // count.
                if (next >= 0 && (cp[i].flags & kCPAffected)) draw_a_curve(c, cp[i], cp[next == 0 ? m->count : next], true);
            }
        });
    });
    SetPort(saved);
}

void affected_inval_and_bounds(canvas* c) {
    each_shape(c, [](shape* s) {
        if (has_affected(s)) {
            // The bounds are brought up to date first, so that the area marked for redrawing fits
            // the moved points.
            shape_bounds(s);
            inval_shape_with_wings(s);
        }
    });
}

// The shape's own points come before those of its members, and among several within reach the
// lowest index wins.
bool scp_shape(canvas* c, shape* s, const BPoint& p) {
    const control_point* cp = shape_points(s);
    for (short i = 0; cp && i < s->count; ++i)
        if (shape_pt_in_hotspot(c, cp[i].anchor, p)) {
            scp_a = s;
            scp_index = i;
            return true;
        }
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (scp_shape(c, member_shape(q), p)) return true;
    return false;
}

// The sign of a cross product, worked in doubles because the product of two 16.16 differences does
// not fit 32 bits. With a = (0,0), b = (10,0) and p = (5,-3), u is -30 and v is 0, so the answer
// is true: y grows downward, and p lies above the line.
bool to_left_of(const BPoint& p, const BPoint& a, const BPoint& b) {
    const SInt64 u = SInt64(std::trunc((double(b.x) - a.x) * (double(p.y) - a.y) / 65536.0));
    const SInt64 v = SInt64(std::trunc((double(b.y) - a.y) * (double(p.x) - a.x) / 65536.0));
    return u - v < 0;
}

// Boxes that merely touch do not count as outside.
bool bounds_outside(const Bounds& a, const Bounds& r) {
    return a.max_x < r.min_x || a.min_x > r.max_x || a.max_y < r.min_y || a.min_y > r.max_y;
}
bool bounds_within(const Bounds& a, const Bounds& r) {
    return a.min_x >= r.min_x && a.max_x <= r.max_x && a.min_y >= r.min_y && a.max_y <= r.max_y;
}

// Whether the segment from point i would be picked by the rectangle.
bool segment_in(const control_point& p, const control_point& next, const Bounds& r) {
    // The curve's box settles the easy cases, wholly inside or wholly apart. Only a curve whose
    // box straddles the edge is cut into straight pieces.
    Bounds b;
    bezier_bounds(&p, &next, &b);
    if (bounds_within(b, r)) return true;
    if (bounds_outside(b, r)) return false;
    if (!init_bez()) return false;
    // The pieces lie in the shared bezarray, locked while pts points into it. The loop leaves by
    // break and not by return, so that the unlock is reached.
    lock_bez();
    bezeval(p.anchor, p.c1, p.c2, next.anchor, 0x4000);
    const BPoint* pts = reinterpret_cast<const BPoint*>(bezarray);
    bool picked = false;
    for (short k = 1; k < bezcount; ++k) {
        const BPoint a = pts[k - 1], e = pts[k];
        Bounds box;
        null_bounds(&box);
        add_point_to_bounds(&a, &box);
        add_point_to_bounds(&e, &box);
        if (bounds_outside(box, r)) continue;
        // The first piece that meets the rectangle decides.
        if (point_within_bounds(&a, &r) || point_within_bounds(&e, &r)) {
            picked = true;
            break;
        }
        // Both ends lie outside, so one corner of the rectangle is tested against the piece. For a
        // rectangle (0,0)–(10,10) and a piece from (-5,5) to (15,6), the corner is (0,10); it lies
        // below the line and is the bottom one, so the piece counts as crossing. For a piece from
        // (-5,8) to (3,14) the same corner lies above the line, and the piece passes by.
        const BPoint le = a.x < e.x ? a : e, re = a.x < e.x ? e : a;
        const BPoint k_corner{r.min_x < box.min_x ? r.max_x : r.min_x, r.min_y < box.min_y ? r.max_y : r.min_y};
        const bool left = to_left_of(k_corner, le, re);
        picked = left ? k_corner.y == r.min_y : k_corner.y == r.max_y;
        break;
    }
    unlock_bez();
    return picked;
}

// The anchors and segments of the shape's own path in the rectangle; with stop_at_first only
// whether any is.
bool pick_within_shape(shape* s, const Bounds& r, bool select) {
    // Without select, the first hit ends the search and no flag changes. With select everything
    // inside is marked, members included, but the result then speaks only for the shape's own
    // path.
    control_point* cp = shape_points(s);
    bool any = false;
    for (short i = 0; cp && i < s->count; ++i) {
        if (point_within_bounds(&cp[i].anchor, &r)) {
            if (!select) return true;
            selcpt(cp[i]);
            any = true;
        }
        const short next = next_point(s, i);
        // A record without a segment kind has no curve to test.
        if (next >= 0 && (cp[i].flags & kCPSegmentKind) && segment_in(cp[i], cp[next == 0 ? s->count : next], r)) {
            if (!select) return true;
            selcurve(cp[i]);
            any = true;
        }
    }
    if (cp) refresh_closing_record(s);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (pick_within_shape(member_shape(q), r, select) && !select) return true;
    return any;
}

// Like the curves, the band is erased by drawing it a second time with the same rectangle.
void xor_band(canvas* c, GrafPort* port, const Bounds& r) {
    if (!port) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPort(port);
    ClipRect(&c->image_rect);
    PenNormal();
    PenMode(patXor);
    const BPoint corners[4] = {{r.min_x, r.min_y}, {r.max_x, r.min_y}, {r.max_x, r.max_y}, {r.min_x, r.max_y}};
    Point w[4];
    for (int k = 0; k < 4; ++k) {
        const long f[2] = {corners[k].x, corners[k].y};
        CFixedPoint2 in(f[0], f[1]), out;
        c->_picture_fixed_to_window_fixed(&in, &out);
        // Adding half before the shift rounds to the nearest pixel: 2.5 is 0x28000, plus 0x8000
        // gives 3.
        w[k] = Point{SInt16((out.y + 0x8000) >> 16), SInt16((out.x + 0x8000) >> 16)};
    }
    MoveTo(w[0].h, w[0].v);
    for (int k = 1; k <= 4; ++k) LineTo(w[k % 4].h, w[k % 4].v);
    PenNormal();
    // The clip was narrowed to the image for the band and is opened wide again before the port is
    // given back.
    const Rect plane{-32767, -32767, 32767, 32767};
    ClipRect(&plane);
    SetPort(saved);
}

void rubber_band(canvas* c, GrafPort* port, const BPoint& anchor, ShapeDragSource& drag, bool whole) {
    BPoint point = anchor;
    Bounds r{0, 0, 0, 0};
    bool shown = false;
    DragSample sample;
    put_dig_point(anchor);
    while (drag.Next(sample)) {
        if (sample.picture.x == point.x && sample.picture.y == point.y) continue;
        if (shown) xor_band(c, port, r);
        shown = false;
        point = sample.picture;
        // Back on the anchor there is no rectangle to draw. If the drag ends there it counts as a
        // plain click.
        if (point.x == anchor.x && point.y == anchor.y) continue;
        r = {std::min(anchor.x, point.x), std::min(anchor.y, point.y), std::max(anchor.x, point.x),
             std::max(anchor.y, point.y)};
        xor_band(c, port, r);
        shown = true;
    }
    // Nothing more is picked. Unless shift was held, shape_pickstart has already dropped the old
    // selection, so a click on an empty place deselects.
    if (!shown && (point.x == anchor.x && point.y == anchor.y)) {
        shape_layers_changed();
        return;
    }
    if (shown) xor_band(c, port, r);
    // A band smaller than three screen pixels both ways is taken for an unsteady click. A long
    // thin one still picks.
    const Fixed least = 3 * one_pixel(c);
    if (r.max_x - r.min_x < least && r.max_y - r.min_y < least) return;
    if (whole) pick_shapes_within(c, r);
    else pick_control_points_within(c, r);
    shape_layers_changed();
}

// The scan comes first because it derives the layers' selection from the points just marked. The
// drag comes last, as it moves whatever is selected by then and does its own recording.
void finish_pick(canvas* c, GrafPort* port, const BPoint& p, Point window, bool drag_due, ShapeDragSource& drag) {
    control_point_shape_selection_scan(c);
    pick_inval(c);
    rec_full_selection_path();
    if (drag_due) control_point_trans_down(c, port, p, window, drag);
}

}  // namespace

bool search_control_points(canvas* c, const BPoint& p) {
    bool found = false;
    each_shape(c, [&](shape* s) {
        // Once a point is found the walk runs on without testing, so among overlapping shapes the
        // lowest in the stack wins.
        if (!found && !passed_by(s)) found = scp_shape(c, s, p);
    });
    return found;
}

shape* rt_pick_inside_shape(cruiser_group* g, const BPoint& p) {
    if (!g || !g->children.next) return nullptr;
    // Runs backwards through the children, from the top of the stack down, so the shape seen in
    // front is the one picked.
    for (queue* q = g->children.previous; q != &g->children; q = q->previous) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) {
            if (shape* s = rt_pick_inside_shape(static_cast<cruiser_group*>(c), p)) return s;
        } else if (c->kind == kCruiserShape && !passed_by(c)) {
            shape* s = static_cast<shape*>(c);
            // An unfilled shape has no inside to press on; it is reached only by its outline or
            // points.
            if ((s->flags & kShapeFilled) && pt_in_shape_select(p, s)) return s;
        }
    }
    return nullptr;
}

// A shape without points counts as fully selected, since nothing in it contradicts that.
bool all_points_selected(const shape* s) {
    const control_point* cp = shape_points(s);
    for (short i = 0; cp && i < s->count; ++i)
        if (!(cp[i].flags & kCPSelected)) return false;
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        if (!all_points_selected(member_shape(q))) return false;
    return true;
}

bool any_control_points_selected(canvas* c) {
    bool any = false;
    each_shape(c, [&](shape* s) {
        with_members(s, [&](shape* m) {
            const control_point* cp = shape_points(m);
            for (short i = 0; cp && i < m->count && !any; ++i) any = (cp[i].flags & kCPSelected) != 0;
        });
    });
    return any;
}

void pick_control_points_within(cruiser_group* g, const Bounds& r) {
    each_shape(g, [&](shape* s) {
        // The box test spares the curve work for shapes that cannot meet the rectangle.
        if (!passed_by(s) && !bounds_outside(s->fixed_bounds, r)) pick_within_shape(s, r, true);
    });
}

void pick_shapes_within(cruiser_group* g, const Bounds& r) {
    each_shape(g, [&](shape* s) {
        // Touching any anchor or segment is enough to take the whole shape. The test runs without
        // select, so with shift no point is toggled twice.
        if (!passed_by(s) && !bounds_outside(s->fixed_bounds, r) && pick_within_shape(s, r, false)) selshape(s);
    });
}

void shapes_pointer_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                         ShapeDragSource& drag) {
    if (!c) return;
    const bool shift = modifiers & kShiftKey;
    // The tests run from the most specific target to the least: vertex editing, a point, a curve
    // to bend, an outline, a filled inside and finally the rubber band. Each one that succeeds
    // ends the press.
    if (shapes_vertex_down(c, port, p, window, modifiers, drag)) {
        control_point_shape_selection_scan(c);
        return;
    }
    if (search_control_points(c, p)) {
        control_point& cp = shape_points(scp_a)[scp_index];
        // A press on a point already selected keeps the others selected too, so that they move
        // together.
        shape_pickstart(c, shift, (cp.flags & kCPSelected) != 0);
        selcpt(cp);
        refresh_closing_record(scp_a);
        // The flag is read again after the toggle: a shift press that unselects the point must not
        // start a move.
        finish_pick(c, port, p, window, (shape_points(scp_a)[scp_index].flags & kCPSelected) != 0, drag);
        return;
    }
    if (do_curve_move(c, port, p, drag, nullptr)) {
        control_point_shape_selection_scan(c);
        return;
    }
    cruiser* layer = nullptr;
    short index = 0;
    Fixed t = 0;
    shape* target = nullptr;
    bool keep = false;
    // Two screen pixels of reach around the outline. A press on the outline selects that shape
    // afresh, whereas one inside a fully selected shape keeps the whole selection.
    if (!rt_pick_path_select(c, p, 2 * one_pixel(c), &layer, &index, &t, &target)) {
        target = rt_pick_inside_shape(c, p);
        keep = target && all_points_selected(target);
    }
    shape_pickstart(c, shift, keep);
    if (target) {
        selshape(target);
        finish_pick(c, port, p, window, all_points_selected(target), drag);
        return;
    }
    rubber_band(c, port, p, drag, false);
    // The band has used up the drag, so no move follows.
    finish_pick(c, port, p, window, false, drag);
}

void shapes_object_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                        ShapeDragSource& drag) {
    if (!c) return;
    const bool shift = modifiers & kShiftKey;
    // A point, the outline and the filled inside all lead to the same result here: the whole
    // shape.
    shape* target = search_control_points(c, p) ? scp_a : nullptr;
    if (!target) {
        cruiser* layer = nullptr;
        short index = 0;
        Fixed t = 0;
        if (!rt_pick_path_select(c, p, 2 * one_pixel(c), &layer, &index, &t, &target)) target = nullptr;
    }
    if (!target) target = rt_pick_inside_shape(c, p);
    if (target) {
        // A press on a fully selected shape keeps the selection for the drag. With shift the same
        // press unselects it, and the test after selshape then holds the move back.
        shape_pickstart(c, shift, all_points_selected(target));
        selshape(target);
        finish_pick(c, port, p, window, all_points_selected(target), drag);
        return;
    }
    shape_pickstart(c, shift, false);
    rubber_band(c, port, p, drag, true);
    finish_pick(c, port, p, window, false, drag);
}

void shapes_pointer_down(const DocEvent& e) {
    canvas* c = e.canvas_;
    if (!c) return;
    GrafPort* port = e.window ? GetWindowPort(e.window) : nullptr;
    MouseDragSource drag(c, port, e.winPoint, false);
    shapes_pointer_down(c, port, shape_tool_picture_point(c, e.winPoint, false), e.winPoint, e.modifiers, drag);
}

void control_point_trans_down(canvas* c, GrafPort* port, const BPoint& p, Point window, ShapeDragSource& drag) {
    if (!c) return;
    // Segments next to a selected anchor change shape as well, so they are marked before the undo
    // data is gathered and the curves are drawn.
    set_affected_curves(c);
    const bool recorded = init_operations_undo(kMoveUndo, c);
    if (recorded)
        each_shape(c, [](shape* s) {
            if (has_affected(s)) add_shape_data_swap(s);
        });
    BPoint last = p, total{0, 0};
    DragStart start{TickCount(), window, false};
    bool shown = false;
    DragSample sample;
    while (drag.Next(sample)) {
        // Samples refused here leave last at the press point, so the first accepted one makes up
        // the whole distance and the points do not lag behind the pointer.
        if (!start.Moves(sample.window)) continue;
        if (sample.picture.x == last.x && sample.picture.y == last.y) continue;
        const BPoint d{sample.picture.x - last.x, sample.picture.y - last.y};
        last = sample.picture;
        total = {total.x + d.x, total.y + d.y};
        // The old curves must be erased before the points move, since they are redrawn from the
        // same records.
        if (shown) xor_affected(c, port);
        move_selected(c, d);
        xor_affected(c, port);
        shown = true;
    }
    if (shown) xor_affected(c, port);
    if (total.x != 0 || total.y != 0) {
        // The whole drag is recorded as a single move: steps of (3,0) and (2,1) give (5,1).
        rec_control_point_move(total);
        affected_inval_and_bounds(c);
        // Also reached when the points were dragged and brought back exactly to the start. The
        // entry is unlinked from the queue before it is disposed of.
        c->changed = true;
    } else if (recorded && !emptyqueue(&c->undo_queue)) {
        // Nothing moved: the record just opened goes again.
        undo_stack_entry* e = newest_entry(&c->undo_queue);
        remqueue(reinterpret_cast<queue*>(e));
        dispose_undo_stack_entry(e);
    }
    shape_layers_changed();
}

void move_control_points(canvas* c, const BPoint& d) {
    if (!c) return;
    set_affected_curves(c);
    // Marks the old place for redrawing; the second call, after the move, covers the new one.
    affected_inval_and_bounds(c);
    move_selected(c, d);
    rec_control_point_move(d);
    affected_inval_and_bounds(c);
    c->changed = true;
    shape_layers_changed();
}

void select_all_control_points(canvas* c) {
    if (!c) return;
    select_all_control_points_in(c);
}

void deselect_all_control_points(canvas* c) {
    if (!c) return;
    each_shape(c, [](shape* s) {
        // Tested while the selected bits are still set; after clearing, nothing would tell which
        // shapes had shown handles.
        if (any_selected_cpts_in(s)) inval_shape_with_wings(s);
    });
    clear_all_selected_bits(c);
}

void control_point_shape_selection_scan(canvas* c) {
    if (!c) return;
    bool changed = false;
    // A std::function, because the lambda has to call itself. A group's children are handled
    // before the group, so the group is judged with its contents up to date.
    std::function<void(cruiser_group*)> walk = [&](cruiser_group* g) {
        for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
            cruiser* l = cruiser::FromLink(q);
            if (l->kind == kCruiserGroup) walk(static_cast<cruiser_group*>(l));
            cpss_proc(g, l, 0, 0, 0, &changed);
        }
    };
    walk(c);
    if (changed) {
        cruiser* selected = nullptr;
        each_shape(c, [&](shape* s) {
            // The first selected shape from the bottom becomes the current layer; with none
            // selected the current layer is cleared.
            if (!selected && s->selected) selected = s;
        });
        set_floating_picture(c, selected);
        shape_layers_changed();
    }
    // Recorded even when no layer changed.
    rec_control_point_scan();
}

bool using_direct_select_tool(short tool, UInt32 modifiers) {
    if (tool == kShapeSelectionTool || tool == kShapeObjectSelectionTool) return true;
    // Without this modifier bit only the two selection tools count. With it the listed tools do
    // too, the pen's 11 among them.
    if (!(modifiers & 0x0100)) return false;
    for (short t : {6, 11, 12, 13, 14, 17, 18, 19, 20})
        if (tool == t) return true;
    return false;
}

namespace {

bool play_control_point_move(const SInt32* v) {
    canvas* c = canvas::main_buffer;
    // Playback needs a canvas that is open in an edit area; otherwise the command reports failure
    // and moves nothing.
    if (!c || !c->edit_area) return false;
    move_control_points(c, BPoint{v[0], v[1]});
    return true;
}

const FixedValuesCommand kMove{"control_point_move", kControlPointMoveToken, 2, {"delta_x", "delta_y", "", ""},
                               {106, 107, 0, 0}, play_control_point_move};

// A null buffer is fine here, as the scan returns at once.
void play_scan() { control_point_shape_selection_scan(canvas::main_buffer); }

}  // namespace

void rec_control_point_move(const BPoint& d) {
    const SInt32 v[2] = {d.x, d.y};
    rec_fixed_values(kMove, v);
}

void rec_control_point_scan() { rec_bare_token(kControlPointScanToken); }

bool proc_control_point_move(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kMove, proc_control_point_move, mode, channel, header, text);
}

bool proc_control_point_scan(short mode, session_channel* channel, token_header*, char** text, bool) {
    // Playing it records it again, as the scan itself does.
    return keyword_script_command(mode, channel, text, "control_point_scan", kControlPointScanToken, play_scan,
                                  proc_control_point_scan, 0x82);
}

void shapes_object_down(const DocEvent& e) {
    canvas* c = e.canvas_;
    if (!c) return;
    GrafPort* port = e.window ? GetWindowPort(e.window) : nullptr;
    // The same drag source feeds either the rubber band or the move, whichever the press leads to.
    MouseDragSource drag(c, port, e.winPoint, false);
    shapes_object_down(c, port, shape_tool_picture_point(c, e.winPoint, false), e.winPoint, e.modifiers, drag);
}

namespace Vexlo::Lumivar::Tools {

void register_point_selection(ToolServices& services) {
    // The pen calls this entry for a press with the command key, so it reaches the selection code
    // without depending on it directly.
    services.shapes_pointer_down = [](const DocEvent& e) { ::shapes_pointer_down(e); };
    services.shapes_object_down = [](const DocEvent& e) { ::shapes_object_down(e); };
    static const script_handler handlers[] = {proc_control_point_move, proc_control_point_scan,
                                              proc_full_selection_path, proc_item_selection_path};
    add_script_handlers(handlers, 4);
}

}  // namespace Vexlo::Lumivar::Tools
