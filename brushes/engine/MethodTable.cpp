/*
 * Turns the current brush's method number into the procedures that paint it, and holds the
 * fixed-point, grain and sampling helpers those procedures share. set_pen_type drives the choice:
 * it clears the warp and depth vector slots, then fills the slots either for a selected mask or
 * for the picture, with erasers overriding the picture's choice last. The result lives in global
 * slots rather than a return value, so a slot that a branch leaves alone keeps its earlier
 * procedure. update_transform separately rebuilds the two global orientation matrices from the
 * brush's angle and thinness, and must run again when either changes.
 */
#include "brushes/engine/MethodTable.h"

#include <cmath>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/ColorRamp.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/PixelWells.h"

// Both start as the identity, since 0x10000 is 1.0 in 16.16, so a dab is neither turned nor
// thinned until update_transform runs.
SInt32 pdef_forwards[4] = {0x10000, 0, 0, 0x10000};
SInt32 pdef_backwards[4] = {0x10000, 0, 0, 0x10000};

namespace {

// The three procedures that have to match each other: the store, the tile and the vector are
// chosen as one set, so a mask store is not left beside a picture tile from the previous method.
struct Triple {
    BrushStoreProc store;
    BrushTileProc tile;
    BrushVectorProc vector;
};

// Replaces the store, tile and vector slots together and leaves the warp and depth slots alone;
// those have their own installers. Branches of install_method that write a slot directly call
// note_method_triple_installed themselves, to keep the same bookkeeping.
void install(const Triple& t) {
    note_method_triple_installed();
    *glbLumivar.storeproc = t.store;
    tileproc = t.tile;
    vectorproc = t.vector;
}

constexpr Triple kNothing = {store_nop, tile_nop, vector_nop};

// Asked at install time, so a change of the directional grain setting takes effect at the next
// set_pen_type and not in the middle of a method.
BrushStoreProc grain_store() { return glbFunc.GetDirectionalGrain() ? dirgrain_store : pen_store; }

bool same_drawing_target() {
    return *glbLumivar.main_drawing_picture == *glbLumivar.main_drawing_buffer;
}

// A plug-in method keeps what its plug-in installed; without one it paints nothing rather than
// run the previous method's procedures.
void install_plugin_method() {
    if (!plugin_procedures_installed()) install(kNothing);
}

// Folds the picture methods onto the mask procedures by how they treat grain and coverage: methods
// 4, 5 and 32 share one triple, and the cloners 11 and 14 become a plain mask pen and a grain
// bandpass. No warp or depth procedure is chosen here, so after set_pen_type's clearing warpproc
// and impastovectorproc stay null while a mask is selected.
void install_mask_method(SInt16 method) {
    switch (method) {
        case 1:
        case 13:
        case 29:
            return install({pen_mask_store, regular_mask_tile, flat_mask_overwrite});
        case 2:
        case 11:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 25:
        case 26:
        case 27:
        case 28:
        case 34:
            return install({pen_mask_store, regular_mask_tile, pen_mask});
        case 3:
            return install({pen_mask_store, regular_mask_tile, pen_subtractive_mask});
        case 4:
        case 5:
        case 32:
            return install({pen_mask_store, grain_mask_tile, grain_pen_opacity_mask});
        case 6:
            return install({pen_mask_store, grain_mask_tile, grain_pen_subtractive_mask});
        case 7:
        case 31:
            return install({pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask});
        case 8:
        case 12:
        case 14:
        case 30:
            return install({pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask});
        case 9:
            return install({pen_mask_store, grain_mask_tile, grain_bandpass_subtractive_mask});
        case 10:
            return install({pen_mask_store, regular_mask_tile, bandpass_subtractive_mask});
        case 15:
            return install({pen_mask_store, regular_mask_tile, mask_eraser});
        case 21:
            return install({pen_mask_store, grain_mask_tile, grain_threshold_subtractive_mask});
        case 22:
        // The wet methods keep their wet store and tile even with a mask selected, but their
        // vector step does nothing.
        case 23:
        case 24:
            return install({wet_store, grain_wet_tile, vector_nop});
        case 33:
            return install({pen_mask_store, regular_mask_tile, pen_zbuf_mask});
        case 35:
        case 36:
        case 37:
            return install({pen_store, grain_tile, vector_nop});
        default:
            // The markers and unknown methods have nothing to paint into a mask.
            if (method >= 100) return install_plugin_method();
            return install(kNothing);
    }
}

// Must run before install_method, whose drop methods replace impastostoreproc with their own. For
// a type outside 1 to 5 nothing is set, and impastovectorproc remains the null that set_pen_type
// gave it.
void install_depth(SInt16 type) {
    switch (type) {
        case 1:
        case 2:
            impastostoreproc = pen_depth_store;
            impastotileproc = use_pixel_well_depth() ? regular_clone_depth_tile : regular_tile;
            // Types 1 and 2 share the store and tile and differ just here; a pixel well for depth
            // overrides that difference.
            impastovectorproc = use_pixel_well_depth() ? vp_vector
                                : type == 1            ? vp_pen
                                                       : vp_pen_limit;
            break;
        case 3:
            impastostoreproc = pen_depth_store;
            impastotileproc = grain_tile;
            impastovectorproc = vp_pen_grain;
            break;
        case 4:
        case 5:
            impastostoreproc = clone_depth_store;
            impastotileproc = regular_clone_depth_tile;
            impastovectorproc = type == 4 ? vp_clone : vp_weaving;
            break;
        default:
            break;
    }
}

// A clone type outside 2 to 8 installs no warp, so warpproc keeps the null from set_pen_type. Type
// 5, for example, is affine.
void install_warp(UInt8 clone_type) {
    if (clone_type >= 2 && clone_type <= 6)
        warpproc = affine_warpproc;
    else if (clone_type == 7)
        warpproc = bilinear_warpproc;
    else if (clone_type == 8)
        warpproc = perspective_warpproc;
}

// Expects warpproc already cleared and the depth slots already chosen by install_depth. An early
// return for a plug-in stroke type leaves the store, tile and vector slots as the plug-in set
// them, though the depth slots have by then been installed.
void install_method(const BrushDefinition& b) {
    // A plug-in stroke type paints through the procedures its plug-in installed when locked.
    if (b.stroke_type >= 10 && plugin_procedures_installed()) return;
    // Methods 3, 4, 6, 7 and 9 onwards ignore this flag. Where it applies, the tile and vector
    // must switch to their clone forms together, and methods 5 and 8 also give up the directional
    // grain store.
    const bool well = b.pen_type >= 1 && b.pen_type <= 8 && use_pixel_well();
    switch (b.pen_type) {
        case 1:
            return install({pen_store, well ? regular_clone_tile : regular_tile,
                            well ? clone_flat_overwrite : flat_overwrite});
        case 2:
            return install({pen_store, well ? regular_clone_tile : regular_tile,
                            well ? clone_pen_opacity : pen_opacity});
        case 3:
            return install({pen_store, regular_tile, pen_subtractive});
        case 4:
            return install({grain_store(), grain_tile, grain_flat_opacity});
        case 5:
            return install({well ? pen_store : grain_store(), well ? grain_clone_tile : grain_tile,
                            well ? grain_clone_opacity : grain_pen_opacity});
        case 6:
            return install({grain_store(), grain_tile, grain_pen_subtractive});
        case 7:
            return install({grain_store(), grain_tile, grain_threshold_overwrite});
        case 8:
            return install({well ? pen_store : grain_store(), well ? grain_clone_tile : grain_tile,
                            well ? grain_clone_bandpass_opacity : grain_bandpass_opacity});
        case 9:
            return install({grain_store(), grain_tile, grain_bandpass_subtractive});
        case 10:
            return install({pen_store, regular_tile, bandpass_subtractive});
        case 11:
            install_warp(b.clone_type);
            return install({clone_store, regular_clone_tile, clone_pen_opacity});
        case 12:
            install_warp(b.clone_type);
            return install({clone_store, grain_clone_tile, grain_clone_opacity});
        case 13:
            install_warp(b.clone_type);
            return install({clone_store, regular_clone_tile, clone_flat_overwrite});
        case 14:
            install_warp(b.clone_type);
            return install({clone_store, grain_clone_tile, grain_clone_bandpass_opacity});
        case 15:
            // Erasing goes straight to the picture when the drawing buffer is the picture itself
            // or transparency is preserved; otherwise the method works through the mask
            // procedures.
            if (same_drawing_target() || *glbLumivar.preserve_transparency)
                return install({pen_store, regular_tile, pen_eraser});
            return install({pen_mask_store, regular_mask_tile, mask_eraser});
        case 16:
            // The table is built before the colorizing procedures go in, so it is ready when they
            // first run; method 34 does the same.
            build_mask_table();
            return install({pen_store, regular_tile, mask_colorize});
        case 17:
        case 25:
        case 26:
        case 27:
            // The drop stores smear the picture themselves; the run procedures stay as they were.
            note_method_triple_installed();
            *glbLumivar.storeproc = drop_store;
            // Overrides what install_depth chose a moment earlier, whatever the brush's depth
            // type.
            impastostoreproc = drop_depth_store;
            return;
        case 18:
            note_method_triple_installed();
            *glbLumivar.storeproc = clone_store;
            // vectorproc is not touched, and no warp is installed although the store is the
            // cloners' own.
            tileproc = drop_clone_tile;
            return;
        case 19:
            return install({pen_store, regular_tile, pen_remove_density});
        case 20:
            return install({pen_store, regular_tile, pen_increase_density});
        case 21:
            return install({grain_store(), grain_tile, grain_threshold_subtractive});
        case 22:
            return install({wet_store, grain_wet_tile, grain_wet_subtractive});
        case 23:
            return install({wet_store, grain_wet_tile, wet_remove_density});
        case 24:
            return install({wet_store, grain_wet_tile, wet_subtractive});
        case 28:
            return install({pen_mask_store, regular_mask_tile, pen_mask});
        case 29:
            return install({pen_mask_store, regular_mask_tile, flat_mask_overwrite});
        case 30:
            return install({pen_mask_store, grain_mask_tile, grain_bandpass_opacity_mask});
        case 31:
            return install({pen_mask_store, grain_mask_tile, grain_threshold_overwrite_mask});
        case 32:
            return install({pen_mask_store, grain_mask_tile, grain_pen_opacity_mask});
        case 33:
            return install({pen_mask_store, regular_mask_tile, pen_zbuf_mask});
        case 34:
            build_mask_table();
            return install({grain_store(), grain_tile, grain_colorize});
        case 35:
        case 38:
            return install(
                {digital_wet_store, grain_digital_wet_tile, grain_digital_wet_subtractive});
        case 36:
            return install({digital_wet_store, grain_digital_wet_tile, digital_wet_remove_density});
        case 37:
            return install(
                {digital_wet_store, grain_digital_wet_tile, digital_wet_diffuse_subtractive});
        case 39:
            return install({digital_wet_store, grain_digital_wet_tile, grain_marker_opacity});
        default:
            if (b.pen_type >= 100) return install_plugin_method();
            return install(kNothing);
    }
}

// With no document or no selected mask the brush paints the picture. A mask whose kind lies
// outside 1 to 4 counts as not selected, too.
bool mask_selected() {
    canvas* doc = *glbLumivar.main_buffer;
    if (!doc) return false;
    mask_entry* mask = glbFunc.get_selected_mask(doc);
    if (!mask) return false;
    SInt16 kind = glbFunc.get_mask_kind(mask);
    return kind >= 1 && kind <= 4;
}

// The % operator keeps the sign of the dividend, so a negative remainder is moved up by one size:
// -1 over 240 gives -1, then 239. A size of 0 or less answers 0 instead of dividing by it.
SInt32 wrap(SInt32 value, SInt16 size) {
    if (size <= 0) return 0;
    SInt32 r = value % size;
    return r < 0 ? r + size : r;
}

}  // namespace

// Truncation goes toward zero after the half is added, so 0.5 gives 32768 but -1.0 gives -65535.
SInt32 brush_fix(double x) {
    double v = std::trunc(x * 65536.0 + 0.5);
    // A NaN is unequal to itself. This test and the two range tests must precede the cast, because
    // converting a NaN or an out-of-range double to an integer is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return SInt32(0x80000000u);
    return SInt32(v);
}

// The order matters: clear, then depth, then method, then eraser, as later steps overwrite slots
// set by earlier ones.
void set_pen_type() {
    BrushDefinition& b = engine_bdef();
    warpproc = nullptr;
    impastovectorproc = nullptr;
    // Written back into the brush itself, and before the mask branch, so the flag is right for
    // mask strokes as well.
    b.wet = b.pen_type >= 22 && b.pen_type <= 24;
    if (mask_selected()) {
        install_mask_method(b.pen_type);
        return;
    }
    install_depth(b.z_drawing_type);
    install_method(b);
    // An eraser brush discards the method's triple, even a plug-in's, and drops the depth store
    // and vector.
    if (b.is_eraser()) {
        install({eraser_store, eraser_tile, vector_nop});
        impastostoreproc = nullptr;
        impastovectorproc = nullptr;
    }
}

void update_transform() {
    const BrushDefinition& b = engine_bdef();
    float s = std::sin(b.base_angle), c = std::cos(b.base_angle);
    float k = b.thinness;
    // A thinness of 0 from a file would divide by zero; the thinnest pen drawn is 0.01.
    if (std::fabs(k) < 0.01f) k = k < 0 ? -0.01f : 0.01f;
    // Forwards rotates and then divides the second row by the thinness; backwards is its exact
    // inverse before rounding. At angle 0 and thinness 0.5 forwards is 65536, 0, 0, 131072 and
    // backwards 65536, 0, 0, 32768. Change both together.
    pdef_forwards[0] = brush_fix(c);
    pdef_forwards[1] = brush_fix(-s);
    pdef_forwards[2] = brush_fix(s / k);
    pdef_forwards[3] = brush_fix(c / k);
    pdef_backwards[0] = brush_fix(c);
    pdef_backwards[1] = brush_fix(s * k);
    pdef_backwards[2] = brush_fix(-s);
    pdef_backwards[3] = brush_fix(c * k);
}

UInt8 grain_load_pixel(SInt16 x, SInt16 y) {
    SInt16 rows = *glbLumivar.grain_nrows, cols = *glbLumivar.grain_ncols;
    Handle body = *glbLumivar.grain_body;
    // Without a usable grain the answer is 255, which grain_effect leaves at 255 for any amount.
    if (rows <= 0 || cols <= 0 || !body || !*body) return 255;
    SInt32 row = wrap(y, rows), col = wrap(x, cols);
    // Positions wrap at grain_ncols, but rows lie grain_x_ncols bytes apart, so the two widths
    // must not be exchanged.
    return UInt8((*body)[row * SInt32(*glbLumivar.grain_x_ncols) + col]);
}

UInt8 penpic_get_tmap(UInt8** pic, SInt32 x, SInt32 y) {
    SInt32 ncols = *glbLumivar.penpic_ncols, nrows = *glbLumivar.penpic_nrows;
    if (ncols <= 0 || nrows <= 0 || !pic || !*pic) return 0;
    // Taking off half a pixel puts pixel centres at whole numbers, so 0x8000 reads pixel 0
    // exactly. The upper limit stops just short of the last pixel: with 4 columns it is 196607,
    // whose whole part is 2, and the neighbour at 3 is still inside.
    auto clamp = [](SInt32 v, SInt32 n) {
        v = v - 0x8000 > 0 ? v - 0x8000 : 0;
        SInt32 last = n > 1 ? (n - 1) * 65536 - 1 : 0;
        return v > last ? last : v;
    };
    SInt32 xx = clamp(x, ncols), yy = clamp(y, nrows);
    SInt32 ix = xx >> 16, iy = yy >> 16;
    SInt32 fx = (xx & 0xFFFF) >> 1, fy = (yy & 0xFFFF) >> 1;
    // A picture one pixel wide or high has no neighbour to blend with on that side.
    SInt32 right_step = ncols > 1 ? 1 : 0, down_step = nrows > 1 ? ncols : 0;
    const UInt8* q = *pic + iy * ncols + ix;
    // Blends down the left and right columns first, then across. At x = 0x10000 between columns of
    // 100 and 200, fx is 16384 and the result is 100 + 50 = 150.
    SInt32 left = q[0] + (((q[down_step] - q[0]) * fy * 2) >> 16);
    SInt32 right = q[right_step] + (((q[down_step + right_step] - q[right_step]) * fy * 2) >> 16);
    return UInt8((left + (((right - left) * fx * 2) >> 16)) & 0xFF);
}

// Scales the grain's distance from 255: a grain of 155 at amount 0x8000 has 100 halved to 50 and
// gives 205. The 64-bit product avoids overflow; amounts from 0 to 0x10000 keep the result within
// a byte.
UInt8 grain_effect(UInt8 grain, SInt32 amount) {
    return UInt8(255 - ((SInt64(255 - grain) * amount) >> 16));
}

// These three bypass the method number, and a later set_pen_type replaces their choice. The depth
// and warp slots stay as they were.
void set_comb_brush_type() { install({comb_store, tile_nop, vector_nop}); }
void set_clone_comb_brush_type() { install({clone_comb_store, tile_nop, vector_nop}); }
void set_random_brush_type() { install({random_store, tile_nop, vector_nop}); }
