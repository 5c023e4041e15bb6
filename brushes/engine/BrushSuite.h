// The brush suite: the table through which brush plug-ins reach the engine, and the record of
// the current brush settings they read. Both are a binary interface shared with plug-ins built
// on their own: the slot order, the record's layout and the error codes never change. The
// plug-ins are shared objects of this machine, so slots are pointer-sized and the record is in
// the machine's byte order.
#pragma once

#include <cstddef>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/output/PatternSymmetries.h"
#include "brushes/engine/pen/DabServices.h"

struct AddBrushData;

// The stroke loop's procedures a plug-in hands to track: a point (16.16 document position and
// the pen values) with the stroke's modifier keys, a point, the end.
typedef void (*TrackFirstPointProc)(BrushSavePnt* point, UInt16 modifiers);
typedef void (*TrackNextPointProc)(BrushSavePnt* point);
typedef void (*TrackEndProc)();

#pragma pack(push, 2)
struct BrushParams {
    UInt32 cur_color;
    UInt32 bkg_color;
    UInt32 paper_color;
    SInt32 grain;
    SInt16 mask_mode;
    SInt32 opacity;
    UInt8 diffuse_marker;
    UInt8 clone_sample;
    UInt8 random_clone_lookup;
    UInt8 pad25;  // never written
    SInt32 radius_log, base_angle, thinness;
    UInt16 profile;
    UInt8 clone_type, clone_flags;
    SInt32 delta_angle, min_angle, factor, rand_rad, speckle_scale, scale_size;
    UInt16 behavior_flags;
    SInt32 advance, min_advance, jitter, h_jitter, s_jitter, v_jitter;
    SInt8 radius_animator, jitter_animator, grain_animator, graduation_animator, opacity_animator,
        angle_animator, bleed_animator, resat_animator, rank1_animator, rank2_animator,
        rank3_animator;
    UInt8 pad103;  // never written
    SInt16 clone_jitter_amount, clone_jitter_time_threshold, njitter;
    UInt16 resat, bleed;
    UInt8 pressure_radius, wet;
    SInt32 wet_fringe;
    SInt16 post_diffuse, tapering_resat;
    SInt32 contact_angle, bristle_scale, turn;
    SInt16 stroke_type;
};
#pragma pack(pop)
static_assert(sizeof(BrushParams) == 138);
static_assert(offsetof(BrushParams, radius_log) == 26 && offsetof(BrushParams, profile) == 38 &&
              offsetof(BrushParams, behavior_flags) == 66 && offsetof(BrushParams, radius_animator) == 92 &&
              offsetof(BrushParams, clone_jitter_amount) == 104 && offsetof(BrushParams, resat) == 110 &&
              offsetof(BrushParams, wet_fringe) == 116 && offsetof(BrushParams, stroke_type) == 136);

SInt32 zvtGetBrushParams(BrushParams* params);
SInt32 zvtGetPictureUpdateProc(BrushUpdateProc* proc);
SInt32 zvtSetPictureUpdateProc(BrushUpdateProc proc);

// The 16.16 a plug-in sees of a setting: rounded half up and held to the 32-bit range.
SInt32 brush_param_fixed(float value);

// The 35 slots in their fixed order; the host fills add_brush, track and zvtSetBrushEnables.
struct AIBrushSuite {
    SInt32 (*add_brush)(void* plugin_ref, const AddBrushData* data);
    decltype(&::get_vector_proc) get_vector_proc;
    decltype(&::set_vector_proc) set_vector_proc;
    decltype(&::get_store_proc) get_store_proc;
    decltype(&::set_store_proc) set_store_proc;
    decltype(&::get_color_modify_proc) get_color_modify_proc;
    decltype(&::set_color_modify_proc) set_color_modify_proc;
    decltype(&::get_loc_modify_proc) get_loc_modify_proc;
    decltype(&::set_loc_modify_proc) set_loc_modify_proc;
    decltype(&::get_general_procs) get_general_procs;
    decltype(&::set_general_procs) set_general_procs;
    decltype(&::get_pen_rect) get_pen_rect;
    decltype(&::set_wet_undo_context) set_wet_undo_context;
    decltype(&::get_clone_info) get_clone_info;
    decltype(&::get_brush_buffers) get_brush_buffers;
    decltype(&::brush_get_grain) brush_get_grain;
    decltype(&::get_brush_radius) get_brush_radius;
    decltype(&::get_stroke_direction) get_stroke_direction;
    void (*clone_screen_update)(Point);
    decltype(&::update_grain_offsets) update_grain_offsets;
    decltype(&::update_clone_offsets) update_clone_offsets;
    decltype(&::for_all_pen_spans) for_all_pen_spans;
    decltype(&::animation_start) animation_start;
    decltype(&::get_animation_fraction) get_animation_fraction;
    decltype(&::well_init) well_init;
    decltype(&::well_preproc) well_preproc;
    decltype(&::well_postproc) well_postproc;
    decltype(&::clone_sample_color) clone_sample_color;
    decltype(&::enumerate_pattern_symmetries) enumerate_pattern_symmetries;
    decltype(&::enumerate_pattern_symmetries_fixed) enumerate_pattern_symmetries_fixed;
    SInt32 (*track)(const void* event, void* document, TrackFirstPointProc first, TrackNextPointProc next,
                    TrackEndProc end);
    decltype(&::zvtGetBrushParams) zvtGetBrushParams;
    SInt32 (*zvtSetBrushEnables)(void* brush, SInt32 enables);
    decltype(&::zvtGetPictureUpdateProc) zvtGetPictureUpdateProc;
    decltype(&::zvtSetPictureUpdateProc) zvtSetPictureUpdateProc;
};
static_assert(sizeof(AIBrushSuite) == 35 * sizeof(void*));

// Writes the engine's 32 slots; the host's three stay as they are.
void BrushEngine_zvtBrushInit(AIBrushSuite* suite);
