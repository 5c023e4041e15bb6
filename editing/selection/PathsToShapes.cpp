#include "editing/selection/PathsToShapes.h"

#include <vector>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/FrisketCurves.h"
#include "editing/selection/MaskTrace.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeOutline.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr short kLayerAdjusterTool = 2;
constexpr short kClockwise = 0, kCounterClockwise = 1;

// One conversion at a time, main thread only: the shapes made so far, the document they are
// made in and whether a curve could not be fitted.
std::vector<shape*> gMade;
canvas* gCanvas = nullptr;
bool gDataLoss = false;
bool gInverted = false;
short (*gQuestion)() = nullptr;

// The path's curve, fitted when it has none; false when it still has none.
bool has_curve(frisket* f) {
    if (!frisket_cpts(f) || f->cpt_count < 1) {
        if (!frisket_to_bezier(f, nullptr, false)) gDataLoss = true;
    }
    return frisket_cpts(f) && f->cpt_count > 0 &&
           GetHandleSize(f->cpts) >= Size(f->cpt_count) * Size(sizeof(cpt));
}

// A shape of the path's curve, its closing record a copy of the first; null when it cannot be
// made.
shape* curve_shape(frisket* f) {
    shape* s = make_shape(gCanvas, nullptr, kShapeDrawn, f->cpt_count, -1);
    if (!s) return nullptr;
    if (shape_defaults && (shape_defaults->flags & kShapeFilled)) s->fill_color = GetDefaultShapeFillColor();
    if (shape_defaults && (shape_defaults->flags & kShapeStroked)) s->stroke_color = GetDefaultShapeStrokeColor();
    const bool locked = lock_shape(s);
    control_point* p = shape_points(s);
    const cpt* c = frisket_cpts(f);
    for (short i = 0; p && i <= f->cpt_count; ++i) {
        const cpt& from = c[i < f->cpt_count ? i : 0];
        p[i] = control_point{from.fl, {from.x, from.y}, {from.c1x, from.c1y}, {from.c2x, from.c2y}, {0, 0, 0}};
    }
    unlock_shape(s, locked);
    return s;
}

// An inverted path becomes a member of the most recent shape made that holds one of its
// anchors; one that lies in none is dropped.
void hole_to_shape(frisket* f) {
    if (!(f->flags & kFrisketInverted) || !has_curve(f)) return;
    shape* s = curve_shape(f);
    if (!s) return;
    // A member takes no name of its own.
    if (gCanvas && gCanvas->shape_name_counter > 0) --gCanvas->shape_name_counter;
    orient_shape(s, kCounterClockwise);
    const control_point* p = shape_points(s);
    for (short i = 0; p && i <= s->count; ++i) {
        for (auto it = gMade.rbegin(); it != gMade.rend(); ++it) {
            if (pt_in_shape(p[i].anchor, *it)) {
                insqueue((*it)->members.previous, &s->link);
                shape_bounds(*it);
                return;
            }
        }
    }
    dispose_cruiser(s);
}

void path_to_shape(frisket* f) {
    if ((f->flags & kFrisketInverted) || !has_curve(f)) return;
    shape* s = curve_shape(f);
    if (!s) return;
    gMade.push_back(s);
    orient_shape(s, kClockwise);
    for (queue* q = f->holes.previous; q && q != &f->holes; q = q->previous) {
        frisket* h = frisket_of(q);
        const UInt16 flags = h->flags;
        h->flags |= kFrisketInverted;
        hole_to_shape(h);
        h->flags = flags;
    }
    shape_bounds(s);
}

// The walk of a read path list: last to first, into closed groups only.
void walk_read_paths(queue* paths) {
    for (queue* q = paths->previous; q && q != paths;) {
        queue* previous = q->previous;
        frisket* f = frisket_of(q);
        if (f->group) {
            if (!f->open) walk_read_paths(&f->holes);
        } else {
            if (!frisket_cpts(f) && !frisket_to_bezier(f, nullptr, false)) gDataLoss = true;
            if (frisket_cpts(f) && f->cpt_count > 0) {
                if (shape* s = curve_shape(f)) {
                    gMade.push_back(s);
                    shape_bounds(s);
                    remqueue(q);
                    freefrisket(f);
                } else {
                    gDataLoss = true;
                }
            }
        }
        q = previous;
    }
}

// The outline traced from the mask, or null when it gives nothing.
frisket* traced_mask(canvas* c) {
    frisket* traced = generate_frisket_from_mask(c, &c->mask_rect);
    if (traced && emptyqueue(&traced->holes)) {
        freefrisket(traced);
        traced = nullptr;
    }
    return traced;
}

}  // namespace

bool convert_friskets_to_shapes(canvas* c) {
    if (!c) return false;
    gCanvas = c;
    gInverted = false;
    trav_ss([](frisket* f) -> frisket* {
        if (f->flags & kFrisketInverted) gInverted = true;
        return nullptr;
    }, false);
    // Traced before anything is changed, so that a conversion of nothing leaves no undo step.
    frisket* traced = nullptr;
    if (gInverted || !are_selected_friskets(c)) {
        traced = traced_mask(c);
        if (!traced) {
            gCanvas = nullptr;
            return false;
        }
    }
    const bool broadcasting = temp_suspend_broadcasting();
    init_operations_undo(kConvertToShapeToken, c);
    save_frisket_undo(c);
    if (gInverted) delete_all_friskets(c);
    if (traced) {
        traced->flags = UInt16(traced->flags | kFrisketRendered);
        if (!c->friskets.next) initqueue(&c->friskets);
        insqueue(c->friskets.previous, &traced->link);
        select_all_friskets(c, nullptr);
    }
    gDataLoss = false;
    gMade.clear();
    trav_ss([](frisket* f) -> frisket* {
        path_to_shape(f);
        return nullptr;
    }, false);
    trav_ss([](frisket* f) -> frisket* {
        hole_to_shape(f);
        return nullptr;
    }, false);
    for (shape* s : gMade) {
        c->AppendChild(s);
        add_undo_insert(s, nullptr, nullptr);
        select_floater(c, s, false, false, true);
        inval_shape_with_wings(s);
    }
    const bool made = !gMade.empty();
    gMade.clear();
    if (gDataLoss) out_of_memory_alert();
    if (made) c->changed = true;
    // The layer adjuster follows a conversion even when no path gave a shape.
    if (selection_services().set_tool) selection_services().set_tool(kLayerAdjusterTool);
    // The shapes stand for the traced outline; after an inverted path the trace stays as the
    // document's paths.
    if (traced && !gInverted) {
        remqueue(&traced->link);
        freefrisket(traced);
    }
    mask_list_reset();
    fri_reset(true);
    shape_layers_changed();
    temp_resume_broadcasting(broadcasting);
    gCanvas = nullptr;
    rec_convert_to_shape();
    return true;
}

bool convert_frisket_q_to_shapes(queue* paths, canvas* c) {
    if (!paths || !paths->next || !c) return true;
    gCanvas = c;
    gMade.clear();
    gDataLoss = false;
    walk_read_paths(paths);
    for (shape* s : gMade) {
        s->flags &= ~UInt32(kShapeFilled | kShapeStroked);
        c->AppendChild(s);
    }
    gMade.clear();
    gCanvas = nullptr;
    return !gDataLoss;
}

short convert_paths_reply = 0;
bool reusing_paths_answer = false;

void install_convert_paths_question(short (*show)()) { gQuestion = show; }

short convert_paths_answer(bool reuse) {
    const short answer = reuse || reusing_paths_answer ? convert_paths_reply : ask_to_convert_paths_to_shapes();
    if (answer >= 0) convert_paths_reply = answer;
    return answer;
}

short ask_to_convert_paths_to_shapes() {
    if (!gQuestion) return -1;
    // The box's two buttons: Yes converts, No drops the paths and the file still opens.
    switch (gQuestion()) {
        case 1: return 1;
        case 2:
        case 3: return 0;
        default: return 2;
    }
}

void rec_convert_to_shape() { rec_token(kConvertToShapeToken); }

bool proc_convert_to_shape(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kConvertToShapeToken, "convert_to_shape",
                        [] { convert_friskets_to_shapes(canvas::main_buffer); }, proc_convert_to_shape);
}

void install_paths_to_shapes_scripts() {
    static const script_handler handlers[] = {proc_convert_to_shape};
    add_script_handlers(handlers, 1);
}
