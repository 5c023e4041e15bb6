// The stroke of a shape as fillable contours: an offset polyline on each side of the flattened
// outline, with joins at the corners and caps at the ends of an open outline, sent as edges to
// the scan converter, whose non-zero fill then paints the stroke. Works in target pixels: every
// point is mapped first, and the half width is the stroke width halved, never scaled.
#pragma once

#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/shapes/raster/CShape.h"

// Cap kinds (low four bits of CShape::capJoin) and join kinds (high four bits); any other
// value acts as the first.
enum : UInt8 { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };
enum : UInt8 { kJoinMiterBevelled = 0, kJoinRound = 1, kJoinBevel = 2 };

class COutline {
public:
    // area: the rendering area, whose top-left becomes (0, 0).
    COutline(CScanConverterBase* converter, CBezierEvaluator* evaluator, CShape* shape,
             const CAffine2D* transform, const CRect* area);
    void GenerateSegments();

private:
    void GenSegs(CShape* s);
    void NextPoint(const CFixedPoint2& p);
    void RightPoint(const CFixedPoint2& p);
    void LeftPoint(const CFixedPoint2& p);
    void RightArc();
    void LeftArc();
    UInt8 Cap() const;
    UInt8 Join() const;

    struct Chain {
        short count = 0;
        CFixedPoint2 first{0, 0}, last{0, 0};
    };

    CScanConverterBase* mConverter;
    CBezierEvaluator* mEvaluator;
    CShape* mShape;
    CShape* mCurrent = nullptr;  // the outline being worked on
    CAffine2D mTransform;
    CRect mArea;
    Chain mLeft, mRight;
    CFixedPoint2 mPoint{0, 0}, mPrevious{0, 0};  // the previous point is the joint
    Fixed mLength = 0, mPrevLength = 0;
    CFixedVector2 mVector{0, 0}, mPrevVector{0, 0};
    CFixedVector2 mTangent{0, 0}, mPrevTangent{0, 0};
    CFixedVector2 mNormal{0, 0}, mPrevNormal{0, 0};
    double mAngle = 0, mPrevAngle = 0;
    CFixedPoint2 mSecond{0, 0};
    short mCounter = 0;
    double mStep = 0, mHalfWidth = 0;
};
