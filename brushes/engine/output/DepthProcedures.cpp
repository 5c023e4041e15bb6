// The depth procedures that bring the impasto depth toward the flat paper.
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/RunPixels.h"

SInt32 z_average = 0x8000;

void vp_pen_limit(VectorBrushMessage* msg, BrushStateRec* st) {
    const int mode = run_pixels::mode_of(msg);
    if (!mode || !msg->depth || (mode != 1 && !msg->mask)) return;
    const SInt32 depth = st->depth_8_8, smoothing = st->smoothing_8_8;
    const bool smooth = st->smoothing > 0;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const SInt32 a = mode == 1 ? c * 257
                                   : (run_pixels::term(mode, msg->mask[i]) * 257 * c + 128) >> 8;
        SInt32 d = depth_height(msg->depth[i]);
        if (smooth) d += (smoothing * SInt32((SInt64(z_average - d) * a) >> 16)) >> 8;
        const SInt32 e = SInt32((SInt64(depth) * a) >> 15);
        // Heights fall or rise toward the flat level and never cross it.
        d = d > 0x8000 ? (d - e > 0x8000 ? d - e : 0x8000) : (d + e < 0x8000 ? d + e : 0x8000);
        msg->depth[i] = with_depth_height(msg->depth[i], d);
    }
}
