#include "tools/selection/LayerHandles.h"

#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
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

namespace Vexlo::Lumivar::Tools {

namespace {

enum DragKind { kNoDrag, kScaleDrag, kRotateDrag, kSkewDrag };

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
    auto* l = dynamic_cast<layer*>(c);
    return l && l->kind == kCruiserPicture && (l->ref_kind == kRefPicture || l->ref_kind == kRefPyramid) ? l
                                                                                                        : nullptr;
}

// The handle squares' window points, by code.
bool window_handles(LmvrEditArea& area, const layer& l, Point out[8]) {
    long pts[8][2];
    if (!reference_handle_points(l, pts)) return false;
    for (int i = 0; i < 8; ++i) area.picture_fixed_to_window_point(pts[i], &out[i]);
    return true;
}

bool in_square(Point centre, Point p) {
    return p.h >= centre.h - 3 && p.h < centre.h + 4 && p.v >= centre.v - 3 && p.v < centre.v + 4;
}

// The first handle of the layer under p, corners before edges.
int hit(LmvrEditArea& area, const layer& l, Point p) {
    static const short kOrder[8] = {kHandleTopLeft, kHandleTopRight, kHandleBottomLeft, kHandleBottomRight,
                                    kHandleTop,     kHandleLeft,     kHandleRight,      kHandleBottom};
    Point at[8];
    if (!window_handles(area, l, at)) return -1;
    for (short code : kOrder)
        if (in_square(at[code], p)) return code;
    return -1;
}

int hit_selected(cruiser_group* g, LmvrEditArea& area, Point p) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (auto* sub = dynamic_cast<cruiser_group*>(c); sub && c->kind == kCruiserGroup) {
            if (const int h = hit_selected(sub, area, p); h >= 0) return h;
            continue;
        }
        if (!c->selected || (c->flags & (kCruiserHidden | kCruiserLocked))) continue;
        if (layer* l = reference_of(c))
            if (const int h = hit(area, *l, p); h >= 0) return h;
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
    InsetRect(&w, -6, -6);
    InvalWindowRect(doc->edit_area->GetWindow(), &w);
}

void apply(const ref_trans& t) {
    layer* l = g_drag.target;
    if (!g_drag.changed) {
        const short kinds[4] = {0, kScaleHandlesUndo, kRotateHandlesUndo, kSkewHandlesUndo};
        if (init_operations_undo(kinds[g_drag.kind], g_drag.doc)) add_ref_trans_swap(l);
        done_with_undo();
        g_drag.changed = true;
    }
    inval_box(l);
    l->ref_transform = t;
    rerender_reference(l);
    inval_box(l);
}

}  // namespace

int floater_hotspot_at(const DocEvent& e) {
    canvas* c = e.canvas_;
    if (!c || !e.area) return -1;
    return hit_selected(c, *e.area, Point(e.winPoint));
}

bool floater_handles_down(DocEvent& e, long* result) {
    const int code = floater_hotspot_at(e);
    canvas* c = e.canvas_;
    layer* l = c ? reference_of(c->floating_picture) : nullptr;
    if (code < 0 || !l) return false;
    long press[2];
    picture_fixed(e, press);
    g_drag = handle_drag{};
    const bool command = (e.modifiers & cmdKey) != 0;
    g_drag.kind = command ? (is_edge_handle(short(code)) ? kSkewDrag : kRotateDrag) : kScaleDrag;
    g_drag.target = l;
    g_drag.doc = c;
    g_drag.d = begin_reference_drag(*l, short(code), press, (e.modifiers & shiftKey) != 0);
    g_drag.last = Point(e.winPoint);
    g_drag.quality = ref_render_quality(*l);
    // The drag renders nearest; the release renders at the layer's quality.
    ref_render_quality(*l) = kRenderNearest;
    static const int kScale[8] = {120, 118, 117, 119, 116, 118, 121, 119};
    CCursor::set_cursor(g_drag.kind == kRotateDrag ? 217
                        : g_drag.kind == kSkewDrag ? (code == kHandleLeft || code == kHandleRight ? 123 : 122)
                                                   : kScale[code]);
    if (result) *result = 1;
    return true;
}

bool floater_handles_drag(const DocEvent& e) {
    if (g_drag.kind == kNoDrag) return false;
    if (e.canvas_ != g_drag.doc || !e.area) return true;
    const Point w = Point(e.winPoint);
    if (w.h == g_drag.last.h && w.v == g_drag.last.v) return true;
    g_drag.last = w;
    long p[2];
    picture_fixed(e, p);
    ref_trans t = g_drag.target->ref_transform;
    const bool step = g_drag.kind == kScaleDrag    ? reference_scale_step(g_drag.d, p, t)
                      : g_drag.kind == kRotateDrag ? reference_rotate_step(g_drag.d, p, t)
                                                   : reference_skew_step(g_drag.d, p, t);
    if (step) apply(t);
    return true;
}

bool floater_handles_up(const DocEvent& e) {
    if (g_drag.kind == kNoDrag) return false;
    floater_handles_drag(e);
    layer* l = g_drag.target;
    ref_render_quality(*l) = g_drag.quality;
    if (g_drag.changed) {
        rec_set_transform(l->ref_transform, ref_retain_mask(*l) != 0, g_drag.quality);
        inval_box(l);
        rerender_reference(l);
        inval_box(l);
    }
    g_drag = handle_drag{};
    return true;
}

void draw_floater_handles(LmvrEditArea& area) {
    canvas* c = area.GetCanvas();
    layer* l = c ? reference_of(c->floating_picture) : nullptr;
    Point at[8];
    if (!l || l->IsHidden() || !window_handles(area, *l, at)) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area.GetWindow());
    PenNormal();
    PenMode(patXor);
    for (const Point& p : at) {
        const Rect r{short(p.v - 3), short(p.h - 3), short(p.v + 4), short(p.h + 4)};
        PaintRect(&r);
    }
    PenNormal();
    SetPort(saved);
}

}  // namespace Vexlo::Lumivar::Tools
