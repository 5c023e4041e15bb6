// The clone store: the clone source under each dab loaded into the clone buffer, then the dab
// painted through the clone tiles, which read their source pixels from there.
#include <algorithm>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/CloneSampling.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/CloneBuffers.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabServices.h"
#include "core/CRandom.h"
#include "platform/qd/QDRects.h"

// Changed only when a load succeeds, so after a failed load it still holds the rectangle of an
// earlier dab.
Rect clone_rect{0, 0, 0, 0};
UInt32* clone_buf_org = nullptr;
SInt16 clone_buf_org_width = 0;
UInt32* clone_buf_depth_org = nullptr;
SInt16 clone_buf_depth_org_width = 0;

namespace {

constexpr SInt16 kDabTooLargeAlert = 24;

}  // namespace

// Works with two rectangles of equal size: R is the dab in the destination picture and Q is where
// its pixels are read in the source. The checks come before the buffer is written, and false makes
// clone_store drop the dab.
bool load_clone_buffer(pen_header* pen, Point p, picture* pic, BrushStateRec* state, bool depth) {
    if (!pen || !state) return false;
    update_clone_offsets(p, true);
    update_grain_offsets();
    Rect R;
    get_pen_rect(pen, p, &R);
    SInt16 height = 0, width = 0;
    if (glbFunc.zvtGetPictureSize(pic, &height, &width) != 0) return false;
    void* source = nullptr;
    SInt16 dh = 0, dv = 0;
    bool whole_rows = false;  // a repeating source has no outside
    get_clone_info(&source, &dh, &dv, &whole_rows);
    picture* S = static_cast<picture*>(source);
    if (!S) return false;
    SInt16 Sh = 0, Sw = 0;
    if (glbFunc.zvtGetPictureSize(S, &Sh, &Sw) != 0) return false;
    UInt32 *buf = nullptr, *composite = nullptr;
    SInt16 buf_h = 0, buf_w = 0, composite_w = 0;
    get_brush_buffers(&buf, &buf_h, &buf_w, &composite, &composite_w);
    if (!buf || !composite) return false;
    // A dab wholly outside the picture stops here, before the screen update and the canvas are
    // touched.
    if (R.top >= height || R.bottom < 0 || R.left >= width || R.right < 0) return false;
    if (!state->random_clone_lookup && !warpproc && glbFunc.clone_screen_update)
        glbFunc.clone_screen_update(p);
    glbFunc.zvtTouchCanvas();
    Rect Q = R;
    picture* drawing = *glbLumivar.main_drawing_picture;
    // When the picture being drawn is not the main buffer, its origin is added first, so that the
    // clone offset below is applied in the same coordinates as the source.
    if (drawing && drawing != *glbLumivar.main_drawing_buffer && glbFunc.GetOrgX) {
        const SInt16 oh = glbFunc.GetOrgX(reinterpret_cast<cruiser*>(drawing)),
                     ov = glbFunc.GetOrgY(reinterpret_cast<cruiser*>(drawing));
        OffsetRect(&Q, oh, ov);
    }
    if (!warpproc) OffsetRect(&Q, dh, dv);
    const SInt32 qh = Q.bottom - Q.top, qw = Q.right - Q.left;
    // The rows below are written without further bounds checks, so a dab larger than the buffer
    // must be refused here.
    if (qh > buf_h || qw > buf_w) {
        if (glbFunc.stop_alert) glbFunc.stop_alert(kDabTooLargeAlert);
        return false;
    }
    // Random lookup drops the offset position and picks a new one that keeps the whole dab inside
    // the source. With a source 1000 wide, a dab 100 wide and a random value of 0x8000, left is
    // 900 / 2 = 450. A source no larger than the dab in either direction keeps the offset
    // position.
    if (state->random_clone_lookup && Sw > qw && Sh > qh) {
        const SInt16 left = SInt16((UInt32(FixRand()) * UInt32(Sw - qw)) >> 16);
        const SInt16 top = SInt16((UInt32(FixRand()) * UInt32(Sh - qh)) >> 16);
        Q = Rect{top, left, SInt16(top + qh), SInt16(left + qw)};
    }
    if (glbFunc.composite_start) glbFunc.composite_start();
    // With any other resat a colour dab loads no pixels and leaves the buffer pointers alone, yet
    // still sets clone_rect and succeeds.
    if (depth || engine_bdef().resat == 1.0f) {
        (depth ? clone_buf_depth_org : clone_buf_org) = buf;
        (depth ? clone_buf_depth_org_width : clone_buf_org_width) = buf_w;
        if (!warpproc) {
            for (SInt32 i = Q.top; i < Q.bottom; ++i) {
                // Rows lie buf_w pixels apart however narrow the dab is, so readers must step by
                // the stored width and not by the width of clone_rect.
                UInt32* row = buf + (i - Q.top) * SInt32(buf_w);
                const bool inside = i >= 0 && i < Sh;
                if (whole_rows || (inside && Q.left >= 0 && Q.right <= Sw)) {
                    clone_get_composited(SInt16(i), Q.left, SInt16(qw), row);
                    continue;
                }
                // Where the row leaves the source, the destination shows through.
                clipped_pic_get(pic, SInt16(R.top + (i - Q.top)), R.left, SInt16(qw), row);
                // Must follow the destination's pixels, or they would cover the source. Rows above
                // or below the source keep the destination alone.
                if (inside) clone_get_composited(SInt16(i), Q.left, SInt16(qw), row);
            }
        }
    }
    clone_rect = R;
    return true;
}

void clone_store(pen_header* pen, Point p, SInt32*, picture* pic, BrushStateRec* state) {
    if (!load_clone_buffer(pen, p, pic, state, false)) return;
    contextinfo c{pic, kTileKindColour, &clone_rect, state, pen};
    // The tile walk gets its own copy of the rectangle, so a change made through c.rect cannot
    // move clone_rect, which locates the source pixels in the buffer.
    Rect rect = clone_rect;
    c.rect = &rect;
    for_all_tiles_touching_rect(&c, pen_store_tile_proc);
}

// The clone drop's dabs only load the clone buffer and touch their tiles.
void drop_clone_tile(pen_header*, Point, tileinfo*, picture*, BrushStateRec*) {}
