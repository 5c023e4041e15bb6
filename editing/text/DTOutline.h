// The stroke of a floating-point contour as fillable contours, the twin of the fixed-point
// outliner: offset polylines on both sides of the flattened outline, with its joins, caps,
// miter rule and arcs, sent to the scan converter (non-zero rule) as float edges. Only the own
// outline is stroked, not the children. Works in target pixels: every point is mapped first.
#pragma once

#include "core/CRect.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/DTShape.h"

class DTOutline {
public:
    // area: the rendering area, whose top-left becomes (0, 0).
    DTOutline(CScanConverterBase* converter, DTBezierEvaluator* evaluator, DTShape* shape,
              const DTAffine2D* transform, const CRect* area);
    // False at the first edge the converter refuses (what was added before stays).
    bool GenerateSegments();
    // The chords of a whole turn of a round join or cap of this half width: within about a
    // sixteenth of a pixel, from 8 to 100.
    static short ArcSegments(float halfWidth);

private:
    bool NextPoint(const Vector2D& p);
    bool RightPoint(const Vector2D& p);
    bool LeftPoint(const Vector2D& p);
    bool RightArc();
    bool LeftArc();
    UInt8 Cap() const { return mShape->capJoin & 0x0F; }
    UInt8 Join() const { return mShape->capJoin >> 4; }

    struct Chain {
        short count = 0;
        Vector2D first, last;
    };

    CScanConverterBase* mConverter;
    DTBezierEvaluator* mEvaluator;
    DTShape* mShape;
    DTAffine2D mTransform;
    CRect mArea;
    Chain mLeft, mRight;
    Vector2D mPoint, mPrevious, mSecond;  // the previous point is the joint
    SInt32 mLength = 0, mPrevLength = 0;  // 16.16
    Vector2D mVector, mPrevVector, mTangent, mPrevTangent, mNormal, mPrevNormal;
    double mAngle = 0, mPrevAngle = 0, mStep = 0, mHalfWidth = 0;
    short mCounter = 0;
};
