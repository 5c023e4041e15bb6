// The tile procedures that paint planes other than a layer's colour pixels: the mask members,
// which paint one byte of each pixel or of an 8-bit channel, the watercolour member, which hands
// each run the dye and water of a watercolour layer, and the eraser, which runs the members of
// every plane a dab can change.
#include <algorithm>

#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/StrokeCap.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabServices.h"
#include "brushes/wet/DigitalWet.h"

namespace {

constexpr SInt16 kTileSide = 240;
constexpr SInt32 kRowBytes = 960;
constexpr SInt16 kWaterColourLayerKind = 4;

struct PlaneSpans {
    UInt8* dest_tile;    // bytes; rows kRowBytes apart
    UInt32* wet_tile;    // the second plane, or null
    UInt8* dest_row;
    UInt32* wet_row;
    UInt32* mask_row;    // null: no selection row
    Point origin;
    SInt16 h_org, v_org;
    SInt16 width;        // words of the selection row read
    UInt16 flags;
    bool grain;
    bool mask_bytes;     // dest addresses one byte of each element
    BrushStateRec* state;
};

void plane_row(SInt16 i, void* data) {
    PlaneSpans& s = *static_cast<PlaneSpans*>(data);
    const SInt32 t = i + s.origin.v;
    s.dest_row = s.dest_tile + t * kRowBytes;
    s.wet_row = s.wet_tile ? s.wet_tile + t * kTileSide : nullptr;
    // The wet member's runs are limited by its second plane's words where no selection applies.
    UInt32* selection = selection_row(s.state, t + s.v_org, s.h_org, s.width);
    s.mask_row = selection ? selection : s.mask_bytes ? nullptr : s.wet_row;
}

void plane_span(UInt8* coverage, SInt16 count, SInt16 u, SInt16 i, void* data) {
    if (count <= 0) return;
    PlaneSpans& s = *static_cast<PlaneSpans*>(data);
    const SInt32 c = u + s.origin.h;
    VectorBrushMessage m{};
    m.flags = s.flags;
    m.count = count;
    if (s.mask_bytes) {
        const BrushStateRec& st = s.state ? *s.state : *pBSR;
        m.dest = reinterpret_cast<UInt32*>(s.dest_row + c * st.pixel_step + st.byte_offset);
    } else {
        m.dest = reinterpret_cast<UInt32*>(s.dest_row) + c;
        m.wet = s.wet_row + c;
    }
    m.coverage = coverage;
    m.mask = s.mask_row ? s.mask_row + c : nullptr;
    m.x = SInt16(c + s.h_org);
    m.y = SInt16(i + s.origin.v + s.v_org);
    if (s.grain) m.grain = const_cast<UInt8*>(brush_get_grain(m.x, m.y, count));
    if (s.mask_bytes) {
        const int step = (s.state ? *s.state : *pBSR).pixel_step;
        paint_run(vectorproc, &m, s.state, step ? step : 1);
    } else {
        vectorproc(&m, s.state);
    }
}

// The frame of the members: the dab clipped to the tile's width x 240 and to the picture.
void plane_tile(pen_header* pen, Point origin, const tileinfo* t, picture* pic, PlaneSpans& s,
                SInt16 width) {
    if (!pen || !vectorproc || !s.dest_tile) return;
    if (origin.h >= width || origin.h + pen->ncols <= 0 || origin.v >= kTileSide ||
        origin.v + pen->nrows <= 0)
        return;
    SInt16 height = 0, picture_width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &picture_width) != 0) return;
    const SInt32 bottom = std::min<SInt32>(kTileSide, height - t->v_org),
                 right = std::min<SInt32>(width, picture_width - t->h_org);
    if (bottom <= 0 || right <= 0) return;
    const Rect clip{0, 0, SInt16(bottom), SInt16(right)};
    s.origin = origin;
    s.h_org = t->h_org;
    s.v_org = t->v_org;
    s.width = width;
    s.flags = UInt16(UInt16(UInt8(pBSR->mask_mode)) | s.flags);
    const Point hot{SInt16(origin.v + pen->org_v), SInt16(origin.h + pen->org_h)};
    for_all_pen_spans(pen, hot, &clip, &s, nullptr, plane_row, plane_span);
}

void mask_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state,
               bool grain) {
    if (!t->tile[0]) return;
    PlaneSpans s{};
    s.dest_tile = reinterpret_cast<UInt8*>(t->tile[0]->GetData());
    s.mask_bytes = true;
    s.grain = grain;
    s.flags = grain ? kVectorGrainPresent : 0;
    s.state = state;
    plane_tile(pen, origin, t, pic, s, t->width == 960 ? 960 : kTileSide);
}

// Runs a member with vectorproc in place of the method's for the time of the call.
template <class F>
void with_vector(BrushVectorProc proc, F run) {
    const BrushVectorProc kept = vectorproc;
    vectorproc = proc;
    run();
    vectorproc = kept;
}

}  // namespace

void regular_mask_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                       BrushStateRec* state) {
    mask_tile(pen, origin, t, pic, state, false);
}

void grain_mask_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                     BrushStateRec* state) {
    mask_tile(pen, origin, t, pic, state, true);
}

void grain_wet_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic,
                    BrushStateRec* state) {
    if (!t->tile[1] || !t->tile[2]) return;
    PlaneSpans s{};
    s.dest_tile = reinterpret_cast<UInt8*>(t->tile[2]->GetData());
    s.wet_tile = t->tile[1]->GetData();
    s.grain = true;
    s.flags = kVectorGrainPresent | kVectorWetRun;
    s.state = state;
    plane_tile(pen, origin, t, pic, s, kTileSide);
}

void eraser_tile(pen_header* pen, Point origin, tileinfo* t, picture* pic, BrushStateRec* state) {
    if (!pen || !state) return;
    if (glbFunc.get_layer_kind && glbFunc.get_layer_kind(pic) == kWaterColourLayerKind) {
        with_vector(wet_remove_density, [&] { grain_wet_tile(pen, origin, t, pic, state); });
        return;
    }
    t->kind = kTileKindColour;
    if (*glbLumivar.main_drawing_picture == *glbLumivar.main_drawing_buffer ||
        *glbLumivar.preserve_transparency) {
        with_vector(pen_eraser, [&] { regular_tile(pen, origin, t, pic, state); });
    } else {
        // A layer's pixels are erased to transparency: their mask byte goes toward 255.
        state->pixel_step = 4;
        state->byte_offset = 3;
        with_vector(mask_eraser, [&] { regular_mask_tile(pen, origin, t, pic, state); });
    }
    if (t->tile[2]) {
        // The depth is flattened toward the paper's level by the opacity.
        state->depth = state->opacity;
        state->depth_8_8 = SInt16(UInt32(state->opacity) >> 8);
        state->smoothing = 0;
        state->smoothing_8_8 = 0;
        if (glbFunc.load_averaged_pixel_depth) {
            const SInt16 h = SInt16(origin.h + t->h_org + pen->org_h),
                         v = SInt16(origin.v + t->v_org + pen->org_v);
            const SInt32 radius = SInt32(engine_bdef().radius * 0.66f * 65536.0f + 0.5f);
            z_average = depth_height(glbFunc.load_averaged_pixel_depth(pic, h, v, radius));
        }
        t->kind = kTileKindDepth;
        impastovectorproc = vp_pen_limit;
        regular_tile(pen, origin, t, pic, state);
        impastovectorproc = nullptr;
    }
    DigitalWet* wet = glbFunc.get_digital_wet ? glbFunc.get_digital_wet(pic) : nullptr;
    if (wet && t->tile[3] && t->db[3] && t->db[3]->IsValid() && !engine_bdef().is_marker_brush()) {
        t->kind = kTileKindColour;
        with_vector(digital_wet_remove_density,
                    [&] { grain_digital_wet_tile(pen, origin, t, pic, state); });
    }
}
