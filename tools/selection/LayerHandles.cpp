/*
 * Finds the handle under the pointer, draws the handle squares and runs the drag that a press on
 * one starts. floater_handles_down hands a text layer's press to the text code, a shape's to
 * g_shapes and a reference layer's to g_drag. The drag and release calls try the shapes first and
 * then the reference layer, and the release clears the state it used. Squares are painted in
 * exclusive-or by draw_floater_handles alone; the other functions only mark window areas to be
 * drawn again.
 */
#include "tools/selection/LayerHandles.h"

#include <vector>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/text/CText.h"
#include "editing/transform/GroupQueries.h"
#include "editing/transform/ReferenceHandles.h"
#include "editing/transform/TransformScripts.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// kNoDrag marks g_drag as idle. The order matters, because apply uses the value as an index into
// its undo kinds.
enum DragKind { kNoDrag, kScaleDrag, kRotateDrag, kSkewDrag };

// A drag of the selected shapes' handles.
struct shape_drag {
    ShapeHandleDrag drag;
    canvas* doc = nullptr;
    // The last window point handled, after snapping; the same point again does no work.
    Point last{0, 0};
};
shape_drag g_shapes;

// A reference layer's drag. quality keeps the layer's own render quality from press to release,
// and changed tells whether the undo step has been made.
struct handle_drag {
    DragKind kind = kNoDrag;
    layer* target = nullptr;
    canvas* doc = nullptr;
    reference_drag d;
    Point last{0, 0};
    short quality = 0;
    bool changed = false;
};
handle_drag g_drag;

layer* reference_of(cruiser* c) {
    // A null or a cruiser of another class gives null through the cast, so callers may pass the
    // current layer unchecked.
    auto* l = dynamic_cast<layer*>(c);
    return l && l->kind == kCruiserPicture && (l->ref_kind == kRefPicture || l->ref_kind == kRefPyramid) ? l
                                                                                                        : nullptr;
}

bool shapes_layer(cruiser* c) {
    return c && (c->kind == kCruiserShape || (c->kind == kCruiserGroup && is_group_of_all_shapes(c)));
}

// The handle squares' window points, by code: a reference layer's, a shape's or a group of
// shapes'.
bool window_handles(LmvrEditArea& area, cruiser* c, Point out[8]) {
    // Handles are worked out as 16.16 picture points and become window pixels last, so the squares
    // keep one size at every zoom.
    long pts[8][2];
    layer* l = reference_of(c);
    if (l ? !reference_handle_points(*l, pts) : !shape_handle_points(c, pts)) return false;
    for (int i = 0; i < 8; ++i) area.picture_fixed_to_window_point(pts[i], &out[i]);
    return true;
}

bool in_square(Point centre, Point p) {
    // The square is 7 pixels wide, the same as paint_squares draws: a centre at 100 takes 97 to
    // 103.
    return p.h >= centre.h - 3 && p.h < centre.h + 4 && p.v >= centre.v - 3 && p.v < centre.v + 4;
}

// The first handle of the layer under p, corners before edges.
int hit(LmvrEditArea& area, cruiser* l, Point p) {
    // On a small layer the squares overlap, and the first match wins, so a corner stays within
    // reach there.
    static const short kOrder[8] = {kHandleTopLeft, kHandleTopRight, kHandleBottomLeft, kHandleBottomRight,
                                    kHandleTop,     kHandleLeft,     kHandleRight,      kHandleBottom};
    Point at[8];
    if (!window_handles(area, l, at)) return -1;
    for (short code : kOrder)
        if (in_square(at[code], p)) return code;
    return -1;
}

bool offers_handles(cruiser* c) {
    return c->selected && !(c->flags & (kCruiserHidden | kCruiserLocked)) && (reference_of(c) || shapes_layer(c));
}

int hit_selected(cruiser_group* g, LmvrEditArea& area, Point p) {
    // The children form a ring through the group's own link, so coming back to that link ends the
    // walk.
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (offers_handles(c))
            if (const int h = hit(area, c, p); h >= 0) return h;
        // The class alone does not tell a group, as a canvas is passed here as a cruiser_group
        // too; kind decides whether to go down. The group's own handles were tried before its
        // members'.
        if (auto* sub = dynamic_cast<cruiser_group*>(c); sub && c->kind == kCruiserGroup)
            if (const int h = hit_selected(sub, area, p); h >= 0) return h;
    }
    return -1;
}

void picture_fixed(const DocEvent& e, long out[2]) {
    Point w = e.winPoint;
    e.area->window_point_to_picture_fixed(&w, out);
}

void inval_box(layer* l) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return;
    // The layer's area and the handle squares that reach past it.
    Rect w;
    doc->edit_area->picture_rect_to_window_rect(&l->bounds, &w);
    // A negative inset grows the rectangle by 6 pixels on each side, which covers the 3 that a
    // square reaches out.
    InsetRect(&w, -6, -6);
    InvalWindowRect(doc->edit_area->GetWindow(), &w);
}

void apply(const ref_trans& t) {
    layer* l = g_drag.target;
    // The first step that changes something makes the undo entry while the layer still has its old
    // transform. Later steps skip this, so the whole drag is undone at once.
    if (!g_drag.changed) {
        const short kinds[4] = {0, kScaleHandlesUndo, kRotateHandlesUndo, kSkewHandlesUndo};
        if (init_operations_undo(kinds[g_drag.kind], g_drag.doc)) add_ref_trans_swap(l);
        done_with_undo();
        g_drag.changed = true;
    }
    // Marked before and after, since rendering with the new transform can change the bounds: the
    // first call covers the old place, the second the new one.
    inval_box(l);
    l->ref_transform = t;
    rerender_reference(l);
    inval_box(l);
}

}  // namespace

namespace {

// A selected text layer's handle under the pointer, numbered as the text takes it, or -1.
constexpr int kTextHandleReach = 3;
// The current layer when it is a selected, shown and unlocked text, else null. The test of kind is
// what makes the cast below valid.
text_cruiser* handled_text(canvas* c) {
    cruiser* l = c ? c->floating_picture : nullptr;
    if (!l || l->kind != kCruiserText || !l->selected ||
        (l->flags & (kCruiserHidden | kCruiserLocked)))
        return nullptr;
    return static_cast<text_cruiser*>(l);
}
int text_handle(const DocEvent& e) {
    text_cruiser* t = handled_text(e.canvas_);
    return t ? text_handle_at(e.canvas_, t, Point(e.winPoint), kTextHandleReach) : -1;
}

}  // namespace

int floater_hotspot_at(const DocEvent& e) {
    canvas* c = e.canvas_;
    // The text's handle 0 becomes kHandleBottomLeft and its handle 2 kHandleTopLeft.
    if (!c || !e.area) return -1;
    // The text's handles go bottom-left first, clockwise; the codes name the same places.
    static const short kTextCodes[8] = {kHandleBottomLeft,  kHandleLeft,     kHandleTopLeft,
                                        kHandleTop,         kHandleTopRight, kHandleRight,
                                        kHandleBottomRight, kHandleBottom};
    // Text has to be asked separately, because offers_handles takes reference layers and shapes
    // only.
    if (const int t = text_handle(e); t >= 0) return kTextCodes[t];
    return hit_selected(c, *e.area, Point(e.winPoint));
}

namespace {

// The squares round the window points drawn again, where handles were or will be.
void inval_squares(LmvrEditArea& area, const Point* at, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // One pixel wider on each side than the painted square: a centre at 100 is drawn over 97
        // to 103 and marked from 96 to 104.
        const Rect r{short(at[i].v - 4), short(at[i].h - 4), short(at[i].v + 5), short(at[i].h + 5)};
        InvalWindowRect(area.GetWindow(), &r);
    }
}

std::vector<Point> window_points(LmvrEditArea& area, const std::vector<BPoint>& pts) {
    std::vector<Point> out(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        long v[2] = {pts[i].x, pts[i].y};
        area.picture_fixed_to_window_point(v, &out[i]);
    }
    return out;
}

// The window points of a text layer's squares: its rectangle's corners and edges' middles.
void text_window_handles(LmvrEditArea& area, const text_cruiser* t, Point at[8]) {
    const Rect& r = t->bounds;
    const short mh = short((r.left + r.right) / 2), mv = short((r.top + r.bottom) / 2);
    // Points are written vertical first. This order starts at the top left and serves drawing
    // only; it is not the numbering that text_handle returns.
    const Point in[8] = {{r.top, r.left},     {r.top, mh},    {r.top, r.right},   {mv, r.right},
                         {r.bottom, r.right}, {r.bottom, mh}, {r.bottom, r.left}, {mv, r.left}};
    for (int i = 0; i < 8; ++i) area.picture_point_to_window_point(&in[i], &at[i]);
}

void inval_current_handles(LmvrEditArea& area, canvas* c) {
    Point at[8];
    // A text layer's squares reach past its rectangle, which is all its own redrawing covers.
    if (text_cruiser* t = handled_text(c)) {
        text_window_handles(area, t, at);
        inval_squares(area, at, 8);
    } else if (c && window_handles(area, c->floating_picture, at)) {
        inval_squares(area, at, 8);
    }
}

void inval_mapped_handles(LmvrEditArea& area) {
    // MappedHandles gives the boxes where the drag has them now, so this is called both before and
    // after a step that moves them.
    const std::vector<Point> at = window_points(area, g_shapes.drag.MappedHandles());
    inval_squares(area, at.data(), at.size());
}

// Indexed by handle code, so the entries must keep the order of the kHandle constants.
const int kScaleCursor[8] = {120, 118, 117, 119, 116, 118, 121, 119};

bool shapes_down(DocEvent& e, short code, bool command) {
    long fixed[2];
    picture_fixed(e, fixed);
    const SInt32 press[2] = {SInt32(fixed[0]), SInt32(fixed[1])};
    using K = ShapeHandleDrag::Kind;
    // With Command an edge skews and a corner rotates; without it each handle scales.
    const K kind = command ? (is_edge_handle(code) ? K::kSkew : K::kRotate) : K::kAdjust;
    // The handles shown go; the scale drag shows none, the others the shapes' turned boxes.
    inval_current_handles(*e.area, e.canvas_);
    if (!g_shapes.drag.Begin(kind, code, press, (e.modifiers & shiftKey) != 0)) return false;
    g_shapes.doc = e.canvas_;
    // Starting from the press point means that nothing steps until the pointer moves.
    g_shapes.last = Point(e.winPoint);
    CCursor::set_cursor(kind == K::kRotate ? 217
                        : kind == K::kSkew ? (code == kHandleLeft || code == kHandleRight ? 123 : 122)
                                           : kScaleCursor[code]);
    return true;
}

bool shapes_drag(const DocEvent& e) {
    if (!g_shapes.drag.Active()) return false;
    // Events for another document are swallowed while the drag lasts, so no other code acts on
    // them.
    if (e.canvas_ != g_shapes.doc || !e.area) return true;
    Point w = Point(e.winPoint);
    // A rotation follows the pointer freely; the other kinds come onto guides.
    if (g_shapes.drag.GetKind() != ShapeHandleDrag::kRotate) snap_to_guides(e.canvas_, &w);
    if (w.h == g_shapes.last.h && w.v == g_shapes.last.v) return true;
    g_shapes.last = w;
    long fixed[2];
    e.area->window_point_to_picture_fixed(&w, fixed);
    const SInt32 p[2] = {SInt32(fixed[0]), SInt32(fixed[1])};
    // The old boxes are marked before Step moves them, and the new ones only if it did.
    inval_mapped_handles(*e.area);
    if (g_shapes.drag.Step(p)) inval_mapped_handles(*e.area);
    return true;
}

bool shapes_up(const DocEvent& e) {
    if (!g_shapes.drag.Active()) return false;
    // Takes in the release point before the drag ends.
    shapes_drag(e);
    // The dragged boxes must be marked while the drag still knows them; after End the layer's own
    // handles are marked instead.
    if (e.area) inval_mapped_handles(*e.area);
    g_shapes.drag.End();
    if (e.area) inval_current_handles(*e.area, g_shapes.doc);
    g_shapes = shape_drag{};
    return true;
}

void paint_squares(LmvrEditArea& area, const Point* at, size_t n) {
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area.GetWindow());
    PenNormal();
    PenMode(patXor);
    for (size_t i = 0; i < n; ++i) {
        // Exclusive-or makes a second painting at the same points remove the squares.
        const Rect r{short(at[i].v - 3), short(at[i].h - 3), short(at[i].v + 4), short(at[i].h + 4)};
        PaintRect(&r);
    }
    PenNormal();
    SetPort(saved);
}

}  // namespace

bool floater_handles_down(DocEvent& e, long* result) {
    const int code = floater_hotspot_at(e);
    canvas* c = e.canvas_;
    if (code < 0 || !c) return false;
    const bool command = (e.modifiers & cmdKey) != 0;
    // A text layer's handle scales, turns or skews the text as under the text tool.
    if (const int t = text_handle(e); t >= 0) {
        Point at = e.winPoint;
        long d[2] = {0, 0};
        e.area->window_point_to_picture_fixed(&at, d);
        // 16.16 becomes a plain number: 98304 / 65536 is 1.5. No drag state is kept here for text,
        // so floater_handles_drag and floater_handles_up do not claim the events that follow.
        text_handle_down(handled_text(c), Vector2D(float(d[0] / 65536.0), float(d[1] / 65536.0)), t,
                         e.modifiers, text_mouse_track(c, GetWindowPort(e.window)),
                         text_mouse_track(c, GetWindowPort(e.window), snap_to_guides));
        if (result) *result = 1;
        return true;
    }
    if (shapes_layer(c->floating_picture)) {
        // When the shapes refuse the drag, the press counts as not handled and result is left
        // alone.
        if (!shapes_down(e, short(code), command)) return false;
        if (result) *result = 1;
        return true;
    }
    layer* l = reference_of(c->floating_picture);
    if (!l) return false;
    long press[2];
    picture_fixed(e, press);
    // A fresh state also clears changed, so this drag makes an undo entry of its own.
    g_drag = handle_drag{};
    g_drag.kind = command ? (is_edge_handle(short(code)) ? kSkewDrag : kRotateDrag) : kScaleDrag;
    g_drag.target = l;
    g_drag.doc = c;
    g_drag.d = begin_reference_drag(*l, short(code), press, (e.modifiers & shiftKey) != 0);
    g_drag.last = Point(e.winPoint);
    // Must be read before the line below overwrites it; floater_handles_up puts it back even when
    // nothing moved.
    g_drag.quality = ref_render_quality(*l);
    // The drag renders nearest; the release renders at the layer's quality.
    ref_render_quality(*l) = kRenderNearest;
    CCursor::set_cursor(g_drag.kind == kRotateDrag ? 217
                        : g_drag.kind == kSkewDrag ? (code == kHandleLeft || code == kHandleRight ? 123 : 122)
                                                   : kScaleCursor[code]);
    if (result) *result = 1;
    return true;
}

bool floater_handles_drag(const DocEvent& e) {
    if (shapes_drag(e)) return true;
    if (g_drag.kind == kNoDrag) return false;
    if (e.canvas_ != g_drag.doc || !e.area) return true;
    Point w = Point(e.winPoint);
    if (g_drag.kind != kRotateDrag) snap_to_guides(e.canvas_, &w);
    if (w.h == g_drag.last.h && w.v == g_drag.last.v) return true;
    g_drag.last = w;
    long p[2];
    e.area->window_point_to_picture_fixed(&w, p);
    // The step works on a copy, so one that answers false leaves the layer as it was.
    ref_trans t = g_drag.target->ref_transform;
    const bool step = g_drag.kind == kScaleDrag    ? reference_scale_step(g_drag.d, p, t)
                      : g_drag.kind == kRotateDrag ? reference_rotate_step(g_drag.d, p, t)
                                                   : reference_skew_step(g_drag.d, p, t);
    if (step) apply(t);
    return true;
}

bool floater_handles_up(const DocEvent& e) {
    if (shapes_up(e)) return true;
    if (g_drag.kind == kNoDrag) return false;
    // The release point counts as a last step, still rendered nearest.
    floater_handles_drag(e);
    layer* l = g_drag.target;
    // The layer's quality returns before the final rendering, which uses it.
    ref_render_quality(*l) = g_drag.quality;
    // A press and release without a change renders and records nothing.
    if (g_drag.changed) {
        rec_set_transform(l->ref_transform, ref_retain_mask(*l) != 0, g_drag.quality);
        inval_box(l);
        rerender_reference(l);
        inval_box(l);
    }
    g_drag = handle_drag{};
    return true;
}

void inval_floater_handles(LmvrEditArea& area) { inval_current_handles(area, area.GetCanvas()); }

void draw_floater_handles(LmvrEditArea& area) {
    canvas* c = area.GetCanvas();
    if (!c) return;
    // During a shape drag only the moving boxes are drawn; the return keeps the resting handles
    // from showing along with them.
    if (g_shapes.drag.Active() && g_shapes.doc == c) {
        // While the shapes are dragged their copies' boxes show, carried through the drag.
        const std::vector<Point> at = window_points(area, g_shapes.drag.MappedHandles());
        paint_squares(area, at.data(), at.size());
        return;
    }
    cruiser* l = c->floating_picture;
    Point at[8];
    if (text_cruiser* t = handled_text(c)) {
        text_window_handles(area, t, at);
        paint_squares(area, at, 8);
        return;
    }
    if (!l || l->IsHidden() || !(reference_of(l) || shapes_layer(l)) || !window_handles(area, l, at)) return;
    // Shapes > Hide Shape Marquee takes a shape's handles away.
    if (!reference_of(l)) {
        const auto shown = edit_window_services().shape_marquee_shown;
        // Where the service is not set, the handles show. Reference layers never ask it.
        if (shown && !shown()) return;
    }
    paint_squares(area, at, 8);
}

}  // namespace Vexlo::Lumivar::Tools
