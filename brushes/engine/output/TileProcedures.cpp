// The tile procedures of the plain and grain methods: a dab cut into runs inside one tile, each
// run handed to the method's vector procedure (or, for the depth pass, its depth procedure).
#include <algorithm>
#include <cstring>

#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/CloneBuffers.h"
#include "brushes/engine/output/PixelBlocks.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabServices.h"

namespace {

constexpr SInt16 kTileSide = 240;

struct SpanRecord {
    UInt32* dest_tile;
    UInt32* depth_tile;  // depth pass only
    UInt32* dest_row;
    UInt32* depth_row;
    UInt32* mask_row;
    // Clone members: the buffer pixel of the clip's tile position (0, 0) and the row width.
    UInt32* clone_org;
    SInt32 clone_width;
    UInt32* clone_row;
    Point origin;
    SInt16 h_org, v_org;
    SInt16 kind;
    UInt16 flags;
    bool grain;
    BrushStateRec* state;
};

void row_proc(SInt16 i, void* data) {
    SpanRecord& s = *static_cast<SpanRecord*>(data);
    const SInt32 t = i + s.origin.v;
    s.dest_row = s.dest_tile + t * kTileSide;
    s.depth_row = s.depth_tile ? s.depth_tile + t * kTileSide : nullptr;
    UInt32* selection = selection_row(s.state, t + s.v_org, s.h_org, kTileSide);
    s.mask_row = selection ? selection : s.dest_row;
    if (s.clone_org) s.clone_row = s.clone_org + t * s.clone_width;
}

void span_proc(UInt8* coverage, SInt16 count, SInt16 u, SInt16 i, void* data) {
    if (count <= 0) return;
    SpanRecord& s = *static_cast<SpanRecord*>(data);
    const SInt32 c = u + s.origin.h;
    VectorBrushMessage m{};
    m.flags = s.flags;
    m.count = count;
    m.dest = s.dest_row + c;
    m.coverage = coverage;
    m.mask = s.mask_row + c;
    m.x = SInt16(c + s.h_org);
    m.y = SInt16(i + s.origin.v + s.v_org);
    if (s.grain) m.grain = const_cast<UInt8*>(brush_get_grain(m.x, m.y, count));
    if (s.clone_row) {
        m.flags |= kVectorClonePresent;
        m.clone = s.clone_row + c;
    }
    if (s.kind == kTileKindDepth) {
        m.depth = s.depth_row + c;
        if (impastovectorproc) impastovectorproc(&m, s.state);
    } else {
        // A warped clone resamples the source pixels of the run first.
        if (s.clone_row && warpproc) warpproc(&m, s.state);
        paint_run(vectorproc, &m, s.state);
    }
}

// A dab of at most this many pixels in a tile, painted by a procedure that sees nothing but its
// run, is painted as one run: its rows side by side in the pixels' order, then put back.
constexpr int kBlockPixels = 1024;

bool paints_only_its_run(BrushVectorProc p) { return p == pen_opacity || p == flat_overwrite; }

// A few pixels, without a call for each row.
inline void copy_pixels(UInt32* to, const UInt32* from, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(to + i, from + i, 4 * sizeof(UInt32));
    if (i + 2 <= n) {
        std::memcpy(to + i, from + i, 2 * sizeof(UInt32));
        i += 2;
    }
    if (i < n) to[i] = from[i];
}

// The dab's rows r (in the tile) and coverage columns from pr.left, as one run; false when the
// dab is too large.
bool block_tile(pen_header* pen, const Rect& r, const Rect& pr, const SpanRecord& s) {
    const int rows = r.bottom - r.top, cols = r.right - r.left;
    if (rows * cols > kBlockPixels) return false;
    UInt32 pixels[kBlockPixels];
    UInt8 coverage[kBlockPixels];
    UInt8* pen_rows = pen_coverage(pen) + SInt32(pr.top) * pen->ncols + pr.left;
    UInt32* tile_rows = s.dest_tile + r.top * kTileSide + r.left;
    // A dab whole across the tile has its coverage rows side by side already.
    const bool whole_rows = cols == pen->ncols;
    for (int i = 0; i < rows; ++i) {
        copy_pixels(pixels + i * cols, tile_rows + i * kTileSide, cols);
        if (!whole_rows) std::memcpy(coverage + i * cols, pen_rows + i * pen->ncols, size_t(cols));
    }
    VectorBrushMessage m{};
    m.flags = s.flags;
    m.count = SInt16(rows * cols);
    m.dest = m.mask = pixels;
    m.coverage = whole_rows ? pen_rows : coverage;
    m.x = SInt16(r.left + s.h_org);
    m.y = SInt16(r.top + s.v_org);
    vectorproc(&m, s.state);
    for (int i = 0; i < rows; ++i) copy_pixels(tile_rows + i * kTileSide, pixels + i * cols, cols);
    return true;
}

// The dab's part inside the tile's first bottom x right pixels painted in place by the vector
// procedure, where it knows how: plainly, or under the stroke's cap (each row a run of its own,
// over the paper's grain where grain is set; h_org and v_org the tile's picture position); true
// when done (also when nothing of the dab is inside).
bool in_place(const pen_header* pen, Point origin, int bottom, int right, UInt32* tile,
              BrushStateRec* state, bool capped = false, SInt16 h_org = 0, SInt16 v_org = 0,
              bool grain = false) {
    const int rows = pen->nrows, cols = pen->ncols, v = origin.v, h = origin.h;
    const int top = std::max(v, 0), left = std::max(h, 0);
    bottom = std::min(v + rows, bottom);
    right = std::min(h + cols, right);
    if (top >= bottom || left >= right) return true;
    const UInt8* coverage = pen_coverage(pen);
    const PixelBlock block{tile + top * kTileSide + left,
                           kTileSide,
                           tile + kTileElements,
                           coverage + (top - v) * cols + (left - h),
                           cols,
                           bottom - top,
                           right - left,
                           coverage,
                           coverage + rows * cols};
    const UInt16 flags = UInt8(pBSR->mask_mode);
    if (capped)
        return paint_capped_block(vectorproc, block, left + h_org, top + v_org,
                                  UInt16(flags | (grain ? kVectorGrainPresent : 0)), state);
    return paint_block_in_place(vectorproc, block, flags, state);
}

// The frame both members share; grain adds the paper under each run.
void plain_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state,
                bool grain) {
    if (!pen || (t->kind != kTileKindColour && t->kind != kTileKindDepth)) return;
    if (!t->tile[0] || (t->kind == kTileKindDepth && !t->tile[2])) return;
    if (origin.h >= t->width || origin.h + pen->ncols <= 0 || origin.v >= t->height ||
        origin.v + pen->nrows <= 0)
        return;
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return;
    const int bottom = std::min(int(kTileSide), height - t->v_org),
              right = std::min(int(kTileSide), width - t->h_org);
    if (bottom <= 0 || right <= 0) return;
    const bool colour = t->kind == kTileKindColour && !(state && state->masked_target);
    const bool only_its_run = !grain && colour && paints_only_its_run(vectorproc);
    // A capped stroke paints each row from its start values, in place where the method paints
    // the cap's passes in one.
    const bool capped = stroke_cap_active();
    if (colour && capped &&
        in_place(pen, origin, bottom, right, t->tile[0]->GetData(), state, true, t->h_org, t->v_org,
                 grain))
        return;
    const bool own_run = only_its_run && !capped;
    if (own_run && in_place(pen, origin, bottom, right, t->tile[0]->GetData(), state)) return;
    const Rect clip{0, 0, SInt16(bottom), SInt16(right)};
    SpanRecord s{};
    s.dest_tile = t->tile[0]->GetData();
    s.depth_tile = t->kind == kTileKindDepth ? t->tile[2]->GetData() : nullptr;
    s.origin = origin;
    s.h_org = t->h_org;
    s.v_org = t->v_org;
    s.kind = t->kind;
    s.flags = UInt16(UInt8(pBSR->mask_mode) | (grain ? kVectorGrainPresent : 0));
    s.grain = grain;
    s.state = state;
    if (own_run) {
        const Rect r{std::max(origin.v, clip.top), std::max(origin.h, clip.left),
                     std::min(SInt16(origin.v + pen->nrows), clip.bottom),
                     std::min(SInt16(origin.h + pen->ncols), clip.right)};
        if (r.top >= r.bottom || r.left >= r.right) return;
        const Rect pr{SInt16(r.top - origin.v), SInt16(r.left - origin.h),
                      SInt16(r.bottom - origin.v), SInt16(r.right - origin.h)};
        if (block_tile(pen, r, pr, s)) return;
    }
    const Point hot{SInt16(origin.v + pen->org_v), SInt16(origin.h + pen->org_h)};
    for_all_pen_spans(pen, hot, &clip, &s, nullptr, row_proc, span_proc);
}

// The clone members: the plain frame clipped also to the clone buffer's rectangle, each run
// carrying its source pixels from the buffer (the depth buffer for the depth pass).
void clone_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state,
                bool grain, bool depth_buffer) {
    if (!pen || !t->tile[0]) return;
    const bool depth = depth_buffer || t->kind == kTileKindDepth;
    if (depth && !t->tile[2]) return;
    if (grain && t->kind != kTileKindColour && t->kind != kTileKindDepth) return;
    UInt32* org = depth_buffer ? clone_buf_depth_org : clone_buf_org;
    const SInt32 width = depth_buffer ? clone_buf_depth_org_width : clone_buf_org_width;
    if (!org || width <= 0) return;
    if (origin.h >= t->width || origin.h + pen->ncols <= 0 || origin.v >= t->height ||
        origin.v + pen->nrows <= 0)
        return;
    SInt16 height = 0, pic_width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &pic_width) != 0) return;
    const int top = std::max(0, clone_rect.top - t->v_org),
              left = std::max(0, clone_rect.left - t->h_org);
    const int bottom = std::min({int(kTileSide), height - t->v_org, clone_rect.bottom - t->v_org}),
              right = std::min({int(kTileSide), pic_width - t->h_org, clone_rect.right - t->h_org});
    if (bottom <= top || right <= left) return;
    const Rect clip{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
    SpanRecord s{};
    s.dest_tile = t->tile[0]->GetData();
    s.depth_tile = depth ? t->tile[2]->GetData() : nullptr;
    s.origin = origin;
    s.h_org = t->h_org;
    s.v_org = t->v_org;
    s.kind = depth ? kTileKindDepth : kTileKindColour;
    s.flags = UInt16(UInt8(pBSR->mask_mode) | (grain ? kVectorGrainPresent : 0));
    s.grain = grain;
    s.state = state;
    s.clone_width = width;
    s.clone_org = org - SInt32(clone_rect.top - t->v_org) * width - (clone_rect.left - t->h_org);
    const Point hot{SInt16(origin.v + pen->org_v), SInt16(origin.h + pen->org_h)};
    for_all_pen_spans(pen, hot, &clip, &s, nullptr, row_proc, span_proc);
}

}  // namespace

void regular_clone_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                        BrushStateRec* state) {
    if (t->kind == kTileKindDepth) return;
    clone_tile(pen, origin, t, pic, state, false, false);
}

void grain_clone_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                      BrushStateRec* state) {
    clone_tile(pen, origin, t, pic, state, true, false);
}

void regular_clone_depth_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                              BrushStateRec* state) {
    clone_tile(pen, origin, t, pic, state, false, true);
}

void regular_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state) {
    plain_tile(pen, origin, t, pic, state, false);
}

void grain_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state) {
    plain_tile(pen, origin, t, pic, state, true);
}

void grain_digital_wet_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                            BrushStateRec* state) {
    // The dab paints the wet plane's tile in place of the colour tile.
    if (!t->tile[3]) return;
    tileinfo wet = *t;
    wet.db[0] = t->db[3];
    wet.tile[0] = t->tile[3];
    plain_tile(pen, origin, &wet, pic, state, true);
}
