#include "tools/stroke/StrokeSelection.h"

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/library/CurrentBrush.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/MaskTrace.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionState.h"
#include "platform/qd/QDRects.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr SInt32 kOne = 0x10000;
constexpr short kNoCloneSourceAlert = 30;
// The caution that the dab must be built first.
constexpr short kBuildDabAlert = 3;

// Moves a list head's items to another head (the items' end links follow it).
void adopt(queue& to, queue& from) {
    if (!from.next || from.next == &from) {
        initqueue(&to);
    } else {
        to = from;
        to.next->previous = &to;
        to.previous->next = &to;
    }
    initqueue(&from);
}

// The outline of the selection, unlinked, or null when there is none.
frisket* trace_outline(canvas* doc) {
    if (doc->selection_state) {
        const Rect& r = doc->selection_rect;
        const BPoint corners[4] = {{SInt32(r.left) * kOne, SInt32(r.top) * kOne},
                                   {SInt32(r.right) * kOne, SInt32(r.top) * kOne},
                                   {SInt32(r.right) * kOne, SInt32(r.bottom) * kOne},
                                   {SInt32(r.left) * kOne, SInt32(r.bottom) * kOne}};
        return make_polygon_frisket(corners, 4);
    }
    Rect area = doc->mask_rect;
    if (EmptyRect(&area)) area = Rect{0, 0, doc->height, doc->width};
    return generate_frisket_from_mask(doc, &area);
}

}  // namespace

void stroke_selection(frisket* path) {
    if (!path) return;
    BPoint* points = frisket_points(path);
    if (path->point_count > 0 && points) {
        choose_pen_procedures();
        if (!set_drawing_buffer()) return;
        picture* target = main_drawing_picture;
        const SInt32 ox = target && target != main_drawing_buffer ? SInt32(target->origin_h) * kOne : 0;
        const SInt32 oy = target && target != main_drawing_buffer ? SInt32(target->origin_v) * kOne : 0;
        const StrokeServices& record = stroke_services();
        const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
        for (int i = 0; i <= path->point_count; ++i) {
            // Pixel centres of the outline: half a pixel up and left of its corners.
            BrushSavePnt p{points[i].x - ox - 0x8000, points[i].y - oy - 0x8000, i, kOne, 0, 0, kOne, 0};
            if (i == 0) {
                if (record.rec_stroke_start) record.rec_stroke_start();
                if (record.rec_point) record.rec_point(p);
                draw_in_output_point = true;
                last_dab_color = stroke_well_init(&p, colour, bdef.clone_sample != 0, false);
                brush_first_point(&p);
            } else {
                if (record.rec_point) record.rec_point(p);
                brush_next_point(&p, true);
            }
        }
        end_engine_stroke();
        if (record.rec_stroke_end) record.rec_stroke_end();
        finish_batch_draw();
        global_extents_virgin = true;
    }
    stroke_sel_queue(&path->holes);
}

void stroke_sel_queue(queue* paths) {
    if (!paths || !paths->next) return;
    for (queue* q = paths->next; q && q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group)
            stroke_sel_queue(&f->holes);
        else
            stroke_selection(f);
    }
}

void stroke_all_selections() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    if (!doc || !is_selection(doc, nullptr)) return;
    // The document's own paths stay out of the way of the trace and come back untouched.
    queue kept;
    adopt(kept, doc->friskets);
    const Rect mask_rect = doc->mask_rect;
    frisket* traced = trace_outline(doc);
    const StrokeCheckServices& checks = stroke_check_services();
    const bool clone_needed = bdef.clone_sample || (glbFunc.get_methods_category && glbFunc.get_methods_category() == 5);
    bool go = traced != nullptr;
    // Building the dab takes a while: the user may rather not stroke now.
    if (go && checks.dab_out_of_date && checks.dab_out_of_date() &&
        (checks.caution_alert ? checks.caution_alert(kBuildDabAlert) : short(1)) != 1) go = false;
    if (go && checks.brush_ready && !checks.brush_ready()) go = false;
    if (go && clone_needed && !(glbLumivar.clone_source && *glbLumivar.clone_source)) {
        if (checks.alert) checks.alert(kNoCloneSourceAlert);
        go = false;
    }
    // The image hose lays a nozzle's cells; asked before the layer checks, so that a refusal
    // leaves no new watercolour or liquid-ink layer behind.
    if (go) go = image_hose_ready();
    // A shape, text, dynamic or reference layer is painted once it is an image layer. Asked
    // before the target checks, which find no pixels to paint in such a layer; wet and ink
    // brushes paint a layer of their own kind, which those checks make.
    cruiser* current = doc->floating_picture;
    const bool own_layer = bdef.is_wet_brush() || (bdef.is_liquid_ink_brush() && !bdef.is_eraser());
    const bool paints_current = current && !own_layer && current->kind != kCruiserWatercolor &&
                                current->kind != kCruiserLiquidInk && current->kind != kCruiserGroup &&
                                (!stroke_services().selected_mask_type ||
                                 stroke_services().selected_mask_type(doc) == kStrokeMaskNone);
    bool made_paintable = false;
    if (go && paints_current && checks.make_layer_paintable) {
        made_paintable = true;
        go = checks.make_layer_paintable(current, false);
    }
    if (go) go = stroke_target_checks();
    if (go) {
        stroking_selections = true;
        start_undo_for_painting(kStrokeSelectionUndo);
        // The outline is followed exactly, whatever smoothing the brush asks of the pen.
        const float damping = bdef.damping;
        bdef.damping = 0;
        if (traced->group)
            stroke_sel_queue(&traced->holes);
        else
            stroke_selection(traced);
        bdef.damping = damping;
        finish_batch_draw();
        stroking_selections = false;
        done_with_undo();
        main_drawing_undo = nullptr;
    }
    if (made_paintable && checks.release_layer) checks.release_layer(doc->floating_picture);
    if (traced) freefrisket(traced);
    if (!emptyqueue(&doc->friskets)) free_frisket_queue(&doc->friskets);
    adopt(doc->friskets, kept);
    doc->mask_rect = mask_rect;
    // The selection shows again as it was: paths drawn into the mask afresh, a mask of its own
    // traced again over its bounds. A rectangle without paths kept its mask untouched.
    if (doc->selection_flags[kSelMaskWithoutPaths])
        dirty_selection(&doc->mask_rect);
    else if (!emptyqueue(&doc->friskets))
        change_friskets(doc);
}

}  // namespace Vexlo::Lumivar::Tools
