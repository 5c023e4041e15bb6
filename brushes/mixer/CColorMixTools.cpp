/*
 * Paints brush strokes on the mixer pad by sweeping an edge made of paint wells across the canvas
 * as a chain of quads. ToolDown, ToolMove and ToolUp smooth the pointer path, keep the direction
 * and the last dab in shared fields, and hand over to DoFirstDab, DoDab or DoLastDab. Those set
 * fPhase, refresh the wells where needed and call StartQuad, which joins the previous edge to the
 * new one; DrawQuad then rasterises the quad and ApplyPaint blends the wells into the covered
 * pixels. ToolDown has to come first, because the first dab fills the wells and allocates the
 * buffer that ToolMove insists on. The smear tool shares this machinery but starts with empty
 * wells, so its paint comes from the canvas it crosses.
 */
#include "brushes/mixer/CColorMixTools.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/mixer/CColorMixCanvas.h"
#include "brushes/wet/MixPixels.h"

namespace {

constexpr int kHalf = CColorMixToolBase::kWells / 2;
// Marks a miss and is compared with ==, which works because the value is passed on without
// arithmetic and lies far outside any real canvas coordinate.
constexpr float kNoCrossing = -10000000.0f;
constexpr UInt32 kFullWell = 20000;

// Entry j and its mirror 99 - j hold the same value.
template <class Value>
void symmetric(float* profile, Value value) {
    // Calls value with j rising from 0; BuildStiffness depends on that order because its lambda
    // carries state from call to call.
    for (int j = 0; j < kHalf; ++j)
        profile[j] = profile[CColorMixToolBase::kWells - 1 - j] = float(value(j));
}

float distance(gCRPoint a, gCRPoint b) { return (a - b).Length(); }
gCRPoint at(const CColorMixTabletPoint& p) { return {p.x, p.y}; }
float cross(gCRPoint a, gCRPoint b) { return a.x * b.y - a.y * b.x; }

// The Catmull-Rom point between p1 and p2.
gCRPoint spline(gCRPoint p0, gCRPoint p1, gCRPoint p2, gCRPoint p3, float u) {
    const float u2 = u * u, u3 = u2 * u;
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
            (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
           0.5f;
}

// An empty rectangle is ignored rather than merged, so an untouched gCRect can serve as the
// starting value of an accumulation.
gCRect unite(const gCRect& a, const gCRect& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

// Where the segment crosses row y, or kNoCrossing; extrapolate ignores the segment's ends.
float raster_intersect(gCRPoint a, gCRPoint b, float y) {
    // Horizontal segments count as misses, which avoids a zero divisor here and in coords inside
    // DrawQuad, where only edges that gave a crossing are looked up.
    if (a.y == b.y || y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) return kNoCrossing;
    return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}

UInt32 alpha(UInt32 c) { return c >> 24; }
UInt32 channel(UInt32 c, int shift) { return (c >> shift) & 0xFF; }

}  // namespace

// ---- The stroke ---------------------------------------------------------------------------

gCRPoint CColorMixToolBase::LeftEnd(gCRPoint p) const {
    // The offset is the unit direction turned by a quarter. Heading along +x with fSize 20, the
    // left end lies 10 rows above p and the right end 10 rows below.
    return p + gCRPoint{fDy, -fDx} * (fSize / 2);
}

gCRPoint CColorMixToolBase::RightEnd(gCRPoint p) const {
    return p - gCRPoint{fDy, -fDx} * (fSize / 2);
}

// Runs for every pointer event before the stroke and once more from ToolDown, so that a direction
// already exists when the first dab is laid.
SInt32 CColorMixToolBase::MouseMove(CColorMixCanvas*, const CColorMixTabletPoint& p) {
    const gCRPoint point = at(p);
    if (!fHistoryStarted) {
        std::fill(std::begin(fHistory), std::end(fHistory), point);
        fHistoryStarted = true;
    }
    // Too small a step would give a jittery heading, so the dab and history stay put and the last
    // good direction is used again.
    if (distance(at(fLastDab), point) <= 0.901f) {
        fDx = fDirection.x;
        fDy = fDirection.y;
        return 0;
    }
    fPrevDab = fLastDab;
    fPrevDirection = fDirection;
    std::copy_backward(fHistory, fHistory + 3, fHistory + 4);
    fHistory[0] = point;
    gCRPoint a = point - at(fLastDab);
    // 1.42 is just over the square root of 2, so a diagonal one-pixel step still counts as short.
    // After two short steps the middle point becomes the average of its neighbours and the heading
    // is measured across both steps, which smooths pixel stair-steps.
    if (distance(fHistory[1], fHistory[2]) < 1.42f && distance(fHistory[0], fHistory[1]) < 1.42f) {
        fHistory[1] = (fHistory[2] + fHistory[0]) * 0.5f;
        a = fHistory[0] - fHistory[2];
    }
    // Pressure and the rest come from the new event, but the position is the smoothed point before
    // it, so the dab trails the pointer by one event.
    fLastDab = p;
    fLastDab.x = fHistory[1].x;
    fLastDab.y = fHistory[1].y;
    // On the very first event all history points coincide and a is zero; the old direction is kept
    // instead of dividing by zero.
    if (a.Length() > 0) fDirection = a / a.Length();
    fDx = fDirection.x;
    fDy = fDirection.y;
    return 0;
}

SInt32 CColorMixToolBase::ToolDown(CColorMixCanvas* pad, const CColorMixTabletPoint& p) {
    if (const SInt32 err = MouseMove(pad, p)) return err;
    fDabCount = 0;
    fMaxPressure = 0;
    pad->ResetInvLut();
    fOldLeft = fOldRight = {-10000, -10000};
    gCRect changed;
    if (const SInt32 err = DoFirstDab(pad, p, changed)) return err;
    Report(pad, changed);
    return 0;
}

SInt32 CColorMixToolBase::ToolMove(CColorMixCanvas* pad, const CColorMixTabletPoint& p) {
    // An empty buffer means that no first dab succeeded, either because ToolDown was not called or
    // because its allocation failed.
    if (fProtect.empty()) return kMixerParamErr;
    fMaxPressure = std::max(fMaxPressure, p.pressure);
    // The step count comes from the two points stored before this event, giving steps of roughly
    // one pixel. The small addend keeps a length such as 2.99995 from being floored to 2.
    const int n = int(std::floor(distance(fHistory[0], fHistory[1]) + 0.0001f));
    // With so little distance stored, the new point is folded into the newest history entry and no
    // dab is laid until a longer gap builds up.
    if (n <= 1) {
        fHistory[0] = (fHistory[1] + at(p)) * 0.5f;
        return 0;
    }
    std::copy_backward(fHistory, fHistory + 3, fHistory + 4);
    fHistory[0] = at(p);
    // The newest raw point is replaced as curve end by a midpoint, so the curve drawn below runs
    // from fHistory[2] to halfway towards the pointer and fHistory[0] only shapes its tangent.
    fHistory[1] = (fHistory[2] + fHistory[0]) * 0.5f;
    gCRect changed;
    for (int k = 0; k < n; ++k) {
        // The parameter stops short of 1: with n = 5 it takes 0, 0.2, 0.4, 0.6 and 0.8.
        const gCRPoint q = spline(fHistory[3], fHistory[2], fHistory[1], fHistory[0], float(k) / n);
        const float d = distance(q, at(fLastDab));
        // Distance is measured from the last dab laid, not the last step, so skipped steps add up
        // until the gap exceeds 2.1 pixels. This also keeps d away from zero for the division
        // below.
        if (d <= 2.1f) continue;
        fPrevDab = fLastDab;
        fPrevDirection = fDirection;
        fDirection = (q - at(fLastDab)) / d;
        fDx = fDirection.x;
        fDy = fDirection.y;
        // fPrevDab and fLastDab must be updated before DoDab, which reads pressure and the
        // distance travelled from them.
        fLastDab = p;
        fLastDab.x = q.x;
        fLastDab.y = q.y;
        ++fDabCount;
        gCRect r;
        if (const SInt32 err = DoDab(pad, fLastDab, r)) return err;
        changed = unite(changed, r);
    }
    Report(pad, changed);
    return 0;
}

SInt32 CColorMixToolBase::ToolUp(CColorMixCanvas* pad, const CColorMixTabletPoint& p) {
    // When the pen lifts exactly on the last dab the vector would have zero length, so the
    // direction is left as it was.
    if (p.x != fLastDab.x || p.y != fLastDab.y) {
        fPrevDab = fLastDab;
        fPrevDirection = fDirection;
        const gCRPoint v = at(p) - at(fLastDab);
        fDirection = v / v.Length();
        fDx = fDirection.x;
        fDy = fDirection.y;
    }
    fLastDab = p;
    gCRect changed;
    const SInt32 err = DoLastDab(pad, p, changed);
    // Reported even if the last dab failed, since part of the canvas may already have changed.
    Report(pad, changed);
    ++fStrokeCount;
    return err;
}

void CColorMixToolBase::Report(CColorMixCanvas* pad, const gCRect& r) {
    if (!r.Empty()) {
        SetCanvasInvalidationArea(pad, r);
        pad->ToolChanged(r);
    }
    pad->ResetInvLut();
}

// Bounds are inclusive and clamped to the canvas, so a rectangle with left -5 and right 10 marks
// columns 0 to 10. One that lies wholly outside collapses onto the nearest border row or column.
void CColorMixToolBase::SetCanvasInvalidationArea(CColorMixCanvas* pad, const gCRect& r) {
    const long w = pad->Width(), h = pad->Height();
    if (w < 1 || h < 1) return;
    const long top = Clamp(long(r.top), 0, h - 1), bottom = Clamp(long(r.bottom), 0, h - 1);
    const long left = Clamp(long(r.left), 0, w - 1), right = Clamp(long(r.right), 0, w - 1);
    for (long row = top; row <= bottom; ++row) pad->SetStartEndColumn(row, left, right);
    pad->SetStartEndRow(top, bottom);
}

// ---- Quads ----------------------------------------------------------------------------------

gCRPoint CColorMixToolBase::DabSelfIntersect(gCRPoint a0, gCRPoint a1, gCRPoint b0, gCRPoint b1) {
    const gCRPoint none{kNoCrossing, kNoCrossing};
    // Cheap rejection: segments whose bounding boxes do not overlap cannot meet.
    if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) ||
        std::max(b0.x, b1.x) < std::min(a0.x, a1.x) ||
        std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y))
        return none;
    const gCRPoint r = a1 - a0, s = b1 - b0;
    const float denominator = cross(r, s);
    if (denominator == 0) return none;
    // t and u are the positions along the two segments as fractions, so both must lie in 0..1 for
    // a real crossing. Parallel segments, even overlapping ones, were already reported as a miss.
    const float t = cross(b0 - a0, s) / denominator, u = cross(b0 - a0, r) / denominator;
    if (t < 0 || t > 1 || u < 0 || u > 1) return none;
    return a0 + r * t;
}

// Joins the edge kept in fOldLeft and fOldRight to the edge a-b, then stores the new edge for the
// next call. Callers that need a fresh start overwrite the old edge beforehand. On a turn the two
// edges can cross, and joining them directly would give a bow-tie.
void CColorMixToolBase::StartQuad(CColorMixCanvas* pad, gCRPoint a, gCRPoint b, gCRect& r) {
    const gCRPoint l0 = fOldLeft, r0 = fOldRight;
    const gCRPoint x = DabSelfIntersect(l0, r0, a, b);
    if (x.x == kNoCrossing) {
        DrawQuad(pad, l0, r0, a, b);
    } else {
        // The sign tells which end of the brush is the inside of the turn, the one that moved
        // backwards over the old edge.
        const bool right = cross(r0 - b, x - b) < 0;
        // The sum of two unit vectors has length 2 cos(angle / 2), so 1.99 corresponds to a turn
        // of about 11.5 degrees. Sharper turns reorder the corners so that the quad no longer
        // crosses itself.
        if ((fDirection + fPrevDirection).Length() < 1.99f) {
            if (right)
                DrawQuad(pad, a, r0, l0, b);
            else
                DrawQuad(pad, l0, b, a, r0);
        } else if (right) {
            // In a gentle turn the inner end is held at its old position and the outer end
            // advances halfway, leaving almost a triangle. The tiny offset of the fourth corner
            // keeps the inner side from having zero length.
            b = r0;
            a = (l0 + a) * 0.5f;
            DrawQuad(pad, l0, b, a, b + (a - l0) / 10000);
        } else {
            a = l0;
            b = (r0 + b) * 0.5f;
            DrawQuad(pad, a, r0, a + (b - r0) / 10000, b);
        }
    }
    // a and b may have been moved above, so the bounds use the corners actually drawn, with one
    // pixel of margin for the soft sides.
    const float xs[] = {l0.x, r0.x, a.x, b.x}, ys[] = {l0.y, r0.y, a.y, b.y};
    r.left = float(RoundReal(*std::min_element(xs, xs + 4) - 1));
    r.top = float(RoundReal(*std::min_element(ys, ys + 4) - 1));
    r.right = float(RoundReal(*std::max_element(xs, xs + 4) + 1));
    r.bottom = float(RoundReal(*std::max_element(ys, ys + 4) + 1));
    fOldLeft = a;
    fOldRight = b;
}

// Scans the quad row by row and gives each pixel a position: s runs from the old edge p1-p2 to the
// new edge p3-p4, t from the side p1-p3 to the side p2-p4. Only the two sides are softened; the
// old and new edges end hard, because the neighbouring quad continues there and two soft ends
// would leave a seam.
void CColorMixToolBase::DrawQuad(CColorMixCanvas* pad, gCRPoint p1, gCRPoint p2, gCRPoint p3,
                                 gCRPoint p4) {
    CPicture* picture = pad->Canvas();
    const long W = pad->Width(), H = pad->Height();
    if (!picture || W < 1 || H < 1) return;
    const float ys[] = {p1.y, p2.y, p3.y, p4.y}, xs[] = {p1.x, p2.x, p3.x, p4.x};
    float sorted[4] = {ys[0], ys[1], ys[2], ys[3]};
    std::sort(sorted, sorted + 4);
    const float ymin = sorted[0], ymax = sorted[3], ymid[2] = {sorted[1], sorted[2]};
    if (ymin >= H || ymax < 0) return;
    if (std::all_of(xs, xs + 4, [](float x) { return x < 0; }) ||
        std::all_of(xs, xs + 4, [W](float x) { return x >= W; }))
        return;
    // The edges: old (s = 0), new (s = 1), and the sides t = 0 and t = 1.
    struct Edge {
        gCRPoint a, b;
        bool side;
    };
    const Edge edges[4] = {{p1, p2, false}, {p3, p4, false}, {p1, p3, true}, {p2, p4, true}};
    // The fraction f along the edge becomes t on the old and new edges and s on the sides, while
    // the other coordinate is fixed by the edge.
    const auto coords = [&](int e, float y) -> gCRPoint {
        const Edge& g = edges[e];
        const float f = (y - g.a.y) / (g.b.y - g.a.y);
        switch (e) {
            case 0:
                return {0, f};
            case 1:
                return {1, f};
            case 2:
                return {f, 0};
            default:
                return {f, 1};
        }
    };
    float run[4] = {0, 0, 0, 0}, slope[4] = {1, 1, 1, 1};
    for (int e = 2; e < 4; ++e) {
        const gCRPoint d = edges[e].b - edges[e].a;
        // run is how many columns the side moves per row, and the ramp is spread over that width.
        // A side moving 4 columns per row gets slope 0.25; steep sides are capped at slope 1, a
        // ramp of one pixel.
        run[e] = d.y != 0 ? std::fabs(d.x / d.y) : 0;
        slope[e] = run[e] > 0 ? std::min(1.0f, 1 / run[e]) : 1;
    }
    // A horizontal side at the top or the bottom keeps its row unpainted.
    bool skipTop = false, skipBottom = false;
    for (int e = 2; e < 4; ++e)
        if (edges[e].a.y == edges[e].b.y) {
            skipTop |= edges[e].a.y == ymin;
            skipBottom |= edges[e].a.y == ymax;
        }
    const long first = RoundReal(std::max(0.0f, ymin + 0.5f));
    const long end = std::min<long>(RoundReal(ymax + 0.5f), H);
    for (long row = first; row < end; ++row) {
        if ((skipTop && row == first) || (skipBottom && row == end - 1)) continue;
        const float y = float(row);
        int left = -1, right = -1;
        float xl = 0, xr = 0;
        for (int e = 0; e < 4; ++e) {
            const float x = raster_intersect(edges[e].a, edges[e].b, y);
            if (x == kNoCrossing) continue;
            // Strict comparisons let the earlier edge win an exact tie, so at a shared corner the
            // old or new edge is preferred to a side.
            if (left < 0 || x < xl) left = e, xl = x;
            if (right < 0 || x > xr) right = e, xr = x;
        }
        if (left < 0) continue;
        const gCRPoint stl = coords(left, y), str = coords(right, y);
        const bool leftSide = edges[left].side, rightSide = edges[right].side;
        // A side widens the span by half a pixel to make room for its ramp, while an old or new
        // edge is rounded as it is.
        long start = leftSide ? RoundReal(xl - 0.5f) : RoundReal(xl);
        long stop = rightSide ? RoundReal(xr + 0.5f) : RoundReal(xr);
        long leftRampEnd = leftSide ? RoundReal(xl + run[left] + 1.5f) : start;
        long rightRampStart = rightSide ? RoundReal(xr - run[right] - 1) : stop;
        // Ramps measured from here: the span's ends, or a side's extension near a middle corner.
        float leftFrom = xl, rightFrom = xr, leftSlope = slope[left], rightSlope = slope[right];
        // Near a middle corner the span can end on the old or new edge while a side's ramp should
        // still be fading. The side is extended beyond its corner and, if the span end falls
        // inside its ramp, coverage is measured from that extension, so the soft border does not
        // break off.
        if (std::fabs(float(row) - float(RoundReal(ymid[0]))) <= 1 ||
            std::fabs(float(row) - float(RoundReal(ymid[1]))) <= 1) {
            for (int e = 2; e < 4; ++e) {
                const Edge& g = edges[e];
                if (g.a.y == g.b.y) continue;
                const float xe = g.a.x + (y - g.a.y) * (g.b.x - g.a.x) / (g.b.y - g.a.y);
                if (!leftSide && xe <= xl && xl < xe + run[e] + 2) {
                    leftRampEnd = RoundReal(xe + run[e] + 1.5f);
                    leftFrom = xe;
                    leftSlope = slope[e];
                }
                if (!rightSide && xe >= xr && xr > xe - run[e] - 1.5f) {
                    rightRampStart = RoundReal(xe - run[e] - 1);
                    rightFrom = xe;
                    rightSlope = slope[e];
                }
            }
        }
        start = Clamp(start, 0, W);
        stop = Clamp(stop, 0, W);
        // The right ramp is clamped first and the left one is then limited by it, so the ramps
        // cannot overlap in a narrow span and each pixel takes its coverage from one of them.
        rightRampStart = Clamp(rightRampStart, start, stop);
        leftRampEnd = Clamp(leftRampEnd, start, rightRampStart);
        if (leftRampEnd < 1) leftRampEnd = start;
        UInt32* pixels = reinterpret_cast<UInt32*>(picture->RowPointer(short(row)));
        const float span = xr - xl;
        for (long x = start; x < stop; ++x) {
            float coverage = 1;
            if (x < leftRampEnd)
                coverage = std::clamp((float(x) - leftFrom) * leftSlope, 0.0f, 1.0f);
            if (x >= rightRampStart)
                coverage = std::clamp((rightFrom - float(x)) * rightSlope, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            // A span of almost no width takes the left end's position instead of dividing by
            // nearly zero. Since the widened span reaches past xl and xr, f can leave 0..1, hence
            // the clamps that follow.
            const float f = span < 0.0005f ? 0 : (float(x) - xl) / span;
            const gCRPoint st{std::clamp(stl.x + (str.x - stl.x) * f, 0.0f, 1.0f),
                              std::clamp(stl.y + (str.y - stl.y) * f, 0.0f, 1.0f)};
            // Length in pixels of the brush edge at this s, interpolated between the old and new
            // edges; ApplyPaint uses it to work out how many wells fall on one pixel.
            const float width = distance(p2 + (p4 - p2) * st.x, p1 + (p3 - p1) * st.x);
            ApplyPaint(pad, &pixels[x], st, width, x, row, coverage);
        }
    }
}

// Copies the canvas under r into fProtect, or back when restore is set. A restore has to be given
// the same rectangle as the save, because cells are addressed relative to its corner.
SInt32 CColorMixToolBase::ProtectArea(CColorMixCanvas* pad, const gCRect& r, bool restore) {
    const long top = long(r.top), left = long(r.left), bottom = long(r.bottom),
               right = long(r.right);
    const long w = std::max(64L, right - left), h = std::max(64L, bottom - top);
    if (fProtect.empty() || fProtectWidth < w || fProtectHeight < h) {
        if (restore) return kMixerNoErr;  // nothing was saved at that size
        try {
            fProtect.assign(size_t(w) * size_t(h), 0u);
        } catch (const std::bad_alloc&) {
            // Leaving the buffer empty makes ToolMove refuse to continue the stroke.
            fProtect.clear();
            return kMixerMemoryErr;
        }
        fProtectWidth = w;
        fProtectHeight = h;
    }
    CPicture* picture = pad->Canvas();
    if (!picture) return kMixerNoErr;
    const long t = std::max(0L, top), l = std::max(0L, left);
    const long b = std::min(pad->Height(), bottom), rr = std::min(pad->Width(), right);
    for (long row = t; row < b; ++row) {
        UInt32* padRow = reinterpret_cast<UInt32*>(picture->RowPointer(short(row))) + l;
        // Offsets count from the unclipped corner: with left = -3, canvas column 0 goes to saved
        // column 3. The stride is the buffer's width, which may exceed that of r.
        UInt32* saved = fProtect.data() + size_t(row - top) * size_t(fProtectWidth) + (l - left);
        for (long x = 0; x < rr - l; ++x) {
            if (restore)
                padRow[x] = saved[x];
            else
                saved[x] = padRow[x];
        }
    }
    return kMixerNoErr;
}

// ---- The oil brush and the knife ------------------------------------------------------------

void CColorMixOilPaint::BuildStiffness() {
    float a = 0.7f;
    symmetric(fStiffness, [&a](int j) {
        if (j > 30) return 0.05f;
        const float value = a;
        a += (0.05f - a) * 0.4f;
        return value;
    });
}

SInt32 CColorMixOilPaint::SetupTool() {
    symmetric(fProfile, [](int j) { return j < 12 ? Gauss(1.0f - float(j) / 12.0f) : 1.0f; });
    BuildStiffness();
    return 0;
}

SInt32 CColorMixSmearTool::SetupTool() {
    // The knife's profile starts at 0 on its outermost wells, then 0.2, 0.36 and so on, reaching
    // about 0.99 at j = 20 before the flat 1.
    symmetric(fProfile, [](int j) { return j <= 20 ? 1.0 - std::pow(0.8, j) : 1.0; });
    BuildStiffness();
    return 0;
}

gCRect CColorMixOilPaint::FirstDabSquare() const {
    // 1.42 covers the diagonal, so the square holds the first dab at any angle. With fSize 20 the
    // side is 29, reaching 14 pixels to one side of the centre and 15 to the other. DoDab
    // recomputes it from fFirstDab, which must stay unchanged until then.
    const long side = RoundReal(fSize * 1.42f + 1);
    const long left = RoundReal(fFirstDab.x) - side / 2, top = RoundReal(fFirstDab.y) - side / 2;
    return {float(top), float(left), float(top + side), float(left + side)};
}

SInt32 CColorMixOilPaint::DoFirstDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p,
                                     gCRect& r) {
    const float h = fSize / 2;
    if (pad->MixerBrushLoaded()) {
        long count = 0;
        bool reversed = false;
        const UInt32* wells = pad->GetCanvasWells(count, reversed);
        std::copy(wells, wells + kWells, fWells);
        fDabReversal = reversed;
    } else {
        const UInt32 colour = glbLumivar.fore_rgb_color ? *glbLumivar.fore_rgb_color : 0;
        std::fill(std::begin(fWells), std::end(fWells), ToggleAlpha(colour & 0x00FFFFFF));
    }
    // The previous wells start equal to the current ones, so the first quad blends between
    // identical paint.
    std::copy(std::begin(fWells), std::end(fWells), fPreviousWells);
    std::fill(std::begin(fAmounts), std::end(fAmounts), kFullWell);
    std::fill(std::begin(fPreviousAmounts), std::end(fPreviousAmounts), kFullWell);
    fFirstDabSaved = false;
    const gCRPoint point = at(p);
    if (!Turned(1.4142f) && distance(point, at(fPrevDab)) > h) {
        // A lead-in quad from the previous dab; the protect buffer must still exist for the
        // moves that follow.
        if (const SInt32 err = ProtectArea(pad, gCRect{0, 0, 10, 32}, false)) return err;
        const gCRPoint back = fDirection * fSize;
        fOldLeft = LeftEnd(at(fPrevDab)) - back;
        fOldRight = RightEnd(at(fPrevDab)) - back;
        // Raising the count here makes the next DoDab see 2 and skip its restart branch, as the
        // lead-in is already a proper beginning.
        ++fDabCount;
        fPhase = 1;
        StartQuad(pad, LeftEnd(point), RightEnd(point), r);
    } else {
        const gCRPoint shift = fDirection * (h / 2);
        fOldLeft = LeftEnd(point) - shift;
        fOldRight = RightEnd(point) - shift;
        // Must be set before FirstDabSquare, which is centred on it.
        fFirstDab = p;
        const gCRect square = FirstDabSquare();
        if (const SInt32 err = ProtectArea(pad, square, false)) return err;
        // The count stays 0 on this path. A plain click therefore keeps this round dab, while the
        // first DoDab of a moving stroke removes it and begins again with a tapered quad.
        fFirstDabSaved = true;
        fPhase = 0;
        StartQuad(pad, LeftEnd(point) + shift, RightEnd(point) + shift, r);
        r = square;
    }
    fPaintTravel += UInt32(RoundReal(5000 * h));
    return 0;
}

SInt32 CColorMixSmearTool::DoFirstDab(CColorMixCanvas* pad, const CColorMixTabletPoint&, gCRect&) {
    std::fill(std::begin(fWells), std::end(fWells), 0u);
    std::fill(std::begin(fAmounts), std::end(fAmounts), 0u);
    std::fill(std::begin(fPreviousWells), std::end(fPreviousWells), 0u);
    std::fill(std::begin(fPreviousAmounts), std::end(fPreviousAmounts), 0u);
    fFirstDabSaved = false;
    // Nothing is painted and the changed rectangle stays empty. The saved pixels are not restored
    // either; the call is there to leave fProtect allocated for ToolMove.
    return ProtectArea(pad, gCRect{0, 0, 10, 32}, false);
}

SInt32 CColorMixOilPaint::DoDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p, gCRect& r) {
    const float h = fSize / 2;
    const gCRPoint point = at(p);
    gCRect earlier;
    fPhase = 2;
    if (fDabCount == 1) {
        fPhase = 1;
        // Only the round first dab saved what lay under it.
        if (fFirstDabSaved) {
            // The restored square must be reported as changed too, so it is kept and merged into r
            // at the end.
            earlier = FirstDabSquare();
            if (const SInt32 err = ProtectArea(pad, earlier, true)) return err;
            fFirstDabSaved = false;
        }
        const gCRPoint back = fDirection * fSize;
        fOldLeft = LeftEnd(point) - back;
        fOldRight = RightEnd(point) - back;
        fPrevDirection = fDirection;
    }
    if (Turned(1.42f)) {
        fPhase = 3;
        // After a sharp turn the left and right ends trade places on the canvas. Flipping the well
        // order keeps each well on the side where it was.
        fDabReversal = !fDabReversal;
        const gCRPoint back = fDirection * h;
        fOldLeft = LeftEnd(point) - back;
        fOldRight = RightEnd(point) - back;
        SampleCanvasPaint(pad, LeftEnd(point), RightEnd(point));
        FilterWells();
        gCRect turn;
        StartQuad(pad, LeftEnd(point), RightEnd(point), turn);
        earlier = unite(earlier, turn);
    }
    // Sampling comes before painting, so that the wells take up what lay on the canvas rather than
    // the paint of the quad about to be drawn.
    SampleCanvasPaint(pad, LeftEnd(point), RightEnd(point));
    FilterWells();
    StartQuad(pad, LeftEnd(point), RightEnd(point), r);
    r = unite(r, earlier);
    // Moves the noise position along the stroke so that the streaks vary. A step of 4 pixels at
    // pressure 0.5 adds 2250.
    fPaintTravel += UInt32(RoundReal((distance(at(fLastDab), at(fPrevDab)) + p.pressure) * 500));
    return 0;
}

SInt32 CColorMixOilPaint::DoLastDab(CColorMixCanvas* pad, const CColorMixTabletPoint& p,
                                    gCRect& r) {
    // Without any dab after the round first one there is no stroke to finish, so a click gets no
    // tail.
    if (fDabCount >= 1) {
        fPhase = 4;
        const gCRPoint point = at(p), ahead = fDirection * (fSize / 2);
        if (Turned(1.4142f)) {
            // Swapping the old ends instead of building a new edge avoids a twisted quad when the
            // pen lifts just after a reversal.
            std::swap(fOldLeft, fOldRight);
            fDabReversal = !fDabReversal;
        }
        StartQuad(pad, LeftEnd(point) + ahead, RightEnd(point) + ahead, r);
        fPaintTravel +=
            UInt32(RoundReal((distance(at(fLastDab), at(fPrevDab)) + p.pressure) * 100));
    }
    // Hands the paint left on the brush to the pad, together with its well order, even when no
    // tail was drawn.
    if (pad->IsMixerBrushLoading()) pad->SetCanvasWells(fWells, fDabReversal, fDirection);
    return 0;
}

template <class Visit>
void CColorMixOilPaint::WalkEdge(CColorMixCanvas* pad, gCRPoint a, gCRPoint b, Visit visit) {
    // Saved before the early return, so the previous wells are up to date for ApplyPaint even if
    // the edge is too short to walk.
    std::copy(std::begin(fWells), std::end(fWells), fPreviousWells);
    std::copy(std::begin(fAmounts), std::end(fAmounts), fPreviousAmounts);
    const float L = distance(a, b);
    CPicture* picture = pad->Canvas();
    if (L < 0.00001f || !picture) return;
    int next = 0;
    for (int k = 0; float(k) / L <= 1.0f; ++k) {
        const float u = float(k) / L;
        const gCRPoint q = a + (b - a) * u;
        const long x = RoundReal(q.x), y = RoundReal(q.y);
        // Wells are spread evenly over the edge. With L = 50, step 1 hands pixel 1 to wells 0 and
        // 1; with L = 400, step 1 reaches no new well and its pixel is skipped.
        const int upTo = std::min(kWells, RoundReal(100 * u));
        const bool inside = x >= 0 && y >= 0 && x < pad->Width() && y < pad->Height();
        for (; next < upTo; ++next) {
            // Wells off the canvas are passed over and keep their paint, but next still advances
            // so the others stay aligned.
            if (!inside) continue;
            const UInt32 pixel = reinterpret_cast<const UInt32*>(picture->RowPointer(short(y)))[x];
            visit(fDabReversal ? kWells - 1 - next : next, pixel, L);
        }
    }
}

void CColorMixOilPaint::SampleCanvasPaint(CColorMixCanvas* pad, const gCRPoint& a,
                                          const gCRPoint& b) {
    const float pressure = fLastDab.pressure;
    WalkEdge(pad, a, b, [this, pressure](int o, UInt32 pixel, float L) {
        const float v = fStiffness[o];
        const UInt32 amount = fAmounts[o];
        const float r = 500 * L + 20000;
        const SInt32 t = RoundReal(float(o) * (150 + r + r * pressure));
        const float C = float(fNoise.SNoise(SInt32(fPaintTravel), t)) / 65535.0f;
        // The level a pixel can fill a well to, in proportion to its alpha: an opaque pixel gives
        // 2490. A well below it soaks up paint; one above it loses some.
        const UInt32 m = alpha(pixel) * kFullWell / 2048;
        UInt32 taken, D;
        if (amount < m) {
            taken = std::min<UInt32>(amount + RoundReal(0.25f * (1 - v) * C * float(m - amount)),
                                     kFullWell);
            D = std::min<UInt32>(RoundReal((1 - v) * float(taken) * 30 * C / float(m)), 158);
        } else {
            // A transparent pixel makes m zero and lands in this branch, so the alpha test also
            // prevents a division by zero. For a full middle well over an opaque pixel with C = 1,
            // D is 76 and the amount drops from 20000 to 19800.
            D = alpha(pixel)
                    ? std::min<UInt32>(RoundReal((1 - v) * float(amount) * 10 * C / float(m)), 128)
                    : 0;
            taken = UInt32(std::max<SInt64>(SInt64(amount) - RoundReal(C * 200), 0));
        }
        fAmounts[o] = taken;
        // D takes the place of the pixel's alpha, so it sets how strongly the canvas colour tints
        // the well.
        fWells[o] = gPixelAlphaBlend((pixel & 0x00FFFFFF) | D << 24, fWells[o]);
    });
}

void CColorMixSmearTool::SampleCanvasPaint(CColorMixCanvas* pad, const gCRPoint& a,
                                           const gCRPoint& b) {
    WalkEdge(pad, a, b, [this](int o, UInt32 pixel, float) {
        const float s = 1 - fStiffness[o];
        const UInt32 amount = fAmounts[o];
        const UInt32 m = alpha(pixel) * kFullWell / 2048;
        UInt32 taken, D;
        if (amount < m) {
            // An empty middle well over an opaque pixel rises to 591 and is tinted with D = 10, so
            // the knife loads up gradually.
            taken = std::min<UInt32>(amount + RoundReal(0.25f * s * float(m - amount)), kFullWell);
            D = std::min<UInt32>(RoundReal(s * float(taken) * 45 / float(m)), 208);
        } else {
            D = alpha(pixel) ? std::min<UInt32>(RoundReal(s * float(amount) * 20 / float(m)), 188)
                             : 0;
            taken = amount > 100 ? amount - 100 : 0;
        }
        fAmounts[o] = taken;
        fWells[o] = gPixelAlphaBlend((pixel & 0x00FFFFFF) | D << 24, fWells[o]);
    });
}

void CColorMixOilPaint::FilterWells() {
    UInt32 w[kWells];
    // Reading from a copy keeps an already filtered well from spreading into its neighbour.
    std::copy(std::begin(fWells), std::end(fWells), w);
    for (int i = 0; i < kWells; ++i) {
        const UInt32 p = w[i ? i - 1 : 0], c = w[i], n = w[i < kWells - 1 ? i + 1 : i];
        // Neighbours count half, and end wells stand in for their missing neighbour. wn is at
        // least 1, so W cannot be zero even if all three wells are transparent.
        const UInt32 wp = alpha(p) >> 1, wc = alpha(c), wn = alpha(n) < 4 ? 1 : alpha(n) >> 1;
        const UInt32 W = wp + wc + wn;
        // Halving W brings alpha back into one byte: three opaque wells give 127 + 255 + 127 =
        // 509, hence 254.
        UInt32 out = (W >> 1) << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            out |= ((wp * channel(p, shift) + wc * channel(c, shift) + wn * channel(n, shift)) / W)
                   << shift;
        fWells[i] = out;
    }
}

void CColorMixOilPaint::ApplyPaint(CColorMixCanvas*, UInt32* pixel, const gCRPoint& st, float width,
                                   long, long, float coverage) {
    const float s = st.x;
    const float t = st.y;
    float d = fDabReversal ? 1 - t : t;
    // Dividing by the Gauss value pushes positions away from the middle, and those leaving 0..1
    // are dropped below, which shapes the outline of the stroke's beginning. Phase 4 mirrors this
    // for its end.
    if (fPhase == 1) d = (d - 0.5f) / Gauss(1 - s) + 0.5f;
    if (fPhase == 4) d = (d - 0.5f) / Gauss(s) + 0.5f;
    // Written as a negation so that a NaN from the divisions above is rejected as well.
    if (!(d >= 0 && d <= 1) || width <= 0) return;
    // The wells under the pixel, the partial ones at both ends weighed by their share.
    const float e = 50 / width;
    const float g = std::max(0.0f, 99 * d - e), top = std::min(99.0f, 99 * d + e);
    const int whole = RoundReal(g + 0.5f), last = RoundReal(top - 0.5f);
    double M = 0, N = 0, N0 = 0, P = 0, P0 = 0;
    double sum[3] = {0, 0, 0}, sum0[3] = {0, 0, 0};
    const auto add = [&](int i, float weight) {
        if (i < 0 || i >= kWells || weight <= 0) return;
        M += weight * fProfile[i];
        const double a = RoundReal(weight * float(alpha(fWells[i])));
        const double a0 = RoundReal(weight * float(alpha(fPreviousWells[i])));
        N += a;
        N0 += a0;
        for (int k = 0; k < 3; ++k) {
            sum[k] += a * channel(fWells[i], 16 - 8 * k);
            sum0[k] += a0 * channel(fPreviousWells[i], 16 - 8 * k);
        }
        P += RoundReal(weight * float(fAmounts[i]));
        P0 += RoundReal(weight * float(fPreviousAmounts[i]));
    };
    add(std::max(0, whole - 1), float(whole) - g);
    for (int i = whole; i < last; ++i) add(i, 1);
    if (last >= whole) add(last, top - float(last));
    // Paint fades from the previous wells at s = 0 to the current ones at s = 1, so consecutive
    // quads meet without a colour step. If one set is fully transparent, the other is used alone.
    double a1 = 1, a0 = 0;
    if (N != 0 && N0 != 0)
        a1 = s, a0 = 1 - s;
    else if (N0 != 0)
        a1 = 0, a0 = 1;
    const double Z = width / 100.0;
    // The weights add up to about 100 / width, so each factor Z turns a sum into an average: A is
    // mean alpha times mean profile times coverage.
    long A = RoundReal((N0 * a0 + N * a1) * Z * coverage * M * Z);
    if (A <= 0) return;
    UInt32 rgb = 0;
    for (int k = 0; k < 3; ++k) {
        // Each set's colour is averaged by alpha before mixing, and a set without paint is left
        // out to avoid dividing by zero.
        const double c = (N ? sum[k] / N * a1 : 0) + (N0 ? sum0[k] / N0 * a0 : 0);
        rgb |= UInt32(Clamp(RoundReal(c), 0, 255)) << (16 - 8 * k);
    }
    // Streaks across the brush.
    const Streaks rule = StreakRule();
    const float q = rule.q * width + rule.q * 40, q0 = rule.q0 * width + rule.q0 * 40;
    const auto noise = [&](SInt32 x, SInt32 y) { return float(fNoise.SNoise(x, y)) / rule.noise; };
    const SInt32 travel = SInt32(fPaintTravel);
    // Phase 2, the plain middle of a stroke, matches neither branch and keeps A as computed. The
    // round dab fades with distance from its centre, and noise roughens its border: x = 0.465 lies
    // halfway up the ramp and halves A.
    if (fPhase == 0) {
        const float x = noise(RoundReal(s * q0 * 0.5f) + travel, RoundReal(q0 * t)) * 0.3f * 0.8f +
                        Gauss(s - 0.5f) * Gauss(t - 0.5f);
        if (x <= 0.3f)
            A = 0;
        else if (x < 0.63f)
            A = RoundReal(float(A) * (x - 0.3f) / 0.33f);
        else if (rule.solidRound)
            A = 255;
    } else if (fPhase == 1 || fPhase == 3 || fPhase == 4) {
        const float x =
            noise(RoundReal(s * q * 0.0001f) + travel, RoundReal(q * (2 * t - 1))) * 0.5f * 0.95f +
            Gauss(fPhase == 4 ? s : 1 - s);
        if (x <= 0.5f)
            A = 0;
        else if (x < 0.73f)
            A = RoundReal(float(A) * (x - 0.5f) / 0.23f);
    }
    // Mean paint amount under the pixel, mixed like the colours. Below 1000 the brush runs dry and
    // A shrinks in proportion, so 500 halves it.
    const long Q = RoundReal(Z * (P0 * a0 + P * a1));
    if (Q < 1000) A = A * Q / 1000;
    if (A <= 0) return;
    *pixel = gPixelAlphaBlend(UInt32(std::min(A, 255L)) << 24 | rgb, *pixel);
}
