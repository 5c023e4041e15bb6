/*
 * Turns the stroke of a shape into edges for a scan converter. The path is mapped, its cubics are
 * flattened, and each flattened point goes through NextPoint, which offsets the path by half the
 * stroke width to both sides and forms the joins and the starting cap. The two sides grow as
 * separate chains whose consecutive points become edges, the right one running forward and the
 * left one backward, so that together they bound the stroke with a consistent direction.
 * GenerateSegments resets this state, feeds the points and then closes or caps the chains. A false
 * from AddEdge ends the run at once.
 */
#include "editing/text/DTOutline.h"

#include <cmath>

#include "editing/shapes/raster/COutline.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr UInt32 kSegmentKind = 0x000F0000, kCubic = 0x00010000;

// The right chain lies on the side of this normal and the left chain opposite: a tangent of (1, 0)
// gives (0, −1).
Vector2D normalOf(const Vector2D& t) { return {t.y, -t.x}; }
Vector2D Mapped(const DTAffine2D& t, Vector2D p) {
    t.Transform(p);
    return p;
}

// The chord count of an arc of the sweep, at least 1.
long arcSteps(double sweep, double step) {
    // Rounds to the nearest count: a sweep of 1.0 in steps of 0.3 gives 3. The negated test also
    // sends a NaN to 1.
    const double k = std::trunc(sweep / step + 0.5);
    return !(k >= 1) ? 1 : (k > 32767 ? 32767 : long(k));
}

}  // namespace

// The transform and area are dereferenced here and must not be null; the other three may be, and
// GenerateSegments then returns false.
DTOutline::DTOutline(CScanConverterBase* converter, DTBezierEvaluator* evaluator, DTShape* shape,
                     const DTAffine2D* transform, const CRect* area)
    : mConverter(converter), mEvaluator(evaluator), mShape(shape), mTransform(*transform),
      mArea(*area) {}

short DTOutline::ArcSegments(float halfWidth) {
    const double r = halfWidth;
    // The chord angle is √(0.5 / r), which keeps a chord within about r·angle²/8 = 1/16 pixel of
    // the arc until the limit of 100 applies. A radius of 8 gives an angle of 0.25 and so 25
    // chords per circle.
    const double n = r > 0 ? std::trunc(2 * kPi / std::sqrt(2 * (0.25 / r))) : 8;
    return short(!(n >= 8) ? 8 : n > 100 ? 100 : n);
}

bool DTOutline::GenerateSegments() {
    if (!mShape || !mConverter || !mEvaluator) return false;
    // The width is applied after the points are mapped, so the transform does not scale it.
    mHalfWidth = double(mShape->strokeWidth * 0.5f);
    mStep = 2 * kPi / ArcSegments(float(mHalfWidth));
    DTAffine2D t = mTransform;
    // Edges are given relative to the area's top left corner.
    t.Translate(CFixedVector2(-mArea.left * 65536L, -mArea.top * 65536L));
    mCounter = 1;
    mLeft = Chain();
    mRight = Chain();
    const DTShape* s = mShape;
    const bool open = s->flags & kDTShapeOpen;
    if (!s->points || s->count <= 0) return true;
    Vector2D pa = Mapped(t, s->points[0].anchor), pc1 = Mapped(t, s->points[0].c1),
             pc2 = Mapped(t, s->points[0].c2);
    mPoint = pa;
    // A closed shape of n points has n segments, the last ending at points[n], so its array must
    // hold that extra entry.
    const short segments = short(s->count - (open ? 1 : 0));
    for (short i = 0; i < segments; ++i) {
        const TShapePoint& q = s->points[i + 1];
        const Vector2D qa = Mapped(t, q.anchor);
        if ((s->points[i].flags & kSegmentKind) == kCubic) {
            mEvaluator->Evaluate(pa, pc1, pc2, qa, 0.25f);
            short k;
            Vector2D* pts;
            mEvaluator->GetBezier(&k, &pts);
            for (short j = 1; j < k; ++j)
                if (!NextPoint(pts[j])) return false;
        }
        pa = qa;
        pc1 = Mapped(t, q.c1);
        pc2 = Mapped(t, q.c2);
    }
    // No point differed from the first, so there is no direction to offset along and nothing is
    // drawn.
    if (mCounter < 2) return true;
    if (!open) {
        // The first segment of a closed path emitted nothing. Feeding its end again forms the join
        // at the starting point, after which each chain is tied to its own first point.
        if (!NextPoint(mSecond)) return false;
        if (mRight.count && !RightPoint(mRight.first)) return false;
        if (mLeft.count && !LeftPoint(mLeft.first)) return false;
        return true;
    }
    Vector2D e = mPoint;
    mPrevious = e;
    const Vector2D tan = mTangent, nor = mNormal;
    if (Cap() == kCapRound) {
        if (!RightPoint(e + nor)) return false;
        mPrevAngle = mAngle;
        // Reversing the direction lets LeftArc draw the end cap as a half turn about e, from e −
        // nor round to e + nor, where the right chain stopped.
        mAngle -= kPi;
        mPrevTangent = tan;
        mTangent = Vector2D(-tan.x, -tan.y);
        mPrevNormal = normalOf(tan);
        mNormal = normalOf(mTangent);
        return LeftArc();
    }
    // The tangent is as long as half the width, which is just how far a square cap reaches out.
    if (Cap() == kCapSquare) e = e + tan;
    return RightPoint(e + nor) && RightPoint(e - nor) && LeftPoint(e - nor);
}

bool DTOutline::NextPoint(const Vector2D& p) {
    // A repeated point has no direction, and its zero length would be a divisor below.
    if (p == mPoint) return true;
    mPrevious = mPoint;
    mPoint = p;
    ++mCounter;
    Vector2D v = mPrevious;
    if (mCounter > 2) {
        mPrevAngle = mAngle;
        mPrevVector = mVector;
        mPrevLength = mLength;
        mPrevTangent = mTangent;
        mPrevNormal = normalOf(mTangent);
    }
    const float sx = p.x - v.x, sy = p.y - v.y;
    const float len = std::hypot(sx, sy);
    mVector = p - v;
    mLength = SInt32(double(len) * 65536.0 + 0.5);
    const float k = float(mHalfWidth) / len;
    // Tangent and normal are scaled to half the width, not to unit length, so they serve directly
    // as offsets.
    mTangent = Vector2D(sx * k, sy * k);
    mNormal = normalOf(mTangent);
    // Only the arcs use angles, so other styles skip the arctangent.
    if (Cap() == kCapRound || Join() == kJoinRound) mAngle = std::atan2(double(sy), double(sx));
    if (mCounter == 2) {
        // The join here needs the closing segment, which is not known yet, so a closed path only
        // remembers its second point.
        if (!(mShape->flags & kDTShapeOpen)) {
            mSecond = p;
            return true;
        }
        if (Cap() == kCapSquare) v = v - mTangent;
        if (!RightPoint(v + mNormal)) return false;
        if (Cap() == kCapRound) {
            mPrevAngle = mAngle + kPi;
            mPrevTangent = Vector2D(-mTangent.x, -mTangent.y);
            mPrevNormal = normalOf(mPrevTangent);
            return LeftArc();
        }
        // The left chain starts on the right chain's first point and crosses over, which makes the
        // flat edge of the cap.
        return LeftPoint(v + mNormal) && LeftPoint(v - mNormal);
    }
    const float psx = mPrevVector.x, psy = mPrevVector.y;
    const float cross = psx * sy - psy * sx;
    // Parallel segments need no join, and m would divide by zero.
    if (cross == 0) return LeftPoint(v - mNormal) && RightPoint(v + mNormal);
    // This is −tan(θ/2) for a turn of θ. A positive m means a turn toward the right chain, so the
    // left side is the outer one and gets the join, while the right side takes the inner
    // intersection.
    const float m = (psx * sx + psy * sy - float(mPrevLength / 65536.0) * float(mLength / 65536.0)) / cross;
    const Vector2D miter(m * mPrevTangent.x - mPrevTangent.y, mPrevTangent.x + m * mPrevTangent.y);
    const Vector2D& pn = mPrevNormal;
    switch (Join()) {
        case kJoinRound:
            if (m > 0) return RightPoint(v - miter) && LeftArc();
            return LeftPoint(v + miter) && RightArc();
        case kJoinBevel:
            if (m > 0) return LeftPoint(v - pn) && LeftPoint(v - mNormal) && RightPoint(v - miter);
            return RightPoint(v + pn) && RightPoint(v + mNormal) && LeftPoint(v + miter);
        default: {
            // The root is the miter's length over half the width: a right-angle turn has m = ±1
            // and a ratio of 1.41.
            const bool bevelled = std::sqrt(m * m + 1) > mShape->miterLimit;
            if (m > 0) {
                if (bevelled ? !(LeftPoint(v - pn) && LeftPoint(v - mNormal)) : !LeftPoint(v + miter))
                    return false;
                return RightPoint(v - miter);
            }
            if (bevelled ? !(RightPoint(v + pn) && RightPoint(v + mNormal)) : !RightPoint(v - miter))
                return false;
            return LeftPoint(v + miter);
        }
    }
}

bool DTOutline::RightPoint(const Vector2D& p) {
    ++mRight.count;
    if (mRight.count == 1) {
        mRight.first = mRight.last = p;
        return true;
    }
    if (!mConverter->AddEdge(mRight.last.x, mRight.last.y, p.x, p.y)) return false;
    mRight.last = p;
    return true;
}

bool DTOutline::LeftPoint(const Vector2D& p) {
    ++mLeft.count;
    if (mLeft.count == 1) {
        mLeft.first = mLeft.last = p;
        return true;
    }
    // The ends are swapped against RightPoint so that this side runs back along the path.
    if (!mConverter->AddEdge(p.x, p.y, mLeft.last.x, mLeft.last.y)) return false;
    mLeft.last = p;
    return true;
}

bool DTOutline::RightArc() {
    const Vector2D v = mPrevious;
    if (!RightPoint(v + mPrevNormal)) return false;
    // Brings the old angle to the nearest equivalent not above the new one, so the sweep is
    // positive: from 3.0 to −3.0 it becomes −3.28, a sweep of 0.28.
    double a0 = mPrevAngle + 2 * kPi;
    while (a0 > mAngle) a0 -= 2 * kPi;
    mPrevAngle = a0;
    const double sweep = mAngle - a0;
    const long k = arcSteps(sweep, mStep);
    const double delta = sweep / double(k);
    double a = a0 - kPi / 2 + delta;
    const float r = float(mHalfWidth);
    for (long j = 1; j < k; ++j, a += delta)
        if (!RightPoint(v + Vector2D(r * float(std::cos(a)), r * float(std::sin(a))))) return false;
    // The last point comes from the normal itself, so errors summed up in the angle do not reach
    // the next edge.
    return RightPoint(v + mNormal);
}

bool DTOutline::LeftArc() {
    const Vector2D v = mPrevious;
    if (!LeftPoint(v - mPrevNormal)) return false;
    // Mirrors RightArc: the old angle is brought to or just above the new one, and the arc runs
    // with falling angles.
    double a0 = mPrevAngle - 2 * kPi;
    while (a0 < mAngle) a0 += 2 * kPi;
    mPrevAngle = a0;
    const double sweep = a0 - mAngle;
    const long k = arcSteps(sweep, mStep);
    const double delta = sweep / double(k);
    double a = a0 + kPi / 2 - delta;
    const float r = float(mHalfWidth);
    for (long j = 1; j < k; ++j, a -= delta)
        if (!LeftPoint(v + Vector2D(r * float(std::cos(a)), r * float(std::sin(a))))) return false;
    return LeftPoint(v - mNormal);
}
