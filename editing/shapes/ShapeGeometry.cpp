#include "editing/shapes/ShapeGeometry.h"

#include <algorithm>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDRects.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

BPoint trans_delta{0, 0};

void move(BPoint* p) {
    p->x = SInt32(UInt32(p->x) + UInt32(trans_delta.x));
    p->y = SInt32(UInt32(p->y) + UInt32(trans_delta.y));
}

short translate_cp(control_point*, BPoint* incoming, BPoint* anchor, BPoint* outgoing) {
    if (incoming) move(incoming);
    move(anchor);
    move(outgoing);
    return 0;
}

short translate_last(shape* s) {
    refresh_closing_record(s);
    return 0;
}

bool union_empty = true;
Rect union_rect{0, 0, 0, 0};

SInt32 floor16(SInt32 v) { return v >> 16; }
SInt32 ceil16(SInt32 v) { return SInt32((SInt64(v) + 0xFFFF) >> 16); }

void add_to_union(cruiser* c) {
    Rect r = c->bounds;
    if (c->kind == kCruiserShape) {
        const Bounds& b = static_cast<shape*>(c)->fixed_bounds;
        r = Rect{short(floor16(b.min_y)), short(floor16(b.min_x)), short(ceil16(b.max_y)),
                 short(ceil16(b.max_x))};
    }
    if (union_empty) {
        union_rect = r;
        union_empty = false;
    } else {
        UnionRect(&union_rect, &r, &union_rect);
    }
}

}  // namespace

void transform_shape(cruiser* object, void (*f)(void* context, BPoint* p), void* context) {
    if (!object || !f) return;
    if (object->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(object);
        add_undo_group_bounds(g);
        for (queue* q = g->children.next; q && q != &g->children; q = q->next)
            transform_shape(cruiser::FromLink(q), f, context);
        compute_group_rect(g);
        return;
    }
    if (object->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(object);
    const bool locked = lock_shape(s);
    if (control_point* cp = shape_points(s)) {
        for (short i = 0; i < s->count; ++i) {
            f(context, &cp[i].anchor);
            f(context, &cp[i].c1);
            f(context, &cp[i].c2);
        }
        refresh_closing_record(s);
    }
    unlock_shape(s, locked);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        transform_shape(member_shape(q), f, context);
    shape_bounds(s);
}

void translate_shape(shape* s, const BPoint& delta) {
    if (!s) return;
    trans_delta = delta;
    shape_procs procs;
    // Picture coordinates: the points move in the space they are stored in.
    std_shape_procs(&procs, kWalkControlPoints | kWalkPictureCoordinates);
    procs.cp_proc = translate_cp;
    procs.last_proc = translate_last;
    const bool locked = lock_shape(s);
    process_shape(s, &procs);
    unlock_shape(s, locked);
    BPoint lo{s->fixed_bounds.min_x, s->fixed_bounds.min_y};
    BPoint hi{s->fixed_bounds.max_x, s->fixed_bounds.max_y};
    move(&lo);
    move(&hi);
    s->fixed_bounds = Bounds{lo.x, lo.y, hi.x, hi.y};
}

void reverse_boundary(shape* s) {
    if (!s || s->count < 2) return;
    const bool locked = lock_shape(s);
    control_point* cp = shape_points(s);
    if (cp) {
        const short n = s->count;
        std::reverse(cp, cp + n);
        const BPoint c1 = cp[0].c1, c2 = cp[0].c2;
        for (short k = 0; k + 1 < n; ++k) {
            cp[k].c1 = cp[k + 1].c2;
            cp[k].c2 = cp[k + 1].c1;
        }
        cp[n - 1].c1 = c2;
        cp[n - 1].c2 = c1;
        refresh_closing_record(s);
    }
    unlock_shape(s, locked);
}

void calculate_union_floater_rect(Rect* out) {
    union_empty = true;
    union_rect = Rect{0, 0, 0, 0};
    for_all_selected_floaters(add_to_union);
    if (out) *out = union_rect;
}

// ---------------------------------------------------------------------------------------------
// Shapes into selection paths

namespace {

bool closed_shape(cruiser* c) {
    return c && c->kind == kCruiserShape && !(static_cast<shape*>(c)->flags & kShapeOpen) &&
           static_cast<shape*>(c)->count > 0;
}

// The selected shapes, and the shapes inside selected groups at any depth, bottom up.
void collect_shapes(queue* list, bool inside_selected, std::vector<shape*>& out) {
    for (queue* q = list->next; q && q != list; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        const bool taken = inside_selected || c->selected;
        if (c->kind == kCruiserShape && taken)
            out.push_back(static_cast<shape*>(c));
        else if (c->kind == kCruiserGroup)
            collect_shapes(&static_cast<cruiser_group*>(c)->children, taken, out);
    }
}

std::vector<shape*> selected_shapes(canvas* doc) {
    std::vector<shape*> out;
    if (doc) collect_shapes(&doc->children, false, out);
    return out;
}

}  // namespace

bool convert_shapes_to_selections_legal() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture) return false;
    for (shape* s : selected_shapes(doc))
        if (closed_shape(s)) return true;
    return false;
}

void convert_shapes_to_selections() {
    if (!canvas::main_buffer) return;
    convert_sel_proc();
    rec_convert_sel();
}

void convert_sel_proc() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return;
    save_frisket_only_undo(doc, kConvertToSelectionToken);
    do_selection_none(doc);
    bool unconverted = false;
    bool converted = false;
    for (shape* s : selected_shapes(doc)) {
        if (!closed_shape(s)) {
            unconverted = true;
            continue;
        }
        // Added to the selection, and deleted with undo.
        if (shape_to_selection(doc, s, 1, true, false))
            converted = true;
        else
            unconverted = true;
    }
    if (converted) {
        set_floating_picture(doc, nullptr);
        doc->selection_state = 0;
        set_marquee_state(doc, true);
    }
    if (unconverted && document_services().stop_alert)
        document_services().stop_alert(kOpenShapesNotConvertedAlert);
}

void rec_convert_sel() { rec_token(kConvertToSelectionToken); }

bool proc_convert_sel(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(
        mode, channel, text, "convert_to_selection", kConvertToSelectionToken,
        [] {
            convert_sel_proc();
            rec_convert_sel();
        },
        proc_convert_sel);
}

void install_shape_geometry_scripts() {
    static const script_handler handlers[] = {proc_convert_sel};
    add_script_handlers(handlers, 1);
}
