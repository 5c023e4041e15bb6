/*
 * Holds outlines as records in which a segment belongs to the record it leaves: the anchor, then
 * c1 and c2 on the way to the next anchor. AddStart, the append calls and AddEnd build one. A
 * closed outline keeps a copy of its first record at points[count], which the walks need for the
 * closing segment, so code that edits the points must refresh it. Process drives sets of callbacks
 * over the outline and then the children; bounds, area, orientation and the inside test are such
 * sets. A shape owns its records and its children.
 */
#include "editing/shapes/raster/CShape.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/KVMemory.h"
#include "editing/text/MemorySaver.h"

CBezierEvaluator* bez = nullptr;

namespace {

constexpr Fixed kOne = 0x10000;
constexpr short kGrowBy = 30;

bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }
BPoint toB(const CFixedPoint2& p) { return {p.x, p.y}; }
CFixedPoint2 toF(const BPoint& p) { return CFixedPoint2(p.x, p.y); }

// Halving that rounds toward minus infinity.
BPoint avg(const BPoint& a, const BPoint& b) {
    // The sum is taken in 64 bits because two large coordinates can overflow 32.
    return {SInt32((SInt64(a.x) + b.x) >> 1), SInt32((SInt64(a.y) + b.y) >> 1)};
}

SInt64 wide(SInt32 a, SInt32 b) { return SInt64(a) - SInt64(b); }

// The distance of the midpoint from the chord made a unit vector; a zero chord counts as flat.
// Pieces whose differences do not fit 16.16 are measured in double precision.
Fixed flatness(const BPoint& p0, const BPoint& p3, const BPoint& mid) {
    const SInt64 dx = wide(p3.x, p0.x), dy = wide(p3.y, p0.y), mx = wide(mid.x, p0.x),
                 my = wide(mid.y, p0.y);
    // Each difference must survive the cast to 32 bits, or the fixed-point vector would hold a
    // wrapped value.
    if (dx == SInt32(dx) && dy == SInt32(dy) && mx == SInt32(mx) && my == SInt32(my)) {
        CFixedVector2 d{long(dx), long(dy)};
        d.Normalize();
        const Fixed cross = d & CFixedVector2(long(mx), long(my));
        // The negative of INT32_MIN does not fit a Fixed, so it is replaced by the largest value.
        return cross == INT32_MIN ? INT32_MAX : (cross < 0 ? -cross : cross);
    }
    const double len = std::hypot(double(dx), double(dy));
    const double cross = std::fabs((double(dx) * double(my) - double(dy) * double(mx)) / len);
    return cross >= double(INT32_MAX) ? INT32_MAX : Fixed(cross);
}

TControlPoint* allocateRecords(long n) {
    return static_cast<TControlPoint*>(DSMmalloc(UInt32(n * long(sizeof(TControlPoint)))));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list

long CQueue::Count() const {
    // The list is a ring through its own head, so the walk ends when it comes back to this node.
    // An empty list gives 0.
    long n = 0;
    for (const CQueue* q = next; q != this; q = q->next) ++n;
    return n;
}

// Sets the node's own links first, since after->next is still needed to reach the old neighbour.
// The head counts as a node, so both ends of the list work the same way.
void CQueue::Insert(CQueue* after, CQueue* node) {
    node->prev = after;
    node->next = after->next;
    after->next->prev = node;
    after->next = node;
}

// Only the neighbours change; the node keeps its old links and is not freed.
void CQueue::Remove(CQueue* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

// ---------------------------------------------------------------------------------------------
// The evaluator

struct CBezierEvaluator::Entry {
    short state;  // 1 to process, 2 left half under way, 3 both halves under way
    BPoint p[4];
    BPoint mid;
    BPoint rightInner[2];
    Fixed measure;
};

CBezierEvaluator::~CBezierEvaluator() { Free(); }

void CBezierEvaluator::Free() {
    KVfree(mPoints);
    KVfree(mStack);
    mPoints = nullptr;
    mStack = nullptr;
    mDepth = -1;
}

// Keeps the buffers when the depth is unchanged, so repeated calls cost nothing. Any other depth
// frees them first, and a failure leaves the evaluator without buffers, which Evaluate tests for.
Boolean CBezierEvaluator::Init(short depth) {
    if (mPoints && mStack && depth == mDepth) return true;
    Free();
    if (depth < 1 || depth > kMaxDepth) return false;
    // The stack has depth levels and the root is level 0, so there are at most 2^(depth - 1)
    // leaves with two points each, plus the starting point. Depth 9 gives at most 513 points in a
    // buffer of 518.
    mPoints = static_cast<BPoint*>(DSMmalloc(UInt32(((1 << depth) + 6) * sizeof(BPoint))));
    mStack = static_cast<Entry*>(DSMmalloc(UInt32(depth * sizeof(Entry))));
    if (!mPoints || !mStack) {
        Free();
        return false;
    }
    mDepth = depth;
    return true;
}

// Flattens a cubic by halving it, left half first, so the points come out in path order. A piece
// is halved while its midpoint lies tolerance or more from its chord and a stack level is left.
void CBezierEvaluator::Evaluate(const BPoint& p0, const BPoint& c1, const BPoint& c2,
                                const BPoint& p3, Fixed tolerance) {
    if (!mPoints || !mStack) {
        // A count of 0 makes the callers' loops, which start at 1, emit nothing.
        mCount = 0;
        return;
    }
    short n = 0;
    // Control points that coincide with the ends make a straight line, as AddLineTo builds it; two
    // points are then exact.
    if ((same(p0, c1) && (same(c2, p3) || same(c2, p0))) || (same(c2, p3) && same(c1, p3))) {
        mPoints[n++] = p0;
        mPoints[n++] = p3;
        mCount = n;
        return;
    }
    mPoints[n++] = p0;
    int top = 0;
    mStack[0] = {1, {p0, c1, c2, p3}, {}, {}, 0};
    while (top >= 0) {
        Entry& e = mStack[top];
        const BPoint p01 = avg(e.p[0], e.p[1]), p12 = avg(e.p[1], e.p[2]),
                     p23 = avg(e.p[2], e.p[3]);
        const BPoint p012 = avg(p01, p12), p123 = avg(p12, p23);
        e.mid = avg(p012, p123);
        e.rightInner[0] = p123;
        e.rightInner[1] = p23;
        if (top == 0) {
            // The midpoint of an S-shaped curve can lie on its chord, and the curve would then
            // pass as flat.
            e.measure = tolerance;  // the whole segment is always split once
        } else {
            e.measure = flatness(e.p[0], e.p[3], e.mid);
        }
        if (e.measure >= tolerance && top + 1 < mDepth) {
            e.state = 2;
            // The left half reuses the midpoints: start, p01, p012, mid. The right half is built
            // later from mid, p123, p23 and the end.
            mStack[top + 1] = {1, {e.p[0], p01, p012, e.mid}, {}, {}, 0};
            ++top;
            continue;
        }
        // A leaf adds its midpoint as well as its end, so the polyline is one halving finer than
        // the test demanded.
        mPoints[n++] = e.mid;
        mPoints[n++] = e.p[3];
        // Climbs past the levels whose right half is done. The first one left has only its left
        // half finished, so its right half goes on the stack next; when none is left, the curve is
        // complete.
        --top;
        while (top >= 0 && mStack[top].state == 3) --top;
        if (top < 0) break;
        Entry& parent = mStack[top];
        parent.state = 3;
        mStack[top + 1] = {1, {parent.mid, parent.rightInner[0], parent.rightInner[1], parent.p[3]},
                           {}, {}, 0};
        ++top;
    }
    mCount = n;
}

// Creates the one evaluator on first use and returns false while memory is short, so callers can
// ask before every walk.
bool MakeSharedBezierEvaluator() {
    if (!bez) bez = new (std::nothrow) CBezierEvaluator;
    return bez && bez->Init(9);
}

// ---------------------------------------------------------------------------------------------
// Free functions

void StandardShapeProcs(TShapeProcs* procs, short mode) {
    std::memset(procs, 0, sizeof *procs);
    procs->flags = mode;
    procs->flatness = kOne;
    procs->stopIndex = -1;
}

// Bounds of the four control points. The curve stays within them but may not reach them.
void BezierBounds(const TControlPoint* record, const TControlPoint* next, CBounds* bounds) {
    bounds->Nullify();
    for (const BPoint& p : {record->anchor, record->c1, record->c2, next->anchor})
        bounds->AddPoint(toF(p));
}

// Tells whether the edge from a to b meets the horizontal ray running right from p: 1 if y falls
// from a to b, -1 if it rises, 0 if they don't meet. For a = (0, 4), b = (4, 0) and p = (1, 2),
// the edge is at x = 2 on that height, and the result is 1.
short findcrossing(const BPoint& p, const BPoint& b, const BPoint& a) {
    if (a.y == b.y) return 0;
    const BPoint& hi = a.y > b.y ? a : b;
    const BPoint& lo = a.y > b.y ? b : a;
    const short dir = a.y > b.y ? 1 : -1;
    if (a.x < p.x && b.x < p.x) return 0;
    // The lower end is left out and the upper one counts, so a vertex shared by two edges that
    // continue in the same vertical direction is counted once.
    if (lo.y > p.y || hi.y < p.y || lo.y == p.y) return 0;
    if (a.x > p.x && b.x > p.x) return dir;
    const SInt64 d1 = SInt64(p.x) - hi.x, d2 = SInt64(lo.y) - hi.y, d3 = SInt64(p.y) - hi.y,
                 d4 = SInt64(lo.x) - hi.x;
    // This is 170 in 16.16, and 170 * 170 = 28900 still fits that format; larger differences are
    // multiplied in double precision.
    constexpr SInt64 kSmall = 0x00AA0000;
    double cross;
    if (std::llabs(d1) <= kSmall && std::llabs(d2) <= kSmall && std::llabs(d3) <= kSmall &&
        std::llabs(d4) <= kSmall)
        cross = double(ZFixMul(SInt32(d1), SInt32(d2))) - double(ZFixMul(SInt32(d3), SInt32(d4)));
    else
        cross = double(d1) * double(d2) - double(d3) * double(d4);
    // Zero means that p lies on the edge, which counts as no crossing.
    if (cross == 0) return 0;
    return cross > 0 ? dir : 0;
}

// ---------------------------------------------------------------------------------------------
// Building

CShape::~CShape() {
    // Each child is unlinked before it is deleted, so the list head never points at freed memory.
    while (!children.Empty()) {
        CQueue* child = children.Begin();
        Remove(child);
        delete child;
    }
    KVfree(points);
}

// Starts without storage and marked open and empty; the first append allocates through Grow.
void CShape::Init() {
    CQueue::Init();
    points = nullptr;
    capacity = 0;
    count = 0;
    flags = kCShapeOpen | kCShapeEmpty;
    attribute = 1;
    glyphMark = 0;
    capJoin = 0;
    reserved = 0;
    fillColor.Put(0);
    strokeColor.Put(0);
    strokeWidth = kOne;
    miterLimit = kOne;
    reservedCount = 1;
    children.Init();
    bounds.Nullify();
    fillOpacity = kOne;
    strokeOpacity = kOne;
}

void CShape::AddStart() {
    KVfree(points);
    count = 0;
    capacity = 0;
    // Clears every flag but the memory one. The fill rule and stroke flags must therefore be set
    // after this call, and an earlier failure still stops the appends.
    flags &= kCShapeNoMemory;
    points = allocateRecords(kGrowBy);
    if (points)
        capacity = kGrowBy;
    else
        flags |= kCShapeNoMemory;
}

// Makes room for one more record, 30 at a time. On failure the old records stay in place and the
// memory flag is set, which turns the later appends into no-ops.
bool CShape::Grow() {
    if (count < capacity) return true;
    // count and capacity are shorts, so growth stops before the sum passes 32767.
    if (capacity > 32767 - kGrowBy) {
        flags |= kCShapeNoMemory;
        return false;
    }
    TControlPoint* more = allocateRecords(capacity + kGrowBy);
    if (!more) {
        flags |= kCShapeNoMemory;
        return false;
    }
    if (points) std::memcpy(more, points, size_t(count) * sizeof(TControlPoint));
    KVfree(points);
    points = more;
    capacity = short(capacity + kGrowBy);
    return true;
}

void CShape::AddMoveTo(const CFixedPoint2& p) {
    if (flags & kCShapeNoMemory) return;
    flags |= kCShapeOpen;
    if (!Grow()) return;
    // The new record isn't marked as a curve until another point follows, so the walks draw no
    // segment from it.
    points[count] = {0, toB(p), toB(p), toB(p), {0, 0, 0}};
    ++count;
}

void CShape::AddLineTo(const CFixedPoint2& p) {
    if (flags & kCShapeNoMemory) return;
    flags |= kCShapeOpen;
    if (!Grow()) return;
    if (count > 0) {
        TControlPoint& prev = points[count - 1];
        // The segment is stored in the record it leaves. Its c1 already equals its own anchor, so
        // setting c2 to the new point gives the straight cubic that Evaluate reduces to two
        // points.
        prev.flags = (prev.flags & ~kCPSegmentKind) | kCPCurve;
        prev.c2 = toB(p);
    }
    points[count] = {0, toB(p), toB(p), toB(p), {0, 0, 0}};
    ++count;
}

void CShape::AddCurveTo(const CFixedPoint2& c1, const CFixedPoint2& c2, const CFixedPoint2& p) {
    if (flags & kCShapeNoMemory) return;
    flags |= kCShapeOpen;
    if (!Grow()) return;
    if (count > 0) {
        TControlPoint& prev = points[count - 1];
        // Both control points go to the previous record; the new one starts with its controls on
        // its anchor, ready for a straight segment.
        prev.flags = (prev.flags & ~kCPSegmentKind) | kCPCurve;
        prev.c1 = toB(c1);
        prev.c2 = toB(c2);
    }
    points[count] = {0, toB(p), toB(p), toB(p), {0, 0, 0}};
    ++count;
}

// Fits the storage to the records plus one, the place for the closing copy. If the allocation
// fails, the old block remains valid.
void CShape::Truncate() {
    if (capacity == count + 1) return;
    TControlPoint* fit = allocateRecords(count + 1);
    if (!fit) {
        flags |= kCShapeNoMemory;
        return;
    }
    std::memcpy(fit, points, size_t(std::min<short>(count, capacity)) * sizeof(TControlPoint));
    KVfree(points);
    points = fit;
    capacity = short(count + 1);
}

// Has no effect on an outline that is already closed or has no records.
void CShape::ClosePath() {
    if (!(flags & kCShapeOpen) || count <= 0 || !points) return;
    flags &= ~kCShapeOpen;
    TControlPoint& last = points[count - 1];
    // A path that returns to its start has that point twice. A, B, C, A becomes three records,
    // with C's segment already ending at A; A, B, C gets a straight segment from C back to A.
    if (count > 1 && same(last.anchor, points[0].anchor)) {
        --count;
    } else {
        last.flags = (last.flags & ~kCPSegmentKind) | kCPCurve;
        last.c2 = points[0].anchor;
    }
    Truncate();
    // The spare place can be missing when Truncate ran out of memory, hence the test.
    if (capacity > count) points[count] = points[0];
}

void CShape::AddEnd() {
    if (flags & kCShapeOpen) ClosePath();
    ComputeBounds();
}

// ---------------------------------------------------------------------------------------------
// The walk

short CShape::Process(TShapeProcs* procs, void* context) {
    const short r0 = (procs->flags & kWalkInvert) ? 1 : 0;
    const bool stop = procs->flags & kWalkStop;
    if (procs->fStartProc) procs->fStartProc(context, this);
    if (ProcessEdgeList(procs, context) && stop) return short(1 - r0);
    if (procs->flags & kWalkOwnOutline) return r0;
    for (CQueue* q = children.Begin(); q != children.End(); q = q->next) {
        CShape* child = ShapeOf(q);
        if (child->Process(procs, context) && stop) return short(1 - r0);
        if (procs->fUpProc) procs->fUpProc(context, child, this);
    }
    if (procs->fEndProc) procs->fEndProc(context, this);
    return r0;
}

// Reports one outline through the callbacks that are set. Without kWalkStop their results are
// ignored; with it, a nonzero one ends the walk and stopShape names the outline.
short CShape::ProcessEdgeList(TShapeProcs* procs, void* context) {
    procs->stopIndex = -1;
    procs->stopShape = nullptr;
    if (!points || count <= 0) return 0;
    const short flags_ = procs->flags;
    const bool stop = flags_ & kWalkStop;
    const bool closed = !(flags & kCShapeOpen);
    const bool flatten = (flags_ & kWalkFlatten) && procs->fNPProc && MakeSharedBezierEvaluator();
    if ((flags_ & kWalkFlatten) && procs->fFPProc) {
        // A local copy is passed, so a callback that writes through the pointer cannot move the
        // record.
        BPoint first = points[0].anchor;
        if (const short r = procs->fFPProc(context, &first, &points[0]); r && stop) {
            procs->stopIndex = 0;
            procs->stopShape = this;
            return r;
        }
    } else if (procs->fFirstProc) {
        procs->fFirstProc(context, this, &points[0]);
    }
    for (short i = 0; i < count; ++i) {
        TControlPoint& rec = points[i];
        const TControlPoint& prev = points[i == 0 ? count - 1 : i - 1];
        if ((flags_ & kWalkControlPoints) && procs->fCPProc) {
            // The incoming handle is the previous record's c2. The first point of an open outline
            // has none, while in a closed one it comes from the last record.
            BPoint* incoming = (i == 0 && !closed) ? nullptr : const_cast<BPoint*>(&prev.c2);
            if (const short r = procs->fCPProc(context, &rec, incoming, &rec.anchor, &rec.c1);
                r && stop) {
                procs->stopShape = this;
                return r;
            }
        } else if (flatten && (rec.flags & kCPSegmentKind) == kCPCurve && i + 1 < capacity) {
            bez->Evaluate(rec.anchor, rec.c1, rec.c2, points[i + 1].anchor, procs->flatness);
            short k;
            BPoint* pts;
            bez->GetBezier(&k, &pts);
            // Skips the first point, which was reported as the outline's start or the end of the
            // segment before.
            for (short j = 1; j < k; ++j) {
                if (const short r = procs->fNPProc(context, &pts[j], &rec); r && stop) {
                    procs->stopIndex = i;
                    procs->stopShape = this;
                    return r;
                }
            }
        }
    }
    // Adds the straight line back to the start, so that an open outline can be tested as an area.
    if ((flags_ & kWalkCloseOpen) && (flags_ & kWalkFlatten) && procs->fNPProc && !closed) {
        BPoint first = points[0].anchor;
        procs->fNPProc(context, &first, &points[count - 1]);
    }
    if (procs->fLastProc) {
        const short r = procs->fLastProc(context, this);
        if (stop) {
            procs->stopIndex = -1;
            procs->stopShape = this;
            return r;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Bounds

namespace {

struct TShapeContext {
    CShape* target;
    const TControlPoint* previous;
    CShape* top;
};

// Called for each shape of the tree before its points, so every shape gets fresh bounds of its
// own.
void ar_start(void* c, CShape* s) {
    static_cast<TShapeContext*>(c)->target = s;
    s->bounds.Nullify();
}
void ar_up(void* c, CShape* child, CShape* parent) {
    // The child's walk is complete by now, so its bounds already include its own children.
    parent->bounds.Add(child->bounds);
    static_cast<TShapeContext*>(c)->target = parent;
}
short ar_fp(void* c, BPoint* p, TControlPoint*) {
    static_cast<TShapeContext*>(c)->target->bounds.AddPoint(toF(*p));
    return 0;
}
short ar_np(void* c, BPoint* p, TControlPoint*) {
    static_cast<TShapeContext*>(c)->target->bounds.AddPoint(toF(*p));
    return 0;
}

void ob_first(void* c, CShape* s, TControlPoint*) {
    // Starts with the last record, so the corner at the first anchor of a closed outline has a
    // predecessor.
    static_cast<TShapeContext*>(c)->previous = &(*s)[s->count - 1];
}

// Adds the outer tip of the miter at one anchor to the top shape's bounds. Without the corner
// flag, an anchor counts only if both of its handles lie on it.
short ob_cp(void* c, TControlPoint* rec, BPoint* incoming, BPoint* anchor, BPoint* outgoing) {
    auto* ctx = static_cast<TShapeContext*>(c);
    const TControlPoint* prev = ctx->previous;
    ctx->previous = rec;
    if (!incoming || !outgoing || !prev) return 0;
    double inX, inY, outX, outY;
    if (rec->flags & kCPCorner) {
        // A handle on the anchor gives no direction, so the next control point out is used; for a
        // straight segment that is the neighbouring anchor.
        const BPoint from = same(*incoming, *anchor) ? prev->c1 : *incoming;
        const BPoint to = same(*outgoing, *anchor) ? rec->c2 : *outgoing;
        inX = double(anchor->x) - from.x;
        inY = double(anchor->y) - from.y;
        outX = double(to.x) - anchor->x;
        outY = double(to.y) - anchor->y;
    } else if (same(*incoming, *anchor) && same(*outgoing, *anchor)) {
        inX = double(anchor->x) - prev->c1.x;
        inY = double(anchor->y) - prev->c1.y;
        outX = double(rec->c2.x) - anchor->x;
        outY = double(rec->c2.y) - anchor->y;
    } else {
        return 0;
    }
    inX /= 65536.0, inY /= 65536.0, outX /= 65536.0, outY /= 65536.0;
    const double cross = inX * outY - inY * outX;
    const double inLen = std::hypot(inX, inY), outLen = std::hypot(outX, outY);
    if (cross == 0 || inLen == 0) return 0;
    // The same ratio as the stroker's m, with the same meaning of its sign. Directions (1, 0) and
    // (0, 1) give k = -1; a stroke width of 4 then puts the tip at the anchor plus (2, -2).
    const double k = (outX * inX + outY * inY - inLen * outLen) / cross;
    CShape* top = ctx->top;
    // Beyond the limit the stroke is bevelled, and the plain half width already covers it.
    if (DoubleToFixed(std::sqrt(k * k + 1)) > top->miterLimit) return 0;
    const double s = (top->strokeWidth / 65536.0) * 0.5 / inLen;
    const Fixed v = DoubleToFixed((k * inX - inY) * s), w = DoubleToFixed((inX + k * inY) * s);
    const CFixedPoint2 tip = k > 0 ? toF(*anchor) + CFixedVector2(v, w)
                                   : toF(*anchor) - CFixedVector2(v, w);
    top->bounds.AddPoint(tip);
    return 0;
}

}  // namespace

// Measures the flattened curves, then widens the result for the stroke. The widening applies to
// this shape's bounds only; the children's hold their geometry.
void CShape::ComputeBounds() {
    TShapeProcs procs;
    StandardShapeProcs(&procs, kWalkFlatten);
    procs.fStartProc = ar_start;
    procs.fUpProc = ar_up;
    procs.fFPProc = ar_fp;
    procs.fNPProc = ar_np;
    TShapeContext ctx{this, nullptr, this};
    Process(&procs, &ctx);
    if (!(flags & kCShapeStroked)) return;
    Fixed h = strokeWidth / 2;
    // The corner of a projecting cap lies 1.414 half widths from the end point; one and a half
    // covers it. A width of 4 gives 3 against 2.83.
    if ((flags & kCShapeOpen) && (capJoin & 0x0F) == kCapProjecting) h += h / 2;
    if (!bounds.Null()) bounds.Inset(-h, -h);
    // Miter tips come after the widening, as they already include the half width.
    if ((capJoin >> 4) == kJoinMiter) QuickOutlineBounds();
}

void CShape::QuickOutlineBounds() {
    TShapeProcs procs;
    StandardShapeProcs(&procs, kWalkControlPoints);
    procs.fFirstProc = ob_first;
    procs.fCPProc = ob_cp;
    TShapeContext ctx{this, nullptr, this};
    Process(&procs, &ctx);
}

// ---------------------------------------------------------------------------------------------
// Area and orientation

namespace {

struct TBoundaryOrientationContext {
    // The point before the current one, y measured from referenceY, and twice the signed area so
    // far.
    BPoint last;
    double referenceY;
    double sum;
};

short eo_fp(void* c, BPoint* p, TControlPoint*) {
    static_cast<TBoundaryOrientationContext*>(c)->last = *p;
    return 0;
}
short eo_np(void* c, BPoint* p, TControlPoint*) {
    auto* ctx = static_cast<TBoundaryOrientationContext*>(c);
    const double dx = (double(p->x) - ctx->last.x) / 65536.0;
    // Measuring y from the first anchor keeps the terms small, so precision isn't lost for shapes
    // far from the origin.
    const double ys = ((p->y - ctx->referenceY) + (ctx->last.y - ctx->referenceY)) / 65536.0;
    ctx->sum += dx * ys;
    ctx->last = *p;
    return 0;
}

// Sums dx * (y0 + y1) over the flattened outline, without the children. The square (0, 0), (4, 0),
// (4, 4), (0, 4) gives -32: area 16, orientation 0.
double orientationSum(CShape* s) {
    if (!s->points || s->count <= 0) return 0;
    TShapeProcs procs;
    StandardShapeProcs(&procs, kWalkFlatten | kWalkOwnOutline);
    procs.fFPProc = eo_fp;
    procs.fNPProc = eo_np;
    TBoundaryOrientationContext ctx{{0, 0}, double(s->points[0].anchor.y), 0};
    s->Process(&procs, &ctx);
    return ctx.sum;
}

}  // namespace

float CShape::Area() { return float(std::fabs(orientationSum(this)) * 0.5); }

// A sum of zero, as for an outline without points, counts as 1.
short CShape::BoundaryOrientation() { return orientationSum(this) < 0 ? 0 : 1; }

// Gives this outline orientation o and alternates it with each level of children. An open outline
// is left alone, together with its children.
void CShape::Orient(short o) {
    if (flags & kCShapeOpen) return;
    if (BoundaryOrientation() != o) ReverseBoundary();
    for (CQueue* q = children.Begin(); q != children.End(); q = q->next)
        ShapeOf(q)->Orient(short(1 - o));
}

// Reverses the order of the records, then moves the control points, since each pair belongs to the
// segment leaving its record. For P0, P1, P2 the order becomes P2, P1, P0, and the segment from P2
// to P1 takes the pair that P1 held, swapped.
void CShape::ReverseBoundary() {
    if (count < 2 || !points) return;
    for (short i = 0, j = short(count - 1); i < j; ++i, --j) std::swap(points[i], points[j]);
    // The first pass of the loop overwrites this pair, which the last record needs for the closing
    // segment.
    const BPoint c1 = points[0].c1, c2 = points[0].c2;
    for (short k = 0; k + 1 < count; ++k) {
        points[k].c1 = points[k + 1].c2;
        points[k].c2 = points[k + 1].c1;
    }
    points[count - 1].c1 = c2;
    points[count - 1].c2 = c1;
    if (capacity > count) points[count] = points[0];
}

// ---------------------------------------------------------------------------------------------
// Inside tests

namespace {

struct TPtInsideContext {
    short count;
    BPoint p;
    BPoint last;
    UInt8 winding;  // 1 non-zero winding, 0 even-odd
};

short pi_fp(void* c, BPoint* p, TControlPoint*) {
    auto* ctx = static_cast<TPtInsideContext*>(c);
    ctx->count = 0;
    ctx->last = *p;
    return 0;
}
short pi_np(void* c, BPoint* p, TControlPoint*) {
    auto* ctx = static_cast<TPtInsideContext*>(c);
    const short k = findcrossing(ctx->p, *p, ctx->last);
    // Under the non-zero rule crossings keep their sign and can cancel; under even-odd each counts
    // as one.
    ctx->count = short(ctx->count + (ctx->winding ? k : (k < 0 ? -k : k)));
    ctx->last = *p;
    return 0;
}
// Returns 1 for a point outside, because a nonzero result stops the walk.
short pi_last(void* c, CShape*) {
    auto* ctx = static_cast<TPtInsideContext*>(c);
    if (ctx->winding) return ctx->count == 0 ? 1 : 0;
    return (ctx->count % 2) == 0 ? 1 : 0;
}

}  // namespace

// True when p is inside this outline and in none of the children, which act as holes. Outside,
// pi_last stops the walk and the inverted result is 0. Inside, the walk goes on to the children,
// and one that contains p stops it with 0 as well. As children are tested the same way, a point in
// a hole's own child counts as inside again.
Boolean CShape::PtInside(const CFixedPoint2& p) {
    TShapeProcs procs;
    StandardShapeProcs(&procs, kWalkStop | kWalkInvert | kWalkFlatten | kWalkCloseOpen);
    procs.fFPProc = pi_fp;
    procs.fNPProc = pi_np;
    procs.fLastProc = pi_last;
    TPtInsideContext ctx{0, toB(p), toB(p), UInt8((flags & kCShapeEvenOdd) ? 0 : 1)};
    return Process(&procs, &ctx) != 0;
}

// Tests the anchors only, so a curve may still bulge out between them. An outline without records
// gives true.
Boolean CShape::Inside(CShape* other) {
    for (short i = 0; i < count; ++i)
        if (!other->PtInside(toF(points[i].anchor))) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moving

void CShape::Translate(const CFixedVector2& v) {
    auto move = [&](BPoint& p) { p = toB(toF(p) + v); };
    for (short i = 0; i < count; ++i) {
        move(points[i].anchor);
        move(points[i].c1);
        move(points[i].c2);
    }
    if (!(flags & kCShapeOpen) && capacity > count && points) points[count] = points[0];
    for (CQueue* q = children.Begin(); q != children.End(); q = q->next)
        ShapeOf(q)->Translate(v);
    bounds.Translate(v);
}

// The callback may map points in any way, so the bounds are computed anew once the children have
// moved too.
void CShape::Transform(void* context, void (*f)(void* context, BPoint* p)) {
    for (short i = 0; i < count; ++i) {
        f(context, &points[i].anchor);
        f(context, &points[i].c1);
        f(context, &points[i].c2);
    }
    if (capacity > count && points) points[count] = points[0];
    for (CQueue* q = children.Begin(); q != children.End(); q = q->next)
        ShapeOf(q)->Transform(context, f);
    ComputeBounds();
}

// ---------------------------------------------------------------------------------------------
// Ovals and rectangles

bool CShape::SetRectangleRecords() {
    // The new block is obtained before the old one is freed, so a failure leaves the shape as it
    // was.
    TControlPoint* fresh = allocateRecords(5);
    if (!fresh) return false;
    KVfree(points);
    points = fresh;
    capacity = 5;
    // Four corners or arcs, with the fifth record as the closing copy.
    count = 4;
    flags &= ~kCShapeOpen;
    std::memset(points, 0, 5 * sizeof(TControlPoint));
    for (int i = 0; i < 5; ++i) points[i].flags = kCPCurve;
    return true;
}

void CShape::UpdateOval(const CBounds& b) {
    if (!SetRectangleRecords()) return;
    flags &= ~kCShapeEmpty;
    const Fixed cx = Fixed((SInt64(b.left) + b.right) / 2), cy = Fixed((SInt64(b.top) + b.bottom) / 2);
    // The two weights add up to 0x10000, so the result lies about 0.55 of the way from c to e:
    // with c = 0 and e = 100 it is about 55.2.
    auto K = [](Fixed c, Fixed e) { return ZFixMul(0x72BE, c) + ZFixMul(0x8D42, e); };
    const Fixed l = b.left, t = b.top, r = b.right, btm = b.bottom;
    points[0].anchor = {cx, btm};
    points[0].c1 = {K(cx, r), btm};
    points[0].c2 = {r, K(cy, btm)};
    points[1].anchor = {r, cy};
    points[1].c1 = {r, K(cy, t)};
    points[1].c2 = {K(cx, r), t};
    points[2].anchor = {cx, t};
    points[2].c1 = {K(cx, l), t};
    points[2].c2 = {l, K(cy, t)};
    points[3].anchor = {l, cy};
    points[3].c1 = {l, K(cy, btm)};
    points[3].c2 = {K(cx, l), btm};
    points[4] = points[0];
    // The arcs run from the bottom through the right side to the top, which gives orientation 1
    // when top is less than bottom; this reverses them to match UpdateRectangle.
    Orient(0);
    ComputeBounds();
}

void CShape::UpdateRectangle(const CBounds& b) {
    if (!SetRectangleRecords()) return;
    flags &= ~kCShapeEmpty;
    const BPoint corner[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom},
                              {b.left, b.bottom}};
    for (int i = 0; i < 4; ++i) {
        // c1 on the anchor and c2 on the next corner make each side straight. With left below
        // right and top below bottom, this order already has orientation 0.
        points[i].anchor = points[i].c1 = corner[i];
        points[i].c2 = corner[(i + 1) % 4];
    }
    points[4] = points[0];
    ComputeBounds();
}

// Leaves four records at the origin, so the outline has points but is flagged empty.
void CShape::MakeEmptyRectangle() {
    if (!SetRectangleRecords()) return;
    flags |= kCShapeEmpty;
    ComputeBounds();
}

// Copies the records and the whole tree of children; the copy is linked into no list and belongs
// to the caller. Returns null when memory runs out.
CShape* CShape::Copy() const {
    auto* c = new (std::nothrow) CShape;
    if (!c) return nullptr;
    if (points && capacity > 0) {
        c->points = allocateRecords(capacity);
        if (!c->points) {
            delete c;
            return nullptr;
        }
        // Takes the closing copy along when the storage has room for it.
        std::memcpy(c->points, points, size_t(std::min<short>(short(count + 1), capacity)) *
                                           sizeof(TControlPoint));
    }
    c->capacity = points ? capacity : 0;
    c->count = count;
    c->flags = flags;
    c->attribute = attribute;
    c->glyphMark = glyphMark;
    c->capJoin = capJoin;
    c->reserved = reserved;
    c->fillColor = fillColor;
    c->strokeColor = strokeColor;
    c->strokeWidth = strokeWidth;
    c->miterLimit = miterLimit;
    c->reservedCount = reservedCount;
    c->bounds = bounds;
    c->fillOpacity = fillOpacity;
    c->strokeOpacity = strokeOpacity;
    for (CQueue* q = children.Begin(); q != children.End(); q = q->next) {
        CShape* child = ShapeOf(q)->Copy();
        if (!child) {
            // Deleting the partial copy also frees the children already attached to it.
            delete c;
            return nullptr;
        }
        c->children.PushBack(child);
    }
    return c;
}
