/*
 * Draws filled and stroked shapes, ovals, rectangles and polygons into 32-bit and 16-bit pictures
 * and into masks. Each render takes the same path: renderArea finds the pixels the figure may
 * touch, startRender cuts a slice of the target there and starts the converter at that size, the
 * outline goes in as edges relative to the area's corner, and Render hands spans to a callback
 * that composites them into the slice. The callback's context carries the slice, the colour and
 * the opacity. Shapes share the process-wide bez, so the points of one evaluation must be used
 * before the next.
 */
#include "editing/shapes/raster/ShapeRenderers.h"

#include <algorithm>
#include <cmath>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "LumivarRIPLib/Source/Composite/ScanComposite16.h"
#include "core/FixedMath.h"
#include "core/KVMemory.h"
#include "core/KVUtils.h"
#include "editing/shapes/raster/COutline.h"

namespace {

constexpr Fixed kOne = 0x10000;
constexpr double kPi = 3.14159265358979323846;

// The shape and polygon renderers are given this with picture null and set it to the slice just
// before Render. The callbacks' y and x therefore count from the slice's corner, not the target's.
struct ScanContext32 {
    CPicture* picture;
    CPixel colour;
    Fixed opacity;
    short method;
};
struct ScanContext16 {
    CPicture16* picture;
    Pixel16 colour;
    Fixed opacity;
    short method;
};
struct ScanContextMask8 {
    CMask8* mask;
    Fixed opacity;
};
struct ScanContextMask32 {
    CPicture* picture;
    Fixed opacity;
};
struct TInsideShadow8RenderContext {
    CPicture* picture;
    CPixel fillColor;
    Fixed fillOpacity;
    short method;
    CMask8* shadowMask;
    CRect shadowRect;  // in sub-slice coordinates
    CPixel shadowColor;
    Fixed shadowOpacity;
    short maskMethod;
    // One line as wide as the render area, written anew for each span from index 0, whatever the
    // span's x.
    CPixel* row;
};

void scanproc(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<ScanContext32*>(c);
    if (ctx->opacity == 0) return;
    composite_flat_color(ctx->method, ctx->opacity, ctx->picture->RowPointer(short(y)) + x,
                         ctx->colour, coverage, short(n));
}
void scanproc16(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<ScanContext16*>(c);
    if (ctx->opacity == 0) return;
    composite_flat_color16(ctx->method, ctx->opacity, ctx->picture->RowPointer(short(y)) + x,
                           ctx->colour, coverage, short(n));
}
void scanprocmask8(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<ScanContextMask8*>(c);
    if (ctx->opacity == 0) return;
    composite_mask8(ctx->opacity, ctx->mask->RowPointer(short(y)) + x, coverage, n);
}
void scanprocmask32(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<ScanContextMask32*>(c);
    if (ctx->opacity == 0) return;
    composite_mask32(ctx->opacity, ctx->picture->RowPointer(short(y)) + x, coverage, n);
}
// Each span is first coloured in row, then laid onto the picture with the shape's coverage. The
// row starts as the fill mixed with the shadow colour; where the mask reaches, the plain fill is
// composited back through it, so pixels beyond the mask's rectangle keep the shadow mix.
void inside_shadow_scanproc8(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<TInsideShadow8RenderContext*>(c);
    if (ctx->fillOpacity == 0) return;
    const CPixel base = mix(ctx->fillColor, ctx->shadowColor, ctx->shadowOpacity);
    filllong(ctx->row, UInt32(n), SInt32(base.Get()));
    const CRect& m = ctx->shadowRect;
    if (ctx->shadowMask && m.top <= y && y < m.bottom && x < m.right && m.left < x + n) {
        // For a span of 20 pixels at x 10 and a mask from 15 to 25, start is 15 and end is 25: ten
        // pixels, from row + 5 and mask column 0.
        const long start = std::max<long>(x, m.left), end = std::min<long>(x + n, m.right);
        composite_flat_color8(ctx->maskMethod, kOne, ctx->row + (start - x), ctx->fillColor,
                              ctx->shadowMask->RowPointer(short(y - m.top)) + (start - m.left),
                              short(end - start));
    }
    composite_scan(ctx->method, ctx->fillOpacity, ctx->picture->RowPointer(short(y)) + x,
                   ctx->row, coverage, short(n));
}

// Steps 1 to 5 of every render: the area of the target the figure may cover, inside the clip
// and the target; false when there is none.
template <class Target>
bool renderArea(const CBounds& figure, const CAffine2D* t, Fixed grow, const Target* target,
                const CRect* clip, CRect* area) {
    if (figure.Null() || !target->HasPixels()) return false;
    CBounds b = figure;
    t->TransformBounds(&b);
    // Grown after the transform, so grow counts in target pixels and the transform's scale does
    // not touch it.
    if (grow) b.Inset(-grow, -grow);
    CRect r;
    b.ConvertToRect(r);
    // Measured wide: a figure larger than 32767 pixels is drawn where it meets the clip.
    if (SInt64(r.bottom) - r.top <= 0 || SInt64(r.right) - r.left <= 0 || r.Outside(*clip))
        return false;
    r.Intersect(*clip);
    // The clip may reach past the target, so the area is cut to the target as well. That can leave
    // nothing, hence the second test for emptiness.
    r.Intersect(CRect(0, 0, SInt32(target->Height()), SInt32(target->Width())));
    if (r.right <= r.left || r.bottom <= r.top) return false;
    *area = r;
    return true;
}

// The converter is sized to the area and the slice begins at the area's corner, so a span's row
// and x index the slice directly. The renderers call this before they add any edge.
template <class Target>
bool startRender(CScanConverterBase* converter, bool nonZero, Target* target, const CRect& area,
                 Target* slice) {
    CRect whole(0, 0, SInt32(target->Height()), SInt32(target->Width()));
    CRect part = area;
    target->SubSlice(&whole, &part, slice);
    if (!slice->HasPixels()) return false;
    return converter->StartRender(nonZero, area.right - area.left, area.bottom - area.top);
}

CFixedPoint2 shifted(const CAffine2D& t, const CFixedPoint2& p) {
    CFixedPoint2 q = p;
    t.Transform(q);
    return q;
}

// Moves the area's top-left pixel to the origin after the mapping: with area.left 40, 40 * 65536 =
// 2621440 is taken off each mapped x.
CAffine2D shiftedTransform(const CAffine2D* t, const CRect& area) {
    CAffine2D s = *t;
    s.Translate(CFixedVector2(-area.left * 65536L, -area.top * 65536L));
    return s;
}

void addEdge(CScanConverterBase* c, const CFixedPoint2& a, const CFixedPoint2& b) {
    c->AddEdge(long(a.x), long(a.y), long(b.x), long(b.y));
}

bool sameSpot(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }
CFixedPoint2 fromB(const BPoint& p) { return CFixedPoint2(p.x, p.y); }
BPoint toB(const CFixedPoint2& p) { return {p.x, p.y}; }

// The mapped box of the figure's bounds, shifted to the area.
bool mappedBox(const CBounds* bounds, const CAffine2D* t, const CRect* clip, CBounds* box) {
    CBounds b = *bounds;
    if (b.Null()) return false;
    t->TransformBounds(&b);
    CRect r;
    b.ConvertToRect(r);
    // Only rows are compared; a box off to the side of the clip still gives its edges.
    if (r.top >= clip->bottom || r.bottom < clip->top) return false;
    b.Translate(CFixedVector2(-clip->left * 65536L, -clip->top * 65536L));
    *box = b;
    return true;
}

// The oval is the one inscribed in the mapped box, so its axes stay parallel to the raster.
void OvalSegments(CScanConverterBase* c, const CBounds* bounds, const CAffine2D* t,
                  const CRect* clip) {
    CBounds b;
    if (!mappedBox(bounds, t, clip, &b)) return;
    const float cx = float((double(b.left) + b.right) / 65536.0 * 0.5);
    const float cy = float((double(b.top) + b.bottom) / 65536.0 * 0.5);
    const float rx = float((double(b.right) - b.left) / 65536.0 * 0.5);
    const float ry = float((double(b.bottom) - b.top) / 65536.0 * 0.5);
    const double halfX = double((SInt64(b.right) - b.left) >> 1),
                 halfY = double((SInt64(b.bottom) - b.top) >> 1);
    const float r = float(std::max(halfX, halfY) / 65536.0);
    // The step angle is sqrt(0.5 / r), which keeps a chord within about a sixteenth of a pixel of
    // the arc. For r 50 that is 0.1 radian and 62 chords. The count is held between 8 and 300, and
    // the upper limit is reached near r 1140, beyond which the chords grow coarser. An r of 0
    // takes 8 without dividing by it.
    const double chords = r > 0 ? std::trunc(2 * kPi / std::sqrt(2 * double(0.25f / r))) : 8;
    const long n = chords > 300 ? 300 : (chords < 8 ? 8 : long(chords));
    const float step = float(2 * kPi / double(n));
    auto at = [&](float a) {
        return CFixedPoint2(DoubleToFixed(cx + rx * std::cos(a)), DoubleToFixed(cy + ry * std::sin(a)));
    };
    float a = 0;
    CFixedPoint2 prev = at(a);
    for (long i = 1; i < n; ++i) {
        a += step;
        const CFixedPoint2 p = at(a);
        addEdge(c, prev, p);
        prev = p;
    }
    // Ends on the first point's own coordinates. The summed float steps would miss a full turn by
    // a rounding error and leave the outline open.
    addEdge(c, prev, CFixedPoint2(DoubleToFixed(cx + rx), DoubleToFixed(cy)));
}

// Draws the upright box of the mapped bounds. A rectangle that has to follow a rotation needs the
// quadrilateral renderers, which map each corner.
void RectSegments(CScanConverterBase* c, const CBounds* bounds, const CAffine2D* t,
                  const CRect* clip) {
    CBounds b;
    if (!mappedBox(bounds, t, clip, &b)) return;
    const CFixedPoint2 tl(b.left, b.top), tr(b.right, b.top), br(b.right, b.bottom),
        bl(b.left, b.bottom);
    addEdge(c, tl, tr);
    addEdge(c, tr, br);
    addEdge(c, br, bl);
    addEdge(c, bl, tl);
}

template <class Target, class Context>
void renderShape(CScanConverterBase* converter, CShape* shape, const CAffine2D* transform,
                 Target* target, const CRect* clip, bool stroke, Context ctx,
                 ScanSpanProc proc) {
    if (!converter || !shape || !transform || !target || !clip) return;
    // Half of the stroke lies outside the outline, so the area must reach that much further. Miter
    // tips go beyond it and are covered only if the shape's bounds already include them, as after
    // QuickOutlineBounds.
    const Fixed grow = stroke ? shape->strokeWidth / 2 : 0;
    CRect area;
    if (!renderArea(shape->bounds, transform, grow, target, clip, &area)) return;
    Target slice;
    // The top shape's flag sets the rule for its children too, as all their edges go into one
    // render. Strokes use non-zero, since even-odd would empty the places an outline covers twice.
    const bool nonZero = stroke || !(shape->flags & kCShapeEvenOdd);
    if (!startRender(converter, nonZero, target, area, &slice)) return;
    // bez can be relied on only once this has succeeded, so it comes before both uses below.
    if (!MakeSharedBezierEvaluator()) return;
    if (stroke) {
        COutline outline(converter, bez, shape, transform, &area);
        outline.GenerateSegments();
    } else {
        ShapeSegments(converter, bez, shape, transform, &area);
    }
    // The slice and this copy of the context are locals, so they last only until Render returns
    // and no callback may keep them.
    ctx.picture = &slice;
    converter->Render(&ctx, proc);
}

// A closed polygon of n points (p[0] to p[n - 1] and back), under the non-zero rule.
template <class Target, class Context>
void renderPolygon(CScanConverterBase* converter, const CBounds* bounds, const CFixedPoint2* const* p, int n,
                   const CAffine2D* transform, Target* target, const CRect* clip, Context ctx,
                   ScanSpanProc proc) {
    // The bounds must hold all the points: the area comes from the bounds alone, and nothing
    // outside it is painted.
    if (!converter || !bounds || !transform || !target || !clip || n < 3) return;
    CRect area;
    if (!renderArea(*bounds, transform, 0, target, clip, &area)) return;
    Target slice;
    if (!startRender(converter, true, target, area, &slice)) return;
    const CAffine2D t = shiftedTransform(transform, area);
    // The modulo closes the outline: with n 4 the last edge runs from p[3] to p[0].
    for (int i = 0; i < n; ++i) addEdge(converter, shifted(t, *p[i]), shifted(t, *p[(i + 1) % n]));
    ctx.picture = &slice;
    converter->Render(&ctx, proc);
}
template <class Target, class Context>
void renderQuad(CScanConverterBase* converter, const CBounds* bounds, const CFixedPoint2* p[4],
                const CAffine2D* transform, Target* target, const CRect* clip, Context ctx,
                ScanSpanProc proc) {
    renderPolygon(converter, bounds, p, 4, transform, target, clip, ctx, proc);
}

// The contexts name their target "picture"; the mask's is its own record.
struct MaskTarget8 {
    CMask8* picture;
    Fixed opacity;
};
// renderShape and renderPolygon assign ctx.picture, a field ScanContextMask8 does not have, so the
// context is rewrapped here for scanprocmask8.
void scanprocmask8target(void* c, long y, long x, long n, Fixed* coverage) {
    auto* ctx = static_cast<MaskTarget8*>(c);
    ScanContextMask8 m{ctx->picture, ctx->opacity};
    scanprocmask8(&m, y, x, n, coverage);
}

}  // namespace

// Moves m toward 255 by the 16.16 fraction e. For m 100 and e 0x8000, s is 0x4000 and (155 *
// 0x4000 + 0x4000) >> 15 is 78, giving 178. The early returns keep e below 0x10000, so half of it
// fits a signed 16-bit value.
UInt8 mixmask8(UInt8 m, SInt32 e) {
    if (e >= 0x10000) return 255;
    if (e <= 0) return m;
    const SInt32 s = SInt16(e >> 1);
    return UInt8(std::min<SInt32>(255, m + (((255 - m) * s + 0x4000) >> 15)));
}

namespace {

// Full opacity needs no product with the coverage, so that path uses the coverage at its full 16
// bits.
UInt8 maskStep(Fixed a, UInt8 m, Fixed c) {
    if (a == kOne) {
        if (c <= 0) return m;
        if (c >= 0x10000) return 255;
        return UInt8(std::min<SInt32>(255, m + (((255 - m) * c + 0x8000) >> 16)));
    }
    // Halving both factors keeps the product at 0x8000 * 0x8000 = 2^30 or less, within 32 bits,
    // for opacity and coverage up to one. The shift by 14 returns it to 16.16: for two halves,
    // 0x4000 * 0x4000 >> 14 is 0x4000, a quarter.
    return mixmask8(m, ((a >> 1) * (c >> 1)) >> 14);
}

}  // namespace

// Coverage can raise a mask byte but not lower it, so figures drawn in turn build up toward 255
// and none erases another.
void composite_mask8(Fixed opacity, UInt8* mask, const Fixed* coverage, long count) {
    if (opacity == 0) return;
    for (long i = 0; i < count; ++i) mask[i] = maskStep(opacity, mask[i], coverage[i]);
}

// The mask is held inverted in the top byte: 0xFF there reads as m 0, and full coverage at full
// opacity writes 0x00. The low 24 bits pass through unchanged.
void composite_mask32(Fixed opacity, CPixel* row, const Fixed* coverage, long count) {
    if (opacity == 0) return;
    for (long i = 0; i < count; ++i) {
        const UInt32 v = row[i].Get();
        const UInt8 m = UInt8(255 - (v >> 24));
        const UInt8 out = maskStep(opacity, m, coverage[i]);
        row[i].Put((UInt32(255 - out) << 24) | (v & 0x00FFFFFF));
    }
}

// Adds the outline and, by recursion, those of the children as edges relative to clip's corner. A
// record's c1 and c2 belong to the segment that leaves its anchor and ends at the next record's
// anchor.
void ShapeSegments(CScanConverterBase* converter, CBezierEvaluator* evaluator, CShape* shape,
                   const CAffine2D* transform, const CRect* clip) {
    const CAffine2D t = shiftedTransform(transform, *clip);
    const long h = long(clip->bottom) - clip->top;
    const bool open = shape->flags & kCShapeOpen;
    if (shape->points && shape->count > 0) {
        // A closed outline has as many segments as anchors, because the record after the last
        // repeats record 0: four anchors give 0 to 1, 1 to 2, 2 to 3 and 3 to 4. An open one has
        // one fewer.
        const short n = short(open ? shape->count - 1 : shape->count);
        const TControlPoint* P = &shape->points[0];
        CFixedPoint2 T = shifted(t, fromB(P->anchor));
        // The capacity test keeps points[i + 1] within the allocated records.
        for (short i = 0; i < n && i + 1 < shape->capacity; ++i) {
            const TControlPoint* Q = &shape->points[i + 1];
            const CFixedPoint2 U = shifted(t, fromB(Q->anchor));
            // When each handle sits on one of the segment's ends the curve is a straight line, and
            // one edge does for it. The comparison is made on the unmapped points, so rounding in
            // the transform cannot upset it.
            const bool straight =
                (sameSpot(P->c1, P->anchor) || sameSpot(P->c1, Q->anchor)) &&
                (sameSpot(P->c2, P->anchor) || sameSpot(P->c2, Q->anchor));
            if (straight) {
                addEdge(converter, T, U);
            } else {
                const CFixedPoint2 H1 = shifted(t, fromB(P->c1)), H2 = shifted(t, fromB(P->c2));
                CBounds box;
                box.Nullify();
                for (const CFixedPoint2& p : {T, H1, H2, U}) box.AddPoint(p);
                CRect r;
                box.ConvertToRect(r);
                // The box of the control points holds the curve, so a curve wholly above or below
                // the area adds to no row and is not evaluated. Columns are not tested, because an
                // edge left of the area still decides what is inside to its right.
                if (r.top < h && r.bottom >= 0) {
                    evaluator->Evaluate(toB(T), toB(H1), toB(H2), toB(U), 0x4000);
                    short k;
                    BPoint* pts;
                    evaluator->GetBezier(&k, &pts);
                    // k points make k - 1 edges, and an evaluator without buffers gives no points
                    // and so no edges. The points belong to the evaluator and are used up here,
                    // before the next Evaluate replaces them.
                    for (short j = 1; j < k; ++j)
                        converter->AddEdge(long(pts[j - 1].x), long(pts[j - 1].y), long(pts[j].x),
                                           long(pts[j].y));
                }
            }
            P = Q;
            // The mapped end becomes the next start, so neighbouring segments meet on identical
            // coordinates.
            T = U;
        }
        // A fill needs a closed boundary, so an open outline gets a straight edge from its last
        // anchor back to the first.
        if (open)
            addEdge(converter, shifted(t, fromB(shape->points[shape->count - 1].anchor)),
                    shifted(t, fromB(shape->points[0].anchor)));
    }
    // Children join the same render, where the fill rule combines them; under non-zero a hole
    // stays empty only if it runs opposite to its parent, as CShape::Orient arranges. The
    // transform and clip go down as received, since each call does its own shift and passing t
    // would shift twice.
    for (CQueue* q = shape->children.Begin(); q != shape->children.End(); q = q->next)
        ShapeSegments(converter, evaluator, ShapeOf(q), transform, clip);
}

void RenderShapeIntoPicture(CScanConverterBase* converter, CShape* shape, short method,
                            const CAffine2D* transform, CPicture* picture, const CRect* clip) {
    // Tested here as well, because the context reads the shape's colour and opacity before
    // renderShape can check the pointer.
    if (!shape) return;
    renderShape(converter, shape, transform, picture, clip, false,
                ScanContext32{nullptr, shape->fillColor, shape->fillOpacity, method}, scanproc);
}

void RenderShapeIntoPicture16(CScanConverterBase* converter, CShape* shape, short method,
                              const CAffine2D* transform, CPicture16* picture, const CRect* clip) {
    if (!shape) return;
    // The colour is converted to 16 bits once here, not for each span.
    renderShape(converter, shape, transform, picture, clip, false,
                ScanContext16{nullptr, shape->fillColor.Pix16(), shape->fillOpacity, method},
                scanproc16);
}

void RenderShapeIntoMask8(CScanConverterBase* converter, CShape* shape,
                          const CAffine2D* transform, CMask8* mask, const CRect* clip) {
    // Nothing of the shape's paint is read: the mask is drawn at full opacity whatever fillOpacity
    // says, and a null shape is turned away by renderShape.
    renderShape(converter, shape, transform, mask, clip, false, MaskTarget8{nullptr, kOne},
                scanprocmask8target);
}

void RenderStrokedShapeIntoPicture(CScanConverterBase* converter, CShape* shape, short method,
                                   const CAffine2D* transform, CPicture* picture,
                                   const CRect* clip) {
    if (!shape) return;
    // The true argument makes renderShape take its edges from COutline and grow the area by half
    // the stroke width.
    renderShape(converter, shape, transform, picture, clip, true,
                ScanContext32{nullptr, shape->strokeColor, shape->strokeOpacity, method},
                scanproc);
}

void RenderStrokedShapeIntoPicture16(CScanConverterBase* converter, CShape* shape, short method,
                                     const CAffine2D* transform, CPicture16* picture,
                                     const CRect* clip) {
    if (!shape) return;
    renderShape(converter, shape, transform, picture, clip, true,
                ScanContext16{nullptr, shape->strokeColor.Pix16(), shape->strokeOpacity, method},
                scanproc16);
}

void RenderInsideShadow8ShapeIntoPicture(CScanConverterBase* converter, CShape* shape,
                                         short method, const CAffine2D* transform,
                                         CPicture* picture, const CRect* clip, CMask8* shadowMask,
                                         const CRect* shadowRect, CPixel shadowColor,
                                         Fixed shadowOpacity, short maskMethod) {
    if (!converter || !shape || !transform || !picture || !clip) return;
    CRect area;
    if (!renderArea(shape->bounds, transform, 0, picture, clip, &area)) return;
    // Spans lie within the area, so one line of its width serves them all.
    auto* row = static_cast<CPixel*>(
        KVmalloc(UInt32(area.right - area.left) * UInt32(sizeof(CPixel))));
    if (!row) return;
    CPicture slice;
    // A failure here skips the drawing but still reaches KVfree, which an early return would
    // bypass.
    if (startRender(converter, !(shape->flags & kCShapeEvenOdd), picture, area, &slice) &&
        MakeSharedBezierEvaluator()) {
        TInsideShadow8RenderContext ctx{&slice,      shape->fillColor, shape->fillOpacity,
                                        method,      shadowMask,       CRect(),
                                        shadowColor, shadowOpacity,    maskMethod,
                                        row};
        if (shadowRect) {
            // The rectangle arrives in target coordinates while spans count from the area's
            // corner: left 50 with area.left 40 becomes column 10. It turns negative when the mask
            // starts before the area, and the callback then begins further inside the mask.
            ctx.shadowRect = *shadowRect;
            ctx.shadowRect.left -= area.left;
            ctx.shadowRect.right -= area.left;
            ctx.shadowRect.top -= area.top;
            ctx.shadowRect.bottom -= area.top;
        } else {
            // Without a rectangle the mask has no position, so the whole shape gets the shadow
            // mix.
            ctx.shadowMask = nullptr;
        }
        ShapeSegments(converter, bez, shape, transform, &area);
        converter->Render(&ctx, inside_shadow_scanproc8);
    }
    KVfree(row);
}

void RenderOvalIntoPicture(CScanConverterBase* converter, const CBounds* bounds, CPixel colour,
                           Fixed opacity, short method, const CAffine2D* transform,
                           CPicture* picture, const CRect* clip) {
    if (!converter || !bounds || !transform || !picture || !clip) return;
    CRect area;
    if (!renderArea(*bounds, transform, 0, picture, clip, &area)) return;
    CPicture slice;
    if (!startRender(converter, true, picture, area, &slice)) return;
    // Given the area, not the caller's clip, so that the edges count from the same corner as the
    // slice.
    OvalSegments(converter, bounds, transform, &area);
    ScanContext32 ctx{&slice, colour, opacity, method};
    converter->Render(&ctx, scanproc);
}

void RenderRectIntoPicture(CScanConverterBase* converter, const CBounds* bounds, CPixel colour,
                           Fixed opacity, short method, const CAffine2D* transform,
                           CPicture* picture, const CRect* clip) {
    if (!converter || !bounds || !transform || !picture || !clip) return;
    CRect area;
    if (!renderArea(*bounds, transform, 0, picture, clip, &area)) return;
    CPicture slice;
    if (!startRender(converter, true, picture, area, &slice)) return;
    RectSegments(converter, bounds, transform, &area);
    ScanContext32 ctx{&slice, colour, opacity, method};
    converter->Render(&ctx, scanproc);
}

void RenderQuadrilateralIntoPicture(CScanConverterBase* converter, const CBounds* bounds,
                                    const CFixedPoint2* p0, const CFixedPoint2* p1,
                                    const CFixedPoint2* p2, const CFixedPoint2* p3,
                                    CPixel colour, Fixed opacity, short method,
                                    const CAffine2D* transform, CPicture* picture,
                                    const CRect* clip) {
    // The points are joined in the order given, p3 back to p0, and the bounds must hold them as
    // they are before the transform.
    const CFixedPoint2* p[4] = {p0, p1, p2, p3};
    renderQuad(converter, bounds, p, transform, picture, clip,
               ScanContext32{nullptr, colour, opacity, method}, scanproc);
}

void RenderPolygonIntoPicture(CScanConverterBase* converter, const CBounds* bounds, const CFixedPoint2* points,
                              int count, CPixel colour, Fixed opacity, short method, const CAffine2D* transform,
                              CPicture* picture, const CRect* clip) {
    // The pointer array has 64 places on the stack, so a longer polygon is not drawn at all.
    if (!points || count < 3 || count > 64) return;
    const CFixedPoint2* p[64];
    for (int i = 0; i < count; ++i) p[i] = &points[i];
    renderPolygon(converter, bounds, p, count, transform, picture, clip,
                  ScanContext32{nullptr, colour, opacity, method}, scanproc);
}

void RenderQuadrilateralIntoMask32(CScanConverterBase* converter, const CBounds* bounds,
                                   const CFixedPoint2* p0, const CFixedPoint2* p1,
                                   const CFixedPoint2* p2, const CFixedPoint2* p3, Fixed opacity,
                                   const CAffine2D* transform, CPicture* picture,
                                   const CRect* clip) {
    const CFixedPoint2* p[4] = {p0, p1, p2, p3};
    // The opacity sets how far the inverted mask byte of a covered pixel is pulled toward 0.
    renderQuad(converter, bounds, p, transform, picture, clip, ScanContextMask32{nullptr, opacity},
               scanprocmask32);
}

void RenderQuadrilateralIntoMask8(CScanConverterBase* converter, const CBounds* bounds,
                                  const CFixedPoint2* p0, const CFixedPoint2* p1,
                                  const CFixedPoint2* p2, const CFixedPoint2* p3, Fixed opacity,
                                  const CAffine2D* transform, CMask8* mask, const CRect* clip) {
    const CFixedPoint2* p[4] = {p0, p1, p2, p3};
    renderQuad(converter, bounds, p, transform, mask, clip, MaskTarget8{nullptr, opacity},
               scanprocmask8target);
}

void RenderHollowRectIntoPicture(CScanConverterBase* converter, const CBounds* bounds,
                                 const CAffine2D* frame, Fixed tx, Fixed ty, CPixel colour,
                                 Fixed opacity, short method, const CAffine2D* transform,
                                 CPicture* picture, const CRect* clip) {
    // Only the pointers read here are tested; the others are checked by the render of each band.
    if (!bounds || !frame) return;
    const CBounds& B = *bounds;
    // The side bands take the full height and the other two fit between them, so no corner is
    // painted twice, which would show at partial opacity. For bounds 100 wide and 60 high with tx
    // and ty 5, the sides cover 0 to 5 and 95 to 100, and the top and bottom run from 5 to 95 at
    // heights 0 to 5 and 55 to 60.
    const Fixed band[4][4] = {
        {B.left, B.top, B.left + tx, B.bottom},
        {B.right - tx, B.top, B.right, B.bottom},
        {B.left + tx, B.top, B.right - tx, B.top + ty},
        {B.left + tx, B.bottom - ty, B.right - tx, B.bottom},
    };
    for (const auto& b : band) {
        CFixedPoint2 corner[4] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
        CBounds box;
        box.Nullify();
        // The box is gathered from the corners after frame has moved them, because the
        // quadrilateral renderer applies only transform to it.
        for (CFixedPoint2& p : corner) {
            frame->Transform(p);
            box.AddPoint(p);
        }
        RenderQuadrilateralIntoPicture(converter, &box, &corner[0], &corner[1], &corner[2],
                                       &corner[3], colour, opacity, method, transform, picture,
                                       clip);
    }
}
