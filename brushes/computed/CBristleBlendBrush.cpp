/*
 * Paints each bristle as a line whose opacity follows the paint the bristle still holds, and
 * trades paint with the canvas after each line. PaintFirstPoint caches the stroke's oil settings
 * and fills the loads, so it has to run before PaintNextPoint. PaintNextPoint hands a long step to
 * PaintSegment, which calls it back once for each short piece. The load and colour left in a
 * bristle by one step are the input of the next, and EndStroke may copy the colours to the mixer
 * before it rebuilds the bristles.
 */
#include "brushes/computed/CBristleBlendBrush.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/BrushStateSetters.h"
#include "brushes/engine/PaperPaint.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "document/layers/Cruiser.h"

namespace {

// Pixels to 16.16 fixed point: 1.5 becomes 98304.
SInt32 fixed(float v) { return truncInt(double(v) * 65536.0); }

constexpr int kWellGrid = 100;

}  // namespace

CBrush* CBristleBlendBrush::Create(CBrushType type, CBrushGlobals* globals) {
    auto* brush = new (std::nothrow) CBristleBlendBrush(type, globals);
    if (brush && !brush->Init()) {
        delete brush;
        return nullptr;
    }
    return brush;
}

CBristleBlendBrush::CBristleBlendBrush(CBrushType type, CBrushGlobals* globals)
    : CBristleBrush(type, globals) {}

void CBristleBlendBrush::DoSetUp() {
    CBristleBrush::DoSetUp();
    const float r = engine_bdef().radius;
    // fRadius divides the clumping coordinates and the sub-step count, so it must not reach zero.
    fRadius = r >= 0.5f ? r : 0.5f;  // also when the radius is not a number
}

// The bristles' weights and colours are drawn again from the stroke's own random state: those
// drawn when the brush was chosen hang on whatever the generator was left at.
void CBristleBlendBrush::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    // DoSetUp replaces the bristle arrays, and only SetUp follows it with
    // InitializeDeformableMedia, so a deformable brush keeps the bristles its media was built on.
    if (!use_deformable_brush()) DoSetUp();
    CBristleBrush::SetUpStroke(target, doc, mask);
}

UInt32 CBristleBlendBrush::GetBrushColor(double u, double v) const {
    if (!fSpeckles.speckles || !fSpeckles.bristles || !fSpeckles.vectorization) return 0;
    const double x = (u - 0.5) * 2, y = (v - 0.5) * 2;
    double best = 0;
    UInt32 colour = 0;
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        const TBristlePoint& b = fSpeckles.bristles[i];
        const double dx = b.disc_x - x, dy = b.disc_y - y, d = dx * dx + dy * dy;
        if (i == 0 || d < best) {
            best = d;
            colour = b.color.Get();
        }
    }
    return colour;
}

// Keeps the share b of a and fills the rest with a fresh draw: a = 0.8 and b = 0.75 give 0.6 plus
// up to 0.25. A number is drawn even when b is 1.
double CBristleBlendBrush::RandomMix(double a, double b) {
    return a * b + fGlobals->random->URandom() * (1 - b);
}

double CBristleBlendBrush::GetClumpNoise(double x, double y, double) const {
    // The range -1 to 1 covers eight noise units in 16.16, so x = 0 lands at 262144 before the
    // offset is added.
    const SInt32 h = SInt32((x + 1) * 4 * 65536 + 0.5) + fNoiseOffset;
    const SInt32 v = SInt32((y + 1) * 4 * 65536 + 0.5) + fNoiseOffset;
    return fNoise.SNoise(h, v) / 65535.0;
}

UInt32 CBristleBlendBrush::SampleCanvasPaint(BrushSavePnt* point, bool fromSource) {
    // The shift rounds down, so -0.5 becomes pixel -1 and is rejected below. A point outside the
    // picture returns 0, which the callers read as no coverage.
    const SInt16 h = SInt16(point->h >> 16), v = SInt16(point->v >> 16);
    SInt16 height = 0, width = 0;
    if (!fPicture || glbFunc.zvtGetPictureSize(fPicture, &height, &width) != 0) return 0;
    if (h < 0 || v < 0 || h >= width || v >= height) return 0;
    if (fromSource) return WellStrokeInitialize(point, 0, true, false) | 0xFF000000;
    if (!glbFunc.load_pixel) return 0;
    if (pBSR->pick_up_underlying && fCanvas && glbFunc.load_pixel_composited_below_floater &&
        glbFunc.pixel_combine) {
        cruiser* c = reinterpret_cast<cruiser*>(fPicture);
        // The layer's origin turns the picture position into a canvas position for reading what
        // lies below it.
        SInt16 bh = SInt16(h + (glbFunc.GetOrgX ? glbFunc.GetOrgX(c) : 0));
        SInt16 bv = SInt16(v + (glbFunc.GetOrgY ? glbFunc.GetOrgY(c) : 0));
        SInt16 ch = 0, cw = 0;
        glbFunc.zvtGetPictureSize(reinterpret_cast<picture*>(fCanvas), &ch, &cw);
        if (bh < 0 || bv < 0 || bh >= cw || bv >= ch) {
            bh = h;
            bv = v;
        }
        UInt32 below = glbFunc.load_pixel_composited_below_floater(fCanvas, c, bh, bv);
        UInt32 mine = glbFunc.load_pixel(fPicture, h, v);
        // The layer's own pixel is combined onto the colour below, so the bristle meets the paint
        // as it looks on the canvas.
        glbFunc.pixel_combine(reinterpret_cast<layer*>(fPicture), &below, &mine);
        return below | 0xFF000000;
    }
    const SInt16 kind = fMask && glbFunc.get_mask_kind ? glbFunc.get_mask_kind(fMask) : 0;
    if (kind >= 2 && kind <= 4) {
        if (!glbFunc.load_pixel_mask) return 0;
        user_mask* channel = glbFunc.get_mask_channel ? glbFunc.get_mask_channel(fMask) : nullptr;
        // The top byte is spread into an opaque grey: 0x80 becomes 0xFF808080.
        return (glbFunc.load_pixel_mask(fPicture, channel, h, v) >> 24) * 0x010101u | 0xFF000000;
    }
    const UInt32 p = glbFunc.load_pixel(fPicture, h, v);
    // A picture with transparency keeps it in the top byte; its inverse is the paint there.
    if (pBSR->write_transparency) return (p & 0x00FFFFFF) | (~p & 0xFF000000);
    return (p & 0x00FFFFFF) | paper_coverage(p, pBSR->paper_color) << 24;
}

void CBristleBlendBrush::PaintFirstPoint(BrushTrackingState*, BrushTrackingState* current) {
    if (!fSpeckles.speckles || !fSpeckles.bristles || !fSpeckles.vectorization || !current ||
        !current->pnt)
        return;
    const BrushDefinition& d = engine_bdef();
    fDirtyMode = d.oil_dirty_mode != 0;
    fLoadScale = d.oil_load * 3.0;
    fBlend = 0.2 * d.oil_blend;
    fWetness = d.oil_wetness * 0.1;
    fViscosity = d.oil_viscosity * 0.01;
    // The fifth power makes the loss rate fall quickly as the setting rises: 0 gives 0.1005, 0.5
    // gives 0.003625 and 1 gives 0.0005.
    fTrailOff = std::pow(1.0 - d.oil_trailoff, 5) * 0.1 + 0.0005;
    // Each stroke reads another stretch of the noise, about 15 units further on, so the clumps do
    // not repeat from stroke to stroke.
    fNoiseOffset += 1000000;
    CRandom& random = *fGlobals->random;
    // The mixer is charged once for the whole stroke, and only when both of its callbacks exist.
    const bool mixer = glbFunc.ChargeWellFromMixer && glbFunc.MixerWellColor &&
                       glbFunc.ChargeWellFromMixer();
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        BrushSavePnt point = *current->pnt;
        point.h = fixed(b.cur_x);
        point.v = fixed(b.cur_y);
        b.random_factor = random.URandom() * 0.9f + 0.1f;
        const double L = fLoadScale;
        if (mixer) {
            const UInt32 m = glbFunc.MixerWellColor(b.disc_x, b.disc_y);
            b.base_color.Put(m & 0x00FFFFFF);
            b.color = b.base_color;
            const double a = (m >> 24) * 0.003921569;
            b.paint_load = float((L + (random.URandom() - 0.5) * d.oil_bristling * L) * b.weight * a);
        } else {
            // The load varies around fLoadScale by up to half of oil_bristling: a scale of 1.5
            // with bristling 1 gives 0.75 to 2.25, times the weight. In the mixer case the well's
            // top byte scales it further.
            b.paint_load = float((L + (random.URandom() - 0.5) * d.oil_bristling * L) * b.weight);
        }
        const UInt32 s = SampleCanvasPaint(&point, d.clone_sample);
        if (d.clone_sample) {
            b.base_color.Put(GetRandomColor(s));
            b.well_color = b.color = b.base_color;
        } else {
            // Without cloning only the well takes the canvas colour; the bristle keeps the colour
            // it got at set-up or from the mixer.
            b.well_color.Put(s);
        }
        if (cbrush_do_depth && glbFunc.pb_get_tmap_dd)
            b.depth.Put(glbFunc.pb_get_tmap_dd(fPicture, point.h, point.v));
        b.prev_x = b.cur_x;
        b.prev_y = b.cur_y;
        // The first line of a stroke must not be joined to the last line of the stroke before.
        b.has_line_state = 0;
    }
}

void CBristleBlendBrush::PaintNextPoint(BrushTrackingState* previous, BrushTrackingState* current,
                                        bool sampleOnly, CRect& changed) {
    if (!fSpeckles.speckles || !fSpeckles.bristles || !fSpeckles.vectorization || !fLine ||
        !previous || !current)
        return;
    const BrushDefinition& d = engine_bdef();
    CStrokeData p{}, c{};
    ConvertTrackingState(previous, &p);
    ConvertTrackingState(current, &c);
    const double distance = std::sqrt(double(c.x - p.x) * (c.x - p.x) + double(c.y - p.y) * (c.y - p.y));
    // With a radius of 10 and the usual fraction of 0.5, steps longer than 5 pixels go to
    // PaintSegment.
    if (distance > fRadius * fStepFraction) {
        PaintSegment(previous, current, distance, sampleOnly, changed);
        return;
    }
    const bool segmented =
        glbFunc.get_draw_style_brush_value && glbFunc.get_draw_style_brush_value() != 0;
    // Full damping would hold each bristle at its previous place for good, so 1 is lowered to
    // 0.99.
    const float k = d.damping == 1.0f ? 0.99f : d.damping;
    const float jitter =
        d.jitter > 0 ? (d.min_radius_fraction +
                        (1 - d.min_radius_fraction) * ExpressionFraction(CBrushParameter::kSize, current)) *
                           d.radius * ExpressionFraction(CBrushParameter::kJitter, current) *
                           d.jitter
                     : 0;
    const bool deformable = use_deformable_brush();
    const float opacity0 = ExpressionFraction(CBrushParameter::kOpacity, previous);
    const float opacity1 = ExpressionFraction(CBrushParameter::kOpacity, current);
    const double clump = d.oil_clumpiness;
    picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    for (SInt32 i = 0; i < fSpeckles.bristle_count; ++i) {
        TBristlePoint& b = fSpeckles.bristles[i];
        MoveBristle(b, segmented, k, d.jitter > 0, jitter);
        if (clump > 0) {
            const double px = (c.x - b.cur_x) / fRadius, py = (c.y - b.cur_y) / fRadius;
            const auto N = [&](double x, double y) { return GetClumpNoise(x, y, clump); };
            // Central differences give the slope of the noise at the bristle's place, measured
            // from the pen in radii.
            const double gx = N(px + 0.01, py) - N(px - 0.01, py);
            const double gy = N(px, py + 0.01) - N(px, py - 0.01);
            const double kk = clump + 0.25;
            // With clumpiness 0.75 and radius 20 the factor is 1 times 20, so the cap of 0.01
            // limits the push in the positive direction to 0.2 pixel.
            b.cur_x += float(std::min(0.01, gx) * kk * fRadius);
            b.cur_y += float(std::min(0.01, gy) * kk * fRadius);
        }
        // A load above 1 does not show as extra opacity; it is a reserve that keeps the line full
        // until it is used up.
        const float m = std::min(1.0f, b.paint_load);
        const float o = d.opacity * m;
        float a0 = o * opacity0, a1 = o * opacity1;
        if (deformable) {
            a0 *= b.contact;
            a1 *= b.contact;
        }
        // Taken before the blending changes b.color, so that the line starts in the old colour and
        // ends in the new one.
        const CPixel c0 = b.color;
        CRect segment;
        segment.Nullify();
        const CPixel depth = PickUpDepth(b, a0, a1, current, segment);
        UInt32 from_source = b.color.Get();
        if (d.clone_sample && source) from_source = GetRandomColor(CloneSourceColor(source, b.cur_x, b.cur_y));
        // The paint the bristle meets is read before its own line covers that place: read after,
        // it is the bristle's colour, which then blends with itself and carries whatever it
        // took up first (the paper, for a blender that holds no paint) on through the paint.
        BrushSavePnt at = *current->pnt;
        at.h = fixed(b.cur_x);
        at.v = fixed(b.cur_y);
        const UInt32 s = SampleCanvasPaint(&at, d.clone_sample);
        b.well_color.Put(s);
        const double r = RandomMix(b.random_factor, 1 - d.oil_bristling);
        // For r from 0 to 1 the weight stays within an eighth of fBlend: 0.2 gives 0.175 to 0.225.
        // Coverage then scales it, so bare canvas leaves the colour unchanged.
        const double w = (r - 0.5) * fBlend * 0.25 + fBlend;
        const double g = (b.well_color.Get() >> 24) / 255.0 * w;
        if (g > 0)
            b.color.Put(mix_colors_float(from_source, b.well_color.Get(), float(g)) & 0x00FFFFFF);
        DrawBristleLines(b, a0, a1, c0, depth, current, sampleOnly, segment);

        // The paint exchange with the canvas under the bristle.
        const double A = (s >> 24) / 255.0, W = b.weight;
        // q is how full the bristle is for its weight. A weightless bristle counts as full, which
        // keeps it from picking up paint and avoids the division by zero.
        const double q = W > 0 ? m / W : 1;
        if (A > q && W * A > m) {
            // An almost empty bristle has no colour worth blending and takes the canvas colour
            // outright.
            if (m < 0.000001) b.color.Put(s);
            const double rr = RandomMix(b.random_factor, d.oil_bristling);
            // Capped at the weight times the coverage. With W = 0.8, A = 1, a load of 0.2, rr =
            // 0.5 and fWetness = 0.1 the load grows to 0.24.
            b.paint_load = float(std::min(W * A, b.paint_load + rr * W * A * fWetness));
        } else if (A < 1 && m > 0 && q > A) {
            // The barer the canvas, the faster the loss, up to ten times. At A = 0.5, rr = 0.5 and
            // a rate of 0.01 the bristle loses 0.01.
            const double f = A > 0.1 ? 1 / A : 10;
            // Below a quarter full the bristle drains at the trail-off rate instead, which shapes
            // the tail of the stroke.
            const double rate = q < 0.25 ? fTrailOff : fViscosity;
            const double rr = RandomMix(b.random_factor, d.oil_bristling);
            b.paint_load = float(std::max(0.0, b.paint_load - rr * f * rate));
        }
        // Stored only now, because DrawBristleLines starts its depth line from the old value.
        if (cbrush_do_depth) b.depth = depth;
        if (!segment.Null()) changed.Add(segment);
        b.prev_x = b.cur_x;
        b.prev_y = b.cur_y;
    }
}

// Linear in every field: t = 0 gives a and t = 1 gives b. The caller must point out->pnt at
// storage of its own, since the mixed point is written through it.
void CBristleBlendBrush::InterpolateBrushTrackingState(BrushTrackingState* a,
                                                       BrushTrackingState* b,
                                                       BrushTrackingState* out, double t) {
    const auto mix = [t](SInt32 x, SInt32 y) { return SInt32(t * y + (1 - t) * x); };
    out->velocity = mix(a->velocity, b->velocity);
    out->dir_h = mix(a->dir_h, b->dir_h);
    out->dir_v = mix(a->dir_v, b->dir_v);
    const BrushSavePnt& p = *a->pnt;
    const BrushSavePnt& q = *b->pnt;
    *out->pnt = {mix(p.h, q.h),         mix(p.v, q.v),       mix(p.time, q.time),
                 mix(p.pressure, q.pressure), mix(p.tilt, q.tilt), mix(p.bearing, q.bearing),
                 mix(p.wheel, q.wheel), mix(p.rotation, q.rotation)};
}

void CBristleBlendBrush::PaintSegment(BrushTrackingState* previous, BrushTrackingState* current,
                                      double distance, bool sampleOnly, CRect& changed) {
    const double n = distance / (fStepFraction * fRadius) + 0.5;
    // A step of 12 with a limit of 5 gives n = 2.9 and so three pieces of 4. Comparing before the
    // conversion keeps a huge n from overflowing int.
    const int count = (n < kMaximumSubSteps ? int(n) : kMaximumSubSteps - 1) + 1;
    const double step = distance / count;
    BrushSavePnt first = *previous->pnt;
    BrushTrackingState last = *previous;
    last.pnt = &first;
    BrushSavePnt point;
    BrushTrackingState local{&point, 0, 0, 0};
    const bool deformable = use_deformable_brush();
    for (int i = 1; i <= count; ++i) {
        const double t = i * step / distance;
        InterpolateBrushTrackingState(previous, current, &local, t);
        // PaintVector placed the bristles for the far end of the step, so they are placed anew for
        // each piece; their previous positions carry over from the piece before.
        ComputeBristles(&last, &local, false);
        if (deformable) CDeformableBristleBrush::UpdateDeformableMedia(fSpeckles, &local, false);
        CRect part;
        part.Nullify();
        // Short enough now: painted as one step.
        const double saved = fStepFraction;
        // With the limit out of reach PaintNextPoint cannot call back into this method. The old
        // value must return afterwards, or later long steps would no longer be cut.
        fStepFraction = 1e30;
        PaintNextPoint(&last, &local, sampleOnly, part);
        fStepFraction = saved;
        changed.Add(part);
        last = local;
    }
}

void CBristleBlendBrush::EndStroke(CRect& changed) {
    if (use_deformable_brush()) {
        DeformableMediaEndStroke(fSpeckles, changed);
        Update(changed, false);
        CDeformableBristleBrush::UpdateDeformableMedia(fSpeckles, nullptr, false);
    }
    if (fDirtyMode && glbFunc.CopyTo2DMixerBrushWells) {
        // Must come before SetUp, which replaces the bristles and their colours. The first index
        // runs along u and the second along v, in steps of a hundredth.
        std::vector<UInt32> grid(kWellGrid * kWellGrid);
        for (int i = 0; i < kWellGrid; ++i)
            for (int j = 0; j < kWellGrid; ++j)
                grid[i * kWellGrid + j] = GetBrushColor(i / 100.0, j / 100.0);
        glbFunc.CopyTo2DMixerBrushWells(grid.data());
    }
    SetUp();
    // The rectangle has already gone to Update in the deformable case, so the caller gets an empty
    // one.
    changed.Nullify();
    delete fLine;
    fLine = nullptr;
}
