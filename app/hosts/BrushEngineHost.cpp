#include "app/hosts/BrushEngineHost.h"
#include "palettes/panels/LayersPanel.h"

#include <algorithm>
#include <vector>

#include "app/hosts/LayerCommit.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "app/dialogs/Alerts.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/BrushKinds.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/controls/ResetInterface.h"
#include "brushes/library/VariantScripts.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/FixedMath.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ToolboxUtilities.h"
#include "commands/menus/WindowMenu.h"
#include "app/hosts/BrushServices.h"
#include "app/workspace/PreferenceRecords.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/ghost/TiltMapper.h"
#include "app/dialogs/Progress.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CompositingHostFunctions.h"
#include "brushes/engine/PictureAccessHostFunctions.h"
#include "brushes/engine/PixelWells.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/engine/pen/PenConstruction.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/ComputedBrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/view/DrawPicture.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/PixelLoading.h"
#include "editing/selection/SelectionRecords.h"
#include "materials/Gradient.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/ColorRecording.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/ShapeAttributes.h"
#include "editing/shapes/ShapeDefaults.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/substitution/SubstitutedTools.h"
#include "palettes/panels/Dropper.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/Tool.h"
#include "window/document/EditWindow.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "tools/brush/BrushTool.h"
#include "tools/brush/StraightLineStrokes.h"
#include "tools/clone/ClonePoints.h"
#include "tools/stroke/BrushTracking.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"

namespace {

// Globals of the program that only the engine reads and writes.
BrushStateRec gBSR;
BrushDefinition gBuiltBdef;
BrushStoreProc gStoreProc = nullptr;
BrushColorModifyProc gColorModifyProc = nullptr, gStandardColorModifyProc = nullptr;
CBrushGlobals* gBrushGlobals = nullptr;
CBrush** gBrushes = nullptr;
aa_pen** gPenVector = nullptr;
UInt8 gCloneFollowing = 0;
// The watercolour layer's grain offsets; the paper itself is the materials' grain state.
SInt16 gGrainXOffset = 0, gGrainYOffset = 0;
SInt16 gRadSteps = 1, gAngSteps = 1, gSqueezeSteps = 1, gCloneBufHeight = 0, gCloneBufWidth = 0;
Rect gWellbufRect{0, 0, 0, 0};
SInt16 gNVector = 0;
SInt16 gMainRsrcId = -1, gApplicationRsrcId = -1;
UInt8 gPreserveTransparency = 0, gPickUpUnderlying = 0;
SInt32 gCurRadius = 0x40000;

// ---- document pictures

picture* drawing_picture_or(cruiser* c) {
    return c ? dynamic_cast<picture*>(c) : main_drawing_picture;
}
SInt16 picture_size(picture* p, SInt16* height, SInt16* width) {
    if (!p) return -1;
    *height = p->height;
    *width = p->width;
    return 0;
}
bool picture_pattern(picture* p, SInt16* mode, SInt16* shift) {
    if (!p) return false;
    *mode = p->pattern_type;
    *shift = p->pattern_shift;
    return p->pattern_flag != 0;
}
bool picture_is_canvas(picture* p) { return p && p->is_document; }
SInt16 org_x(cruiser* c) {
    picture* p = drawing_picture_or(c);
    return p && p != main_drawing_buffer ? p->origin_h : 0;
}
SInt16 org_y(cruiser* c) {
    picture* p = drawing_picture_or(c);
    return p && p != main_drawing_buffer ? p->origin_v : 0;
}
UInt32 pixel_of(picture* p, PictureLayerType plane, SInt32 h, SInt32 v) {
    UInt32 out = 0x00FFFFFF;
    IPictureDatabase* db = picture_plane(p, plane);
    if (db && h >= 0 && v >= 0 && h < p->width && v < p->height)
        RIP_pb_get(db, SInt16(v), SInt16(h), 1, &out);
    return out;
}
// The stroke's dye pick-up state: the brush state's tables (the processor's when the brush
// state has none) and flags, and the drawing globals.
DyePickup dye_pickup() {
    DyePickup d;
    d.absorption = gBSR.absorption_table ? gBSR.absorption_table : HostInfoStorage::absorption_table;
    d.density = gBSR.density_table ? gBSR.density_table : HostInfoStorage::density_table;
    d.density_length = Zoziruva::kDensityTableLength;
    d.pick_up = gBSR.pick_up_underlying != 0;
    d.mask_decode = gBSR.write_transparency != 0;
    d.drawing_picture = main_drawing_picture;
    d.drawing_buffer = main_drawing_buffer;
    d.drawing_mask = main_drawing_mask;
    return d;
}
UInt32 dye_pixel(picture* p, PictureLayerType plane, SInt16 h, SInt16 v, SInt32 r) {
    return load_median_dye_pixel(dye_pickup(), p, plane, h, v, r);
}
// The engine hands its drawing picture as a layer whatever it is: the canvas has no method of
// its own, and its pixel stands for itself.
void combine_pixel(layer* l, UInt32* dst, UInt32* src) {
    if (auto* real = dynamic_cast<layer*>(reinterpret_cast<picture*>(l)))
        pixel_combine(real, dst, src);
    else
        *dst = *src;
}
UInt32 load_mask_value(picture* p, user_mask* m, SInt16 h, SInt16 v) {
    return m ? UInt32(load_pixel_mask(p, m, h, v)) << 24 : pixel_of(p, 0, h, v);
}
UInt32 tmap(picture* p, SInt32 x, SInt32 y) { return pb_get_tmap(p, x, y); }
UInt32 tmap_alpha(picture* p, SInt32 x, SInt32 y) { return pb_get_tmap_alpha(p, x, y); }
UInt32 tmap_cubic(picture* p, SInt32 x, SInt32 y) { return pb_get_cubic_tmap_alpha(p, x, y); }
UInt32 tmap_composited(canvas* c, SInt32 x, SInt32 y) { return pb_get_tmap_composited(c, x, y); }
UInt32 tmap_composited_below(canvas* c, cruiser* floater, SInt32 x, SInt32 y) {
    return pb_get_tmap_composited_below_floater(c, floater, x, y);
}
UInt32 tmap_depth(picture* p, SInt32 x, SInt32 y) { return pb_get_tmap_dd(p, x, y); }
void tmap_neighborhood(picture* p, PictureLayerType plane, SInt32 x, SInt32 y, UInt32* upper,
                       UInt32* lower, UInt16* fx, UInt16* fy, FixRect* r, SInt32 shift) {
    pb_get_tmap_neighborhood(p, plane, x, y, upper, lower, fx, fy, r, shift);
}
UInt32 neighborhood_blend(UInt32* upper, UInt32* lower, UInt16 fx, UInt16 fy) {
    return interpolate_neighborhood(upper, lower, fx, fy);
}

// ---- undo and the document's own answers

bool undo_database(picture* buffer, IPictureDatabase** undo) {
    canvas* doc = dynamic_cast<canvas*>(buffer);
    *undo = nullptr;
    if (!doc || doc->undo_off) return false;
    if (undo_stack_entry* e = newest_entry(&doc->undo_queue)) *undo = e->ud;
    return main_drawing_undo != nullptr;
}
IPictureDatabase* undo_plane(picture* buffer, SInt16 plane) {
    canvas* doc = dynamic_cast<canvas*>(buffer);
    undo_stack_entry* e = doc ? newest_entry(&doc->undo_queue) : nullptr;
    if (!e || !main_drawing_undo) return nullptr;
    switch (plane) {
        case 0:
            return e->ud;
        case 1:
            return e->uwd;
        case 2:
            return e->udd;
        case 3:
            return e->ufd;
        case 4:
            return e->utd;
        default:
            return nullptr;
    }
}
bool engine_touch_tile(IPictureDatabase* db, SInt16 col, SInt16 row, bool save,
                       IPictureDatabase* copy) {
    return touch_tile(db, col, row, save, copy) != 0;
}
bool engine_touch_tile_part(IPictureDatabase* db, SInt16 col, SInt16 row, IPictureDatabase* copy,
                            const Rect* part) {
    return touch_tile_part(db, col, row, copy, part) != 0;
}
SInt16 drawing_mode(picture*) { return 1; }
UInt32 paper_color(picture* p) {
    canvas* c = dynamic_cast<canvas*>(p);
    return c ? c->paper_color : 0x00FFFFFF;
}
mask_entry* selected_mask(canvas* c) { return c ? c->selected_mask : nullptr; }
SInt16 mask_kind(mask_entry* m) { return m ? SInt16(m->kind) : 0; }
bool depth_valid(picture* p) { return p && p->dd.get() && p->dd->IsValid(); }
DigitalWet* get_digital_wet(picture* p) { return p ? p->digital_wet : nullptr; }
void set_digital_wet(picture* p, DigitalWet* w) {
    if (p) p->digital_wet = w;
}
void draw_picture_cb(canvas* c, Rect* r, void* region) {
    Lumivar_draw_picture(c, r, static_cast<RgnHandle>(region));
}
void inval_rect(canvas* c, Rect* r) { inval_picture_rect(c, r); }
void save_doc_undo(canvas* c, Rect* r, SInt16 token) { save_for_undo(c, r, token); }
void save_layer_undo(canvas* c, Rect* r, SInt16 token) { save_floating_for_undo(c, r, token); }
void engine_stop_alert(SInt16 n) { stop_alert(n); }
void nothing() {}
// A stroke changes the document it paints.
void touch_canvas() {
    if (main_drawing_buffer) main_drawing_buffer->changed = true;
    // The lists are refreshed directly after a stroke rather than through their categories.
    CChangesBool::m_WasTracking = true;
}
void set_drawing_buffer_cb() { set_drawing_buffer(); }
bool memory_prep(UInt64 bytes) { return RIP_memory_prep(bytes); }

// ---- brushes

// While start-up holds the builds it installs brush after brush (the engine's starting brush,
// the remembered one; on a first start the library's default too) and nothing paints before its
// first frame: the dab is built once, for the brush start-up ends on. A held build counts as
// done meanwhile, for whoever asks whether the dab is the definition's, as one made would.
bool gDabBuildsHeld = false;
bool gDabBuildPromised = false;
BrushDefinition gBuiltBeforeHold;

short build_brush_now(const std::vector<UInt8>& penpic, bool feedback) {
    if (gDabBuildsHeld) {
        if (!gDabBuildPromised) gBuiltBeforeHold = gBuiltBdef;
        gDabBuildPromised = true;
        gBuiltBdef = bdef;
        rendered_brush_update();
        return kBuildBrushDone;
    }
    UInt8* dab = penpic.empty() ? nullptr : const_cast<UInt8*>(penpic.data());
    // A build the painter waits for shows its progress, and can be stopped, under its title.
    constexpr short kMessages = 1, kBuildingBrush = 376;
    TKVStringUTF8 title;
    const bool titled = feedback && GetIndexString(title, kMessages, kBuildingBrush) && title.Length() > 0;
    const short result = short(build_brush(dab ? &dab : nullptr, titled ? &title : nullptr));
    // A computed variant paints with its table object: the one its dab type picks.
    rendered_brush_update();
    return result;
}
// The controls show the new brush: its values, its kind's controls and method, and the
// property bar's items for it.
void follow_brush(bool chosen) {
    method_popups_follow_brush();
    reset_interface();
    // A variant chosen shows its clone type in the Cloning section; a type of another point
    // count sets the points out afresh, one of the same count keeps them. A lent brush leaves
    // the points alone.
    if (chosen) {
        const int type = bdef.clone_type;
        call_operation("set_clone_type", type, true, clone_points_of_type(type) != clone_max);
    }
    update_brush_globals();
    call_operation("UpdateBrushPropBar");
}
void fg_bg(UInt32 fore, UInt32 back) { set_fg_bg_colors(fore, back); }

}  // namespace

void starting_brush(BrushDefinition& b) {
    b.dab_type = 0;
    b.stroke_type = 0;
    b.pen_type = 2;
    b.profile = kProfileRounded;
    b.z_drawing_mask = 1;
    b.radius = 10.0f;
    // The size control's logarithm, as reading a variant's radius sets it.
    pdw_max_radius_log = FixLog(Fixed(b.radius * 65536.0f));
    b.min_radius_fraction = 0.2f;
    b.radius_log = 1.1f;
    b.thinness = 1.0f;
    b.opacity = 1.0f;
    b.grain = 1.0f;
    b.resat = 1.0f;
    b.bleed = 0;
    b.advance = 0.15f;
    b.min_advance = 0;
    b.boost = 1.0f;
    b.radius_animator = kAnimatorPressure;
    b.opacity_animator = b.angle_animator = b.grain_animator = kAnimatorNone;
}

namespace {

// The tool paints only with a built dab whose buffers are there.
short tool_build_test(bool showFeedback) {
    if (standard_build_test(showFeedback) != 0) return 1;
    return test_brush_buffers_allocated() ? 0 : 1;
}

// ---- stroke drawing's and the tool's services from the shell

// What a stroke paints while a mask row is selected: the current layer's transparency into that
// layer; a channel or a layer mask, whose values lie in the document's coordinates, with the
// document as the target.
short mask_type_of(canvas* doc) {
    mask_entry* m = doc ? doc->selected_mask : nullptr;
    if (!m) return kStrokeMaskNone;
    if (m->kind == kMaskFloaterTransparency) return kStrokeMaskTransparency;
    return m->mask ? kStrokeMaskChannel : kStrokeMaskNone;
}
void stroke_stop_alert(short n) { stop_alert(n); }
void tool_stop_alrt(short id) { stop_alrt(id); }
bool preserve_transparency() { return get_prefs_preserve_transparency(); }

}  // namespace

void set_brush_colors(UInt32 current, UInt32 background) {
    set_fg_bg_colors(current & 0x00FFFFFF, background & 0x00FFFFFF);
}

UInt32 brush_fore_color() { return fore_rgb_color; }
UInt32 brush_back_color() { return back_rgb_color; }

void install_dropper_host() {
    DropperHooks& d = dropper_hooks();
    d.composited = [](canvas* doc, Point where) { return load_pixel_composited(doc, where.h, where.v); };
    d.mask_value = [](canvas* doc, Point where, UInt32& value) {
        mask_entry* m = doc ? doc->selected_mask : nullptr;
        if (!m) return false;
        if (m->kind == kMaskFloaterTransparency) {
            picture* p = m->layer ? drawing_picture_or(m->layer) : nullptr;
            if (!p) return false;
            value = pixel_of(p, 0, where.h - p->origin_h, where.v - p->origin_v);
            return true;
        }
        if ((m->kind == kMaskCanvasChannel || m->kind == kMaskLayerMask) && m->mask) {
            value = load_mask_value(doc, m->mask, where.h, where.v);
            return true;
        }
        return false;
    };
    d.samples_mask = [](canvas* doc) { return view_samples_mask(doc); };
    d.set_cursor = [](short id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    d.multi_color_loading_setup = [](const DocEvent& e) { multi_color_loading_setup(Point(e.docPoint)); };
    // The moves and the release of a press go the way its press went.
    static bool press_multi_load = false;
    Vexlo::Lumivar::Tools::ToolServices t = Vexlo::Lumivar::Tools::tool_services();
    t.dropper_down = [](const DocEvent& e, bool multi) {
        press_multi_load = multi;
        dropper_down(e, multi);
    };
    t.multi_color_loading = use_multi_color_loading;
    Vexlo::Lumivar::Tools::install_tool_services(&t);
    EditWindowServices w = edit_window_services();
    w.droppering = [] { return droppering; };
    w.dropper_move = [](const DocEvent& e) { dropper_move(e, press_multi_load); };
    w.dropper_up = [](const DocEvent& e) { dropper_up(e, press_multi_load); };
    // Straight-line strokes are tracked by the toolbox while the button is held, so that the
    // rubber band follows; freehand ones by the brush tool itself.
    w.freehand_strokes = [] { return Vexlo::Lumivar::Tools::get_draw_style_brush_value() == 0; };
    install_edit_window_services(&w);
    install_dropper_operations();
}


void install_color_road() {
    ColorRoadHooks& h = color_road_hooks();
    // While a shape is being drawn, the main colour is the one new shapes are stroked in and
    // the additional colour the one they are filled in; while shapes are edited, the selected
    // shapes take them.
    h.shapes_fg_change = ShapesPB_OnColorPalFgChange;
    h.shapes_bg_change = ShapesPB_OnColorPalBgChange;
    // The two-colour gradient follows the colours.
    h.update_global_ramp = update_global_ramp;
    h.init_global_ramp = init_global_ramp;
    h.stop_alert = [](short id) { stop_alert(id); };
    h.test_abort = test_abort;
    h.set_paper_color = [](UInt32 rgb) {
        if (!canvas::main_buffer) return false;
        canvas::main_buffer->paper_color = rgb;
        return true;
    };
}

void hold_dab_builds(bool hold) {
    if (hold == gDabBuildsHeld) return;
    gDabBuildsHeld = hold;
    if (hold || !gDabBuildPromised) return;
    gDabBuildPromised = false;
    // Built only when the brush is still the one last promised (a brush installed since with
    // no build asked, a plug-in's that is missing, stays unbuilt as it would have).
    const bool promised = !pdef_modified();
    gBuiltBdef = gBuiltBeforeHold;
    if (promised && pdef_modified()) build_brush_now(penpic_body, false);
}

bool init_brush_engine() {
    LumivarGlobalContext c{};
    c.color_set_handle = &current_color_set();
    c.n_colors_in_set = &colors_in_current_set();
    // The clone points are the clone tool's.
    c.clone_src = ::clone_src;
    c.clone_dest = ::clone_dest;
    c.clone_awaiting = &::clone_awaiting;
    c.clone_delta_h = &::clone_delta_h;
    c.clone_delta_v = &::clone_delta_v;
    c.clone_org_h = ::clone_org_h;
    c.clone_org_v = ::clone_org_v;
    c.clone_dest_h = ::clone_dest_h;
    c.clone_dest_v = ::clone_dest_v;
    c.master_clone_delta_h = &::master_clone_delta_h;
    c.master_clone_delta_v = &::master_clone_delta_v;
    c.clone_cnt = &::clone_cnt;
    c.clone_max = &::clone_max;
    c.clone_following = &gCloneFollowing;
    c.grain_x_offset = &gGrainXOffset;
    c.grain_y_offset = &gGrainYOffset;
    c.grain_ncols = &grain_ncols;
    c.grain_nrows = &grain_nrows;
    c.grain_x_ncols = &grain_x_ncols;
    c.grain_row_org = &grain_row_org;
    c.grain_col_org = &grain_col_org;
    c.gGrainMin = &::gGrainMin;
    c.gGrainMax = &::gGrainMax;
    c.gGrainMedian = &::gGrainMedian;
    c.penpic_nrows = &penpic_nrows;
    c.penpic_ncols = &penpic_ncols;
    c.n_rad_steps = &gRadSteps;
    c.n_ang_steps = &gAngSteps;
    c.n_squeeze_steps = &gSqueezeSteps;
    c.clone_buf_height = &gCloneBufHeight;
    c.clone_buf_width = &gCloneBufWidth;
    c.wellbuf_rect = &gWellbufRect;
    c.fore_hsv_color = &fore_hsv_color;
    c.fore_rgb_color = &fore_rgb_color;
    c.back_rgb_color = &back_rgb_color;
    c.nvector = &gNVector;
    c.draw_extents_timestamp = &draw_extents_timestamp;
    c.main_rsrcid = &gMainRsrcId;
    c.application_rsrcid = &gApplicationRsrcId;
    c.preserve_transparency = &gPreserveTransparency;
    c.pick_up_underlying_color = &gPickUpUnderlying;
    c.cur_radius = &gCurRadius;
    c.last_dab_color = &last_dab_color;
    c.stroke_direc = &stroke_direc;
    c.sample_ramp = &sample_ramp;
    c.standard_colormodifyproc = &gStandardColorModifyProc;
    c.colormodifyproc = &gColorModifyProc;
    c.storeproc = &gStoreProc;
    c.fBrushGlobals = &gBrushGlobals;
    c.pen_vector = &gPenVector;
    c.grain_body = &grain_body;
    c.fBrushes = &gBrushes;
    c.clone_source = &clone_source;  // what the clone-source command sets
    c.main_drawing_picture = &main_drawing_picture;
    c.main_drawing_buffer = &main_drawing_buffer_picture;
    c.main_buffer = &canvas::main_buffer;
    c.main_drawing_mask = &main_drawing_mask;
    c.main_drawing_undo = &main_drawing_undo;
    c.BSR = &gBSR;
    c.bdef = &bdef;
    c.built_bdef = &gBuiltBdef;
    // The liquid-ink layers' scratch rows, which the ink deposit uses while a stroke paints.
    c.gRowVal1 = reinterpret_cast<void**>(&liquid_ink_layer::gRowVal1);
    c.gScanBuf = reinterpret_cast<void**>(&liquid_ink_layer::gScanBuf);
    c.gSoftenBuf = reinterpret_cast<void**>(&liquid_ink_layer::gSoftenBuf);
    c.gSoftenBufSize = &liquid_ink_layer::gSoftenBufSize;
    c.replaying_stroke = &replaying_stroke;
    c.vpower = &vpower;
    c.vscale = &vscale;

    LumivarGlobalFunctions f{};
    fill_compositing_host_functions(f);
    f.zvtTouchCanvas = touch_canvas;
    f.zvtGetPictureSize = picture_size;
    fill_picture_access_host_functions(f);
    f.load_pixel_layer = load_pixel_layer;
    f.load_pixel = load_pixel;
    f.load_averaged_pixel = load_averaged_pixel;
    f.load_averaged_pixel_depth = load_averaged_pixel_depth;
    f.load_averaged_pixel_composited = load_averaged_pixel_composited;
    f.load_pixel_mask = load_mask_value;
    f.load_pixel_composited = load_pixel_composited;
    f.load_pixel_composited_below_floater = load_pixel_composited_below_floater;
    f.load_median_dye_pixel = dye_pixel;
    f.pixel_combine = combine_pixel;
    f.save_pixel_layer = save_pixel_layer;
    f.pb_get_tmap = tmap;
    f.pb_get_tmap_alpha = tmap_alpha;
    f.pb_get_tmap_composited = tmap_composited;
    f.pb_get_tmap_composited_below_floater = tmap_composited_below;
    f.pb_get_tmap_dd = tmap_depth;
    f.pb_get_cubic_tmap_alpha = tmap_cubic;
    f.pb_get_tmap_neighborhood = tmap_neighborhood;
    f.interpolate_neighborhood = neighborhood_blend;
    f.interpolate_neighborhoods = interpolate_neighborhoods;
    f.GetOrgX = org_x;
    f.GetOrgY = org_y;
    f.set_arrow_cursor = nothing;
    f.set_wait_cursor = nothing;
    f.SetFibrantGhost = Vexlo::Lumivar::Tools::SetFibrantGhost;
    f.GetMappedTiltHelper = Vexlo::Lumivar::Tools::GetMappedTiltHelper;
    f.inval_picture_rect = inval_rect;
    f.save_for_undo = save_doc_undo;
    f.save_floating_for_undo = save_layer_undo;
    f.done_with_undo = done_with_undo;
    f.add_clone_dest_cp = ::add_clone_dest_cp;
    // The engine tells the dab's destination; the cross shows where in the source it samples.
    f.clone_screen_update = [](Point p) {
        const Point source = map_clone_point(p);
        update_clone_marker(source.h, source.v);
    };
    f.get_draw_style_brush_value = [] { return SInt16(Vexlo::Lumivar::Tools::get_draw_style_brush_value()); };
    f.set_drawing_buffer = set_drawing_buffer_cb;
    f.get_methods_category = get_methods_category;
    f.wk_fraction = [](UInt16 fraction, bool cancel) { return wk_fraction(fraction, cancel); };
    // The Brush Creator's panels follow every rebuild of the dab, a control's on the property
    // bar too; its controller keeps quiet while a preview of its own is built.
    f.build_brush_notify_change = [] { call_operation("BLBrushController::currentBrushChanged"); };
    f.wk_start = [](unsigned char* title) { wk_start(title); };
    f.wk_done = wk_done;
    f.try_reuse_dab_from_current_variant = try_reuse_dab_from_current_variant;
    f.start_undo_stroke_start = start_undo_stroke_start;
    f.stop_alert = engine_stop_alert;
    f.printable_color_check = [](UInt32* colour) { printable_color_check(colour); };
    f.grain_get = grain_get;
    f.GetDirectionalGrain = GetDirectionalGrain;
    f.test_update_ramp = test_update_ramp;
    f.touch_tile = engine_touch_tile;
    f.touch_tile_part = engine_touch_tile_part;
    f.Lumivar_draw_picture = draw_picture_cb;
    install_mixer_brush_wells(f);
    f.RIP_memory_prep = memory_prep;
    f.finish_batch_draw = finish_batch_draw;
    f.output_point_update = output_point_update;
    f.get_drawing_mode = drawing_mode;
    f.get_paper_color = paper_color;
    f.get_selected_mask = selected_mask;
    f.get_mask_kind = mask_kind;
    f.get_mask_channel = [](mask_entry* m) { return m ? m->mask : nullptr; };
    f.get_mask_database = [](mask_entry* m) -> IPictureDatabase* {
        return m && m->mask ? m->mask->pixels.get() : nullptr;
    };
    // A layer's mask keeps its first value at its area's corner in the document, which a moved
    // or grown mask puts above or left of the document's corner or the layer's first pixel.
    f.get_mask_offset = [](mask_entry* m, picture* target, SInt16* dh, SInt16* dv) {
        *dh = *dv = 0;
        auto* mask = m && m->kind == kMaskLayerMask ? static_cast<layer_mask*>(m->mask) : nullptr;
        if (!mask || !target) return;
        const Rect full = mask->GetFullRect();
        const bool document = target == main_drawing_buffer;
        *dh = SInt16(full.left - (document ? 0 : target->origin_h));
        *dv = SInt16(full.top - (document ? 0 : target->origin_v));
    };
    f.depth_database_valid = depth_valid;
    f.get_digital_wet = get_digital_wet;
    f.set_digital_wet = set_digital_wet;
    f.get_canvas_rotation = [](picture* p) -> Fixed {
        canvas* doc = dynamic_cast<canvas*>(p);
        return doc ? doc->view_angle : 0;
    };
    f.picture_is_canvas = picture_is_canvas;
    f.get_picture_database = picture_plane;
    f.get_pattern = picture_pattern;
    f.get_undo_database = undo_database;
    f.get_undo_plane = undo_plane;
    f.get_layer_kind = [](picture* p) -> SInt16 { return p && p != main_drawing_buffer ? p->kind : 0; };
    BEInit(c, f);

    // The mixer pad's palette area, tool buttons and dropper.
    static const MixerPaletteHooks mixer{
        [] { update_void_dispatcher(kMixerAreaUpdateCategory, true); },
        [](UInt16 tool) { update_short_dispatcher(kMixerToolsUpdateCategory, short(tool), true); },
        [] { FlushEvents(keyDownMask | autoKeyMask, 0); },
        [](UInt32 rgb) {
            // Before the colour picker is set up, the pick goes to the primary colour.
            if (!cur_rgb_color) make_primary_active(true);
            set_color_rgb(rgb & 0x00FFFFFF, true);
        },
        add_colors_to_set,
    };
    install_mixer_palette_hooks(&mixer);

    // Once: the brush's own build and change hooks, ahead of what was installed before.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        static BrushInstallHooks hooks;
        hooks = brush_install_hooks();
        hooks.build_brush = build_brush_now;
        // Only the settings the dab is built from: the others change nothing in it.
        hooks.pdef_modified = pdef_modified;
        if (!hooks.set_fg_bg_colors) hooks.set_fg_bg_colors = fg_bg;
        if (!hooks.record_current_variant) hooks.record_current_variant = rec_current_variant_complete;
        static void (*chained)(bool) = nullptr;
        chained = hooks.brush_changed;
        hooks.brush_changed = [](bool reset) {
            follow_brush(reset);
            if (chained) chained(reset);
        };
        // Choosing a variant is choosing to paint with it; the cloner keeps its own category.
        hooks.choose_brush_tool = [] {
            using namespace Vexlo::Lumivar::Tools;
            constexpr short kBrushTool = 1;
            if (CToolSelector::CurrentTool() != kBrushTool && CClonerTool::AllowToolChange())
                set_tool(kBrushTool);
        };
        install_brush_install_hooks(&hooks);
    }

    static StrokeServices strokes;
    strokes.selected_mask_type = mask_type_of;
    strokes.menu_update = menu_update;
    strokes.stop_alert = stroke_stop_alert;
    strokes.preserve_transparency = preserve_transparency;
    // Every stroke is recorded into the scripts being recorded.
    strokes.rec_stroke_start = Vexlo::Lumivar::Tools::rec_stroke_start;
    strokes.rec_point = Vexlo::Lumivar::Tools::rec_point;
    strokes.rec_stroke_end = Vexlo::Lumivar::Tools::rec_stroke_end;
    install_stroke_services(&strokes);
    static Vexlo::Lumivar::Tools::BrushToolServices tool;
    tool.standard_build_test = tool_build_test;
    tool.stop_alrt = tool_stop_alrt;
    tool.stop_alert = stroke_stop_alert;
    tool.caution_alert = caution_cancel_alert;
    tool.open_nozzle = [] { call_operation("structured_clone_open"); };
    tool.set_painting_cursor = set_painting_cursor;
    // The Layers panel's thumbnails wait for the stroke's end.
    tool.suspend_layer_updates = [] { Layers::getInstance()->SuspendUpdates(); };
    tool.resume_layer_updates = [] { Layers::getInstance()->ResumeUpdates(); };
    tool.brush_ghost_preferred = [] { return prefs.brush_ghost != 0; };
    tool.enhanced_ghost_preferred = [] { return prefs.enhanced_ghost != 0; };
    // A dynamic layer is asked about in its own question, which can be told not to ask again.
    tool.commit_to_floater_dialog = [](cruiser* window) {
        if (window && window->kind == kCruiserPlugin)
            commit_to_floater_dialog(window);
        else
            commit_layer_asking(window);
    };
    // Command-Option drag: the size follows the circle from the press to the pointer.
    tool.brush_size_change = [](const DocEvent& event) {
        if (event.window) brush_size_change(GetWindowPort(event.window), Point(event.winPoint));
    };
    Vexlo::Lumivar::Tools::install_brush_tool_services(&tool);

    gApplicationRsrcId = brush_resource_file();
    if (!BrushEngine_brush_init(*RIP_instance())) return false;
    if (variant_index <= 0) starting_brush(bdef);
    install_color_road();
    if (cur_rgb_color) set_brush_colors(fore_rgb_color, back_rgb_color);
    build_current_variant(false);
    return true;
}
