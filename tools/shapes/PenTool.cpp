/*
 * Carries out a pen click from press to release, deletes end points and picks the pen's cursor.
 * do_pen_down settles which shape the click belongs to (the one with the selected open end, one
 * under the pointer, or a new one), opens the undo record, and then closes the shape, reshapes its
 * last point or appends a point. A Click runs the drag for each of these and keeps the XOR figure
 * in step, and finish() redraws, resumes broadcasting and records the token. Playback takes the
 * same path with a played drag source and no port. bezier_shape, cp_scan and the vpi_ results are
 * globals overwritten by each scan or hit test, so they are read straight after the call.
 */
#include "tools/shapes/PenTool.h"

#include <cstring>
#include <new>

#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/PathPicking.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDPorts.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/CurveDrawing.h"
#include "tools/shapes/ShapeDrag.h"
#include "tools/shapes/ShapeTokens.h"
#include "window/document/EditArea.h"

shape* bezier_shape = nullptr;

namespace {

constexpr SInt32 kNewPointFlags = kCPCurve | kCPSelected | kCPSegmentSelected;

// In a shape of one point, index 0 is both ends.
bool is_open_end(const shape* s, short i) {
    return s && (s->flags & kShapeOpen) && s->count > 0 && (i == 0 || i == s->count - 1);
}

// The drags of one click, each ending with the figure erased.
struct Click {
    canvas* c;
    GrafPort* port;
    shape* s;
    ShapeDragSource& drag;
    // Not null: do_pen_down puts its own variable here when the caller gives none.
    BPoint* p2;
    short shown = -1;  // the point whose figure is on the screen

    void show(short i) {
        hide();
        xor_point_figure(c, port, s, i);
        shown = i;
    }
    // XOR drawing erases by drawing the same figure again from the shape's records. The figure
    // must therefore be hidden before a handle is changed, or traces of the old one stay on the
    // screen.
    void hide() {
        if (shown >= 0) xor_point_figure(c, port, s, shown);
        shown = -1;
    }
    // The next sample, its point given to p2.
    bool next(BPoint& at) {
        DragSample sample;
        // When the drag ends at once, p2 keeps the press point it was given at the start.
        if (!drag.Next(sample)) return false;
        at = sample.picture;
        *p2 = at;
        return true;
    }
};

// Broadcasting returns to its earlier state before the token is recorded: the calls inside the
// click ran suspended, and only the click as a whole is to be written. Each path that changed
// points ends here; the other exits of do_pen_down resume by themselves.
void finish(canvas* c, shape* s, bool previous, const BPoint& p1, const BPoint& p2) {
    inval_shape_with_wings(s);
    c->changed = true;
    set_floating_picture(c, s);
    set_active_cruiser(s);
    temp_resume_broadcasting(previous);
    rec_shape_dig(p1, p2);
    shape_layers_changed();
}

// The new last point takes the click; a drag pulls its handles out, mirrored.
bool append(Click& k, const BPoint& at) {
    shape* s = k.s;
    // The old count is also the index of the new point.
    const short n = s->count;
    if (resize_shape_points(s, short(n + 1)) != 0) return false;
    s->flags |= kShapeOpen;
    const bool locked = lock_shape(s);
    // Fetched after the resize, which may have moved the records.
    control_point* cp = shape_points(s);
    cp[n] = control_point{kNewPointFlags, at, at, at, {0, 0, 0}};
    // The handle arriving at a point is stored as c2 of the record before it, so a new point also
    // changes its predecessor.
    if (n > 0) cp[n - 1].c2 = at;
    refresh_closing_record(s);
    BPoint sample;
    k.show(n);
    while (k.next(sample)) {
        cp = shape_points(s);
        k.hide();
        cp[n].c1 = sample;
        // With the anchor at (100,100) and the pointer at (110,95), the outgoing handle is
        // (110,95) and the incoming one (90,105).
        if (n > 0) cp[n - 1].c2 = mirror_about(cp[n].anchor, sample);
        k.show(n);
    }
    k.hide();
    cp = shape_points(s);
    // No segment leaves the open end yet, so the unused c2 is parked on c1 and the segment kind
    // set for the drag is taken off again.
    cp[n].c2 = cp[n].c1;
    cp[n].flags = (cp[n].flags & ~kCPSegmentKind) | kCPSegmentSelected;
    refresh_closing_record(s);
    unlock_shape(s, locked);
    shape_bounds(s);
    s->selected = 1;
    return true;
}

// The first point clicked again: the shape closes, the drag turning the first handle.
void close_shape(Click& k) {
    shape* s = k.s;
    const bool locked = lock_shape(s);
    control_point* cp = shape_points(s);
    const short last = short(s->count - 1);
    cp[0].flags |= kCPSelected | kCPSegmentSelected;
    cp[last].flags |= kCPSegmentSelected;
    s->flags &= ~UInt32(kShapeOpen);
    cp[last].c2 = mirror_about(cp[0].anchor, cp[0].c1);
    // The last record now starts the closing segment and needs a kind, which it lacked as an open
    // end.
    cp[last].flags = (cp[last].flags & ~kCPSegmentKind) | kCPCurve;
    refresh_closing_record(s);
    const BPoint a = cp[0].anchor;
    // The first handle keeps this length throughout the drag and only its direction changes.
    const SInt32 length = FixedVectorLength(cp[0].c1.x - a.x, cp[0].c1.y - a.y);
    BPoint sample;
    k.show(0);
    while (k.next(sample)) {
        k.hide();
        // A first point that is a corner keeps its incoming handle where it was. Otherwise that
        // handle mirrors the pointer itself, at the full distance dragged.
        if (!(cp[0].flags & kCPCorner)) cp[last].c2 = mirror_about(a, sample);
        const SInt64 dx = SInt64(sample.x) - a.x, dy = SInt64(sample.y) - a.y;
        const SInt32 distance = FixedVectorLength(SInt32(dx), SInt32(dy));
        // With the pointer on the anchor there is no direction to take and the division below
        // would be by zero.
        if (distance == 0) {
            cp[0].c1 = a;
        } else {
            // The ratio of lengths in 16.16. A 10-pixel handle and a drag 20 pixels to the right
            // give r = 32768, so c1 lands 10 pixels to the right of the anchor.
            const SInt64 r = (SInt64(length) << 16) / distance;
            cp[0].c1 = {SInt32(a.x + dx * r / 65536), SInt32(a.y + dy * r / 65536)};
        }
        refresh_closing_record(s);
        k.show(0);
    }
    k.hide();
    refresh_closing_record(s);
    unlock_shape(s, locked);
    shape_bounds(s);
    inval_shape_with_wings(s);
    s->selected = 1;
    // The shape was made with the fill and stroke preferences for open shapes, so those for closed
    // ones replace them here.
    apply_shape_prefs(s, kPrefsFillClosed, kPrefsStrokeClosed);
    orient_shape(s, 1);
    shape_bounds(s);
    bezier_shape = nullptr;
}

// The last point clicked again: it becomes a corner whose handle follows the drag, or goes back
// onto the anchor without one.
void reshape_last(Click& k) {
    shape* s = k.s;
    const bool locked = lock_shape(s);
    control_point* cp = shape_points(s);
    const short last = short(s->count - 1);
    // Only the outgoing handle follows the drag below. The incoming one, in the record before,
    // stays as it is, and that makes the corner.
    cp[last].flags = (cp[last].flags & ~kCPSegmentKind) | kCPCurve | kCPCorner | kCPSelected | kCPSegmentSelected;
    BPoint sample;
    bool moved_any = false;
    k.show(last);
    while (k.next(sample)) {
        k.hide();
        cp[last].c1 = sample;
        moved_any = true;
        k.show(last);
    }
    k.hide();
    if (!moved_any) cp[last].c1 = cp[last].anchor;
    // The kind was needed only during the drag, as the open end still starts no segment.
    cp[last].flags &= ~(kCPSegmentKind | kCPSegmentSelected);
    refresh_closing_record(s);
    unlock_shape(s, locked);
    shape_bounds(s);
}

}  // namespace

bool do_pen_down(canvas* c, GrafPort* port, const BPoint& p1, Point window, ShapeDragSource& drag,
                 BPoint* p2, bool playing) {
    BPoint own_p2 = p1;
    if (!p2) p2 = &own_p2;
    *p2 = p1;
    if (!c) return false;
    // From here on, every return has to resume broadcasting.
    const bool previous = temp_suspend_broadcasting();

    // The shape whose one selected point is an open end is continued from that end.
    bezier_shape = nullptr;
    shape* chosen = nullptr;
    cp_scan.count = 0;
    control_point_scan(c);
    if (cp_scan.count == 1 && is_open_end(cp_scan.slots[0].s, cp_scan.slots[0].index)) {
        chosen = bezier_shape = cp_scan.slots[0].s;
        // Points are only ever added at the end of the list, so a shape continued from its first
        // point is turned round first.
        if (cp_scan.slots[0].index == 0) reverse_edges(bezier_shape);
    }
    // So is an open shape whose end is under the pointer.
    if (vpi_hit_test(c, p1) && vpi_point_code == kHitAnchor && is_open_end(vpi_shape, vpi_cp_index) &&
        vpi_shape != chosen) {
        bezier_shape = vpi_shape;
        if (vpi_cp_index == 0) reverse_edges(bezier_shape);
    }

    shape* s = bezier_shape;
    if (!s) {
        do_selection_none(c);
        deselect_floater(c, false);
        s = make_shape(c, nullptr, kShapeDrawn, 0, -1);
        if (!s) {
            temp_resume_broadcasting(previous);
            return false;
        }
        apply_shape_prefs(s, kPrefsFillOpen, kPrefsStrokeOpen);
        shape_bounds(s);
        c->AppendChild(s);
        bezier_shape = s;
        // A new shape is undone by an insert record. One that already has points gets a copy of
        // its data instead, taken below before any flag or point changes.
        if (init_operations_undo(kPenPointToken, c)) add_undo_insert(s, c, c);
        shape_layers_changed();
    }
    const BPoint at = playing ? p1 : shape_tool_picture_point(c, window, true);
    put_dig_point(at);
    if (s->count > 0 && init_operations_undo(kPenPointUndo, c)) add_shape_data_swap(s);
    do_selection_none(c);
    deselect_floater(c, false);
    clear_all_selected_bits(c);
    // Covers the shape as it looks before the click; finish() does the same for the result.
    inval_shape_with_wings(s);

    Click k{c, port, s, drag, p2};
    if (s->count > 0) {
        control_point* cp = shape_points(s);
        const short last = short(s->count - 1);
        // In a shape of one point the first anchor is also the last, so closing needs two. The
        // first is tested before the last, so closing wins where both are within reach.
        if (s->count > 1 && shape_pt_in_hotspot(c, cp[0].anchor, at)) {
            close_shape(k);
            finish(c, s, previous, p1, *p2);
            return true;
        }
        if (shape_pt_in_hotspot(c, cp[last].anchor, at)) {
            // Nothing changes in the shape, but the click is still recorded.
            if (s->count == 1) {
                temp_resume_broadcasting(previous);
                rec_shape_dig(p1, *p2);
                return true;
            }
            reshape_last(k);
            finish(c, s, previous, p1, *p2);
            return true;
        }
    }
    // The old last point now leads on to the new one.
    SInt32 old_flags = 0;
    if (s->count > 0) {
        control_point& last = shape_points(s)[s->count - 1];
        old_flags = last.flags;
        // The old end now starts a segment, so it gets a kind, and it gives up the selection to
        // the new point. Its former flags are kept in case the append fails.
        last.flags = (last.flags & ~(kCPSegmentKind | kCPSelected)) | kCPCurve | kCPSegmentSelected;
    }
    if (!append(k, at)) {
        if (s->count > 0) shape_points(s)[s->count - 1].flags = old_flags;
        out_of_memory_alert();
        temp_resume_broadcasting(previous);
        return false;
    }
    if (s->count == 1) shape_layers_changed();
    finish(c, s, previous, p1, *p2);
    return true;
}

void shapes_pen_down(const DocEvent& event) {
    using namespace Vexlo::Lumivar;
    if ((event.modifiers & Tools::kToolModifierMask & cmdKey) != 0) {
        // The service is empty until the selection tools have registered; the click is then
        // ignored.
        if (Tools::tool_services().shapes_pointer_down) Tools::tool_services().shapes_pointer_down(event);
        return;
    }
    canvas* c = event.canvas_;
    if (!c || !event.area) return;
    const Point w = event.winPoint;
    // This point is converted without snapping. do_pen_down converts the window point again, with
    // snapping, for the anchor it places.
    const BPoint p1 = shape_tool_picture_point(c, w, false);
    GrafPort* port = event.window ? GetWindowPort(event.window) : nullptr;
    CCursor::set_cursor(kShapeDragCursor);
    MouseDragSource drag(c, port, w, true);
    BPoint p2;
    do_pen_down(c, port, p1, w, drag, &p2, false);
}

void redo_floating_picture_after_delete(canvas* c) {
    if (!c) return;
    cruiser* only = nullptr;
    int selected = 0;
    for (queue* q = c->children.next; q && q != &c->children; q = q->next) {
        cruiser* l = cruiser::FromLink(q);
        if (l->selected && l->kind == kCruiserPicture) {
            only = l;
            ++selected;
        }
    }
    // Two or more selected image layers leave no current layer, just as none does. Only direct
    // children of the canvas are counted.
    set_floating_picture(c, selected == 1 ? only : nullptr);
    shape_layers_changed();
}

bool delete_last_shapes_point(canvas* c) {
    if (!c) return false;
    cp_scan.count = 0;
    control_point_scan(c);
    if (cp_scan.count != 1 || !is_open_end(cp_scan.slots[0].s, cp_scan.slots[0].index)) return false;
    shape* s = cp_scan.slots[0].s;
    const short i = cp_scan.slots[0].index;
    inval_shape_with_wings(s);
    const bool recorded = init_operations_undo(kDeleteBackToken, c);
    if (s->count == 1) {
        // Without an undo record to take the shape over, it is unlinked and disposed of here. The
        // canvas must drop its reference first, or floating_picture would point at freed memory.
        if (!recorded || !add_undo_delete(s, nullptr)) {
            remqueue(&s->link);
            if (c->floating_picture == s) set_floating_picture(c, nullptr);
            dispose_cruiser(s);
        }
        bezier_shape = nullptr;
        redo_floating_picture_after_delete(c);
        rec_bare_token(kDeleteBackToken);
        return true;
    }
    if (recorded) add_shape_data_swap(s);
    const bool locked = lock_shape(s);
    control_point* cp = shape_points(s);
    const short n = short(s->count - 1);
    if (i == 0) {
        // The n records after the first move down by one; source and target overlap, hence
        // memmove. The new first point is selected, so the command can be repeated from the same
        // end.
        std::memmove(cp, cp + 1, sizeof(control_point) * size_t(n));
        cp[0].flags |= kCPSelected;
    } else {
        // The segment that led to the deleted point goes with it, so the new end loses its kind.
        cp[n - 1].flags = (cp[n - 1].flags & ~kCPSegmentKind) | kCPSelected;
    }
    // The records are already in their final places, so cutting the tail loses only the spare one.
    resize_shape_points(s, n);  // shrinking keeps the records
    s->count = n;
    refresh_closing_record(s);
    unlock_shape(s, locked);
    shape_bounds(s);
    inval_shape_with_wings(s);
    rec_bare_token(kDeleteBackToken);
    return true;
}

namespace {

bool play_pen_point(const SInt32* v) {
    canvas* c = canvas::main_buffer;
    if (!c) return false;
    const BPoint p1{v[0], v[1]}, p2{v[2], v[3]};
    PlayedDragSource drag(p1, p2);
    BPoint out;
    // The window point is a dummy: when playing, the anchor is taken from p1. The null port turns
    // off the drag figures.
    return do_pen_down(c, nullptr, p1, Point{0, 0}, drag, &out, true);
}

const FixedValuesCommand kPenPoint{"pen_point", kPenPointToken, 4, {"p1x", "p1y", "p2x", "p2y"},
                                   {345, 346, 347, 348}, play_pen_point};

void play_delete_back() {
    if (canvas* c = canvas::main_buffer) delete_last_shapes_point(c);
}

}  // namespace

void rec_shape_dig(const BPoint& p1, const BPoint& p2) {
    const SInt32 v[4] = {p1.x, p1.y, p2.x, p2.y};
    rec_fixed_values(kPenPoint, v);
}

bool proc_shape_dig(short mode, session_channel* channel, token_header* header, char** text, bool) {
    return proc_fixed_values(kPenPoint, proc_shape_dig, mode, channel, header, text);
}

bool proc_delete_back(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(mode, channel, text, "delete_back", kDeleteBackToken, play_delete_back,
                                  proc_delete_back);
}

int set_shapes_cursor(canvas* c, const BPoint& p) {
    shape* candidate = nullptr;
    short other_end = -1, selected_end = -1;
    bezier_shape = nullptr;
    if (c) {
        cp_scan.count = 0;
        control_point_scan(c);
        if (cp_scan.count == 1 && is_open_end(cp_scan.slots[0].s, cp_scan.slots[0].index)) {
            candidate = cp_scan.slots[0].s;
            selected_end = cp_scan.slots[0].index;
            // With five points and the last selected, the other end is 0. With a single point it
            // equals the selected end, and the cursor below then offers to continue, not to close.
            other_end = selected_end == 0 ? short(candidate->count - 1) : short(0);
        }
    }
    const bool quick = pen_subtool_index == 1;
    int cursor = quick ? kQuickCurveCursor : kPenCursor;
    // Only what the layers palette shows: a closed group's shapes offer no end.
    if (c && vpi_hit_test_open_groups(c, p) && vpi_point_code == kHitAnchor && is_open_end(vpi_shape, vpi_cp_index)) {
        if (vpi_shape == candidate)
            cursor = quick ? kQuickCurveEndCursor : vpi_cp_index == other_end && other_end != selected_end
                                                        ? kPenCloseCursor
                                                        : kPenContinueCursor;
        else
            cursor = quick ? kQuickCurveCursor : kPenContinueCursor;
    }
    Vexlo::Lumivar::CCursor::set_cursor(cursor);
    return cursor;
}

namespace Vexlo::Lumivar::Tools {

void CShapesPenTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    if (!DropperDownIfOptionKey(event)) shapes_pen_down(event);
    // The whole drag has run by now, so the mouse-up is passed on from here.
    CTool::OnMouseUp(event);
}

void CShapesPenTool::OnTrackCursor(const DocEvent& event) {
    if (!event.canvas_) return;
    set_shapes_cursor(event.canvas_, shape_tool_picture_point(event.canvas_, event.winPoint, false));
}

void register_pen_tool() {
    // If memory runs out, the factory returns null instead of throwing.
    CToolSelector::RegisterToolClass(kPenTool, [] { return static_cast<CTool*>(new (std::nothrow) CShapesPenTool); });
    static const script_handler handlers[] = {proc_shape_dig, proc_delete_back};
    add_script_handlers(handlers, 2);
}

}  // namespace Vexlo::Lumivar::Tools
