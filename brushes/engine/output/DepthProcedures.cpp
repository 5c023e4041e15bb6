// The impasto depth procedures: each run's heights raised or dug by the dab (from the coverage,
// the paper grain, the clone source's lightness or saturation, or the depth well), optionally
// pulled toward the dab's average height first.
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/output/DepthHeights.h"
#include "brushes/engine/output/RunPixels.h"

SInt32 z_average = 0x8000;

namespace {

constexpr UInt8 kDepthInvert = 4, kDepthSubtract = 8;

inline SInt32 clamp16(SInt32 d) { return d < 0 ? 0 : d > 0xFFFF ? 0xFFFF : d; }

// Runs one procedure: step answers the height change of a pixel from its amount a (0..65535)
// and index; write turns the smoothed height and the step into the new height.
template <class Step, class Write>
void depth_run(VectorBrushMessage* msg, BrushStateRec* st, bool smoothing, Step step, Write write) {
    const int mode = run_pixels::mode_of(msg);
    if (!mode || !msg->depth || (mode != 1 && !msg->mask)) return;
    const SInt32 smooth8 = st->smoothing_8_8;
    const bool smooth = smoothing && st->smoothing > 0;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (!c) continue;
        const SInt32 a = mode == 1 ? c * 257
                                   : (run_pixels::term(mode, msg->mask[i]) * 257 * c + 128) >> 8;
        SInt32 d = depth_height(msg->depth[i]);
        if (smooth) d += (smooth8 * SInt32((SInt64(z_average - d) * a) >> 16)) >> 8;
        msg->depth[i] = with_depth_height(msg->depth[i], write(d, step(a, i)));
    }
}

// Build up, or dig with "Subtract", within the height range.
auto build(const BrushStateRec* st) {
    const bool dig = st->z_drawing_mask & kDepthSubtract;
    return [dig](SInt32 d, SInt32 e) { return clamp16(dig ? d - e : d + e); };
}

}  // namespace

void vp_pen(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 depth = st->depth_8_8;
    depth_run(
        msg, st, true, [=](SInt32 a, int) { return SInt32((SInt64(depth) * a) >> 15); }, build(st));
}

void vp_pen_limit(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 depth = st->depth_8_8;
    // Heights fall or rise toward the flat level and never cross it.
    depth_run(
        msg, st, true, [=](SInt32 a, int) { return SInt32((SInt64(depth) * a) >> 15); },
        [](SInt32 d, SInt32 e) {
            return d > 0x8000 ? (d - e > 0x8000 ? d - e : 0x8000)
                              : (d + e < 0x8000 ? d + e : 0x8000);
        });
}

void vp_pen_grain(VectorBrushMessage* msg, BrushStateRec* st) {
    if (!msg->grain) return;
    const SInt32 depth = st->depth_8_8;
    const bool invert = st->z_drawing_mask & kDepthInvert;
    const UInt8* grain = msg->grain;
    depth_run(
        msg, st, true,
        [=](SInt32 a, int i) {
            const SInt32 G = invert ? 255 - grain[i] : grain[i];
            return SInt32((G * ((SInt64(depth) * a) >> 8)) >> 15);
        },
        build(st));
}

void vp_clone(VectorBrushMessage* msg, BrushStateRec* st) {
    if (!msg->clone) return;
    const SInt32 depth = st->depth_8_8;
    const bool invert = st->z_drawing_mask & kDepthInvert;
    const UInt32* clone = msg->clone;
    depth_run(
        msg, st, true,
        [=](SInt32 a, int i) {
            const UInt32 p = clone[i];
            const SInt32 y = 77 * SInt32((p >> 16) & 0xFF) + 152 * SInt32((p >> 8) & 0xFF) +
                             28 * SInt32(p & 0xFF);
            const SInt32 L = (invert ? 65535 - y : y) >> 4;
            return SInt32((L * ((SInt64(depth) * a) >> 8)) >> 19);
        },
        build(st));
}

void vp_weaving(VectorBrushMessage* msg, BrushStateRec* st) {
    if (!msg->clone) return;
    const SInt32 depth = st->depth_8_8;
    const bool invert = st->z_drawing_mask & kDepthInvert;
    const UInt32* clone = msg->clone;
    depth_run(
        msg, st, true,
        [=](SInt32 a, int i) {
            const SInt32 s = SInt32((rgb2hsv(clone[i]) >> 16) & 0xFF);
            const SInt32 S = invert ? 255 - s : s;
            return SInt32((S * ((SInt64(depth) * a) >> 8)) >> 12);
        },
        build(st));
}

void vp_vector(VectorBrushMessage* msg, BrushStateRec* st) {
    if (!msg->clone) return;
    const UInt32* well = msg->clone;
    // The depth well's height replaces the layer's by the amount; no smoothing, no clamp.
    depth_run(
        msg, st, false, [=](SInt32 a, int i) { return (SInt64(a) << 16) | depth_height(well[i]); },
        [](SInt32 d, SInt64 packed) {
            const SInt64 a = packed >> 16, w = packed & 0xFFFF;
            return SInt32((a * w + (0xFFFF - a) * d) >> 16);
        });
}
