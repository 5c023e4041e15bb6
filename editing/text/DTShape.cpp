/*
 * Implements the floating-point contour of a text outline: its point storage, the placement that
 * maps it, the flattening of its curves and the walk that visits a contour and its children.
 * Bounds, translation, orientation and the inside test are each a small set of callbacks given to
 * that walk, with StandardShapeProcs called first. Flattening goes through one shared evaluator
 * whose buffer is overwritten by the next curve. Conversion into a shape layer copies the contour
 * into fixed-point records, child by child.
 */
#include "editing/text/DTShape.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "core/KVMemory.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/text/MemorySaver.h"

DTBezierEvaluator* dtbez = nullptr;

namespace {
constexpr UInt32 kCurve = 0x00010000;
constexpr UInt32 kKind = 0x000F0000;
constexpr UInt32 kCorner = 0x00100000;

Vector2D mid(const Vector2D& a, const Vector2D& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
bool finite(const Vector2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// The placement mapping

void DTFullTransform::TransformPoint(const Vector2D& in, Vector2D& out) const {
    if (fPlacement)
        fPlacement->MapPoint(in, fBase, out);
    else
        out = in;
    out += fOffset;
}

void DTFullTransform::TransformBounds(const DTBounds& in, DTBounds& out) const {
    if (in.Null()) {
        out = in;
        return;
    }
    DTBounds b;
    b.Nullify();
    for (const Vector2D& p :
         {in.GetTopLeft(), in.GetTopRight(), in.GetBottomRight(), in.GetBottomLeft()}) {
        Vector2D q;
        TransformPoint(p, q);
        b.AddPoint(q);
    }
    out = b;
}

void DTFullTransform::TransformShape(const TShapePoint& in, TShapePoint& out) const {
    out.flags = in.flags;
    TransformPoint(in.anchor, out.anchor);
    TransformPoint(in.c1, out.c1);
    TransformPoint(in.c2, out.c2);
}

// ---------------------------------------------------------------------------------------------
// The evaluator

struct DTBezierEvaluator::Entry {
    // 1 is an entry not yet split, 2 one whose left half is being worked on, 3 one whose right
    // half is. mid and rightInner wait here until the right half is built.
    short state;
    Vector2D p[4];
    Vector2D mid;
    Vector2D rightInner[2];
    float measure;
};

DTBezierEvaluator::~DTBezierEvaluator() { Free(); }

void DTBezierEvaluator::Free() {
    KVfree(mPoints);
    KVfree(mStack);
    mPoints = nullptr;
    mStack = nullptr;
    mDepth = -1;
}

bool DTBezierEvaluator::Init(short depth) {
    if (mPoints && mStack && depth == mDepth) return true;
    Free();
    if (depth < 1 || depth > kMaxDepth) return false;
    // Each leaf adds two points and the start adds one. Depth 9 has stack levels 0 to 8, hence at
    // most 256 leaves and 513 points, which fit in the 518 allocated.
    mPoints = static_cast<Vector2D*>(DSMmalloc(UInt32(((1 << depth) + 6) * sizeof(Vector2D))));
    mStack = static_cast<Entry*>(DSMmalloc(UInt32(depth * sizeof(Entry))));
    if (!mPoints || !mStack) {
        Free();
        return false;
    }
    mDepth = depth;
    return true;
}

// Halves the curve on an explicit stack, left half before right, so the points come out in order
// from p0 to p3. The caller reads them with GetBezier before the next call.
void DTBezierEvaluator::Evaluate(const Vector2D& p0, const Vector2D& c1, const Vector2D& c2,
                                 const Vector2D& p3, float tolerance) {
    if (!mPoints || !mStack) {
        mCount = 0;
        return;
    }
    short n = 0;
    mPoints[n++] = p0;
    // A segment with a point that is no number is given as its chord: subdividing it would only
    // spread the non-numbers over the whole stack.
    if ((p0 == c1 && c2 == p3) || !finite(p0) || !finite(c1) || !finite(c2) || !finite(p3)) {
        mPoints[n++] = p3;
        mCount = n;
        return;
    }
    int top = 0;
    mStack[0] = {1, {p0, c1, c2, p3}, {}, {}, 0};
    while (top >= 0) {
        Entry& e = mStack[top];
        // Midpoints of midpoints split the curve at its middle: the values 0, 0, 8, 8 give 0, 4,
        // 8, then 2 and 6, then 4, so the halves are 0, 0, 2, 4 and 4, 6, 8, 8.
        const Vector2D p01 = mid(e.p[0], e.p[1]), p12 = mid(e.p[1], e.p[2]),
                       p23 = mid(e.p[2], e.p[3]);
        const Vector2D p012 = mid(p01, p12), p123 = mid(p12, p23);
        e.mid = mid(p012, p123);
        e.rightInner[0] = p123;
        e.rightInner[1] = p23;
        // The whole curve never counts as flat, since an S-shaped one can have its middle exactly
        // on the chord and would otherwise pass for a line.
        if (top == 0) {
            e.measure = tolerance;
        } else {
            Vector2D d = e.p[3] - e.p[0];
            d.Normalize();
            // The distance of the middle from the chord: for a chord from (0, 0) to (4, 0) and a
            // middle at (2, 1) it is 1.
            e.measure = std::fabs(d.x * (e.mid.y - e.p[0].y) - d.y * (e.mid.x - e.p[0].x));
        }
        // A measure that is no number (coinciding ends) never counts as flat.
        if (!(e.measure < tolerance) && top + 1 < mDepth) {
            e.state = 2;
            mStack[top + 1] = {1, {e.p[0], p01, p012, e.mid}, {}, {}, 0};
            ++top;
            continue;
        }
        mPoints[n++] = e.mid;
        mPoints[n++] = e.p[3];
        // Entries whose right half has just ended are finished and popped; the one this stops at
        // has state 2 and still owes its right half.
        --top;
        while (top >= 0 && mStack[top].state == 3) --top;
        if (top < 0) break;
        Entry& parent = mStack[top];
        parent.state = 3;
        mStack[top + 1] = {
            1, {parent.mid, parent.rightInner[0], parent.rightInner[1], parent.p[3]}, {}, {}, 0};
        ++top;
    }
    mCount = n;
}

bool MakeSharedDTBezierEvaluator() {
    if (!dtbez) {
        dtbez = new (std::nothrow) DTBezierEvaluator;
        if (!dtbez && DSMFreeMemory()) dtbez = new (std::nothrow) DTBezierEvaluator;
        if (!dtbez) return false;
        // On failure the object is deleted again, so a later call tries anew instead of finding an
        // evaluator without buffers.
        if (!dtbez->Init(9)) {
            delete dtbez;
            dtbez = nullptr;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Free functions

void StandardShapeProcs(DTShapeProcs* procs, short mode) {
    procs->flags = mode;
    procs->flatness = 1.0f;
    procs->stopIndex = 0;
    procs->stopShape = nullptr;
}

void BezierBounds(const TShapePoint* record, const TShapePoint* next, DTBounds* bounds) {
    bounds->Nullify();
    for (const Vector2D& p : {record->anchor, record->c1, record->c2, next->anchor})
        bounds->AddPoint(p);
}

// Answers 1 when the edge from a to b crosses the ray from p towards larger x with falling y, -1
// with rising y, and 0 when it does not cross or p lies on it.
short findcrossing(const Vector2D& p, const Vector2D& b, const Vector2D& a) {
    if (a.y == b.y) return 0;
    const Vector2D& hi = a.y > b.y ? a : b;
    const Vector2D& lo = a.y > b.y ? b : a;
    const short dir = a.y > b.y ? 1 : -1;
    if (a.x < p.x && b.x < p.x) return 0;
    // What remains is lo.y < p.y <= hi.y. With one end left out, an outline passing through a
    // vertex at p's height is counted for one of the two edges there, not for both.
    if (lo.y > p.y || hi.y < p.y || lo.y == p.y) return 0;
    if (a.x > p.x && b.x > p.x) return dir;
    const float cross = (p.x - hi.x) * (lo.y - hi.y) - (p.y - hi.y) * (lo.x - hi.x);
    if (cross == 0) return 0;
    return cross > 0 ? dir : 0;
}

// ---------------------------------------------------------------------------------------------
// The shape

DTShape::~DTShape() {
    for (UInt32 i = 0; i < children.GetElemCount(); ++i) delete children[i];
    children.RemoveElem(0, children.GetElemCount());
    KVfree(points);
    points = nullptr;
}

// Children are not touched. points has to be null or a live block on entry, as it is freed.
void DTShape::Init() {
    flags = kDTShapeOpen | kDTShapeFilled;
    glyphMark = 0;
    capJoin = 0;
    fillColor.Put(0);
    strokeColor.Put(0);
    strokeWidth = miterLimit = fillOpacity = strokeOpacity = 1.0f;
    count = 0;
    KVfree(points);
    points = nullptr;
    bounds.Nullify();
    orientation = 0;
}

bool DTShape::AllocatePoints(short n) {
    if (n < 0) return false;
    // One record more than asked for holds the copy of the first point that ends a closed outline.
    // count is left to the caller, and on failure points keeps its old value.
    void* p = DSMrealloc(points, UInt32((n + 1) * sizeof(TShapePoint)));
    if (!p) return false;
    points = static_cast<TShapePoint*>(p);
    return true;
}

short DTShape::Process(DTShapeProcs* procs) {
    // Without kWalkInvert a complete walk answers 0 and a stopped one 1; with it the two are
    // exchanged. -1 is failure either way.
    const short r0 = (procs->flags & kWalkInvert) ? 1 : 0;
    const bool stop = procs->flags & kWalkStop;
    procs->fStartProc(this);
    const short own = ProcessEdgeList(procs);
    if (own == -1) return -1;
    if (own && stop) return short(1 - r0);
    if (procs->flags & kWalkOwnOutline) return r0;
    for (UInt32 i = 0; i < children.GetElemCount(); ++i) {
        DTShape* child = children[i];
        // The child's answer is already inverted when the mode is, which makes children holes for
        // the inside test: for a point in the hole of an O the child answers 1, and the parent
        // stops and answers 0.
        const short r = child->Process(procs);
        if (r == -1) return -1;
        if (r && stop) return short(1 - r0);
        procs->fUpProc(child, this);
    }
    procs->fEndProc(this);
    return r0;
}

short DTShape::ProcessEdgeList(DTShapeProcs* procs) {
    procs->stopIndex = -1;
    procs->stopShape = nullptr;
    if (!points || count <= 0) return 0;
    const short mode = procs->flags;
    const bool stop = mode & kWalkStop;
    const bool closed = !(flags & kDTShapeOpen);
    const bool flatten = mode & kWalkFlatten;
    if (flatten && !MakeSharedDTBezierEvaluator()) return -1;
    if (flatten) {
        // A copy is handed out here, while a control point walk passes pointers into the records,
        // so its callbacks can change the shape; Translate relies on that.
        Vector2D first = points[0].anchor;
        if (const short r = procs->fFPProc(&first, &points[0]); r && stop) {
            procs->stopIndex = 0;
            procs->stopShape = this;
            return r;
        }
    } else {
        procs->fFirstProc(this, &points[0]);
    }
    for (short i = 0; i < count; ++i) {
        TShapePoint& rec = points[i];
        // prev's c2 is the control that arrives at this anchor. For record 0 of a closed outline
        // that is the last record's; an open outline has none there and passes null.
        TShapePoint& prev = points[i == 0 ? count - 1 : i - 1];
        if (mode & kWalkControlPoints) {
            Vector2D* incoming = (i == 0 && !closed) ? nullptr : &prev.c2;
            if (const short r = procs->fCPProc(&rec, incoming, &rec.anchor, &rec.c1); r && stop) {
                procs->stopShape = this;
                return r;
            }
        } else if (flatten && (rec.flags & kKind) == kCurve && (i + 1 < count || closed)) {
            dtbez->Evaluate(rec.anchor, rec.c1, rec.c2, points[i + 1].anchor, procs->flatness);
            short k;
            Vector2D* pts;
            dtbez->GetBezier(&k, &pts);
            for (short j = 1; j < k; ++j)
                if (const short r = procs->fNPProc(&pts[j], &rec); r && stop) {
                    procs->stopIndex = i;
                    procs->stopShape = this;
                    return r;
                }
        }
    }
    if ((mode & kWalkCloseOpen) && flatten && !closed) {
        Vector2D first = points[0].anchor;
        procs->fNPProc(&first, &points[count - 1]);
    }
    const short r = procs->fLastProc(this);
    if (stop) {
        procs->stopIndex = -1;
        procs->stopShape = this;
        return r;
    }
    return 0;
}

namespace {

class CComputeBoundsProcs : public DTShapeProcs {
public:
    short fStartProc(DTShape* s) override {
        fShape = s;
        s->bounds.Nullify();
        return 0;
    }
    // The child's start moved fShape to the child, so it is set back once the child's box has gone
    // into the parent's.
    short fUpProc(DTShape* child, DTShape* parent) override {
        parent->bounds.Add(child->bounds);
        fShape = parent;
        return 0;
    }
    short fFPProc(Vector2D* p, TShapePoint*) override {
        fShape->bounds.AddPoint(*p);
        return 0;
    }
    short fNPProc(Vector2D* p, TShapePoint*) override {
        fShape->bounds.AddPoint(*p);
        return 0;
    }
    DTShape* fShape = nullptr;
};

// Adds the tips of mitered corners. fShape stays the shape passed in, so its children's tips too
// are measured by its width and miter limit and enlarge its box.
class COutlineBoundsProcs : public DTShapeProcs {
public:
    explicit COutlineBoundsProcs(DTShape* s) : fShape(s) {}
    short fFirstProc(DTShape* s, TShapePoint*) override {
        fPrevious = &s->points[s->count - 1];
        return 0;
    }
    short fCPProc(TShapePoint* rec, Vector2D* incoming, Vector2D* anchor,
                  Vector2D* outgoing) override {
        const TShapePoint* prev = fPrevious;
        fPrevious = rec;
        if (!incoming || !outgoing || !prev) return 0;
        Vector2D in, out;
        if (rec->flags & kCorner) {
            const Vector2D from = *incoming == *anchor ? prev->c1 : *incoming;
            const Vector2D to = *outgoing == *anchor ? rec->c2 : *outgoing;
            in = *anchor - from;
            out = to - *anchor;
        } else if (*incoming == *anchor && *outgoing == *anchor) {
            in = *anchor - prev->c1;
            out = rec->c2 - *anchor;
        } else {
            return 0;
        }
        const double cross = double(in.x) * out.y - double(in.y) * out.x;
        const double inLen = std::hypot(double(in.x), double(in.y));
        const double outLen = std::hypot(double(out.x), double(out.y));
        // The path runs straight on or back, or a side has no length: no tip, and a division by
        // zero below.
        if (cross == 0 || inLen == 0) return 0;
        // k is minus the tangent of half the turning angle, and sqrt(k * k + 1) the miter length
        // over the stroke width. Turning from right to down by 90 degrees gives k = -1 and 1.414;
        // with width 2 and limit 4 the tip is anchor + (1, -1).
        const double k = (double(out.x) * in.x + double(out.y) * in.y - inLen * outLen) / cross;
        if (fShape->miterLimit < float(std::sqrt(k * k + 1))) return 0;
        const double s = fShape->strokeWidth * 0.5 / inLen;
        const float v = float((k * in.x - in.y) * s), w = float((in.x + k * in.y) * s);
        fShape->bounds.AddPoint(k > 0 ? *anchor + Vector2D(v, w) : *anchor - Vector2D(v, w));
        return 0;
    }
    DTShape* fShape;
    TShapePoint* fPrevious = nullptr;
};

class CTranslateProcs : public DTShapeProcs {
public:
    explicit CTranslateProcs(const Vector2D& v) : fV(v) {}
    // The closing copy is renewed only now, because points[0].c2 moves during the visit to record
    // 1, as that record's incoming control.
    short fLastProc(DTShape* s) override {
        if (!(s->flags & kDTShapeOpen) && s->points && s->count > 0)
            s->points[s->count] = s->points[0];
        return 0;
    }
    short fCPProc(TShapePoint*, Vector2D* incoming, Vector2D* anchor, Vector2D* outgoing) override {
        if (incoming) *incoming += fV;
        *anchor += fV;
        *outgoing += fV;
        return 0;
    }
    Vector2D fV;
};

class CBoundaryOrientationProcs : public DTShapeProcs {
public:
    short fFPProc(Vector2D* p, TShapePoint*) override {
        fLast = *p;
        return 0;
    }
    short fNPProc(Vector2D* p, TShapePoint*) override {
        // The trapezoids under the chords sum to twice the signed area; measuring y from a point
        // of the outline keeps the terms small and their rounding low.
        const float dx = p->x - fLast.x;
        const float ys = (p->y - fRefY) + (fLast.y - fRefY);
        fSum += double(dx) * double(ys);
        fLast = *p;
        return 0;
    }
    Vector2D fLast;
    float fRefY = 0;
    double fSum = 0;
};

class CPtInsideProcs : public DTShapeProcs {
public:
    CPtInsideProcs(const Vector2D& p, UInt8 winding, const DTFullTransform* t)
        : fP(p), fLast(p), fT(t), fWinding(winding) {}
    Vector2D Map(const Vector2D& q) const {
        if (!fT) return q;
        Vector2D out;
        fT->TransformPoint(q, out);
        return out;
    }
    // 1 means outside and ends the walk, so children are asked only when the point is within the
    // outline around them.
    short fLastProc(DTShape*) override {
        if (fWinding) return fCount == 0 ? 1 : 0;
        return (fCount % 2) == 0 ? 1 : 0;
    }
    short fFPProc(Vector2D* p, TShapePoint*) override {
        fCount = 0;
        fLast = Map(*p);
        return 0;
    }
    short fNPProc(Vector2D* p, TShapePoint*) override {
        const Vector2D q = Map(*p);
        const short k = findcrossing(fP, q, fLast);
        fCount = short(fCount + (fWinding ? k : (k < 0 ? -k : k)));
        fLast = q;
        return 0;
    }
    short fCount = 0;
    Vector2D fP, fLast;
    const DTFullTransform* fT;
    UInt8 fWinding;
};

}  // namespace

bool DTShape::ComputeBounds() {
    CComputeBoundsProcs procs;
    StandardShapeProcs(&procs, kWalkFlatten);
    if (Process(&procs) == -1) return false;
    if (!(flags & kDTShapeStroked)) return true;
    float h = strokeWidth * 0.5f;
    if ((flags & kDTShapeOpen) && (capJoin & 0x0F) == 2) h = h + 0.5f * h;
    bounds.Inset(-h, -h);
    // Join 0 can reach beyond half the width, so its tips are added to the box just grown; they
    // have to come last because the walk above resets the box.
    if ((capJoin >> 4) == 0) return QuickOutlineBounds();
    return true;
}

bool DTShape::QuickOutlineBounds() {
    COutlineBoundsProcs procs(this);
    StandardShapeProcs(&procs, kWalkControlPoints);
    return Process(&procs) != -1;
}

short DTShape::BoundaryOrientation() {
    if (!points || count <= 0) return 1;
    CBoundaryOrientationProcs procs;
    StandardShapeProcs(&procs, kWalkFlatten | kWalkOwnOutline);
    procs.fRefY = points[0].anchor.y;
    if (Process(&procs) == -1) return -1;
    // With y growing downwards, the square (0, 0), (1, 0), (1, 1), (0, 1) sums to -2 and answers
    // 0, which is clockwise on screen.
    return procs.fSum < 0 ? 0 : 1;
}

UInt8 DTShape::IsReversed() {
    const short o = BoundaryOrientation();
    return o == -1 ? 255 : UInt8(o);
}

bool DTShape::Orient(short o) {
    if (flags & kDTShapeOpen) return true;
    const short now = BoundaryOrientation();
    if (now == -1) return false;
    if (now != o) ReverseBoundary();
    // Each level gets the opposite direction: outline 0, hole 1, an island in the hole 0 again.
    for (UInt32 i = 0; i < children.GetElemCount(); ++i)
        if (!children[i]->Orient(short(1 - o))) return false;
    return true;
}

void DTShape::ReverseBoundary() {
    if (count < 2 || !points) return;
    for (short i = 0, j = short(count - 1); i < j; ++i, --j) std::swap(points[i], points[j]);
    // Saved because the loop overwrites them; they belong to the closing segment.
    const Vector2D c1 = points[0].c1, c2 = points[0].c2;
    for (short k = 0; k + 1 < count; ++k) {
        // A segment walked backwards starts with its old second control. A, B, C becomes C, B, A,
        // and C takes the controls of the old segment from B to C, exchanged.
        points[k].c1 = points[k + 1].c2;
        points[k].c2 = points[k + 1].c1;
    }
    points[count - 1].c1 = c2;
    points[count - 1].c2 = c1;
    // The extra record has to match the new first one, or the closing segment would end at the old
    // start.
    points[count] = points[0];
}

bool DTShape::Translate(const Vector2D& v) {
    CTranslateProcs procs(v);
    StandardShapeProcs(&procs, kWalkControlPoints);
    if (Process(&procs) == -1) return false;
    if (!bounds.Null()) bounds.Translate(v);
    return true;
}

short DTShape::PtInside(const Vector2D& p) { return PtInsideTransformed(p, nullptr); }

short DTShape::PtInsideTransformed(const Vector2D& p, const DTFullTransform* t) {
    CPtInsideProcs procs(p, UInt8((flags & kDTShapeEvenOdd) ? 0 : 1), t);
    StandardShapeProcs(&procs, kWalkStop | kWalkInvert | kWalkFlatten | kWalkCloseOpen);
    const short r = Process(&procs);
    if (r == -1) return -1;
    return r ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Conversion into a shape layer

namespace {

SInt32 To16(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }

UInt16 Opacity16(float o) {
    // 1.0 would become 65536, whose low 16 bits are 0, so full opacity is given the largest value
    // instead.
    if (o == 1.0f) return 65535;
    return UInt16(UInt32(SInt64(std::trunc(double(o) * 65536.0 + 0.5))) & 0xFFFF);
}

BPoint Point16(const Vector2D& p) {
    // A coordinate that is no number or beyond 16.16 would make the record meaningless; it is
    // held at the ends of the range (0 for no number).
    auto one = [](float v) -> SInt32 {
        if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
        const double d = std::trunc(double(v) * 65536.0 + 0.5);
        return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : SInt32(d);
    };
    return BPoint{one(p.x), one(p.y)};
}

shape* ConvertOne(DTShape* s, canvas* c, const DTFullTransform& t) {
    shape* layer = allocate_shape(kShapeFromText, 0);
    if (!layer) return nullptr;
    layer->kind = kCruiserShape;
    layer->nest_level = 2;
    const short n = s->points ? s->count : 0;
    if (allocate_shape_points(layer, n) != 0) {
        dispose_cruiser(layer);
        return nullptr;
    }
    layer->flags = s->flags;
    layer->join_cap = s->capJoin;
    layer->fill_color = s->fillColor.Get();
    layer->stroke_color = s->strokeColor.Get();
    layer->stroke_width = To16(s->strokeWidth);
    layer->miter_limit = To16(s->miterLimit);
    layer->fill_opacity = Opacity16(s->fillOpacity);
    layer->stroke_opacity = Opacity16(s->strokeOpacity);
    const bool locked = lock_shape(layer);
    if (control_point* cp = shape_points(layer)) {
        for (short i = 0; i <= n; ++i) {
            TShapePoint mapped;
            t.TransformShape(s->points[i], mapped);
            cp[i].flags = SInt32(s->points[i].flags);
            cp[i].anchor = Point16(mapped.anchor);
            cp[i].c1 = Point16(mapped.c1);
            cp[i].c2 = Point16(mapped.c2);
            cp[i].reserved[0] = cp[i].reserved[1] = cp[i].reserved[2] = 0;
        }
    }
    unlock_shape(layer, locked);
    for (UInt32 i = 0; i < s->children.GetElemCount(); ++i)
        if (shape* child = ConvertOne(s->children[i], c, t)) insqueue(&layer->members, &child->link);
    return layer;
}

}  // namespace

shape* DTShape::ConvertToShape(canvas* c, const DTFullTransform& t) {
    shape* layer = ConvertOne(this, c, t);
    if (!layer) return nullptr;
    // Outer outlines clockwise on screen, holes the other way, as the shape renderers want them.
    orient_shape(layer, 0);
    // Taken once the outlines have their final direction, and on the layer, so the contour itself
    // stays unchanged.
    shape_bounds(layer);
    return layer;
}
