// The rows an oil quad painted, and the last sixteen quads of a stroke, so that a stroke that
// doubles back does not paint the same pixels twice in one pass.
#pragma once

#include <memory>
#include <vector>

#include "brushes/wet/CColorMixTabletPoint.h"
#include "platform/core/MacTypes.h"

struct Scanline {
    SInt32 y, xFirst, xLast;
};

class CRenderedQuad {
public:
    void SetExtents(SInt32 left, SInt32 right, SInt32 bottom, SInt32 top);
    void SetLineInfo(UInt32 index, SInt32 y, SInt32 xFirst, SInt32 xLast);
    bool IsRendered(SInt32 x, SInt32 y) const;
    void SetPoints(const CColorMixTabletPoint& a, const CColorMixTabletPoint& b,
                   const CColorMixTabletPoint& direction);
    const CColorMixTabletPoint& Direction() const { return fDirection; }
    const CColorMixTabletPoint& A() const { return fA; }
    const CColorMixTabletPoint& B() const { return fB; }
    void Reset();
    SInt32 Left() const { return fLeft; }
    SInt32 Right() const { return fRight; }
    SInt32 Top() const { return fTop; }
    SInt32 Bottom() const { return fBottom; }
    // The crossing of the new edge A-B with the segment p-q; x is -1e7 when there is none.
    CColorMixTabletPoint DabSelfIntersect(const CColorMixTabletPoint& p,
                                          const CColorMixTabletPoint& q) const;
    bool SelfIntersect(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q,
                       CColorMixTabletPoint& out) const;

private:
    std::vector<Scanline> fLines;
    SInt32 fLeft = 0, fRight = 0, fBottom = 0, fTop = 0;
    UInt32 fCount = 0;
    CColorMixTabletPoint fA, fB, fDirection;
};

class CQuadArray {
public:
    static constexpr int kCount = 16;
    void Push(const CRenderedQuad& quad);
    void Reset();
    // Drops the quads older than a reversal of the stroke.
    void FilterQuads();
    const CRenderedQuad* operator[](int i) const { return fQuads[i].get(); }

private:
    std::unique_ptr<CRenderedQuad> fQuads[kCount];
};

constexpr float kNoIntersection = -1e7f;
// The x where segment p-q crosses row y; kNoIntersection beyond both ends or when horizontal.
float RasterIntersect(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q, float y);
// The same on the infinite line.
float RasterIntersectExtrapolate(const CColorMixTabletPoint& p, const CColorMixTabletPoint& q,
                                 float y);
