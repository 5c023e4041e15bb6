/*
 * Changes whole shapes in place and turns selected shapes into selection paths. The transform
 * recurses through groups and compound members itself, while the move hands its callbacks to the
 * shape walker; both rebuild the closing copy after the points have changed. The callbacks of the
 * move and of the union take no context, so their input and result sit in file-level variables
 * that the public function sets just before the walk. The conversion gathers its shapes first,
 * then replaces the selection inside one undo group and refreshes the interface at the end.
 */
#include "editing/shapes/ShapeGeometry.h"

#include <algorithm>
#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/qd/QDRects.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

BPoint trans_delta{0, 0};

// The sum is made unsigned so that a point near the end of the 16.16 range wraps instead of
// overflowing a signed integer, which would be undefined.
void move(BPoint* p) {
    p->x = SInt32(UInt32(p->x) + UInt32(trans_delta.x));
    p->y = SInt32(UInt32(p->y) + UInt32(trans_delta.y));
}

short translate_cp(control_point*, BPoint* incoming, BPoint* anchor, BPoint* outgoing) {
    if (incoming) move(incoming);
    // Only the incoming handle can be null; the anchor and the outgoing handle are moved without a
    // test.
    move(anchor);
    move(outgoing);
    return 0;
}

// The closing copy is made again from record 0 once the points have moved, rather than being moved
// as a point of its own.
short translate_last(shape* s) {
    refresh_closing_record(s);
    return 0;
}

// True until the first layer is added, whose rectangle is then taken as it is; the zero rectangle
// of the start thus never pulls the union towards the picture's origin.
bool union_empty = true;
Rect union_rect{0, 0, 0, 0};

SInt32 floor16(SInt32 v) { return v >> 16; }
// Widened to 64 bits because adding 0xFFFF to a large value would overflow 32. With floor16 this
// rounds outward: 1.5 (0x18000) gives 1 and 2, and -0.5 gives -1 and 0.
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

namespace {

// A shape's record keeps its compound members with it, so only the outermost shape is recorded.
void transform_object(cruiser* object, void (*f)(void* context, BPoint* p), void* context,
                      bool record) {
    if (!object) return;
    if (object->kind == kCruiserGroup) {
        auto* g = static_cast<cruiser_group*>(object);
        // Undo walks the record backward and redo forward: a bounds entry on each side of the
        // members' entries recomputes the rectangle after the members have changed either way.
        add_undo_group_bounds(g);
        // Members of a group are recorded one by one, since the group's own entries hold only its
        // bounds.
        for (queue* q = g->children.next; q && q != &g->children; q = q->next)
            transform_object(cruiser::FromLink(q), f, context, true);
        add_undo_group_bounds(g);
        compute_group_rect(g);
        return;
    }
    if (object->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(object);
    // Recorded before any point changes, so that the entry holds the old outline.
    if (record) add_shape_data_swap(s);
    const bool locked = lock_shape(s);
    if (control_point* cp = shape_points(s)) {
        // Stops before record n, the closing copy; f must not run on it, as it is copied from the
        // changed record 0 below.
        for (short i = 0; i < s->count; ++i) {
            f(context, &cp[i].anchor);
            f(context, &cp[i].c1);
            f(context, &cp[i].c2);
        }
        refresh_closing_record(s);
    }
    unlock_shape(s, locked);
    for (queue* q = s->members.next; q && q != &s->members; q = q->next)
        transform_object(member_shape(q), f, context, false);
    // Bounds are taken only after the outline and the members have their new points, and the cache
    // is marked dirty because it still shows the old ones.
    shape_bounds(s);
    s->SetCacheDirty(true);
}

}  // namespace

void transform_shape(cruiser* object, void (*f)(void* context, BPoint* p), void* context) {
    if (f) transform_object(object, f, context, true);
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
    // A move keeps the size, so the two corners of the bounds are shifted by the same offset
    // instead of being computed again from the points.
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
        // Record 0 now holds the handles of the old closing segment, which the loop overwrites at
        // once, so they are saved for the last record.
        const BPoint c1 = cp[0].c1, c2 = cp[0].c2;
        // A record's handles belong to the segment towards the next record. For A, B, C the
        // reversed order is C, B, A: C to B needs the handles kept with B, swapped, and A to C
        // those saved from C. Going upward reads each record before it is overwritten.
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
        // A selected group takes in everything below it; an unselected group is still entered,
        // because a member can be selected on its own.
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
    // Recording comes after the conversion, which has resumed broadcasting by then.
    convert_sel_proc();
    rec_convert_sel();
}

void convert_sel_proc() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->edit_area) return;
    // The selection and deletion steps inside record nothing of their own.
    const bool broadcasting = temp_suspend_broadcasting();
    // One step brings back the old selection and the deleted shapes. A pixel selection is
    // not paths: its mask bytes are kept too, in a record of the same group.
    CMetaUndo group(doc, kConvertToSelectionToken);
    if (doc->selection_flags[kSelMaskWithoutPaths]) save_selection_undo(doc, nullptr, kConvertToSelectionToken);
    init_operations_undo(kConvertToSelectionToken, doc);
    save_frisket_undo(doc);
    // The shapes are listed before the loop because converting one deletes it, which would upset a
    // walk along the live layer list.
    const std::vector<shape*> shapes = selected_shapes(doc);
    clear_selection(doc);
    bool unconverted = false;
    // A failed conversion counts like an open shape: the loop goes on with the others and one
    // alert follows at the end.
    for (shape* s : shapes) {
        // Added to the selection, and deleted with undo.
        if (!closed_shape(s) || !shape_to_selection(doc, s, 1, true, false)) unconverted = true;
    }
    const SelectionServices& ss = selection_services();
    if (ss.deselect_floater && doc->floating_picture) ss.deselect_floater(doc, true);
    set_floating_picture(doc, nullptr);
    doc->selection_state = 0;
    doc->path_flag = 0;
    set_marquee_state(doc, true);
    external_set_pencil(2);
    mask_list_reset();
    redo_flo_list();
    if (ss.update_cut_copy_paste_state) ss.update_cut_copy_paste_state();
    if (ss.menu_update) ss.menu_update();
    temp_resume_broadcasting(broadcasting);
    // The alert waits until the state is complete and broadcasting is back as it was.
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
