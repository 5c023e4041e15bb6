/*
 * Paints a stroke as dabs, each the ellipse that a tilted spray cone cuts from the paper plane z =
 * 0. PaintVector turns a segment into nozzle positions, heights and colours; PictureRenderDab
 * finds the dab's rectangle and walks the tiles under it at each wrap-around copy. The tile
 * procedure then moves the nozzle into tile coordinates, and RenderDab shades the pixels. The
 * brush object carries state between these steps: fDabColor must be set before PictureRenderDab,
 * and SetLowLevelContext must choose the target and fExtent before RenderDab.
 */
#include "brushes/computed/CPureAirbrush.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/Untiled/CMask8.h"
#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/BrushDefinition.h"
#include "brushes/computed/CAntiAliasedLine.h"
#include "brushes/computed/GradientLookup.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/output/TileWalker.h"
#include "core/FixedMath.h"

namespace {

constexpr UInt32 kSizeInvertFlag = 1u << 3;

// What the tile walk hands the tile procedure.
struct DabRequest {
    CPureAirbrush* brush;
    // A copy, so that PictureRenderDab can shift it to the wrap-around positions without moving
    // the caller's nozzle, which the depth pass uses again.
    CPoint3D nozzle;
    CVector3D axis;
    float spread;
    float opacity;
};

float dot(const CVector3D& a, const CVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The smaller and larger root of t u^2 + q u + r = 0 (t < 0); false without two real roots.
bool roots(double t, double q, double r, float& lo, float& hi) {
    const double disc = q * q - 4 * t * r;
    // A double root is refused too, since it would give bounds of no width.
    if (disc <= 0) return false;
    const double s = std::sqrt(disc);
    double a = (-q + s) / (2 * t), b = (-q - s) / (2 * t);
    if (a > b) std::swap(a, b);
    lo = float(a);
    hi = float(b);
    return true;
}

}  // namespace

CPureAirbrush* CPureAirbrush::Create(CBrushType type, CBrushGlobals* globals) {
    return new (std::nothrow) CPureAirbrush(type, globals);
}

void CPureAirbrush::SetUpStroke(picture* target, canvas* doc, mask_entry* mask) {
    fPicture = target;
    fCanvas = doc;
    fMask = mask;
}

void CPureAirbrush::PaintVector(BrushTrackingState* previous, BrushTrackingState* current,
                                bool first, bool, bool modifier) {
    CStrokeData p{}, c{};
    ConvertTrackingState(previous, &p);
    ConvertTrackingState(current, &c);
    CRect changed;
    changed.Nullify();
    // The first call has no segment to paint. The dab at the stroke's start comes with the second
    // call, whose first dab lies at t = 0, on the previous point.
    if (first || !previous) return;
    const BrushDefinition& b = engine_bdef();

    // A unit vector from the nozzle towards the paper: tilt 0 gives (0, 0, -1), straight down.
    CVector3D axis(-std::cos(c.bearing) * std::sin(c.tilt), std::sin(c.bearing) * std::sin(c.tilt),
                   -std::cos(c.tilt));
    if (modifier) {
        axis.x = -axis.x;
        axis.y = -axis.y;
    }
    // The brush radius serves here as the nozzle's height; the dab's size then follows from height
    // and spread. With radius 40, m = 0.25 and pressure 0.5 the height is 40 * (0.25 + 0.75 * 0.5)
    // = 25.
    const auto height_at = [&](float pressure) {
        if (b.radius_animator != kAnimatorPressure) return b.radius;
        const float m = b.min_radius_fraction;
        if (b.behavior_flags & kSizeInvertFlag) pressure = 1 - pressure;
        return b.radius * (m + (1 - m) * pressure);
    };
    // A segment longer than the dab's radius (the mouse's points lie far apart) is painted
    // as dabs a radius apart along it, so that the stroke stays unbroken.
    const float reach = height_at(p.pressure) * std::tan(std::fabs(b.spread));
    const double length = std::hypot(double(c.x) - p.x, double(c.y) - p.y);
    int count = 1;
    // A length of 35 with a reach of 10 gives int(3.5) + 1 = 4 dabs, 8.75 apart. The finite tests
    // and the cap keep the conversion to int within range, and a reach below 1 pixel stays at one
    // dab.
    if (std::isfinite(reach) && reach >= 1 && std::isfinite(length) && length > reach)
        count = int(std::min(length / reach, double(kMaximumSegmentDabs - 1))) + 1;

    picture* source = glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr;
    for (int i = 0; i < count; ++i) {
        // t stops short of 1, because the end point is the next segment's t = 0 and would
        // otherwise be painted twice.
        const float t = float(i) / float(count);
        const float x = p.x + (c.x - p.x) * t, y = p.y + (c.y - p.y) * t;
        const float pressure = p.pressure + (c.pressure - p.pressure) * t;
        CPoint3D nozzle(x, y, height_at(pressure));
        float opacity = b.opacity;
        if (b.opacity_animator == kAnimatorPressure) opacity *= pressure;
        if (b.clone_sample && source)
            fDabColor.Put(CloneSourceColor(source, x, y));
        else
            fDabColor.Put(*glbLumivar.fore_rgb_color);
        if (cbrush_do_color) {
            CRect colour;
            PictureRenderDab(fPicture, nozzle, axis, b.spread, opacity, colour);
            changed.Add(colour);
        }
        // PictureRenderDab asks for its plane mode inside the call, so override_depth must be set
        // before it and cleared after it, or the next colour dab would run with it still set.
        if (cbrush_do_depth) {
            CRect depth;
            override_depth = 1;
            PictureRenderDab(fPicture, nozzle, axis, b.spread, opacity, depth);
            override_depth = 0;
            changed.Add(depth);
        }
    }
    Update(changed, false);
}

bool CPureAirbrush::ComputeConeIntersectionBounds(CPoint3D& P, float cosSpread, CVector3D& D,
                                                  float& xMin, float& yMin, float& xMax,
                                                  float& yMax) {
    // Doubles: near the horizon the terms cancel almost wholly.
    const double d = double(cosSpread) * cosSpread;
    // A point X of the paper lies on the cone when ((X - P) . D)^2 = d |X - P|^2. Multiplied out
    // with z = 0 this is A x^2 + B xy + C y^2 + E x + F y + G = 0.
    const double e = -(double(P.x) * D.x + double(P.y) * D.y + double(P.z) * D.z);
    const double A = double(D.x) * D.x - d, B = 2.0 * D.x * D.y, C = double(D.y) * D.y - d;
    const double E = 2 * (d * P.x + e * D.x), F = 2 * (d * P.y + e * D.y);
    const double G = e * e - d * (double(P.x) * P.x + double(P.y) * P.y + double(P.z) * P.z);
    const double T = B * B - 4 * A * C;
    // For a unit axis T has the sign of sin(tilt) - cos(spread), so the curve is an ellipse only
    // while tilt and spread add up to less than 90 degrees. At tilt 60 a spread of 20 passes and
    // one of 40 does not.
    if (T >= 0) return false;
    // The y bounds are where the conic, solved for x, has a single solution; the x bounds swap the
    // roles. An upright nozzle at height 10 over the origin with a spread of 45 degrees has T = -1
    // and a constant term of 100, hence -10 and 10.
    if (!roots(T, 2 * B * E - 4 * A * F, E * E - 4 * A * G, yMin, yMax)) return false;
    if (!roots(T, 2 * B * F - 4 * C * E, F * F - 4 * C * G, xMin, xMax)) return false;
    return true;
}

void CPureAirbrush::RenderDabRect(CPoint3D& nozzle, CVector3D& axis, float spread, float,
                                  CRect& r) {
    r.Nullify();
    float x0, y0, x1, y1;
    if (!ComputeConeIntersectionBounds(nozzle, std::cos(spread), axis, x0, y0, x1, y1)) return;
    // Pixels are sampled at whole coordinates and the right and bottom edges are exclusive, so
    // rounding up both ends fits: -2.5 to 2.5 becomes -2 to 3, the columns -2 to 2.
    r = CRect(trueceiling(y0), trueceiling(x0), trueceiling(y1), trueceiling(x1));
}

void CPureAirbrush::PictureRenderDab(picture* pic, CPoint3D& nozzle, CVector3D& axis,
                                     float spread, float opacity, CRect& changed) {
    changed.Nullify();
    if (!pic) return;
    const SInt16 mode = computed_plane_mode(pic, false);
    DabRequest request{this, nozzle, axis, spread, opacity};
    picture* geometry = reinterpret_cast<picture*>(fCanvas);
    SInt16 alias = 0;
    // NextWrapAroundAlias moves request.nozzle in place, so the rectangle is worked out afresh for
    // each copy. A copy with a null rectangle is skipped without ending the loop.
    do {
        CRect r;
        RenderDabRect(request.nozzle, axis, spread, opacity, r);
        if (!r.Null()) {
            changed.Add(r);
            Rect rect{SInt16(r.top), SInt16(r.left), SInt16(r.bottom), SInt16(r.right)};
            contextinfo context{pic, mode, &rect, pBSR, &request};
            for_all_tiles_touching_rect(&context, RenderDabTileProc);
        }
    } while (NextWrapAroundAlias(alias, request.nozzle.x, request.nozzle.y, geometry));
}

void CPureAirbrush::RenderDabTileProc(contextinfo* context, tileinfo* tile) {
    DabRequest& request = *static_cast<DabRequest*>(context->pen);
    draw_computed_tile(context, tile, request.brush->fCanvas, &request, [](void* data, ComputedTileTarget& g) {
        DabRequest& q = *static_cast<DabRequest*>(data);
        CPureAirbrush& brush = *q.brush;
        if (g.bytes)
            brush.SetLowLevelContext(g.bytes);
        else
            brush.SetLowLevelContext(g.primary, g.maskInTopByte);
        // SetLowLevelContext has just reset fExtent to the whole target, so the clip has to be
        // applied after it.
        brush.fExtent.Intersect(g.clip);
        CPoint3D at(q.nozzle.x - g.h_org, q.nozzle.y - g.v_org, q.nozzle.z);
        CRect ignored;
        brush.RenderDab(at, q.axis, q.spread, q.opacity, ignored, g.offsetX, g.offsetY,
                        g.selection);
    });
}

void CPureAirbrush::SetLowLevelContext(CPicture* target, bool maskInTopByte) {
    fTarget = target;
    fMaskInTopByte = maskInTopByte;
    fTarget8 = nullptr;
    if (target) fExtent = CRect(0, 0, SInt32(target->Height()), SInt32(target->Width()));
}

// Clears the 32-bit target, as the other overload clears this one: RenderDab tests fTarget8 first,
// and a leftover pointer would send the pixels to the wrong plane.
void CPureAirbrush::SetLowLevelContext(CMask8* target) {
    fTarget = nullptr;
    fMaskInTopByte = false;
    fTarget8 = target;
    if (target) fExtent = CRect(0, 0, SInt32(target->Height()), SInt32(target->Width()));
}

void CPureAirbrush::RenderDab(CPoint3D& P, CVector3D& D, float spread, float opacity,
                              CRect& changed, SInt16 offsetX, SInt16 offsetY,
                              picture* selectionPicture) {
    changed.Nullify();
    if (!fTarget && !fTarget8) return;
    const BrushDefinition& b = engine_bdef();
    const float s = std::sin(spread), c = std::cos(spread);
    // A spread of zero would make k divide by zero; the negated test also turns away a NaN.
    if (!(c < 1)) return;
    const float k = 1 / (1 - c);
    CRect r;
    RenderDabRect(P, D, spread, opacity, r);
    if (r.Null()) return;
    if (r.left >= fExtent.right || r.right <= fExtent.left || r.top >= fExtent.bottom ||
        r.bottom <= fExtent.top)
        return;
    r.Intersect(fExtent);

    CVector3D A = CVector3D(0, 0, 1).Cross(D), B;
    // An upright axis is parallel to z and its cross product is zero, which cannot be made a unit
    // vector, so the x and y directions stand in.
    if (A.x == 0 && A.y == 0 && A.z == 0) {
        A = CVector3D(s, 0, 0);
        B = CVector3D(0, s, 0);
    } else {
        A.Unitize();
        B = D.Cross(A);
        A *= s;
        B *= s;
    }
    const SInt16 source = b.brush_source;
    const bool patterned = (source == 3 || source == 4) && PatternAvailable();
    const SInt8 mask_mode = pBSR->mask_mode;
    float f = 0;
    for (SInt32 j = r.top; j < r.bottom; ++j) {
        for (SInt32 i = r.left; i < r.right; ++i) {
            const CVector3D V(float(i) - P.x, float(j) - P.y, -P.z);
            const float vv = dot(V, V);
            if (vv <= 0) continue;
            const float rl = fsqrtrecip(vv, 0.5f, 3.0f);
            const float a = dot(V, D) * rl;
            // a is the cosine of the angle between the pixel's ray and the axis; at or below c the
            // pixel lies outside the cone.
            if (c >= a) continue;
            UInt32 colour = fDabColor.Get();
            switch (source) {
                case 1:
                    colour = GradientLookup(0.5f + dot(V, A) * rl);
                    break;
                case 2:
                    colour = GradientLookup(0.5f + dot(V, B) * rl);
                    break;
                case 3:
                case 4:
                    // Without a pattern the dab keeps the brush colour.
                    if (patterned) colour = PatternLookup(0.5f + dot(V, B) * rl, 0.5f + dot(V, A) * rl);
                    break;
                default:
                    break;
            }
            // Runs from 0 at the cone's edge to 1 on its axis.
            const float x = (a - c) * k;
            switch (b.profile) {
                case 1: f = x * x; break;
                case 2: f = (3 - 2 * x) * x * x; break;
                case 3: f = x; break;
                case 4: f = 1 - (1 - x) * (1 - x); break;
                case 5: f = (1 - x) * (1 - x); break;
                case 6: f = 1; break;
                default: break;  // keeps the factor of the previous pixel
            }
            float cover = f * opacity;
            // The pattern's top byte counts as transparency: 0 leaves the coverage whole, and 51
            // scales it by 204 / 255 = 0.8.
            if (source == 4 && patterned) cover *= float(255 - (colour >> 24)) / 255.0f;
            SInt32 coverage = DoubleToFixed(cover);
            if (selectionPicture && mask_mode != 1 && glbFunc.load_pixel) {
                SInt32 sel = SInt32(glbFunc.load_pixel(selectionPicture, SInt16(i + offsetX),
                                                       SInt16(j + offsetY)) >> 24);
                if (mask_mode == 3) sel = 255 - sel;
                // Divides by 255 with shifts: a coverage of 65536 under a selection of 255 comes
                // out as 65535.
                const SInt64 cs = SInt64(coverage) * sel;
                coverage = SInt32((cs + (cs >> 8)) >> 8);
            }
            if (fTarget8) {
                UInt8& byte = fTarget8->RowPointer(SInt16(j))[i];
                byte = NewBrushMaskMix(UInt8(colour), byte, coverage);
            } else {
                UInt32& pixel = reinterpret_cast<UInt32*>(fTarget->RowPointer(SInt16(j)))[i];
                if (fMaskInTopByte) {
                    const UInt8 m = NewBrushMaskMix(UInt8(colour), UInt8(pixel >> 24), coverage);
                    pixel = (pixel & 0x00FFFFFF) | UInt32(m) << 24;
                } else {
                    pixel = NewBrushMix(colour, pixel, coverage);
                }
            }
        }
    }
    changed = r;
}
