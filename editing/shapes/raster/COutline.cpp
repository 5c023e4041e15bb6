/*
 * Turns the outlines of a shape tree into two chains of edges, one on either side, for the scan
 * converter. GenerateSegments fixes the half width and the arc step, then GenSegs walks a shape
 * and its children, flattens the curves and passes the points to NextPoint. A corner can be built
 * only once the next direction is known, so NextPoint emits the join at the previous point, and
 * GenSegs adds the end cap or the closing join. The chains and the tangent state live in members
 * between calls, so points must arrive in path order.
 */
#include "editing/shapes/raster/COutline.h"

#include <algorithm>
#include <cmath>

#include "core/FixedMath.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnit = 65536.0;

CFixedPoint2 mapped(const CAffine2D& t, const BPoint& p) {
    CFixedPoint2 q(p.x, p.y);
    t.Transform(q);
    return q;
}
BPoint toB(const CFixedPoint2& p) { return {p.x, p.y}; }
// Turns (1, 0) into (0, -1). The right chain runs on the side this points to, the left chain on
// the opposite side.
CFixedVector2 normalOf(const CFixedVector2& t) { return CFixedVector2(t.y, -t.x); }
CFixedVector2 fixedVector(double x, double y) {
    return CFixedVector2(DoubleToFixed(x), DoubleToFixed(y));
}

}  // namespace

COutline::COutline(CScanConverterBase* converter, CBezierEvaluator* evaluator, CShape* shape,
                   const CAffine2D* transform, const CRect* area)
    : mConverter(converter), mEvaluator(evaluator), mShape(shape), mTransform(*transform),
      mArea(*area) {}

UInt8 COutline::Cap() const { return mShape->capJoin & 0x0F; }
UInt8 COutline::Join() const { return mShape->capJoin >> 4; }

void COutline::GenerateSegments() {
    mHalfWidth = double(mShape->strokeWidth / 2) / kUnit;
    // With the step near sqrt(1 / half width), a chord strays about an eighth of a pixel from its
    // arc, until the limit of 100 chords sets in. A half width of 4 gives root 0.5 and
    // trunc(12.57) = 12 chords for a full circle.
    const double root = std::sqrt(2 * (0.5 / mHalfWidth));
    const double chords = mHalfWidth > 0 ? std::trunc(2 * kPi / root) : 8;
    const long n = chords >= 100 ? 100 : (chords < 8 ? 8 : long(chords));
    mStep = 2 * kPi / double(n);
    GenSegs(mShape);
}

// Width, cap, join and miter limit come from mShape for children too; only the open flag is read
// from the outline at hand. Both chains restart here, so no edge ties one contour to the next.
void COutline::GenSegs(CShape* s) {
    mCurrent = s;
    CAffine2D t = mTransform;
    t.Translate(CFixedVector2(-mArea.left * 65536L, -mArea.top * 65536L));
    mCounter = 1;
    mLeft = Chain();
    mRight = Chain();
    const bool open = s->flags & kCShapeOpen;
    if (s->points && s->count > 0) {
        BPoint pa = toB(mapped(t, s->points[0].anchor)), pc1 = toB(mapped(t, s->points[0].c1)),
               pc2 = toB(mapped(t, s->points[0].c2));
        mPoint = CFixedPoint2(pa.x, pa.y);
        // A closed outline has a copy of its first record at points[count], so the last pass draws
        // the closing segment. The capacity test covers storage without that extra record.
        for (short i = 0; i < s->count && i + 1 < s->capacity; ++i) {
            const TControlPoint& q = s->points[i + 1];
            const BPoint qa = toB(mapped(t, q.anchor));
            if ((s->points[i].flags & kCPSegmentKind) == kCPCurve) {
                // The points are already in target pixels, so the tolerance is a quarter of a
                // pixel.
                mEvaluator->Evaluate(pa, pc1, pc2, qa, 0x4000);
                short k;
                BPoint* pts;
                mEvaluator->GetBezier(&k, &pts);
                // Starts at 1 because the first flattened point is the one the pen already stands
                // on.
                for (short j = 1; j < k; ++j) NextPoint(CFixedPoint2(pts[j].x, pts[j].y));
            }
            pa = qa;
            pc1 = toB(mapped(t, q.c1));
            pc2 = toB(mapped(t, q.c2));
        }
        if (open) {
            if (mCounter >= 2) {
                CFixedPoint2 e = mPoint;
                // LeftArc turns around mPrevious, so the end point must become the centre before
                // the cap is drawn.
                mPrevious = e;
                const CFixedVector2 tan = mTangent, nor = mNormal;
                if (Cap() == kCapRound) {
                    RightPoint(e + nor);
                    mPrevAngle = mAngle;
                    // Turning the angle back by pi makes LeftArc sweep a half circle from e - nor
                    // to e + nor, where the right chain has just stopped, and so closes the
                    // contour.
                    mAngle -= kPi;
                    mPrevTangent = tan;
                    mTangent = -tan;
                    mPrevNormal = normalOf(tan);
                    mNormal = normalOf(mTangent);
                    LeftArc();
                } else {
                    if (Cap() == kCapSquare) e = e + tan;
                    RightPoint(e + nor);
                    RightPoint(e - nor);
                    LeftPoint(e - nor);
                }
            }
        } else if (mCounter >= 2) {
            // Repeating the second point builds the join at the starting point, which was skipped
            // when the outline began. Each chain is then tied to its own first point, giving two
            // separate rings.
            NextPoint(mSecond);
            if (mRight.count) RightPoint(mRight.first);
            if (mLeft.count) LeftPoint(mLeft.first);
        }
    }
    for (CQueue* q = s->children.Begin(); q != s->children.End(); q = q->next)
        GenSegs(ShapeOf(q));
}

void COutline::NextPoint(const CFixedPoint2& p) {
    // A repeated point has no direction and would make len zero in the divisions below.
    if (p == mPoint) return;
    mPrevious = mPoint;
    mPoint = p;
    ++mCounter;
    CFixedPoint2 v = mPrevious;
    if (mCounter > 2) {
        mPrevAngle = mAngle;
        mPrevVector = mVector;
        mPrevLength = mLength;
        mPrevTangent = mTangent;
        mPrevNormal = normalOf(mTangent);
    }
    const double sx = (double(p.x) - v.x) / kUnit, sy = (double(p.y) - v.y) / kUnit;
    const double len = std::hypot(sx, sy);
    mVector = p - v;
    mLength = DoubleToFixed(len);
    // The tangent has the length of the half width, so it and its normal serve directly as
    // offsets.
    mTangent = fixedVector(sx * (mHalfWidth / len), sy * (mHalfWidth / len));
    mNormal = normalOf(mTangent);
    const bool round = Cap() == kCapRound || Join() == kJoinRound;
    if (round) mAngle = std::atan2(sy, sx);
    if (mCounter == 2) {
        if (!(mCurrent->flags & kCShapeOpen)) {
            // The join at the start needs the direction of the last segment, so a closed outline
            // emits nothing yet.
            mSecond = p;
            return;
        }
        if (Cap() == kCapSquare) v = v - mTangent;
        RightPoint(v + mNormal);
        if (Cap() == kCapRound) {
            // The start cap is an arc from the reversed direction to the real one, again a sweep
            // of pi.
            mPrevAngle = mAngle + kPi;
            mPrevTangent = -mTangent;
            mPrevNormal = normalOf(mPrevTangent);
            LeftArc();
        } else {
            LeftPoint(v + mNormal);
            LeftPoint(v - mNormal);
        }
        return;
    }
    const double psx = mPrevVector.x / kUnit, psy = mPrevVector.y / kUnit;
    const double cross = psx * sy - psy * sx;
    // Parallel segments have no miter, and m would divide by zero.
    if (cross == 0) {
        LeftPoint(v - mNormal);
        RightPoint(v + mNormal);
        return;
    }
    // m is minus the tangent of half the turning angle, so its sign tells the outer side: left
    // when positive, right otherwise. From (1, 0) to (0, 1), cross is 1 and m is -1; with a half
    // width of 2, miter is (-2, 2), the outer corner v + (2, -2) and the inner one v + (-2, 2).
    const double m = (psx * sx + psy * sy - (mPrevLength / kUnit) * (mLength / kUnit)) / cross;
    const double ptx = mPrevTangent.x / kUnit, pty = mPrevTangent.y / kUnit;
    const CFixedVector2 miter = fixedVector(m * ptx - pty, ptx + m * pty);
    const CFixedVector2& pn = mPrevNormal;
    switch (Join()) {
        case kJoinRound:
            if (m > 0) {
                RightPoint(v - miter);
                LeftArc();
            } else {
                LeftPoint(v + miter);
                RightArc();
            }
            break;
        case kJoinBevel:
            if (m > 0) {
                LeftPoint(v - pn);
                LeftPoint(v - mNormal);
                RightPoint(v - miter);
            } else {
                RightPoint(v + pn);
                RightPoint(v + mNormal);
                LeftPoint(v + miter);
            }
            break;
        default: {
            // sqrt(m * m + 1) is the miter length over the stroke width: 1.414 for a right angle.
            const bool bevelled = DoubleToFixed(std::sqrt(m * m + 1)) > mShape->miterLimit;
            if (m > 0) {
                if (bevelled) {
                    LeftPoint(v - pn);
                    LeftPoint(v - mNormal);
                } else {
                    LeftPoint(v + miter);
                }
                RightPoint(v - miter);
            } else {
                if (bevelled) {
                    RightPoint(v + pn);
                    RightPoint(v + mNormal);
                } else {
                    RightPoint(v - miter);
                }
                LeftPoint(v + miter);
            }
        }
    }
}

void COutline::RightPoint(const CFixedPoint2& p) {
    if (mRight.count == 0)
        mRight.first = p;
    else
        mConverter->AddEdge(long(mRight.last.x), long(mRight.last.y), long(p.x), long(p.y));
    mRight.last = p;
    ++mRight.count;
}

// Edges run backwards here, against those of RightPoint, so the two sides of a closed outline wind
// in opposite ways and cancel inside the inner ring.
void COutline::LeftPoint(const CFixedPoint2& p) {
    if (mLeft.count == 0)
        mLeft.first = p;
    else
        mConverter->AddEdge(long(p.x), long(p.y), long(mLeft.last.x), long(mLeft.last.y));
    mLeft.last = p;
    ++mLeft.count;
}

namespace {

// The chord count of an arc of the sweep, at least 1.
long arcSteps(double sweep, double step) {
    // Rounds to the nearest count: a quarter turn at 12 chords per circle gives 3.
    const double k = std::trunc(sweep / step + 0.5);
    return k < 1 ? 1 : (k > 32767 ? 32767 : long(k));
}

}  // namespace

void COutline::RightArc() {
    const CFixedPoint2 v = mPrevious;
    RightPoint(v + mPrevNormal);
    // Brings the start angle to at most one turn below mAngle. From 170 to -170 degrees it becomes
    // -190, a sweep of 20 and not -340.
    double a0 = mPrevAngle + 2 * kPi;
    while (a0 > mAngle) a0 -= 2 * kPi;
    mPrevAngle = a0;
    const double sweep = mAngle - a0;
    const long k = arcSteps(sweep, mStep);
    const double delta = sweep / double(k);
    double a = a0 - kPi / 2 + delta;
    for (long j = 1; j < k; ++j, a += delta)
        RightPoint(v + fixedVector(mHalfWidth * std::cos(a), mHalfWidth * std::sin(a)));
    RightPoint(v + mNormal);
}

// Mirrors RightArc: angles fall from a0 to mAngle, and the offset points lie a quarter turn ahead
// of the direction. The two end points come from the normals, so they meet the neighbouring edges
// exactly.
void COutline::LeftArc() {
    const CFixedPoint2 v = mPrevious;
    LeftPoint(v - mPrevNormal);
    double a0 = mPrevAngle - 2 * kPi;
    while (a0 < mAngle) a0 += 2 * kPi;
    mPrevAngle = a0;
    const double sweep = a0 - mAngle;
    const long k = arcSteps(sweep, mStep);
    const double delta = sweep / double(k);
    double a = a0 + kPi / 2 - delta;
    for (long j = 1; j < k; ++j, a -= delta)
        LeftPoint(v + fixedVector(mHalfWidth * std::cos(a), mHalfWidth * std::sin(a)));
    LeftPoint(v - mNormal);
}
