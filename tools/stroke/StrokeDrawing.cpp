#include "tools/stroke/StrokeDrawing.h"

#include <algorithm>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/Jitter.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/DigitalWet.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/WaterColorLayer.h"
#include "brushes/wet/WetLayers.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/RenderCache.h"
#include "document/undo/UndoOpen.h"
#include "document/view/DrawPicture.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "document/pictures/PictureMaker.h"
#include "core/Queue.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "tools/clone/ClonePoints.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokeTokens.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EditArea.h"
#include "window/document/EditCommands.h"

mask_entry* main_drawing_mask = nullptr;
void* main_drawing_undo = nullptr;
picture* main_drawing_buffer_picture = nullptr;
bool draw_in_output_point = true;
bool draw_extents_virgin = true, global_extents_virgin = true, stroke_extents_virgin = true;
Rect draw_extents{0, 0, 0, 0}, global_extents{0, 0, 0, 0}, stroke_extents{0, 0, 0, 0};
UInt32 draw_extents_timestamp = 0;
SInt16 draw_extents_counter = 0;
bool recording_stroke = false, recording_for_multi = false, stroke_record = false;
bool stroke_aborted = false;
bool stroking_selections = false;
bool stroke_undo_owned = false;
bool replay_in_clone_colour = false;
UInt8 replaying_stroke = 0;
UInt32 last_dab_color = 0;
SInt32 stroke_direc = 0;
SInt16 stroke_modifiers = 0;
SInt32 stroke_px = 0, stroke_py = 0;
UInt32 stroke_color = 0;
UInt32 jitter_color = 0, jitter_fore_rgb_color = 0, jitter_fore_hsv_color = 0;
Rect jitter_stroke_rect{0, 0, 0, 0};

namespace {
double gShownSeconds = 0;  // when the window last took what was painted

StrokeServices gServices;

const StrokeEngine kBrushEngine{BrushEngine_brush_first_point, BrushEngine_brush_next_point,
                                BrushEngine_brush_draw_end, stroke_wells_init};
const StrokeEngine* gEngine = &kBrushEngine;

// A stroke begun by draw_first_point that draw_end has not closed yet.
bool gStrokeOpen = false;

// The cached answer of the cancel check and when it was asked.
bool gCancelAsked = false;
bool gCancelAnswer = false;
UInt32 gCancelTime = 0;

short mask_type(canvas* doc) {
    return gServices.selected_mask_type && doc ? gServices.selected_mask_type(doc)
                                               : short(kStrokeMaskNone);
}
bool mask_painting(short type) {
    return type == kStrokeMaskChannel || type == kStrokeMaskTransparency ||
           type == kStrokeMaskLayerMask;
}

// The picture of a layer object, or its cached picture for kinds that are no raster.
picture* layer_picture(cruiser* c, bool cached) {
    if (!c) return nullptr;
    if (cached && (c->kind == kCruiserGroup || c->kind == kCruiserShape || c->kind == kCruiserText))
        return c->cached_picture;
    return dynamic_cast<picture*>(c);
}

picture* choose_target(canvas* doc, short type, bool* locked) {
    cruiser* current = doc->floating_picture;
    *locked = false;
    switch (type) {
        case kStrokeMaskChannel:
            return doc;
        case kStrokeMaskTransparency:
            return current ? layer_picture(current, false) : doc;
        case kStrokeMaskLayerMask:
            return current ? layer_picture(current, true) : doc;
        default:
            break;
    }
    if (!current) return doc;
    *locked = (current->flags & kCruiserLocked) != 0;
    return layer_picture(current, false);
}

void add_rect(Rect& to, bool& virgin, const Rect& r) {
    if (virgin) {
        to = r;
        virgin = false;
    } else {
        UnionRect(&to, &r, &to);
    }
}

// The watercolour layer a watercolour or eraser stroke paints: the dye it laid or took flows
// from there, and the layer itself turns it into pixels.
water_color_layer* painted_water_color_layer() {
    picture* target = main_drawing_picture;
    if (!target || target->kind != kCruiserWatercolor) return nullptr;
    auto* layer = dynamic_cast<water_color_layer*>(target);
    // A dry brush's paint lies in the result plane, which the dye would cover; a computed
    // brush's marks, though, may have laid dye and water into the layer.
    if (!layer || !(bdef.wet || bdef.is_eraser() || layer->stroke_laid_dye)) return nullptr;
    return layer;
}

// A dry brush's paint on a watercolour layer lies in its result plane, which the layer draws
// afresh from its dye wherever its water still moves: the paint of r becomes dye settled on the
// paper as it is shown, so no later drawing of the dye takes it away.
void settle_dry_paint(const Rect& r) {
    picture* target = main_drawing_picture;
    if (!target || target->kind != kCruiserWatercolor || painted_water_color_layer()) return;
    if (auto* layer = dynamic_cast<water_color_layer*>(target)) layer->settle_result(r);
}

// A masking method painting the canvas itself paints the document's selection.
bool paints_selection() {
    canvas* doc = main_drawing_buffer;
    return doc && main_drawing_picture == doc && mask_type(doc) == kStrokeMaskNone &&
           bdef.is_mask_method();
}

// The painted area since the last update, drawn into the window now.
void update_screen() {
    canvas* doc = main_drawing_buffer;
    picture* target = main_drawing_picture;
    if (!doc || !target) return;
    Rect r2 = draw_extents;
    // The ants drawn last frame along the painted area's edge go with the picture drawn again.
    const bool selection = paints_selection();
    if (selection) InsetRect(&r2, -2, -2);
    if (target != doc) {
        OffsetRect(&r2, target->origin_h, target->origin_v);
        // The groups around the layer lay it again only where the stroke painted.
        set_cache_dirty_in(target, r2);
    }
    if (document_services().inval_back)
        document_services().inval_back(doc, target == doc ? nullptr : target, &r2, false, true);
    Lumivar_draw_picture(doc, &r2, nullptr);
    if (selection) selection_painted(false);
    // New paint changes the document: closing it asks, and frames saved while a script plays
    // see the change as it is painted.
    doc->changed = true;
    draw_extents_virgin = true;
    add_rect(global_extents, global_extents_virgin, draw_extents);
    draw_extents_timestamp = TickCount();
    gShownSeconds = ClockSeconds();
}

void to_picture_coordinates(BrushSavePnt* p) {
    picture* target = main_drawing_picture;
    if (!target || target == main_drawing_buffer) return;
    // Played points may come from any script: far ones wrap rather than overflow.
    p->h = SInt32(UInt32(p->h) - UInt32(SInt32(target->origin_h) * 65536));
    p->v = SInt32(UInt32(p->v) - UInt32(SInt32(target->origin_v) * 65536));
}

constexpr SInt16 kMultiStrokeType = 1;
}  // namespace

bool is_multi_stroke() { return bdef.stroke_type == kMultiStrokeType; }

namespace {
bool gDotsShown = false;  // jitter_stroke_rect holds dots to draw over

// A multi-stroke shows where the pen went as one-pixel dots until its end paints it; first
// starts the dotted area afresh. The point is in document coordinates.
void multi_preview_dot(const BrushSavePnt& p, bool first) {
    canvas* doc = main_drawing_buffer;
    LmvrEditArea* area = doc ? doc->edit_area : nullptr;
    if (!area || !area->GetWindow() || full_playback) return;
    const long at[2] = {long(p.h), long(p.v)};
    Point w;
    area->picture_fixed_to_window_point(at, &w);
    const Rect bounds = area->ScreenRect();
    if (!PtInRect(w, &bounds)) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area->GetWindow());
    MoveTo(w.h, w.v);
    LineTo(w.h, w.v);
    SetPort(saved);
    // The dot's pixel: the area drawn over when the dots go.
    const Rect dot{w.v, w.h, short(w.v + 1), short(w.h + 1)};
    if (first || !gDotsShown)
        jitter_stroke_rect = dot;
    else
        UnionRect(&jitter_stroke_rect, &dot, &jitter_stroke_rect);
    gDotsShown = true;
}

// The dots are drawn over: the window draws the document back where they lay.
void erase_multi_preview() {
    canvas* doc = main_drawing_buffer;
    LmvrEditArea* area = doc ? doc->edit_area : nullptr;
    if (!gDotsShown) return;
    gDotsShown = false;
    if (!area || full_playback) return;
    area->InvalidateWindow(jitter_stroke_rect);
}

void call_engine(BrushSavePnt* p, bool first) {
    Vexlo::Lumivar::Tools::take_saved_stroke_values(*p, first, replaying_stroke != 0);
    StrokeParams params{};
    params.direc = &stroke_direc;
    params.replaying = replaying_stroke != 0;
    params.px = stroke_px;
    params.py = stroke_py;
    params.color = stroke_color;
    // Played back in place: the dab's colour comes from the clone source where the brush clones.
    params.playback = replay_in_clone_colour && bdef.clone_sample;
    params.stroking_selections = stroking_selections || stroke_undo_owned;
    // The program's one nozzle state, whose rank positions the engine moves on.
    StructuredCloneParams clone = image_hose_params();
    const bool option = (stroke_modifiers & 0x0800) != 0;
    if (first)
        gEngine->first(p, params, clone, option);
    else
        gEngine->next(p, params, clone, option);
}

// A cloning brush that copies its source's selection copied it into the mask where it painted:
// that area becomes the selection, on the document or on the layer painted.
void select_what_was_painted() {
    canvas* doc = main_drawing_buffer;
    picture* target = main_drawing_picture;
    if (!doc || !target || global_extents_virgin) return;
    const bool cloning = glbFunc.get_methods_category && glbFunc.get_methods_category() == 5;
    if (!cloning || !(bdef.clone_flags & kCloneCopySourceSelection)) return;
    const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
    const bool marks = bdef.clone_sample || (colour & 0xFFFFFF) != 0xFFFFFF;
    const bool has_paths = target->friskets.next && !emptyqueue(&target->friskets);
    Rect& bounds = target->mask_rect;
    if (target == doc) {
        // Undo gives the paths and the selection as it was back.
        if (main_drawing_undo && !doc->undo_off) {
            static_cast<undo_stack_entry*>(main_drawing_undo)->selection_saved = 1;
            save_frisket_undo(doc);
        }
        delete_all_friskets(doc);
        if (marks) dirty_selection(&global_extents);
    } else {
        // A layer's own paths stay: undoing a layer's stroke could not bring them back.
        if (has_paths) return;
        Rect all{0, 0, doc->height, doc->width};
        inval_picture_rect(doc, &all);
        target->selection_flags[kSelMaskWithoutPaths] = 1;
        bounds = global_extents;
    }
    bounds.top = std::max<short>(bounds.top, 0);
    bounds.left = std::max<short>(bounds.left, 0);
    bounds.bottom = std::min(bounds.bottom, target->height);
    bounds.right = std::min(bounds.right, target->width);
    fri_reset(target != doc);
}

}  // namespace

void install_stroke_services(const StrokeServices* services) {
    gServices = services ? *services : StrokeServices{};
}
const StrokeServices& stroke_services() { return gServices; }
void set_stroke_engine(const StrokeEngine* engine) { gEngine = engine ? engine : &kBrushEngine; }

namespace {
// A brush that paints depth needs the document's lighting and the target's depth plane, and
// shows the relief it raises; a layer's depth then takes part in the composite.
constexpr UInt16 kDrawDepth = 2;  // the brush's depth-drawing bit

void ready_depth(canvas* doc, picture* target) {
    if (!create_impasto(doc) || !create_impasto_db(target)) return;
    // Through the window's switch, so that its button and menu follow.
    if (!doc->impasto_on) toggle_impasto();
    if (!doc->impasto_on) set_impasto_shown(doc, true);
    if (target != doc) {
        auto* l = dynamic_cast<layer*>(target);
        if (l && l->composite_depth == 0) l->composite_depth = 1;
    }
}
}  // namespace

bool set_drawing_buffer() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    const short type = mask_type(doc);
    main_drawing_mask = doc->selected_mask;
    bool locked = false;
    picture* target = choose_target(doc, type, &locked);
    main_drawing_picture = target;
    if (locked || !target) return false;
    main_drawing_buffer = doc;
    main_drawing_buffer_picture = doc;
    if (bdef.z_drawing_mask & kDrawDepth) ready_depth(doc, target);
    if (pBSR) {
        const bool on_layer = target != doc;
        pBSR->write_transparency =
            on_layer && !(gServices.preserve_transparency && gServices.preserve_transparency());
        pBSR->pick_up_underlying =
            on_layer && gServices.pick_up_underlying && gServices.pick_up_underlying();
    }
    return true;
}

picture* get_drawing_buffer() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    bool locked = false;
    return choose_target(doc, mask_type(doc), &locked);
}

void clear_drawing_buffer() {
    main_drawing_buffer = nullptr;
    main_drawing_buffer_picture = nullptr;
    main_drawing_picture = nullptr;
    main_drawing_mask = nullptr;
    main_drawing_undo = nullptr;
    gStrokeOpen = false;
}

bool start_undo_for_painting(short kind) {
    canvas* doc = main_drawing_buffer;
    main_drawing_undo = nullptr;
    if (!doc) return false;
    // A stroke that clones from the document's own source reads it as the document is now.
    if (doc->IsEmbeddedCloneSourceInvalid() && !(doc->flags & kCruiserCloneSource)) doc->UpdateEmbeddedCloneSource();
    const bool mask = mask_painting(mask_type(doc));
    bool opened;
    if (main_drawing_picture == doc || !main_drawing_picture)
        opened = init_undo(doc, mask, kind, main_drawing_mask);
    else
        opened = init_floating_undo(doc, dynamic_cast<layer*>(main_drawing_picture), mask, kind,
                                    main_drawing_mask);
    if (!opened) return false;
    main_drawing_undo = newest_entry(&doc->undo_queue);
    return true;
}

void start_undo_stroke_start() { start_undo_for_painting(kUndoPixels); }

bool stroke_is_open() { return gStrokeOpen && main_drawing_buffer; }

void draw_first_point(BrushSavePnt* p) {
    // Liquid ink lands only in a liquid-ink layer: a stroke off one makes one first.
    canvas* doc = canvas::main_buffer;
    if (bdef.is_liquid_ink_brush() && doc && mask_type(doc) == kStrokeMaskNone &&
        !(doc->floating_picture && doc->floating_picture->kind == kCruiserLiquidInk))
        do_new_liquid_ink_layer(true, false);
    if (!set_drawing_buffer()) return;
    if (paints_selection()) selection_painting_starts();
    const BrushSavePnt shown = *p;
    to_picture_coordinates(p);
    if (gServices.rec_stroke_start) gServices.rec_stroke_start();
    if (gServices.rec_point) gServices.rec_point(*p);
    gStrokeOpen = true;
    init_clone_marker();
    // A cloning brush without a source paints nothing; the stroke is still ended as begun.
    const bool no_source = bdef.clone_sample && !(glbLumivar.clone_source && *glbLumivar.clone_source);
    const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
    if (is_multi_stroke()) {
        // Only saved and dotted now: the end paints the saved stroke several times over.
        if (no_source) return;
        if (bdef.clone_sample) {
            jitter_color = jitter_fore_rgb_color = gEngine->well_init(p, colour, true, false);
            BrushColorModifyProc vary = glbLumivar.colormodifyproc ? *glbLumivar.colormodifyproc : nullptr;
            UInt32 probe = jitter_color;
            if (vary && vary(kCMPWorksInHSV, nullptr, &probe) && vary(kCMPChanges, nullptr, &probe))
                jitter_fore_hsv_color = rgb2hsv(jitter_color);
        }
        multi_preview_dot(shown, true);
        recording_stroke = recording_for_multi = true;
        Vexlo::Lumivar::Tools::start_stroke();
        Vexlo::Lumivar::Tools::save_stroke(*p);
        return;
    }
    draw_in_output_point = true;
    // Every stroke is kept as the last stroke: the stroke commands replay it. A stroke that takes
    // its pen values from the saved stroke leaves that one in place, unless Record Stroke asks.
    recording_stroke = stroke_record || !Vexlo::Lumivar::Tools::saved_stroke_data_in_use();
    recording_for_multi = false;
    if (no_source) return;
    last_dab_color = gEngine->well_init(p, colour, bdef.clone_sample != 0, false);
    if (recording_stroke) {
        Vexlo::Lumivar::Tools::start_stroke();
        Vexlo::Lumivar::Tools::save_stroke(*p);
    }
    replaying_stroke = 0;
    brush_first_point(p);
}

void draw_next_point(BrushSavePnt* p) {
    if (!stroke_is_open()) return;
    const BrushSavePnt shown = *p;
    to_picture_coordinates(p);
    if (gServices.rec_point) gServices.rec_point(*p);
    if (recording_stroke) Vexlo::Lumivar::Tools::save_stroke(*p);
    if (!recording_for_multi) {
        brush_next_point(p, true);
        return;
    }
    multi_preview_dot(shown, false);
    if (bdef.clone_sample) {
        SInt16 h = 0, v = 0;
        map_clone_short_short(SInt16(shown.h >> 16), SInt16(shown.v >> 16), &h, &v);
        update_clone_marker(h, v);
    }
}

void brush_first_point(BrushSavePnt* p) {
    draw_extents_counter = 0;
    // A batch of replays keeps what the earlier ones painted for the one update at its end.
    if (draw_in_output_point) draw_extents_virgin = true;
    global_extents_virgin = stroke_extents_virgin = true;
    draw_extents_timestamp = TickCount();
    gShownSeconds = ClockSeconds();
    if (auto* l = dynamic_cast<layer*>(main_drawing_picture)) l->layer_flags[kLayerFresh] = 0;
    if (auto* w = dynamic_cast<water_color_layer*>(main_drawing_picture)) w->stroke_laid_dye = 0;
    stroke_aborted = false;
    // Every stroke dithers from the first token of the table, whatever painted before it: a
    // stroke played from a script lays the pixels it laid when it was recorded.
    if (RIP::RRandomData* dither = RIP::RRandomData::instance(); dither && dither->table)
        dither->next = dither->table;
    call_engine(p, true);
}

void brush_next_point(BrushSavePnt* p, bool check) {
    if (stroke_aborted) return;
    if (check && test_stroke_abort()) {
        stroke_aborted = true;
        if (auto* tool = Vexlo::Lumivar::Tools::CToolSelector::GetCurrentTool())
            tool->AbortAction();
        return;
    }
    call_engine(p, false);
}

void output_point_update(Rect* r, SInt16, bool force) {
    if (!r) return;
    add_rect(stroke_extents, stroke_extents_virgin, *r);
    add_rect(draw_extents, draw_extents_virgin, *r);
    if (!draw_in_output_point) return;
    ++draw_extents_counter;
    // One screen update a display frame, for everything painted since the last one: the
    // screen shows no more often, and a painter sees the dab at the next frame.
    if (!force && ClockSeconds() - gShownSeconds < GetScreenFrameSeconds() - kClockSlack) return;
    // A watercolour layer shows its dye once it has flowed a step.
    if (water_color_layer* w = painted_water_color_layer()) {
        w->wake(draw_extents);
        w->stroke_update(&draw_extents);
    }
    settle_dry_paint(draw_extents);
    update_screen();
    draw_extents_counter = 0;
}

void finish_batch_draw() {
    // Wet paint laid in this batch spreads before it is shown. The screen may have taken the
    // batch's own extent already: the stroke's so far stands for it (settled paint stays put).
    picture* target = main_drawing_picture;
    if (!stroke_extents_virgin && target && main_drawing_buffer && target->digital_wet &&
        target->digital_wet->m_pending) {
        const Rect batch = stroke_extents;
        target->digital_wet->ApplyEffects(target, main_drawing_buffer, batch, true, true);
    }
    if (water_color_layer* w = painted_water_color_layer(); w && !stroke_extents_virgin) {
        Rect extent = draw_extents_virgin ? stroke_extents : draw_extents;
        w->wake(extent);
        w->batch_end(&extent);
        add_rect(draw_extents, draw_extents_virgin, extent);
    }
    if (!stroke_extents_virgin) settle_dry_paint(stroke_extents);
    if (!draw_extents_virgin) update_screen();
}

void draw_end() {
    if (!stroke_is_open()) return;
    gStrokeOpen = false;
    const bool selection = paints_selection();
    if (gServices.rec_stroke_end) gServices.rec_stroke_end();
    const bool saved = recording_stroke, multi = recording_for_multi;
    recording_stroke = recording_for_multi = false;
    remove_clone_marker();
    if (multi) {
        Vexlo::Lumivar::Tools::replay_multi(0, 0, true);
        erase_multi_preview();
    } else {
        gEngine->end();
        finish_batch_draw();
    }
    if (selection) selection_painted(true);
    select_what_was_painted();
    global_extents_virgin = true;
    if (gServices.menu_update) gServices.menu_update();
    if (multi) {
        Vexlo::Lumivar::Tools::start_stroke();
    } else if (saved) {
        // The captured stroke becomes the stamp of playback, centred on its middle.
        Vexlo::Lumivar::Tools::center_stroke();
        stroke_record = false;
    }
    if (undo_errors_in_operation > 0 && gServices.stop_alert) gServices.stop_alert(249);
    done_with_undo();
    main_drawing_undo = nullptr;
    if (gServices.menu_update) gServices.menu_update();
}

UInt32 stroke_well_init(BrushSavePnt* p, UInt32 colour, bool from_clone, bool map) {
    return gEngine->well_init(p, colour, from_clone, map);
}

void end_engine_stroke() { gEngine->end(); }

bool CheckForUserCancelEx(SInt32 interval) {
    const UInt32 now = TickCount();
    const SInt32 since = SInt32(now - gCancelTime);
    if (gCancelAsked && since >= 0 && since < interval) return gCancelAnswer;
    gCancelAnswer =
        gServices.user_cancelled ? gServices.user_cancelled() : CheckEventQueueForUserCancel() != 0;
    gCancelAsked = true;
    gCancelTime = now;
    return gCancelAnswer;
}

bool test_stroke_abort() { return CheckForUserCancelEx(15); }

bool IsLayerLocked() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return true;
    const short type = mask_type(doc);
    if (mask_painting(type)) return false;
    return doc->floating_picture && (doc->floating_picture->flags & kCruiserLocked) != 0;
}
