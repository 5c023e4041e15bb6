/*
 * Gives brush plug-ins their view of the engine: a function table, a snapshot of the current
 * brush, and a way to read or replace the picture update callback. BrushEngine_zvtBrushInit fills
 * the engine's slots in a suite the caller owns, and a plug-in then calls through them. One slot
 * leads to zvtGetBrushParams, which copies from two places: the running state in pBSR, and the
 * brush definition, whose float settings brush_param_fixed turns into 16.16. The update callback
 * is one shared variable, so a replacement stays until the next write.
 */
#include "brushes/engine/BrushSuite.h"

#include <algorithm>
#include <cmath>

#include "brushes/BrushDefinition.h"

SInt32 brush_param_fixed(float value) {
    // The product is formed in double so that the range tests see the true value before narrowing:
    // 0.25 gives 16384.5, truncated to 16384, while 32768.0 gives 2147483648, one too many for
    // SInt32, and is held at 0x7FFFFFFF.
    const double v = std::trunc(double(value) * 65536.0 + 0.5);
    // A setting out of range (or not a number) must not make the conversion undefined.
    if (!(v > -2147483648.0)) return v != v ? 0 : SInt32(0x80000000u);
    if (v > 2147483647.0) return 0x7FFFFFFF;
    return SInt32(v);
}

// Fills a snapshot in the caller's record; later changes to the brush do not reach it. A null
// pointer is refused before pBSR is read.
SInt32 zvtGetBrushParams(BrushParams* p) {
    if (!p) return kBrushParamErr;
    const BrushDefinition& b = engine_bdef();
    const BrushStateRec& s = *pBSR;
    p->cur_color = s.cur_color;
    p->bkg_color = s.bkg_color;
    p->paper_color = s.paper_color;
    p->grain = s.grain;
    p->mask_mode = s.mask_mode;
    p->opacity = s.opacity;
    p->diffuse_marker = s.diffuse_marker;
    p->clone_sample = b.clone_sample ? 1 : 0;
    p->random_clone_lookup = s.random_clone_lookup;
    // Float settings have to be converted: a plain assignment to these integer fields would
    // compile and drop the fraction, so a thinness of 0.5 would arrive as 0 instead of 32768.
    p->radius_log = brush_param_fixed(b.radius_log);
    p->base_angle = brush_param_fixed(b.base_angle);
    p->thinness = brush_param_fixed(b.thinness);
    p->profile = UInt16(b.profile);
    p->clone_type = b.clone_type;
    p->clone_flags = b.clone_flags;
    p->delta_angle = brush_param_fixed(b.delta_angle);
    p->min_angle = brush_param_fixed(b.min_angle);
    p->factor = brush_param_fixed(b.factor);
    p->rand_rad = brush_param_fixed(b.rand_rad);
    p->speckle_scale = brush_param_fixed(b.speckle_scale);
    p->scale_size = brush_param_fixed(b.scale_size);
    p->behavior_flags = UInt16(b.behavior_flags);
    p->advance = brush_param_fixed(b.advance);
    p->min_advance = brush_param_fixed(b.min_advance);
    p->jitter = brush_param_fixed(b.jitter);
    p->h_jitter = brush_param_fixed(b.h_jitter);
    p->s_jitter = brush_param_fixed(b.s_jitter);
    p->v_jitter = brush_param_fixed(b.v_jitter);
    p->radius_animator = b.radius_animator;
    p->jitter_animator = b.jitter_animator;
    p->grain_animator = b.grain_animator;
    p->graduation_animator = b.graduation_animator;
    p->opacity_animator = b.opacity_animator;
    p->angle_animator = b.angle_animator;
    p->bleed_animator = b.bleed_animator;
    p->resat_animator = b.resat_animator;
    p->rank1_animator = b.rank1_animator;
    p->rank2_animator = b.rank2_animator;
    p->rank3_animator = b.rank3_animator;
    p->clone_jitter_amount = b.clone_jitter_amount;
    p->clone_jitter_time_threshold = b.clone_jitter_time_threshold;
    p->njitter = b.njitter;
    // Held to 16 bits: a resaturation above 1 or a bleed below 0 would otherwise wrap.
    if (!(b.resat > 0))
        p->resat = 0xFFFF;
    else
        p->resat = UInt16(std::clamp<SInt32>(brush_param_fixed(1.0f - b.resat), 0, 0xFFFF));
    // Unlike resat above, which goes over as 1 - resat (0.25 becomes 49152), bleed keeps its
    // sense: 0.5 becomes 32768. From 1 upward it is 0xFFFF, since 1.0 in 16.16 needs a seventeenth
    // bit.
    if (b.bleed >= 1.0f)
        p->bleed = 0xFFFF;
    else
        p->bleed = UInt16(std::clamp<SInt32>(brush_param_fixed(b.bleed), 0, 0xFFFF));
    p->pressure_radius = b.pressure_radius ? 1 : 0;
    p->wet = b.wet ? 1 : 0;
    p->wet_fringe = brush_param_fixed(b.wet_fringe);
    p->post_diffuse = b.post_diffuse;
    p->tapering_resat = b.tapering_resat ? 1 : 0;
    p->contact_angle = brush_param_fixed(b.contact_angle);
    p->bristle_scale = brush_param_fixed(b.bristle_scale);
    p->turn = brush_param_fixed(b.turn);
    p->stroke_type = b.stroke_type;
    return kBrushNoErr;
}

// A null destination still counts as success here, unlike in zvtGetBrushParams.
SInt32 zvtGetPictureUpdateProc(BrushUpdateProc* proc) {
    if (proc) *proc = updateproc;
    return kBrushNoErr;
}

// Null is stored like any other pointer. The old callback is not returned, so a caller that means
// to put it back must fetch it first.
SInt32 zvtSetPictureUpdateProc(BrushUpdateProc proc) {
    updateproc = proc;
    return kBrushNoErr;
}

void BrushEngine_zvtBrushInit(AIBrushSuite* s) {
    if (!s) return;
    s->get_vector_proc = get_vector_proc;
    s->set_vector_proc = set_vector_proc;
    s->get_store_proc = get_store_proc;
    s->set_store_proc = set_store_proc;
    s->get_color_modify_proc = get_color_modify_proc;
    s->set_color_modify_proc = set_color_modify_proc;
    s->get_loc_modify_proc = get_loc_modify_proc;
    s->set_loc_modify_proc = set_loc_modify_proc;
    s->get_general_procs = get_general_procs;
    s->set_general_procs = set_general_procs;
    s->get_pen_rect = get_pen_rect;
    s->set_wet_undo_context = set_wet_undo_context;
    s->get_clone_info = get_clone_info;
    s->get_brush_buffers = get_brush_buffers;
    s->brush_get_grain = brush_get_grain;
    s->get_brush_radius = get_brush_radius;
    s->get_stroke_direction = get_stroke_direction;
    // Copied from a pointer held in glbFunc, so that must be set before this call; a later change
    // there is not seen through the suite.
    s->clone_screen_update = glbFunc.clone_screen_update;
    s->update_grain_offsets = update_grain_offsets;
    s->update_clone_offsets = update_clone_offsets;
    s->for_all_pen_spans = for_all_pen_spans;
    s->animation_start = animation_start;
    s->get_animation_fraction = get_animation_fraction;
    s->well_init = well_init;
    s->well_preproc = well_preproc;
    s->well_postproc = well_postproc;
    s->clone_sample_color = clone_sample_color;
    s->enumerate_pattern_symmetries = enumerate_pattern_symmetries;
    s->enumerate_pattern_symmetries_fixed = enumerate_pattern_symmetries_fixed;
    s->zvtGetBrushParams = zvtGetBrushParams;
    s->zvtGetPictureUpdateProc = zvtGetPictureUpdateProc;
    s->zvtSetPictureUpdateProc = zvtSetPictureUpdateProc;
}
