#include "brushes/engine/output/TileWalker.h"

#include <algorithm>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/wet/DigitalWet.h"

UInt32 frisket_tile_row[960];

UInt32* selection_row(const BrushStateRec* state, SInt32 row, SInt16 column, SInt16 count) {
    constexpr PictureLayerType kSelectionPlane = 5;
    if (!state || !state->masked_target || !glbFunc.zvtGetPictureRow) return nullptr;
    glbFunc.zvtGetPictureRow(*glbLumivar.main_drawing_picture, kSelectionPlane, SInt16(row),
                             column, count, frisket_tile_row);
    return frisket_tile_row;
}

namespace {

enum : SInt16 { kColour = 0, kWatercolour = 1, kDepth = 2, kWet = 3, kMarkerWet = 4 };

IPictureDatabase* database(picture* pic, SInt16 plane) {
    return pic && glbFunc.get_picture_database ? glbFunc.get_picture_database(pic, plane) : nullptr;
}

bool usable(IPictureDatabase* db) { return db && db->IsValid(); }

SInt16 selected_mask_kind() {
    mask_entry* mask = *glbLumivar.main_drawing_mask;
    return mask ? glbFunc.get_mask_kind(mask) : 0;
}

void set_step(BrushStateRec* state, UInt16 step, UInt16 offset) {
    if (!state) return;
    state->pixel_step = step;
    state->byte_offset = offset;
}

// Gathers the databases of the walk; false when nothing is to be visited.
bool gather(contextinfo* c, tileinfo* t) {
    const BrushDefinition& b = engine_bdef();
    picture* pic = c->pic;
    t->width = 240;
    t->height = 240;
    switch (c->kind) {
        case kTileKindColour: {
            const bool digital = b.is_digital_wet_brush();
            if (!digital && selected_mask_kind() != 0) return false;
            t->db[0] = database(pic, kColour);
            if (!usable(t->db[0])) return false;
            if (digital) {
                DigitalWet* wet = glbFunc.get_digital_wet ? glbFunc.get_digital_wet(pic) : nullptr;
                if (wet) {
                    // Marker paint dries at the stroke's end; other paint waits for the
                    // batch's diffusion.
                    const bool marker = b.is_marker_brush();
                    t->db[3] = database(pic, marker ? kMarkerWet : kWet);
                    wet->m_pending = !marker;
                }
            }
            set_step(c->state, 4, 0);
            return true;
        }
        case kTileKindWet:
            if (selected_mask_kind() != 0) return false;
            t->db[0] = database(pic, kColour);
            // The eraser scales dye as the dye remover does: both pigment planes, never the water.
            t->db[1] = database(pic, b.pen_type == 23 || b.is_eraser() ? kDepth : kWatercolour);
            t->db[2] = database(pic, b.is_liquid_ink_brush() ? kWatercolour : kWet);
            if (!usable(t->db[0]) || !usable(t->db[1]) || !usable(t->db[2])) return false;
            set_step(c->state, 4, 0);
            return true;
        case kTileKindMask: {
            const SInt16 type = selected_mask_kind();
            if (type < 0 || type >= 5) return false;
            if (type <= 1) {
                t->db[0] = database(*glbLumivar.main_drawing_picture, kColour);
                set_step(c->state, 4, 3);
            } else {
                mask_entry* mask = *glbLumivar.main_drawing_mask;
                t->db[0] = glbFunc.get_mask_database ? glbFunc.get_mask_database(mask) : nullptr;
                t->width = 960;
                set_step(c->state, 1, 0);
            }
            return usable(t->db[0]);
        }
        case kTileKindWetPlane:
            if (!usable(database(pic, kColour))) return false;
            t->db[0] = database(pic, kWet);
            return t->db[0] != nullptr;
        case kTileKindDepth:
            if (selected_mask_kind() != 0) return false;
            t->db[0] = database(pic, kColour);
            t->db[2] = database(pic, kDepth);
            if (!usable(t->db[0]) || !usable(t->db[2])) return false;
            set_step(c->state, 4, 0);
            return true;
        case kTileKindAllPlanes:
            t->db[0] = database(pic, kColour);
            if (!t->db[0]) return false;
            t->db[1] = database(pic, kWatercolour);
            t->db[2] = database(pic, kDepth);
            t->db[3] = database(pic, kWet);
            return true;
        default:
            return false;
    }
}

// One tile of a walk: each database taking part has its tile made resident and locked while
// proc works on it.
void visit_tile(contextinfo* context, tileinfo* t, const SInt16* taking_part, int n, SInt32 col,
                SInt32 row, Point offset, TileWalkProc proc) {
    for (int i = 0; i < n; ++i) {
        IPictureDatabase* db = t->db[taking_part[i]];
        ITile* tile = nullptr;
        if (col < db->GetXTiles() && row < db->GetYTiles())
            tile = db->GetTileControl(row * db->GetXTiles() + col)->GetTile();
        if (!tile) tile = db->load_tile(SInt16(col), SInt16(row), false, false);
        if (tile) tile->Lock();
        t->tile[taking_part[i]] = tile;
    }
    const SInt32 W = t->width, H = t->height;
    t->h_org = SInt16(col * W + offset.h);
    t->v_org = SInt16(row * H + offset.v);
    t->col = SInt16(col);
    t->row = SInt16(row);
    proc(context, t);
    for (int i = 0; i < n; ++i)
        if (ITile* tile = t->tile[taking_part[i]]) tile->Unlock();
}

}  // namespace

void for_all_tiles_touching_rect(contextinfo* context, TileWalkProc proc) {
    tileinfo t{};
    t.kind = context->kind;
    if (!gather(context, &t)) return;
    Rect r = *context->rect;
    // gather makes tiles 240 rows high and 240 elements wide, or 960 for a mask's bytes:
    // dividing by the constants themselves takes no hardware division.
    const bool wide = t.width == 960;
    // A mask's own plane may start elsewhere than the picture painted: its tiles are found in
    // its own places, and each tile's origin is given back in the picture's.
    Point offset{0, 0};
    if (wide && glbFunc.get_mask_offset)
        glbFunc.get_mask_offset(*glbLumivar.main_drawing_mask, context->pic, &offset.h, &offset.v);
    r.left = SInt16(r.left - offset.h);
    r.right = SInt16(r.right - offset.h);
    r.top = SInt16(r.top - offset.v);
    r.bottom = SInt16(r.bottom - offset.v);
    const SInt32 H = 240;
    const auto column_of = [wide](SInt32 x) { return wide ? x / 960 : x / 240; };
    SInt32 first_col = column_of(r.left), last_col = column_of(r.right - 1);
    SInt32 first_row = r.top / H, last_row = (r.bottom - 1) / H;
    const SInt32 cols = t.db[0]->GetXTiles(), rows = t.db[0]->GetYTiles();
    if (first_col >= cols || last_col < 0 || first_row >= rows || last_row < 0) return;
    if (first_col < 0) first_col = 0;
    if (first_row < 0) first_row = 0;
    if (last_col > cols - 1) last_col = cols - 1;
    if (last_row > rows - 1) last_row = rows - 1;
    // Most walks take one database: only those taking part are visited for each tile.
    SInt16 taking_part[4];
    int n = 0;
    for (SInt16 k = 0; k < 4; ++k)
        if (t.db[k]) taking_part[n++] = k;
    for (SInt32 row = first_row; row <= last_row; ++row)
        for (SInt32 col = first_col; col <= last_col; ++col)
            visit_tile(context, &t, taking_part, n, col, row, offset, proc);
}

namespace {

// While a small dab is painted without saving for undo, asks for the lines the dab two steps
// further along the stroke will paint, guessed from the last step: otherwise each new line of a
// small dab is a wait for memory. Saving for undo copies a dab's tile part a block at a time
// first, which brings its lines in already; asking for more then only costs. Only resident
// tiles are looked at; nothing is loaded or changed. db is the picture's colour plane when the
// caller has it, or null.
void fetch_ahead(picture* pic, IPictureDatabase* db, const Rect& rect, Point p, bool saving) {
    thread_local Point last{0, 0};
    const int dv = p.v - last.v, dh = p.h - last.h;
    last = p;
    const int rows = rect.bottom - rect.top;
    if (dv < -32 || dv > 32 || dh < -32 || dh > 32 || rows <= 0 || rows > 32 || saving) return;
    if (!db) db = database(pic, kColour);
    if (!usable(db)) return;
    const int xt = db->GetXTiles(), yt = db->GetYTiles();
    const int top = rect.top + 2 * dv, bottom = top + rows;
    const int left = rect.left + 2 * dh, right = rect.right + 2 * dh;
    if (top < 0 || left < 0 || bottom > 240 * yt || right > 240 * xt) return;
    for (int row = top / 240; row <= (bottom - 1) / 240; ++row) {
        for (int col = left / 240; col <= (right - 1) / 240; ++col) {
            ITile* t = db->GetTileControl(row * xt + col)->GetTile();
            if (!t) continue;
            const UInt32* data = t->RGetData();
            const int y0 = std::max(top - row * 240, 0), y1 = std::min(bottom - row * 240, 240);
            const int x0 = std::max(left - col * 240, 0), x1 = std::min(right - col * 240, 240);
            for (int y = y0; y < y1; ++y) {
                __builtin_prefetch(data + y * 240 + x0);
                __builtin_prefetch(data + y * 240 + x1 - 1);
            }
        }
    }
}

// Whether the dab is saved for undo; undo receives the open record's copy.
bool saving_for_undo(IPictureDatabase** undo) {
    *undo = nullptr;
    return glbFunc.get_undo_database &&
           glbFunc.get_undo_database(*glbLumivar.main_drawing_buffer, undo) &&
           *glbLumivar.main_drawing_undo;
}

// Readies the tile for a dab's change of part (tile coordinates): saved for undo first, only the
// blocks part meets where the host saves by part, or else made real and dirty. resident is the
// entry's tile when it is resident, or null. True when that failed.
bool touch_for_dab(IPictureDatabase* db, ITile* resident, SInt16 col, SInt16 row,
                   const Rect& part, bool saving, IPictureDatabase* undo) {
    if (saving && undo && glbFunc.touch_tile_part) {
        // Consecutive dabs mostly stay inside blocks saved already: nothing to ask then.
        if (resident && db->PartSaved(undo, col, row, part, resident)) {
            resident->UpdateLRUTime();
            return false;
        }
        return glbFunc.touch_tile_part(db, col, row, undo, &part);
    }
    return glbFunc.touch_tile(db, col, row, saving, saving ? undo : nullptr);
}

// What every store does before its walk; false when the dab misses the picture. db is the
// picture's colour plane when the caller has it, or null. height and width receive the
// picture's size.
bool begin_store(pen_header* pen, Point p, picture* pic, BrushStateRec* state, bool saving,
                 IPictureDatabase* db, Rect* rect, SInt16* height, SInt16* width) {
    update_clone_offsets(p, false);
    update_grain_offsets();
    if (const DabPlace* place = placed_dab(pen, p, pic)) {
        *rect = place->rect;
        *height = place->height;
        *width = place->width;
    } else {
        get_pen_rect(pen, p, rect);
        if (glbFunc.zvtGetPictureSize(pic, height, width) != 0) return false;
    }
    if (rect->top >= *height || rect->bottom < 0 || rect->left >= *width || rect->right < 0)
        return false;
    fetch_ahead(pic, db, *rect, p, saving);
    if (state && state->clone_sample && glbFunc.clone_screen_update) glbFunc.clone_screen_update(p);
    glbFunc.zvtTouchCanvas();
    return true;
}

void store_through(TileWalkProc walk, pen_header* pen, Point p, picture* pic,
                   BrushStateRec* state) {
    if (!pen) return;
    Rect rect;
    SInt16 height = 0, width = 0;
    IPictureDatabase* undo;
    if (!begin_store(pen, p, pic, state, saving_for_undo(&undo), nullptr, &rect, &height, &width))
        return;
    contextinfo c{pic, kTileKindColour, &rect, state, pen};
    for_all_tiles_touching_rect(&c, walk);
}

// The tile of a small dab's edge. begin_store leaves only dabs that reach into the picture, so
// an edge lies at most 16 pixels left of or above it, where dividing toward zero gives tile 0
// as well. The compiler divides by the tile size in hardware here; picture positions are below
// 2^15, where the multiply and shift give the same quotient.
constexpr UInt32 tile_of_position(UInt32 x) { return (x * 0x8889u) >> 23; }
constexpr bool tile_of_exact() {
    for (UInt32 x = 0; x < 0x8000; ++x)
        if (tile_of_position(x) != x / kTileSize) return false;
    return true;
}
static_assert(tile_of_exact());
SInt32 tile_of(SInt32 x) { return SInt32(tile_of_position(UInt32(std::max(x, SInt32(0))))); }

// One tile of the colour plane the walk's way, for a small dab's tile that is not resident.
// Kept out of line: the records it needs would crowd the short path's registers.
[[gnu::noinline]] void walk_tile(pen_header* pen, picture* pic, BrushStateRec* state,
                                 IPictureDatabase* db, Rect* rect, SInt32 col, SInt32 row) {
    contextinfo c{pic, kTileKindColour, rect, state, pen};
    tileinfo t{};
    t.kind = kTileKindColour;
    t.width = t.height = kTileSize;
    t.db[0] = db;
    const SInt16 first = 0;
    visit_tile(&c, &t, &first, 1, col, row, Point{0, 0}, pen_store_tile_proc);
}

bool gSmallDabs = true;
thread_local UInt64 gSmallDabsPainted = 0;
constexpr int kSmallDabSide = 16;

// The plain small dab: the opacity method without grain, selection or transparency layer, a dab
// of at most 16 x 16 pixels, painted as the walk, pen_store_tile_proc and regular_tile paint it
// (the same tiles in the same order, the same undo saves and the same pixels and dither tokens)
// without a call for each layer. A tile that is not resident takes the walk's own way. False,
// with nothing done, for any other dab.
bool store_small_dab(pen_header* pen, Point p, picture* pic, BrushStateRec* state) {
    if (!gSmallDabs || !pen || !state || tileproc != regular_tile || vectorproc != pen_opacity ||
        stroke_cap_active())
        return false;
    if (pen->nrows > kSmallDabSide || pen->ncols > kSmallDabSide || state->masked_target)
        return false;
    if (engine_bdef().is_digital_wet_brush() || selected_mask_kind() != 0 ||
        !small_opacity_applies())
        return false;
    IPictureDatabase* db = database(pic, kColour);
    if (!usable(db)) return false;
    Rect rect;
    SInt16 height = 0, width = 0;
    // The undo record does not change while the dab is painted: asked once, not for each tile.
    IPictureDatabase* undo;
    const bool saving = saving_for_undo(&undo);
    ++gSmallDabsPainted;
    if (!begin_store(pen, p, pic, state, saving, db, &rect, &height, &width)) return true;
    set_step(state, 4, 0);
    const SInt32 cols = db->GetXTiles(), rows = db->GetYTiles();
    const SInt32 first_col = tile_of(rect.left), first_row = tile_of(rect.top);
    SInt32 last_col = tile_of(rect.right - 1), last_row = tile_of(rect.bottom - 1);
    if (first_col >= cols || first_row >= rows) return true;
    last_col = std::min(last_col, cols - 1);
    last_row = std::min(last_row, rows - 1);
    const UInt8* coverage = pen_coverage(pen);
    const int pen_rows = pen->nrows, pen_cols = pen->ncols;
    for (SInt32 row = first_row; row <= last_row; ++row) {
        for (SInt32 col = first_col; col <= last_col; ++col) {
            ITile* tile = db->GetTileControl(row * cols + col)->GetTile();
            if (!tile) {
                walk_tile(pen, pic, state, db, &rect, col, row);
                continue;
            }
            tile->Lock();
            const SInt16 h_org = SInt16(col * kTileSize), v_org = SInt16(row * kTileSize);
            const Point origin{SInt16(rect.top - v_org), SInt16(rect.left - h_org)};
            const Rect part{origin.v, origin.h, SInt16(rect.bottom - v_org),
                            SInt16(rect.right - h_org)};
            if (!touch_for_dab(db, tile, SInt16(col), SInt16(row), part, saving, undo)) {
                tile->Lock();
                // The dab's part inside the tile and the picture.
                const int bottom = std::min(kTileSize, height - v_org),
                          right = std::min(kTileSize, width - h_org);
                const int top = std::max(int(origin.v), 0), left = std::max(int(origin.h), 0);
                const int end_v = std::min(origin.v + pen_rows, bottom),
                          end_h = std::min(origin.h + pen_cols, right);
                if (origin.h < kTileSize && origin.v < kTileSize && top < end_v && left < end_h) {
                    UInt32* data = tile->GetData();
                    const PixelBlock block{data + top * kTileSize + left,
                                           kTileSize,
                                           data + kTileElements,
                                           coverage + (top - origin.v) * pen_cols +
                                               (left - origin.h),
                                           pen_cols,
                                           end_v - top,
                                           end_h - left,
                                           coverage,
                                           coverage + pen_rows * pen_cols};
                    paint_small_opacity_block(block, state);
                }
            }
            tile->Unlock();
        }
    }
    return true;
}

}  // namespace

void pen_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    if (store_small_dab(pen, p, pic, state)) return;
    store_through(pen_store_tile_proc, pen, p, pic, state);
}

void use_small_dab_path(bool on) { gSmallDabs = on; }
UInt64 small_dabs_painted() { return gSmallDabsPainted; }

void pen_store_tile_proc(contextinfo* c, tileinfo* t) {
    const Point origin{SInt16(c->rect->top - t->v_org), SInt16(c->rect->left - t->h_org)};
    // The walker's tile is the entry's own and locked already; only a tile it could not load
    // is asked for again.
    ITile* tile = t->tile[0] ? t->tile[0] : RIP_load_tile(t->db[0], t->col, t->row, false, false);
    if (!tile) return;
    tile->Lock();
    IPictureDatabase* undo;
    const bool saving = saving_for_undo(&undo);
    // A dab changes only its rectangle of the tile: undo saves that part of it first.
    const Rect part{SInt16(c->rect->top - t->v_org), SInt16(c->rect->left - t->h_org),
                    SInt16(c->rect->bottom - t->v_org), SInt16(c->rect->right - t->h_org)};
    if (touch_for_dab(t->db[0], t->tile[0], t->col, t->row, part, saving, undo) || !t->tile[0]) {
        tile->Unlock();
        return;
    }
    // Saving for undo may have let the tile go; it stays locked while it is painted and the
    // walker unlocks it.
    t->tile[0]->Lock();
    tileproc(static_cast<pen_header*>(c->pen), origin, t, c->pic, c->state);
}

void clipped_pic_get(picture* pic, SInt16 row, SInt16 column, SInt16 count, UInt32* buffer) {
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return;
    if (row < 0 || row >= height) return;
    SInt32 end = SInt32(column) + count, col = column;
    if (col < 0) {
        buffer -= col;
        col = 0;
    }
    if (end > width) end = width;
    IPictureDatabase* db = database(pic, kColour);
    if (end <= col || !usable(db)) return;
    RIP_pb_get(db, row, SInt16(col), SInt16(end - col), buffer);
}

namespace {

bool inside_owner(picture* owner, const Rect* r) {
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(owner, &height, &width) != 0) return false;
    return r->top >= 0 && r->left >= 0 && r->bottom <= height && r->right <= width;
}

}  // namespace

void pb_get_rect(picture_database& db, Rect* r, UInt32* buffer) {
    if (db.valid() && inside_owner(db.owner, r)) db->pb_get_rect(r, buffer);
}

void pb_put_rect(picture_database& db, Rect* r, UInt32* buffer) {
    if (db.valid() && inside_owner(db.owner, r)) db->pb_put_rect(r, buffer);
}
