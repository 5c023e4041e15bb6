/*
 * Remembers, row by row, which pixels a quad covered, and tests a quad's A-B edge for crossings
 * with other segments. SetExtents has to come first, since it sizes the row table that SetLineInfo
 * fills and IsRendered reads. CQuadArray owns copies of the latest quads, newest at index 0, and
 * the two free functions find where a segment meets a raster row.
 */
#include "brushes/wet/CRenderedQuad.h"

#include <algorithm>
#include <cmath>

void CRenderedQuad::SetExtents(SInt32 left, SInt32 right, SInt32 bottom, SInt32 top) {
    Reset();
    fLeft = left;
    fRight = right;
    fBottom = bottom;
    fTop = top;
    fCount = top > bottom ? UInt32(top - bottom) : 0;
    // Last below first makes a row empty until SetLineInfo fills it.
    fLines.assign(fCount, Scanline{0, 0, -1});
}

void CRenderedQuad::SetLineInfo(UInt32 index, SInt32 y, SInt32 xFirst, SInt32 xLast) {
    // Row 0 is refused here and in IsRendered, so the row at fBottom never counts as painted. With
    // bottom 10 and top 14, only rows 11 to 13 can.
    if (index == 0 || index >= fCount) return;
    fLines[index] = {y, xFirst, xLast};
}

bool CRenderedQuad::IsRendered(SInt32 x, SInt32 y) const {
    const SInt64 j = SInt64(y) - fBottom;
    if (j <= 0 || fCount == 0 || j >= SInt64(fCount)) return false;
    const Scanline& s = fLines[size_t(j)];
    return s.y == y && s.xFirst <= x && x <= s.xLast;
}

void CRenderedQuad::SetPoints(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                              const CColorMixTabletPoint& direction) {
    fA = a;
    fB = b;
    fDirection = direction;
}

void CRenderedQuad::Reset() {
    fLeft = fRight = fBottom = fTop = 0;
    fCount = 0;
    fA = fB = CColorMixTabletPoint{};
    fLines.clear();
}

CColorMixTabletPoint CRenderedQuad::DabSelfIntersect(const CColorMixTabletPoint& p,
                                                     const CColorMixTabletPoint& q) const {
    const CColorMixTabletPoint none{kNoIntersection, kNoIntersection, 0, 0, 0};
    if (std::max(fA.x, fB.x) < std::min(p.x, q.x) || std::max(p.x, q.x) < std::min(fA.x, fB.x) ||
        std::max(fA.y, fB.y) < std::min(p.y, q.y) || std::max(p.y, q.y) < std::min(fA.y, fB.y))
        return none;
    const float ax = fB.x - fA.x, ay = fB.y - fA.y;
    const float bx = p.x - q.x, by = p.y - q.y;
    const float cx = fA.x - p.x, cy = fA.y - p.y;
    const float den = ay * bx - ax * by;
    // Parallel edges give no crossing, even when they overlap.
    if (den == 0) return none;
    const float alpha = by * cx - bx * cy, beta = ax * cy - ay * cx;
    // Tests 0 <= num / den <= 1 for either sign of den without dividing.
    const auto inside = [den](float num) { return den > 0 ? num >= 0 && num <= den : num <= 0 && num >= den; };
    if (!inside(alpha) || !inside(beta)) return none;
    const float t = alpha / den;
    return {fA.x + ax * t, fA.y + ay * t, 0, 0, 0};
}

bool CRenderedQuad::SelfIntersect(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q,
                                  CColorMixTabletPoint& out) const {
    out = DabSelfIntersect(p, q);
    return out.x != kNoIntersection;
}

void CQuadArray::Push(const CRenderedQuad& quad) {
    for (int i = kCount - 1; i > 0; --i) fQuads[i] = std::move(fQuads[i - 1]);
    fQuads[0] = std::make_unique<CRenderedQuad>(quad);
}

void CQuadArray::Reset() {
    for (auto& q : fQuads) q.reset();
}

void CQuadArray::FilterQuads() {
    if (!fQuads[0]) return;
    const CColorMixTabletPoint& d0 = fQuads[0]->Direction();
    for (int i = 4; i < kCount && fQuads[i]; ++i) {
        const CColorMixTabletPoint& d = fQuads[i]->Direction();
        // For unit directions the sum is shorter than about the square root of 2 once they differ
        // by roughly a right angle or more; opposite ones sum to 0. Index 4 is the first tested,
        // so the four newest quads stay.
        if (std::hypot(d0.x + d.x, d0.y + d.y) < 1.42f) {
            for (int k = i; k < kCount; ++k) fQuads[k].reset();
            return;
        }
    }
}

float RasterIntersect(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q, float y) {
    if (p.y == q.y) return kNoIntersection;
    if ((y < p.y && y < q.y) || (y > p.y && y > q.y)) return kNoIntersection;
    return p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
}

float RasterIntersectExtrapolate(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q,
                                 float y) {
    if (p.y == q.y) return kNoIntersection;
    return p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
}
