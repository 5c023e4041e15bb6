// The store, tile, vector and warp procedures that the method table installs. Each keeps the
// signature of its slot; the do-nothing ones are what a slot holds when a method paints nothing.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

#define LUMIVAR_STORE_PROC(name) \
    void name(pen_header* pen, Point origin, SInt32* location, picture* pic, BrushStateRec* state);
#define LUMIVAR_TILE_PROC(name) \
    void name(pen_header* pen, Point origin, tileinfo* tile, picture* pic, BrushStateRec* state);
#define LUMIVAR_VECTOR_PROC(name) void name(VectorBrushMessage* message, BrushStateRec* state);

// The procedures that paint (each in the file of its family), then those whose pixel work is
// still to come and whose bodies leave the picture alone.
#define LUMIVAR_PAINTING_STORE_PROCS(X) \
    X(pen_store) X(digital_wet_store) X(wet_store) X(pen_mask_store) X(dirgrain_store) X(eraser_store) X(clone_store) \
        X(pen_depth_store) X(clone_depth_store) X(drop_store) X(drop_depth_store) X(comb_store) \
        X(clone_comb_store) X(random_store)
#define LUMIVAR_PENDING_STORE_PROCS(X)
#define LUMIVAR_PAINTING_TILE_PROCS(X) \
    X(regular_tile) X(grain_tile) X(grain_digital_wet_tile) X(grain_wet_tile) \
        X(regular_mask_tile) X(grain_mask_tile) X(eraser_tile) X(regular_clone_tile) \
        X(grain_clone_tile) X(drop_clone_tile) X(regular_clone_depth_tile)
#define LUMIVAR_PENDING_TILE_PROCS(X)
#define LUMIVAR_PAINTING_VECTOR_PROCS(X)                                                         \
    X(flat_overwrite) X(pen_opacity) X(grain_flat_opacity) X(grain_pen_opacity)                 \
    X(grain_threshold_overwrite) X(grain_bandpass_opacity) X(pen_subtractive)                   \
    X(grain_pen_subtractive) X(grain_bandpass_subtractive) X(bandpass_subtractive)              \
    X(grain_threshold_subtractive) X(pen_remove_density) X(pen_increase_density)                \
    X(grain_wet_subtractive) X(wet_remove_density) X(wet_subtractive)                           \
    X(grain_digital_wet_subtractive) X(digital_wet_remove_density)                              \
    X(digital_wet_diffuse_subtractive) X(grain_marker_opacity) X(pen_mask) X(mask_eraser)        \
    X(flat_mask_overwrite) X(grain_pen_opacity_mask) X(grain_bandpass_opacity_mask)             \
    X(grain_threshold_overwrite_mask) X(pen_zbuf_mask) X(pen_subtractive_mask)                  \
    X(grain_pen_subtractive_mask) X(bandpass_subtractive_mask)                                  \
    X(grain_bandpass_subtractive_mask) X(grain_threshold_subtractive_mask) X(grain_colorize)     \
    X(mask_colorize) X(pen_eraser) X(vp_pen_limit) X(clone_flat_overwrite)          \
    X(clone_pen_opacity) X(grain_clone_opacity) X(grain_clone_bandpass_opacity) X(affine_warpproc) X(bilinear_warpproc) \
    X(perspective_warpproc) X(vp_vector) X(vp_pen) X(vp_pen_grain) X(vp_clone) X(vp_weaving)
#define LUMIVAR_PENDING_VECTOR_PROCS(X)
#define LUMIVAR_STORE_PROCS(X) LUMIVAR_PAINTING_STORE_PROCS(X) LUMIVAR_PENDING_STORE_PROCS(X)
#define LUMIVAR_TILE_PROCS(X) LUMIVAR_PAINTING_TILE_PROCS(X) LUMIVAR_PENDING_TILE_PROCS(X)
#define LUMIVAR_VECTOR_PROCS(X) LUMIVAR_PAINTING_VECTOR_PROCS(X) LUMIVAR_PENDING_VECTOR_PROCS(X)

LUMIVAR_STORE_PROCS(LUMIVAR_STORE_PROC)
LUMIVAR_TILE_PROCS(LUMIVAR_TILE_PROC)
LUMIVAR_VECTOR_PROCS(LUMIVAR_VECTOR_PROC)

// Paint nothing: what a slot holds when its method has nothing to do there, or is unknown.
LUMIVAR_STORE_PROC(store_nop)
LUMIVAR_TILE_PROC(tile_nop)
LUMIVAR_VECTOR_PROC(vector_nop)
