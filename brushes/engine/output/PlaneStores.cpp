// The stores of the dabs that paint other planes than a layer's colour pixels alone: the
// watercolour, digital-watercolour and marker stores, the eraser's, which changes every plane
// a dab reaches, and the mask store; and the directional grain store. Each saves a tile of a
// plane for undo into the undo record's copy of that same plane before it is painted.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/ColorRamp.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/CloneBuffers.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabServices.h"
#include "document/canvas/Canvas.h"

namespace {

constexpr SInt16 kPlanes = 5;

// The plane number of one of the picture's databases (0 colour ... 4 marker wet), or -1.
SInt16 plane_number(picture* pic, IPictureDatabase* db) {
    if (!db || !glbFunc.get_picture_database) return -1;
    for (SInt16 n = 0; n < kPlanes; ++n)
        if (glbFunc.get_picture_database(pic, n) == db) return n;
    return -1;
}

// Whether this stroke saves its tiles for undo, and the record's copy of a plane (null where
// the record keeps none of that plane: its tiles are then marked changed but not saved).
bool saving_undo() {
    IPictureDatabase* undo = nullptr;
    return glbFunc.get_undo_database && *glbLumivar.main_drawing_undo &&
           glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, &undo);
}
IPictureDatabase* undo_copy(SInt16 plane) {
    if (plane == 0) {
        IPictureDatabase* undo = nullptr;
        if (glbFunc.get_undo_database) glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, &undo);
        return undo;
    }
    return plane > 0 && glbFunc.get_undo_plane
               ? glbFunc.get_undo_plane(*glbLumivar.main_drawing_buffer, plane)
               : nullptr;
}

// Marks tile k of the walk changed, saving it first into copy when given; false on failure.
// Saving may replace the plane's tile: the walk's slot then holds (and locks) the new one.
bool touch(tileinfo* t, int k, bool save, IPictureDatabase* copy) {
    IPictureDatabase* db = t->db[k];
    if (!db) return false;
    if (glbFunc.touch_tile(db, t->col, t->row, save, save ? copy : nullptr)) return false;
    if (t->col >= db->GetXTiles() || t->row >= db->GetYTiles()) return false;
    ITile* tile = db->GetTileControl(t->row * db->GetXTiles() + t->col)->GetTile();
    if (!tile) return t->tile[k] != nullptr;
    if (tile != t->tile[k]) {
        tile->Lock();
        if (t->tile[k]) t->tile[k]->Unlock();
        t->tile[k] = tile;
    }
    return true;
}
// The same for the plane the database is of, into the record's copy of that plane.
bool touch_own_plane(contextinfo* c, tileinfo* t, int k) {
    IPictureDatabase* copy = saving_undo() ? undo_copy(plane_number(c->pic, t->db[k])) : nullptr;
    return touch(t, k, copy != nullptr, copy);
}

Point tile_origin(const contextinfo* c, const tileinfo* t) {
    return Point{SInt16(c->rect->top - t->v_org), SInt16(c->rect->left - t->h_org)};
}

void paint(contextinfo* c, tileinfo* t) {
    if (tileproc) tileproc(static_cast<pen_header*>(c->pen), tile_origin(c, t), t, c->pic, c->state);
}

// The common start of the stores; false when the dab is wholly outside the picture.
bool dab_rect(pen_header* pen, Point p, picture* pic, BrushStateRec* state, Rect* rect) {
    if (!pen) return false;
    update_clone_offsets(p, false);
    update_grain_offsets();
    get_pen_rect(pen, p, rect);
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return false;
    if (rect->top >= height || rect->bottom < 0 || rect->left >= width || rect->right < 0)
        return false;
    if (state && state->clone_sample && glbFunc.clone_screen_update) glbFunc.clone_screen_update(p);
    glbFunc.zvtTouchCanvas();
    return true;
}

void walk(pen_header* pen, picture* pic, BrushStateRec* state, Rect* rect, SInt16 kind,
          TileWalkProc proc) {
    contextinfo c{pic, kind, rect, state, pen};
    for_all_tiles_touching_rect(&c, proc);
}

void set_wet_diffusion() {
    pBSR->diffuse_marker = engine_bdef().post_diffuse <= 0 ? 2 : 0;
}

// A watercolour layer: the only picture the watercolour methods paint.
bool water_colour_layer(picture* pic) {
    constexpr SInt16 kWaterColourLayerKind = 4;
    return pic && glbFunc.get_layer_kind && glbFunc.get_layer_kind(pic) == kWaterColourLayerKind;
}

void wet_store_tile_proc(contextinfo* c, tileinfo* t) {
    for (int k : {0, 2, 1}) {
        if (!t->db[k]) return;
        if (!t->tile[k] && !RIP_load_tile(t->db[k], t->col, t->row, false, false)) return;
        if (!touch_own_plane(c, t, k)) return;
    }
    if (t->tile[2] && t->tile[1]) paint(c, t);
}

void digital_wet_store_tile_proc(contextinfo* c, tileinfo* t) {
    if (!t->tile[0] || !t->tile[3]) return;
    if (engine_bdef().is_marker_brush()) {
        // Marker paint dries into the colour pixels at the stroke's end: its own plane is only
        // marked changed, the colour tile is what undo keeps.
        if (!touch(t, 3, false, nullptr)) return;
        if (!touch_own_plane(c, t, 0)) return;
    } else if (!touch_own_plane(c, t, 3)) {
        return;
    }
    paint(c, t);
}

void eraser_store_tile_proc(contextinfo* c, tileinfo* t) {
    if (!t->tile[0] || !touch_own_plane(c, t, 0)) return;
    for (int k : {2, 1, 3}) {
        if (!t->db[k]) continue;
        if (!t->tile[k] || !touch_own_plane(c, t, k)) return;
    }
    paint(c, t);
}

// Both depth stores: the depth tile saved for undo into the record's copy of the depth plane,
// then the depth tile procedure.
void pen_depth_store_tile_proc(contextinfo* c, tileinfo* t) {
    if (!t->tile[0] || !touch_own_plane(c, t, 2) || !t->tile[2]) return;
    if (impastotileproc)
        impastotileproc(static_cast<pen_header*>(c->pen), tile_origin(c, t), t, c->pic, c->state);
}

// The average height under the dab, which the depth procedures smooth toward.
void set_z_average(picture* pic, Point p) {
    if (!glbFunc.load_averaged_pixel_depth) return;
    const SInt32 radius = SInt32(float(engine_bdef().radius * 0.66f * 65536.0f) + 0.5f);
    z_average = depth_height(glbFunc.load_averaged_pixel_depth(pic, p.h, p.v, radius));
}

bool depth_paintable(picture* pic) {
    return impastovectorproc && glbFunc.depth_database_valid && glbFunc.depth_database_valid(pic);
}

void pen_mask_store_tile_proc(contextinfo* c, tileinfo* t) {
    // The open record keeps the painted mask's copy as its pixel copy.
    const bool save = *glbLumivar.main_drawing_undo != nullptr;
    if (!touch(t, 0, save, save ? undo_copy(0) : nullptr) || !t->tile[0]) return;
    paint(c, t);
}

}  // namespace

void wet_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    set_wet_diffusion();
    Rect rect;
    if (!water_colour_layer(pic) || !dab_rect(pen, p, pic, state, &rect)) return;
    walk(pen, pic, state, &rect, kTileKindWet, wet_store_tile_proc);
}

void digital_wet_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    set_wet_diffusion();
    Rect rect;
    // A watercolour layer's wet plane holds its suspended dye, not digital wet paint.
    if (water_colour_layer(pic) || !dab_rect(pen, p, pic, state, &rect)) return;
    walk(pen, pic, state, &rect, kTileKindColour, digital_wet_store_tile_proc);
}

void eraser_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    const bool wet = water_colour_layer(pic);
    if (wet) set_wet_diffusion();
    Rect rect;
    if (!dab_rect(pen, p, pic, state, &rect)) return;
    walk(pen, pic, state, &rect, wet ? kTileKindWet : kTileKindAllPlanes, eraser_store_tile_proc);
}

void pen_mask_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    Rect rect;
    if (!dab_rect(pen, p, pic, state, &rect)) return;
    walk(pen, pic, state, &rect, kTileKindMask, pen_mask_store_tile_proc);
}

void pen_depth_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    if (!pen) return;
    update_clone_offsets(p, false);
    update_grain_offsets();
    Rect rect;
    get_pen_rect(pen, p, &rect);
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return;
    if (rect.top >= height || rect.bottom < 0 || rect.left >= width || rect.right < 0) return;
    glbFunc.zvtTouchCanvas();
    set_z_average(pic, p);
    if (!depth_paintable(pic)) return;
    walk(pen, pic, state, &rect, kTileKindDepth, pen_depth_store_tile_proc);
}

void clone_depth_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    if (!load_clone_buffer(pen, p, pic, state, true)) return;
    set_z_average(pic, p);
    if (!depth_paintable(pic)) return;
    Rect rect = clone_rect;
    walk(pen, pic, state, &rect, kTileKindDepth, pen_depth_store_tile_proc);
}

// ---- directional grain

SInt16 grain_direction_kernal[9] = {0, 0, 0, 0, 16384, 0, 0, 0, 0};
float installed_grain_direction = -1.0f;
float installed_grain_direction_amount = -1.0f;

void compute_grain_convolution(float direction, float amount) {
    const float s = std::sin(direction), c = std::cos(direction);
    float raw[9];
    float sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const float w = dx * c + dy * s;
            raw[(dy + 1) * 3 + dx + 1] = w;
            if (dx || dy) sum += std::fabs(w);
        }
    for (int i = 0; i < 9; ++i)
        grain_direction_kernal[i] =
            i == 4 ? SInt16(std::lround((1.0f - amount) * 16384.0f))
                   : SInt16(sum > 0 ? std::lround(amount * raw[i] / sum * 16384.0f) : 0);
    installed_grain_direction = direction;
    installed_grain_direction_amount = amount;
}

void grain_convolve(const UInt8* src, SInt32 rows, SInt32 length, UInt8* dst) {
    for (SInt32 r = 0; r + 2 < rows; ++r)
        for (SInt32 j = 0; j + 2 < length; ++j) {
            SInt32 sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += grain_direction_kernal[(dy + 1) * 3 + dx + 1] *
                           src[(r + 1 + dy) * length + (j + 1 + dx)];
            const SInt32 out = ((sum + 2048) >> 14) + 128;
            dst[r * (length - 2) + j] = UInt8(out < 0 ? 0 : out > 255 ? 255 : out);
        }
}

void dirgrain_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    if (!pen || !state) return;
    if (stroke_direction != installed_grain_direction || installed_grain_direction_amount != 1.0f)
        compute_grain_convolution(stroke_direction, float(stroke_pressure) / 65536.0f);
    update_clone_offsets(p, false);
    update_grain_offsets();
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return;
    const SInt32 top = p.v - pen->org_v, left = p.h - pen->org_h;
    const SInt32 T = std::max<SInt32>(0, top), Lf = std::max<SInt32>(0, left);
    const SInt32 B = std::min<SInt32>(height, top + pen->nrows),
                 Rt = std::min<SInt32>(width, left + pen->ncols);
    if (!clone_buf || !grain_buf_1 || !grain_buf_2) return;
    if (T >= height || B < 0 || Lf >= width || Rt < 0 || B <= T || Rt <= Lf) return;
    const SInt32 H = B - T, W = Rt - Lf;
    // The buffers are sized for the pen table's largest dab.
    if (H > *glbLumivar.clone_buf_height || W > *glbLumivar.clone_buf_width) return;
    if (state->clone_sample && glbFunc.clone_screen_update) glbFunc.clone_screen_update(p);
    glbFunc.zvtTouchCanvas();
    Rect clipped{SInt16(T), SInt16(Lf), SInt16(B), SInt16(Rt)};
    if (glbFunc.zvtTouchRect) glbFunc.zvtTouchRect(&clipped, pic, 0);
    UInt8* g1 = reinterpret_cast<UInt8*>(grain_buf_1);
    const bool random_lookup = (engine_bdef().behavior_flags & 0x4) != 0;
    for (SInt32 y = T - 1; y <= B; ++y) {
        UInt8* row = g1 + (y - (T - 1)) * (W + 2);
        if (random_lookup)
            std::memcpy(row, brush_get_grain(SInt16(Lf - 1), SInt16(y), SInt16(W + 2)), size_t(W + 2));
        else if (glbFunc.grain_get)
            glbFunc.grain_get(SInt16(y), SInt16(Lf - 1), SInt16(W + 2), row);
        else
            std::memset(row, 255, size_t(W + 2));
    }
    UInt8* g2 = reinterpret_cast<UInt8*>(grain_buf_2);
    grain_convolve(g1, H + 2, W + 2, g2);
    IPictureDatabase* db = glbFunc.get_picture_database(pic, 0);
    if (!db || !db->IsValid()) return;
    UInt32* pixels = reinterpret_cast<UInt32*>(clone_buf);
    db->pb_get_rect(&clipped, pixels);
    UInt32* mask_rows = pixels;
    if (state->masked_target && clone_buf2 && *glbLumivar.main_buffer) {
        picture* doc = *glbLumivar.main_buffer;
        IPictureDatabase* whole = glbFunc.get_picture_database(doc, 0);
        const SInt16 dh = glbFunc.GetOrgX ? glbFunc.GetOrgX(reinterpret_cast<cruiser*>(pic)) : 0,
                     dv = glbFunc.GetOrgY ? glbFunc.GetOrgY(reinterpret_cast<cruiser*>(pic)) : 0;
        Rect moved{SInt16(T + dv), SInt16(Lf + dh), SInt16(B + dv), SInt16(Rt + dh)};
        SInt16 dh_height = 0, dh_width = 0;
        if (whole && whole->IsValid() && glbFunc.zvtGetPictureSize(doc, &dh_height, &dh_width) == 0 &&
            moved.top >= 0 && moved.left >= 0 && moved.bottom <= dh_height && moved.right <= dh_width) {
            mask_rows = reinterpret_cast<UInt32*>(clone_buf2);
            whole->pb_get_rect(&moved, mask_rows);
        }
    }
    UInt8* coverage = pen_coverage(pen) + (T - top) * pen->ncols + (Lf - left);
    for (SInt32 k = 0; k < H; ++k) {
        VectorBrushMessage m{};
        m.flags = UInt16(UInt8(state->mask_mode) | kVectorGrainPresent);
        m.count = SInt16(W);
        m.dest = pixels + k * W;
        m.coverage = coverage + k * pen->ncols;
        m.grain = g2 + k * W;
        m.mask = mask_rows + k * W;
        m.x = SInt16(Lf);
        m.y = SInt16(T + k);
        if (vectorproc) paint_run(vectorproc, &m, state);
    }
    db->pb_put_rect(&clipped, pixels);
}
