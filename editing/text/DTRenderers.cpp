/*
 * Draws text contours, quadrilaterals and hollow rectangles by turning them into edges for a scan
 * converter and compositing the coverage spans it hands back. The mapped bounds are first clipped
 * to an area, that part of the target is taken as a slice, and from then on edges and spans count
 * from the area's top-left corner. Contours share one path that replays coverage from a cache or
 * converts the edges afresh. StartRender has to precede the first edge, and Render follows the
 * last.
 */
#include "editing/text/DTRenderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "LumivarRIPLib/Source/Composite/ScanComposite.h"
#include "core/KVMemory.h"
#include "editing/shapes/raster/ShapeRenderers.h"
#include "editing/text/ColorPattern.h"
#include "editing/text/MemorySaver.h"

namespace {

constexpr int kMaxHalvings = 16;

// Rounds to 16.16, so 1.0 becomes 65536 and 0.5 becomes 32768.
Fixed Opacity16(float o) { return Fixed(std::trunc(double(o) * 65536.0 + 0.5)); }

// Context of the fill callbacks. The picture is the slice, not the whole target, so y and x index
// it directly.
struct DTShapeZoziruva {
    explicit DTShapeZoziruva(CPixel c) : colour(c) {}
    CPicture* picture = nullptr;
    float opacity = 0;
    short method = 0;
    CPixel colour;

    static void scanproc(void* c, long y, long x, long n, Fixed* coverage) {
        auto* z = static_cast<DTShapeZoziruva*>(c);
        if (z->opacity == 0) return;
        composite_flat_color(convert_composite_method(z->method), Opacity16(z->opacity),
                             z->picture->RowPointer(short(y)) + x, z->colour, coverage, short(n));
    }
    // Turning alpha a into 255 - a is its own inverse, so a second call over the same pixels
    // restores what the first changed.
    static void flipAlpha(CPixel* row, long n) {
        for (long i = 0; i < n; ++i) {
            const UInt32 v = row[i].Get();
            row[i].Put((UInt32(255 - (v >> 24)) << 24) | (v & 0x00FFFFFF));
        }
    }
    static void specialscanproc(void* c, long y, long x, long n, Fixed* coverage) {
        auto* z = static_cast<DTShapeZoziruva*>(c);
        if (z->opacity == 0) return;
        CPixel* row = z->picture->RowPointer(short(y)) + x;
        // The whole span is flipped, pixels of zero coverage included, so the second flip has to
        // cover the same n pixels.
        flipAlpha(row, n);
        scanproc(c, y, x, n, coverage);
        flipAlpha(row, n);
    }
    static void layerscanproc(void* c, long y, long x, long n, Fixed* coverage) {
        auto* z = static_cast<DTShapeZoziruva*>(c);
        if (z->opacity == 0) return;
        CPixel* row = z->picture->RowPointer(short(y)) + x;
        for (long i = 0; i < n; ++i) {
            // Clamping keeps the result within a byte. Coverage 0x10000 gives 255 and so alpha 0,
            // coverage 0 gives alpha 255, and 0x8000 gives 128 and so alpha 127.
            const SInt64 cv = std::clamp<SInt64>(coverage[i], 0, 0x10000);
            const UInt32 a = UInt32(255 - ((cv * 255 + 0x8000) >> 16));
            row[i].Put((a << 24) | (row[i].Get() & 0x00FFFFFF));
        }
    }
};

// Adds the shadow and a one-line scratch buffer to the fill context. The buffer is freed with the
// object, hence no copying: two copies would free the same row.
struct CInsideShadowZoziruva : DTShapeZoziruva {
    CInsideShadowZoziruva(CPixel c, CPixel shadow) : DTShapeZoziruva(c), shadowColor(shadow) {}
    ~CInsideShadowZoziruva() { KVfree(row); }
    CInsideShadowZoziruva(const CInsideShadowZoziruva&) = delete;
    CInsideShadowZoziruva& operator=(const CInsideShadowZoziruva&) = delete;
    CMask8* mask = nullptr;
    CRect maskRect;
    CPixel shadowColor;
    float shadowOpacity = 0;
    short shadowMethod = 0;
    CPixel* row = nullptr;

    static void ISscanproc(void* c, long y, long x, long n, Fixed* coverage) {
        auto* z = static_cast<CInsideShadowZoziruva*>(c);
        if (z->opacity == 0) return;
        for (long i = 0; i < n; ++i) z->row[i] = z->colour;
        composite_overlay_flat_color(z->shadowMethod, Opacity16(z->shadowOpacity), z->row,
                                     z->shadowColor, short(n));
        const CRect& m = z->maskRect;
        if (z->mask && m.top <= y && y < m.bottom && x < m.right && m.left < x + n) {
            // For a span from 10 to 30 and a mask from 15 to 25, start is 15 and end 25, so ten
            // pixels from row + 5 meet the mask from its column 0.
            const long start = std::max<long>(x, m.left), end = std::min<long>(x + n, m.right);
            composite_flat_color8(0, 0x10000, z->row + (start - x), z->colour,
                                  z->mask->RowPointer(short(y - m.top)) + (start - m.left),
                                  short(end - start));
        }
        composite_scan(z->method, Opacity16(z->opacity), z->picture->RowPointer(short(y)) + x,
                       z->row, coverage, short(n));
    }
};

struct CMaskZoziruva {
    CMask8* mask = nullptr;
    float opacity = 1;
    static void MRscanproc(void* c, long y, long x, long n, Fixed* coverage) {
        auto* z = static_cast<CMaskZoziruva*>(c);
        if (z->opacity == 0) return;
        composite_mask8(Opacity16(z->opacity), z->mask->RowPointer(short(y)) + x, coverage, n);
    }
};

struct QContext {
    CPicture* picture;
    CPixel colour;
    SInt32 opacity;
    short method;
};
void qscanproc(void* c, long y, long x, long n, Fixed* coverage) {
    auto* q = static_cast<QContext*>(c);
    if (q->opacity == 0) return;
    composite_flat_color(q->method, q->opacity, q->picture->RowPointer(short(y)) + x, q->colour,
                         coverage, short(n));
}

Vector2D Mapped(const DTFullTransform* full, const DTAffine2D& t, const Vector2D& p) {
    Vector2D q = p;
    if (full) full->TransformPoint(p, q);
    t.Transform(q);
    return q;
}

// The area of the target the mapped bounds may cover, inside the clip and the target; false
// when there is none.
template <class Target>
bool Frame(const DTBounds& figure, const DTFullTransform* full, const DTAffine2D* t,
           const Target* target, const CRect* clip, CRect* area) {
    // False means there is nothing to draw, not that something failed, so the contour renderers
    // answer true on it and the others simply return.
    if (figure.Null() || !target || !target->HasPixels() || !t || !clip) return false;
    DTBounds b = figure;
    if (full) full->TransformBounds(figure, b);
    t->TransformBounds(&b);
    if (b.Null()) return false;
    CRect r;
    b.ConvertToRect(&r);
    if (r.right <= r.left || r.bottom <= r.top) return false;
    r.Intersect(*clip);
    // The rectangle is given as top, left, bottom, right, hence height third and width fourth,
    // while the DTBounds of the hollow rectangle's bands are given as left, top, right, bottom.
    r.Intersect(CRect(0, 0, SInt32(target->Height()), SInt32(target->Width())));
    if (r.right <= r.left || r.bottom <= r.top) return false;
    *area = r;
    return true;
}

template <class Target>
void Slice(Target* target, const CRect& area, Target* slice) {
    CRect whole(0, 0, SInt32(target->Height()), SInt32(target->Width()));
    CRect part = area;
    target->SubSlice(&whole, &part, slice);
}

// Never inlined, for the reason MapShapePoint is not.
[[gnu::noinline]] DTAffine2D Shifted(const DTAffine2D* t, const CRect& area) {
    // The shift comes after the transform, in target pixels: with an area at left 100 and top 40,
    // a point that maps to (103, 45) ends at (3, 5).
    DTAffine2D s = *t;
    s.Translate(Vector2D(-float(area.left), -float(area.top)));
    return s;
}

// Splits the source line, not its image, when the source midpoint lands away from the middle of
// the mapped ends. Both halves map the same m, so the chain of edges has no gap.
void HalveLine(CScanConverterBase* converter, const Vector2D& a, const Vector2D& b,
               const DTFullTransform* full, const DTAffine2D* t, int depth) {
    const Vector2D A = Mapped(full, *t, a), B = Mapped(full, *t, b);
    const Vector2D m((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    const Vector2D M = Mapped(full, *t, m);
    // For ends landing at (0, 0) and (10, 0) and a midpoint at (5, 1), d is 1 and the line is
    // split; with the midpoint at (5, 0.2) it becomes one edge.
    const float d = (Vector2D((A.x + B.x) * 0.5f, (A.y + B.y) * 0.5f) - M).GetNorm();
    // A bend that never flattens, or one that is no number, ends in its chord.
    if (d < 0.25f || !(d == d) || depth >= kMaxHalvings) {
        converter->AddEdge(A.x, A.y, B.x, B.y);
        return;
    }
    HalveLine(converter, a, m, full, t, depth + 1);
    HalveLine(converter, m, b, full, t, depth + 1);
}

// A shape point mapped by the placement and the view. One copy of the code, never inlined, so
// that the coverage cache's keys and the edges are made by the same instructions.
[[gnu::noinline]] TShapePoint MapShapePoint(const DTFullTransform* full, const DTAffine2D& t,
                                            const TShapePoint& in) {
    // Only the anchor and control points are mapped, not points along the curve, so what gets
    // drawn is the curve of the mapped controls.
    TShapePoint out = in;
    if (full) full->TransformShape(in, out);
    t.Transform(out.anchor);
    t.Transform(out.c1);
    t.Transform(out.c2);
    return out;
}

}  // namespace

CScanConverterBase* init_dtrender_shape() { return the_scan_converter; }

// Adds edges to a converter that has already been started. A closed shape has to carry a copy of
// its first point in points[count], since the closing segment reads it.
bool DTShapeSegments(CScanConverterBase* converter, DTBezierEvaluator* evaluator, DTShape* shape,
                     const DTFullTransform* full, const DTAffine2D* transform, const CRect* area) {
    const DTAffine2D t = Shifted(transform, *area);
    const long h = long(area->bottom) - area->top;
    const bool open = shape->flags & kDTShapeOpen;
    auto map = [&](const TShapePoint& in) { return MapShapePoint(full, t, in); };
    if (shape->points && shape->count > 0) {
        // Four points closed give the segments 0-1, 1-2, 2-3 and 3-4, with record 4 repeating
        // record 0; open they give three, and the closing edge comes after the loop.
        const short n = short(open ? shape->count - 1 : shape->count);
        for (short i = 0; i < n; ++i) {
            const TShapePoint& P = shape->points[i];
            const TShapePoint& Q = shape->points[i + 1];
            const TShapePoint p = map(P), q = map(Q);
            // c1 and c2 belong to the segment that starts at their record. It is straight when it
            // is not of the curve kind or both controls sit on its ends, judged on the source
            // points, not the mapped ones.
            if ((P.flags & 0x000F0000) != 0x00010000 || (P.c1 == P.anchor && P.c2 == Q.anchor)) {
                converter->AddEdge(p.anchor.x, p.anchor.y, q.anchor.x, q.anchor.y);
                continue;
            }
            DTBounds box;
            // The box of the control points encloses the curve, so one wholly above or below the
            // area is dropped before flattening. One to the left is kept, because it still counts
            // for the winding of the pixels beside it.
            BezierBounds(&p, &q, &box);
            CRect r;
            box.ConvertToRect(&r);
            if (r.top >= h || r.bottom < 0) continue;
            evaluator->Evaluate(p.anchor, p.c1, p.c2, q.anchor, 0.25f);
            // pts points into the evaluator's own buffer and holds only until its next Evaluate.
            // From k points come k - 1 edges, and none when k is 0.
            short k;
            Vector2D* pts;
            evaluator->GetBezier(&k, &pts);
            for (short j = 1; j < k; ++j)
                converter->AddEdge(pts[j - 1].x, pts[j - 1].y, pts[j].x, pts[j].y);
        }
        if (open) {
            const TShapePoint last = map(shape->points[shape->count - 1]),
                              first = map(shape->points[0]);
            if (!converter->AddEdge(last.anchor.x, last.anchor.y, first.anchor.x, first.anchor.y))
                return false;
        }
    }
    // The children get the original transform and area, not t: each level shifts for itself, and
    // passing t would shift them twice.
    for (UInt32 i = 0; i < shape->children.GetElemCount(); ++i)
        if (!DTShapeSegments(converter, evaluator, shape->children[i], full, transform, area))
            return false;
    return true;
}

// The transform is applied as given, without moving to an area, so a caller drawing into a slice
// has to pass one already shifted.
void AddTransformedLine(CScanConverterBase* converter, const Vector2D& a, const Vector2D& b,
                        const DTFullTransform* full, const DTAffine2D* transform) {
    if (!converter || !transform) return;
    HalveLine(converter, a, b, full, transform, 0);
}

namespace {

// Start, evaluator and edges of the shape members; false on any failure.
bool StartShape(CScanConverterBase* converter, DTShape* shape, const DTFullTransform* full,
                const DTAffine2D* transform, const CRect& area) {
    // True asks for the non-zero rule, hence the negation. Only the outermost shape's flag is
    // read, and its children are filled by the same rule.
    if (!converter->StartRender(!(shape->flags & kDTShapeEvenOdd), long(area.right) - area.left,
                                long(area.bottom) - area.top))
        return false;
    if (!MakeSharedDTBezierEvaluator()) return false;
    return DTShapeSegments(converter, dtbez, shape, full, transform, &area);
}

void KeyFloat(CCoverageCache::Key& key, float f) {
    UInt32 u;
    std::memcpy(&u, &f, sizeof u);
    key.push_back(u);
}

// What the edges of the shape members are made from, as DTShapeSegments reads it: every point
// it maps, mapped the same way, each one's flags and which segments it draws straight.
void ShapeKey(CCoverageCache::Key& key, const DTShape* shape, const DTFullTransform* full,
              const DTAffine2D& t) {
    // Has to follow DTShapeSegments: whatever that begins to read from a shape must enter the key
    // as well, or the cache would replay another outline's coverage.
    const bool open = shape->flags & kDTShapeOpen;
    const bool points = shape->points && shape->count > 0;
    key.push_back(0x5348u);
    key.push_back(UInt32(points ? shape->count : 0) | (open ? 0x10000u : 0u));
    if (points) {
        const short n = short(open ? shape->count - 1 : shape->count);
        for (short i = 0; i <= n; ++i) {
            const TShapePoint& P = shape->points[i];
            const TShapePoint q = MapShapePoint(full, t, P);
            for (const Vector2D* v : {&q.anchor, &q.c1, &q.c2}) {
                KeyFloat(key, v->x);
                KeyFloat(key, v->y);
            }
            // Entry n starts no segment, and testing for it first keeps the read of points[i + 1]
            // inside the array. The mapped points alone would not show whether the source was
            // straight.
            const bool straight = i == n || (P.flags & 0x000F0000) != 0x00010000 ||
                                  (P.c1 == P.anchor && P.c2 == shape->points[i + 1].anchor);
            key.push_back(P.flags);
            key.push_back(straight ? 1u : 0u);
        }
    }
    key.push_back(shape->children.GetElemCount());
    for (UInt32 i = 0; i < shape->children.GetElemCount(); ++i)
        ShapeKey(key, shape->children[i], full, t);
}

// The shape's coverage over the area into span: replayed from the cache when it keeps the same
// render, else converted (and kept); false when the edges cannot be had.
bool RenderShape(CScanConverterBase* converter, CCoverageCache* cache, DTShape* shape,
                 const DTFullTransform* full, const DTAffine2D* transform, const CRect& area,
                 void* context, ScanSpanProc span) {
    if (!cache) {
        if (!StartShape(converter, shape, full, transform, area)) return false;
        converter->Render(context, span);
        return true;
    }
    // Rule, width and height are what StartRender is given. The colour, opacity and the area's
    // position stay out, so the same contour in another colour can be replayed.
    CCoverageCache::Key key{UInt32(!(shape->flags & kDTShapeEvenOdd)),
                            UInt32(long(area.right) - area.left),
                            UInt32(long(area.bottom) - area.top)};
    ShapeKey(key, shape, full, Shifted(transform, area));
    if (cache->Replay(key, context, span)) return true;
    if (!StartShape(converter, shape, full, transform, area)) return false;
    cache->Render(*converter, std::move(key), context, span);
    return true;
}

}  // namespace

bool DTRenderShapeIntoPicture(CScanConverterBase* converter, DTShape* shape, short method,
                              const DTFullTransform* full, const DTAffine2D* transform,
                              CPicture* picture, const CRect* clip, bool layerMode,
                              bool specialMode, CCoverageCache* cache) {
    if (!converter || !shape) return false;
    CRect area;
    if (!Frame(shape->bounds, full, transform, picture, clip, &area)) return true;
    CPicture slice;
    Slice(picture, area, &slice);
    if (!slice.HasPixels()) return true;
    DTShapeZoziruva z(shape->fillColor);
    z.picture = &slice;
    z.opacity = shape->fillOpacity;
    z.method = method;
    ScanSpanProc proc = !layerMode    ? DTShapeZoziruva::scanproc
                        : specialMode ? DTShapeZoziruva::specialscanproc
                                      : DTShapeZoziruva::layerscanproc;
    return RenderShape(converter, cache, shape, full, transform, area, &z, proc);
}

bool DTRenderShapeIntoMask(CScanConverterBase* converter, DTShape* shape,
                           const DTFullTransform* full, const DTAffine2D* transform, CMask8* mask,
                           const CRect* clip, CCoverageCache* cache) {
    if (!converter || !shape) return false;
    CRect area;
    if (!Frame(shape->bounds, full, transform, mask, clip, &area)) return true;
    CMask8 slice;
    Slice(mask, area, &slice);
    if (!slice.HasPixels()) return true;
    // The opacities are overwritten in the shape itself and put back whether the render worked or
    // not, so there must be no early return in between.
    const float fill = shape->fillOpacity, stroke = shape->strokeOpacity;
    shape->fillOpacity = shape->strokeOpacity = 1.0f;
    CMaskZoziruva z;
    z.mask = &slice;
    z.opacity = shape->fillOpacity;
    const bool ok =
        RenderShape(converter, cache, shape, full, transform, area, &z, CMaskZoziruva::MRscanproc);
    shape->fillOpacity = fill;
    shape->strokeOpacity = stroke;
    return ok;
}

bool DTRenderInsideShadowShapeIntoPicture(CScanConverterBase* converter, DTShape* shape,
                                          short method, const DTFullTransform* full,
                                          const DTAffine2D* transform, CPicture* picture,
                                          const CRect* clip, CMask8* shadowMask,
                                          const CRect* shadowRect, CPixel shadowColor,
                                          float shadowOpacity, short shadowMethod,
                                          CCoverageCache* cache) {
    if (!converter || !shape) return false;
    CRect area;
    if (!Frame(shape->bounds, full, transform, picture, clip, &area)) return true;
    CPicture slice;
    Slice(picture, area, &slice);
    if (!slice.HasPixels()) return true;
    CRect maskRect = shadowRect ? *shadowRect : CRect(0, 0, 0, 0);
    // Moves the mask's rectangle from target pixels to slice pixels: with the area's top at 40, a
    // mask from 50 to 70 lies at 10 to 30.
    maskRect.top -= area.top, maskRect.bottom -= area.top;
    maskRect.left -= area.left, maskRect.right -= area.left;
    CInsideShadowZoziruva z(shape->fillColor, shadowColor);
    z.picture = &slice;
    z.opacity = shape->fillOpacity;
    z.method = method;
    z.mask = shadowRect && shadowMask && shadowMask->HasPixels() ? shadowMask : nullptr;
    z.maskRect = maskRect;
    z.shadowOpacity = shadowOpacity;
    z.shadowMethod = shadowMethod;
    // One slice width is enough, as spans lie inside the slice; 4 is the size of a pixel in bytes.
    // The context's destructor frees the buffer when the function ends.
    z.row = static_cast<CPixel*>(DSMmalloc(UInt32(slice.Width() * 4)));
    if (!z.row) return false;
    return RenderShape(converter, cache, shape, full, transform, area, &z,
                       CInsideShadowZoziruva::ISscanproc);
}

void DTRenderQuadrilateralIntoPicture(CScanConverterBase* converter, const DTBounds* bounds,
                                      const Vector2D* p0, const Vector2D* p1, const Vector2D* p2,
                                      const Vector2D* p3, CPixel colour, float opacity,
                                      short method, const DTAffine2D* transform, CPicture* picture,
                                      const CRect* clip) {
    if (!converter || !bounds || !p0 || !p1 || !p2 || !p3) return;
    CRect area;
    if (!Frame(*bounds, nullptr, transform, picture, clip, &area)) return;
    CPicture slice;
    Slice(picture, area, &slice);
    if (!slice.HasPixels()) return;
    converter->StartRender(true, long(area.right) - area.left, long(area.bottom) - area.top);
    Vector2D q[4] = {*p0, *p1, *p2, *p3};
    for (Vector2D& v : q) {
        transform->Transform(v);
        v -= Vector2D(float(area.left), float(area.top));
    }
    for (int i = 0; i < 4; ++i)
        converter->AddEdge(q[i].x, q[i].y, q[(i + 1) % 4].x, q[(i + 1) % 4].y);
    QContext ctx{&slice, colour, Opacity16(opacity), method};
    converter->Render(&ctx, qscanproc);
}

void DTRenderTransformedQuadrilateralIntoPicture(CScanConverterBase* converter,
                                                 const DTBounds* bounds, const Vector2D* p0,
                                                 const Vector2D* p1, const Vector2D* p2,
                                                 const Vector2D* p3, CPixel colour, float opacity,
                                                 short method, const DTFullTransform* full,
                                                 const DTAffine2D* transform, CPicture* picture,
                                                 const CRect* clip) {
    if (!converter || !bounds || !p0 || !p1 || !p2 || !p3) return;
    CRect area;
    if (!Frame(*bounds, full, transform, picture, clip, &area)) return;
    CPicture slice;
    Slice(picture, area, &slice);
    if (!slice.HasPixels()) return;
    converter->StartRender(true, long(area.right) - area.left, long(area.bottom) - area.top);
    const DTAffine2D t = Shifted(transform, area);
    const Vector2D* q[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) AddTransformedLine(converter, *q[i], *q[(i + 1) % 4], full, &t);
    QContext ctx{&slice, colour, Opacity16(opacity), method};
    converter->Render(&ctx, qscanproc);
}

void DTRenderHollowRectIntoPicture(CScanConverterBase* converter, const DTBounds* bounds,
                                   const DTFullTransform* full, float tx, float ty, CPixel colour,
                                   float opacity, short method, const DTAffine2D* transform,
                                   CPicture* picture, const CRect* clip) {
    // For bounds from (0, 0) to (100, 50) with tx 10 and ty 5, the left band covers x 0 to 10 at
    // full height and the top band x 10 to 90 by y 0 to 5. Bands this thin do not overlap, so a
    // translucent colour is not composited twice at the corners.
    if (!converter || !bounds || bounds->Null()) return;
    const DTBounds& b = *bounds;
    // Left, right, top and bottom bands; the side bands take the corners.
    const DTBounds bands[4] = {{b.left, b.top, b.left + tx, b.bottom},
                               {b.right - tx, b.top, b.right, b.bottom},
                               {b.left + tx, b.top, b.right - tx, b.top + ty},
                               {b.left + tx, b.bottom - ty, b.right - tx, b.bottom}};
    for (const DTBounds& band : bands) {
        Vector2D c[4] = {band.GetTopLeft(), band.GetTopRight(), band.GetBottomRight(),
                         band.GetBottomLeft()};
        DTBounds box;
        box.Nullify();
        for (Vector2D& v : c) {
            // v is both input and result, so a copy is passed in: the mapping may write the result
            // while it still reads the input.
            if (full) full->TransformPoint(Vector2D(v), v);
            box.AddPoint(v);
        }
        // The corners and the box already went through the placement, so only the affine transform
        // is left to apply; the sides stay straight between the mapped corners.
        DTRenderQuadrilateralIntoPicture(converter, &box, &c[0], &c[1], &c[2], &c[3], colour,
                                         opacity, method, transform, picture, clip);
    }
}
