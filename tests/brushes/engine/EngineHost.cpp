/*
 * Plays the application around the brush engine, so that tests can run the engine without the real
 * program. bind() points a context record at the fields of an EngineTestHost and a function record
 * at the callbacks here, then hands both to BEInit. The callbacks get no host argument, so they
 * find their host through the static pointer current. They answer from fields a test sets
 * beforehand, and many also count or store what the engine asked. A host must therefore be bound
 * before the engine calls back, and must stay alive and in place while the engine uses its fields.
 */
#include "tests/brushes/engine/EngineHost.h"

#include "brushes/computed/CBrush.h"
#include "brushes/engine/CompositingHostFunctions.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/wet/DigitalWet.h"
#include "document/undo/UndoOpen.h"
#include "LumivarRIPLib/Source/RIPCalls.h"

// Null until bind() runs and again once the bound host is destroyed. H() dereferences it
// unchecked, so no callback may run outside that span.
EngineTestHost* EngineTestHost::current = nullptr;

namespace {

EngineTestHost& H() { return *EngineTestHost::current; }

// Both sizes are written even when the answer is an error. One non-zero side is enough for
// success: 0 x 5 with a picture returns 0, while 0 x 0 or a null picture returns -1.
SInt16 host_picture_size(picture* pic, SInt16* height, SInt16* width) {
    *height = H().picture_height;
    *width = H().picture_width;
    return pic && (*height || *width) ? 0 : -1;
}
// Mode and shift are filled in even with the pattern off; the result alone says whether one is
// active.
bool host_get_pattern(picture*, SInt16* mode, SInt16* shift) {
    *mode = H().pattern_mode;
    *shift = H().pattern_shift;
    return H().pattern_on;
}
Fixed host_canvas_rotation(picture*) { return H().canvas_rotation; }
bool host_is_canvas(picture*) { return H().source_is_canvas; }
SInt16 host_org_x(cruiser*) { return H().org_h; }
SInt16 host_org_y(cruiser*) { return H().org_v; }
// Shared by the pixel loads that answer sampled_pixel. The callbacks without a layer argument pass
// a negative number as plane, -1 for the plain load down to -5 for the mask load, so that a test
// can tell from the record which callback the engine chose. Loads without a radius record 0.
UInt32 host_load(SInt16 plane, SInt16 h, SInt16 v, SInt32 radius) {
    H().loads.push_back({plane, h, v, radius});
    return H().sampled_pixel;
}
UInt32 host_load_pixel_layer(picture*, PictureLayerType plane, SInt16 h, SInt16 v) {
    return host_load(plane, h, v, 0);
}
UInt32 host_load_pixel(picture*, SInt16 h, SInt16 v) { return host_load(-1, h, v, 0); }
UInt32 host_load_averaged(picture*, SInt16 h, SInt16 v, SInt32 r) { return host_load(-2, h, v, r); }
UInt32 host_load_averaged_composited(canvas*, SInt16 h, SInt16 v, SInt32 r) {
    return host_load(-3, h, v, r);
}
UInt32 host_load_composited(canvas*, SInt16 h, SInt16 v) { return host_load(-4, h, v, 0); }
// Stores its own record instead of going through host_load, because it must answer median_pixel.
// The plane is the real layer number, as in host_load_pixel_layer.
UInt32 host_load_median(picture*, PictureLayerType plane, SInt16 h, SInt16 v, SInt32 r) {
    H().loads.push_back({plane, h, v, r});
    return H().median_pixel;
}
UInt32 host_load_mask(picture*, user_mask*, SInt16 h, SInt16 v) { return host_load(-5, h, v, 0); }
void host_printable_color_check(UInt32*) { ++H().printable_checks; }
void host_touch_canvas() { ++H().canvas_touches; }
// The bounds are those of the databases array. Planes outside 0 to 4 give null, which
// host_picture_row turns into an error.
IPictureDatabase* host_database(picture*, SInt16 plane) {
    return plane >= 0 && plane < 5 ? H().databases[plane] : nullptr;
}
// The pointer is handed out whether or not saving is on; the result carries the saving flag
// separately.
bool host_undo_database(picture*, IPictureDatabase** undo) {
    *undo = H().undo_database;
    return H().undo_saving;
}
bool host_touch_tile(IPictureDatabase* db, SInt16 col, SInt16 row, bool save,
                     IPictureDatabase* undo) {
    // The program makes a tile that is not saved real and dirty; a saved one, as here, goes
    // into the open record's copy.
    if (!H().program_touch) H().touches.push_back({db, col, row, save});
    // With program_touch off the && stops before touch_tile: the request is only recorded and the
    // answer is false.
    if (!save) return H().program_touch && touch_tile(db, col, row, false) != 0;
    // Without a usable undo record there is nowhere to save the tile, so the request counts as
    // met.
    if (!undo || !undo->IsValid()) return true;
    return !db->TouchTile(undo, col, row);
}
// Has no save argument, so it records the touch as a saving one. The rectangle is passed on to
// TouchTileBlocks but is not part of the record.
bool host_touch_tile_part(IPictureDatabase* db, SInt16 col, SInt16 row, IPictureDatabase* undo,
                          const Rect* part) {
    if (!H().program_touch) H().touches.push_back({db, col, row, true});
    if (!undo || !undo->IsValid()) return true;
    return !db->TouchTileBlocks(undo, col, row, *part);
}
// Stores a copy of the rectangle, so the list keeps its value if the engine reuses the variable.
void host_output_point_update(Rect* changed, SInt16, bool) { H().dab_rects.push_back(*changed); }
void host_start_undo_stroke_start() { ++H().undo_starts; }
void host_finish_batch_draw() { ++H().batch_flushes; }
void host_invalidate_mixer_wells() { ++H().mixer_invalidations; }
bool host_directional_grain() { return H().directional_grain; }
void host_inval_picture_rect(canvas*, Rect*) {}
SInt16 host_drawing_mode(picture*) { return H().drawing_mode; }
UInt32 host_paper_color(picture*) { return H().paper_color; }
mask_entry* host_selected_mask(canvas*) { return H().selected_mask; }
SInt16 host_mask_kind(mask_entry*) { return H().mask_kind; }
bool host_depth_valid(picture*) { return H().depth_valid; }
DigitalWet* host_get_digital_wet(picture*) { return H().digital_wet; }
// The pointer set last is the one the host's destructor deletes.
void host_set_digital_wet(picture*, DigitalWet* wet) { H().digital_wet = wet; }
void host_stop_alert(SInt16 number) { H().alerts.push_back(number); }
void host_try_reuse_dab() { ++H().captured_dab_reloads; }
void host_build_brush_notify_change() { ++H().brush_changes; }
void host_set_wait_cursor() { ++H().wait_cursors; }
void host_set_arrow_cursor() { ++H().arrow_cursors; }
void host_wk_start(unsigned char*) { ++H().progress_starts; }
void host_wk_done() { ++H().progress_dones; }
// The report just stored has index size - 1. With abort_at_report at 2 the third report answers
// true; the default of -1 matches no index. The cast to int keeps the comparison signed.
bool host_wk_fraction(UInt16 fraction, bool) {
    H().progress.push_back(fraction);
    return int(H().progress.size()) - 1 == H().abort_at_report;
}
bool host_memory_prep(UInt64 bytes) {
    H().memory_preps.push_back(bytes);
    return H().memory_prep_answer;
}
// The grain is a ramp that ignores row and column: a count of 4 gives 0, 1, 2, 3, and values start
// again at 0 after 255.
void host_grain_get(SInt16 row, SInt16 column, SInt16 count, UInt8* out) {
    H().grain_fetches.push_back({row, column, count});
    for (SInt16 i = 0; i < count; ++i) out[i] = UInt8(i);
}
void host_add_clone_dest_cp(Point p) { H().clone_dest_points.push_back(p); }
// Plane 5 is the selection under the picture: the host's selection row, words of mask bytes.
SInt16 host_picture_row(picture* p, PictureLayerType plane, SInt16 row, SInt16 column, SInt16 count,
                        UInt32* out) {
    // Checked before the plane, so an empty request fails for the selection as well.
    if (!out || count <= 0) return -1;
    if (plane == 5) {
        // The mask byte goes into the top eight bits of each word: 255 becomes 0xFF000000.
        // Widening to UInt32 first keeps the shift out of the sign bit of an int.
        for (SInt16 i = 0; i < count; ++i) out[i] = UInt32(H().selection_byte) << 24;
        return 0;
    }
    // Asks through the engine's function record rather than calling host_database, so a test that
    // replaces that callback also changes where the rows come from.
    IPictureDatabase* db = glbFunc.get_picture_database ? glbFunc.get_picture_database(p, plane) : nullptr;
    if (!db) return -1;
    RIP_pb_get(db, row, column, count, out);
    return 0;
}
IPictureDatabase* host_mask_database(mask_entry*) { return H().mask_database; }

}  // namespace

// The two records are locals, but the pointers in them lead to members of this object. Copying a
// bound host does not rebind the engine, which goes on using the original's fields.
void EngineTestHost::bind() {
    current = this;
    LumivarGlobalContext c{};
    c.color_set_handle = &color_set_handle;
    // Many 16-bit globals share the shorts array. The indices must agree with the accessors in the
    // header, such as shorts[30] behind n_rad_steps(), and slots not bound here are free for tests
    // to use as marker addresses.
    c.n_colors_in_set = &shorts[3];
    c.clone_src = clone_src;
    c.clone_dest = clone_dest;
    c.clone_awaiting = &shorts[6];
    c.clone_delta_h = &shorts[7];
    c.clone_delta_v = &shorts[8];
    c.clone_org_h = clone_points[0];
    c.clone_org_v = clone_points[1];
    c.clone_dest_h = clone_points[2];
    c.clone_dest_v = clone_points[3];
    c.master_clone_delta_h = &shorts[13];
    c.master_clone_delta_v = &shorts[14];
    c.clone_cnt = &shorts[15];
    c.clone_max = &shorts[16];
    c.clone_following = &clone_following;
    c.grain_x_offset = &shorts[18];
    c.grain_y_offset = &shorts[19];
    c.grain_ncols = &shorts[20];
    c.grain_nrows = &shorts[21];
    c.grain_x_ncols = &shorts[22];
    c.grain_row_org = &shorts[23];
    c.grain_col_org = &shorts[24];
    c.gGrainMin = &shorts[25];
    c.gGrainMax = &shorts[26];
    c.gGrainMedian = &shorts[27];
    c.penpic_nrows = &shorts[28];
    c.penpic_ncols = &shorts[29];
    c.n_rad_steps = &shorts[30];
    c.n_ang_steps = &shorts[31];
    c.n_squeeze_steps = &shorts[32];
    c.clone_buf_height = &shorts[33];
    c.clone_buf_width = &shorts[34];
    c.wellbuf_rect = &wellbuf_rect;
    c.fore_hsv_color = &fore_hsv_color;
    c.fore_rgb_color = &fore_rgb_color;
    c.back_rgb_color = &back_rgb_color;
    c.nvector = &shorts[39];
    c.draw_extents_timestamp = &draw_extents_timestamp;
    c.main_rsrcid = &shorts[42];
    c.application_rsrcid = &shorts[43];
    c.preserve_transparency = &preserve_transparency;
    c.pick_up_underlying_color = &pick_up_underlying;
    c.cur_radius = &cur_radius;
    c.last_dab_color = &last_dab_color;
    c.stroke_direc = &stroke_direc;
    c.sample_ramp = &sample_ramp;
    c.standard_colormodifyproc = &standard_colormodifyproc;
    c.colormodifyproc = &colormodifyproc;
    c.storeproc = &storeproc;
    c.fBrushGlobals = &fBrushGlobals;
    c.pen_vector = &pen_vector;
    c.grain_body = &grain_body;
    c.fBrushes = &fBrushes;
    c.clone_source = &clone_source;
    c.main_drawing_picture = &main_drawing_picture;
    c.main_drawing_buffer = &main_drawing_buffer;
    c.main_buffer = &main_buffer;
    c.main_drawing_mask = &main_drawing_mask;
    c.main_drawing_undo = &main_drawing_undo;
    // The destructor compares this address to find out whether the engine's record still belongs
    // to this host.
    c.BSR = &BSR;
    c.bdef = &bdef;
    c.built_bdef = &built_bdef;
    c.gRowVal1 = &liquid_ink[0];
    c.gScanBuf = &liquid_ink[1];
    c.gSoftenBuf = &liquid_ink[2];
    c.gSoftenBufSize = &soften_size;
    c.replaying_stroke = &replaying_stroke;
    c.vpower = &vpower;
    c.vscale = &vscale;

    LumivarGlobalFunctions f{};
    // Runs before the assignments below, so that wherever both set the same entry the host's
    // callback wins.
    fill_compositing_host_functions(f);
    f.zvtGetPictureSize = host_picture_size;
    f.zvtGetPictureRow = host_picture_row;
    f.get_mask_database = host_mask_database;
    f.inval_picture_rect = host_inval_picture_rect;
    f.start_undo_stroke_start = host_start_undo_stroke_start;
    f.GetDirectionalGrain = host_directional_grain;
    f.InvalidateMixerWells = host_invalidate_mixer_wells;
    f.finish_batch_draw = host_finish_batch_draw;
    f.output_point_update = host_output_point_update;
    f.get_drawing_mode = host_drawing_mode;
    f.get_paper_color = host_paper_color;
    f.get_selected_mask = host_selected_mask;
    f.get_mask_kind = host_mask_kind;
    f.depth_database_valid = host_depth_valid;
    f.get_digital_wet = host_get_digital_wet;
    f.set_digital_wet = host_set_digital_wet;
    f.stop_alert = host_stop_alert;
    f.try_reuse_dab_from_current_variant = host_try_reuse_dab;
    f.build_brush_notify_change = host_build_brush_notify_change;
    f.set_wait_cursor = host_set_wait_cursor;
    f.set_arrow_cursor = host_set_arrow_cursor;
    f.wk_start = host_wk_start;
    f.wk_done = host_wk_done;
    f.wk_fraction = host_wk_fraction;
    f.RIP_memory_prep = host_memory_prep;
    f.GetOrgX = host_org_x;
    f.GetOrgY = host_org_y;
    f.grain_get = host_grain_get;
    f.add_clone_dest_cp = host_add_clone_dest_cp;
    f.get_pattern = host_get_pattern;
    f.get_canvas_rotation = host_canvas_rotation;
    f.picture_is_canvas = host_is_canvas;
    f.load_pixel_layer = host_load_pixel_layer;
    f.load_pixel = host_load_pixel;
    f.load_averaged_pixel = host_load_averaged;
    f.load_averaged_pixel_composited = host_load_averaged_composited;
    f.load_pixel_composited = host_load_composited;
    f.load_median_dye_pixel = host_load_median;
    f.load_pixel_mask = host_load_mask;
    f.printable_color_check = host_printable_color_check;
    f.zvtTouchCanvas = host_touch_canvas;
    f.get_picture_database = host_database;
    f.get_undo_database = host_undo_database;
    f.touch_tile = host_touch_tile;
    f.touch_tile_part = host_touch_tile_part;
    // Comes last, when both records are complete.
    BEInit(c, f);
}

// The host owns what these fields point at when it dies, so a test must not delete the objects
// itself or leave a pointer to a local in them.
EngineTestHost::~EngineTestHost() {
    delete digital_wet;
    if (fBrushes) {
        // Expects an array of kCBrushTypeCount entries from new[]; entries that were not created
        // may be null, as delete ignores those.
        for (int i = 0; i < kCBrushTypeCount; ++i) delete fBrushes[i];
        delete[] fBrushes;
    }
    delete fBrushGlobals;
    // If a newer host has been bound in the meantime, current is that host's and stays.
    if (current == this) current = nullptr;
    // The engine keeps the records' pointers into this host for the whole process; a later
    // test that binds no host of its own must find them empty, not pointing at freed storage.
    if (glbLumivar.BSR == &BSR) {
        // Reached only while the record still points at this host's BSR; after a later bind() the
        // records hold another host's pointers and must survive.
        glbLumivar = {};
        glbFunc = {};
        pBSR = nullptr;
    }
}

void run_stroke(const std::vector<BrushSavePnt>& points, StrokeParams& params,
                StructuredCloneParams& clone) {
    // Three points make one first-point call, two next-point calls and one end. An empty list
    // makes the end call alone.
    for (size_t i = 0; i < points.size(); ++i) {
        // The entries take a pointer to a point they may change, so each gets a copy and the
        // caller can run the same list again.
        BrushSavePnt p = points[i];
        if (i == 0)
            BrushEngine_brush_first_point(&p, params, clone, false);
        else
            BrushEngine_brush_next_point(&p, params, clone, false);
    }
    BrushEngine_brush_draw_end();
}
