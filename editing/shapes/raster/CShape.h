// The contours of the vector rasteriser in 16.16 fixed point: one closed Bézier outline per
// shape, holes and islands nested as its children, built point by point and closed; walked per
// control point or as a flattened polyline; bounded, measured, oriented, reversed, moved,
// tested for inside points; and the adaptive flattener they share with the renderers.
//
// An outline of n anchors keeps n + 1 control_point records once closed, record n a copy of
// record 0, exactly as a shape layer's outline does. Orientation 0 is clockwise on the y-down
// raster, as the scan converter wants outer contours. Main thread only: bez is process-wide.
#pragma once

#include "core/FixedMath.h"
#include "core/geometry/FixedGeometry.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeWalker.h"
#include "LumivarRIPLib/Source/CPixel.h"
#include "platform/core/MacTypes.h"

// The node and the head of an intrusive circular list; members are deleted through it.
class CQueue {
public:
    CQueue() { Init(); }
    virtual ~CQueue() = default;
    virtual void Dummy() {}
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    void Init() { next = prev = this; }
    bool Empty() const { return next == this; }
    long Count() const;
    CQueue* Begin() const { return next; }
    const CQueue* End() const { return this; }
    static CQueue* Next(CQueue* node) { return node->next; }
    static CQueue* Prev(CQueue* node) { return node->prev; }
    void PushFront(CQueue* node) { Insert(this, node); }
    void PushBack(CQueue* node) { Insert(prev, node); }
    static void Insert(CQueue* after, CQueue* node);
    // The node's own links are left as they were.
    static void Remove(CQueue* node);

    CQueue* next;
    CQueue* prev;
};

using TControlPoint = control_point;

class CShape;

// The walker's callbacks; every one gets the caller's context first, null ones are skipped.
// The flags are those of the shape layers' walker (kWalkStop ... kWalkCloseOpen) without the
// window-coordinate conversion.
struct TShapeProcs {
    short flags;
    void (*fStartProc)(void* context, CShape* s);
    void (*fUpProc)(void* context, CShape* child, CShape* parent);
    void (*fFirstProc)(void* context, CShape* s, TControlPoint* first);
    short (*fLastProc)(void* context, CShape* s);
    short (*fCPProc)(void* context, TControlPoint* record, BPoint* incoming, BPoint* anchor,
                     BPoint* outgoing);
    short (*fFPProc)(void* context, BPoint* p, TControlPoint* first);
    short (*fNPProc)(void* context, BPoint* p, TControlPoint* segment);
    void (*fEndProc)(void* context, CShape* s);
    Fixed flatness;
    short stopIndex;
    CShape* stopShape;
};

void StandardShapeProcs(TShapeProcs* procs, short mode);

// Bits of CShape::flags.
enum : UInt32 {
    kCShapeOpen = 0x1,
    kCShapeEmpty = 0x2,
    kCShapeStroked = 0x4,
    kCShapeEvenOdd = 0x8,
    kCShapeNoMemory = 0x10,
};

class CShape : public CQueue {
public:
    CShape() { Init(); }
    // Deletes the children still listed, then the points.
    ~CShape() override;

    void Init();

    // Building: AddStart, any appends, then AddEnd. Out of memory sets kCShapeNoMemory, after
    // which appends do nothing.
    void AddStart();
    void AddMoveTo(const CFixedPoint2& p);
    void AddLineTo(const CFixedPoint2& p);
    void AddCurveTo(const CFixedPoint2& c1, const CFixedPoint2& c2, const CFixedPoint2& p);
    // A last anchor on anchor 0 is dropped; otherwise a straight segment closes the outline.
    void ClosePath();
    void AddEnd();
    bool Grow();
    void Truncate();
    TControlPoint& operator[](long i) const { return points[i]; }

    void ComputeBounds();
    // Widens the bounds by the miter tips of the stroke's corners.
    void QuickOutlineBounds();
    // Of the own outline, in square pixels.
    float Area();
    // 0 clockwise on the y-down raster, 1 counter-clockwise.
    short BoundaryOrientation();
    // This outline to o, its children to 1 - o, theirs to o ...; open shapes are left alone.
    void Orient(short o);
    void ReverseBoundary();
    // By the nesting of outlines, holes and islands, and the shape's fill rule.
    Boolean PtInside(const CFixedPoint2& p);
    // Every anchor of this shape lies inside other.
    Boolean Inside(CShape* other);
    void Translate(const CFixedVector2& v);
    void Transform(void* context, void (*f)(void* context, BPoint* p));

    void UpdateOval(const CBounds& b);
    void UpdateRectangle(const CBounds& b);
    void MakeEmptyRectangle();
    // Null when memory runs out (the partial copy is deleted).
    CShape* Copy() const;

    short Process(TShapeProcs* procs, void* context);
    short ProcessEdgeList(TShapeProcs* procs, void* context);

    TControlPoint* points;
    short capacity;
    short count;
    UInt32 flags;
    UInt8 attribute;   // 1; copied, read by nothing here
    UInt8 glyphMark;   // set by the glyph loader when it finishes a contour
    UInt8 capJoin;     // cap kind in the low four bits, join kind in the high four
    UInt8 reserved;
    CPixel fillColor;
    CPixel strokeColor;
    Fixed strokeWidth;
    Fixed miterLimit;  // miter length / stroke width beyond which a corner is bevelled
    short reservedCount;
    CQueue children;
    CBounds bounds;
    Fixed fillOpacity;
    Fixed strokeOpacity;

private:
    bool SetRectangleRecords();
};

// The child list's members as shapes.
inline CShape* ShapeOf(CQueue* node) { return static_cast<CShape*>(node); }

// Adaptive subdivision of one cubic segment into at most 1 + 2^depth points, in buffers of its
// own with an explicit stack: nothing is allocated per evaluation.
class CBezierEvaluator {
public:
    static constexpr short kMaxDepth = 12;

    CBezierEvaluator() = default;
    ~CBezierEvaluator();
    CBezierEvaluator(const CBezierEvaluator&) = delete;
    CBezierEvaluator& operator=(const CBezierEvaluator&) = delete;

    // True at once when buffers of that depth exist; false, with no buffers, when memory runs
    // out or the depth lies outside 1 ... kMaxDepth.
    Boolean Init(short depth);
    // No points without buffers.
    void Evaluate(const BPoint& p0, const BPoint& c1, const BPoint& c2, const BPoint& p3,
                  Fixed tolerance);
    // The points of the last evaluation, owned by the evaluator.
    void GetBezier(short* n, BPoint** out) const {
        *n = mCount < 0 ? 0 : mCount;
        *out = mPoints;
    }
    short Depth() const { return mDepth; }

private:
    struct Entry;
    void Free();

    BPoint* mPoints = nullptr;
    Entry* mStack = nullptr;
    short mCount = -1;
    short mDepth = -1;
};

// The evaluator of the walker, the renderers and the stroker, made with depth 9 on first need
// and never freed.
extern CBezierEvaluator* bez;
// bez made and initialised; false when memory runs out.
bool MakeSharedBezierEvaluator();

// The box of the segment's control polygon, which holds the curve.
void BezierBounds(const TControlPoint* record, const TControlPoint* next, CBounds* bounds);
// +1 or -1 when the rightward ray from p crosses the edge from a to b going up or down, 0 when
// it misses, touches the edge's lower end, or p lies on it.
short findcrossing(const BPoint& p, const BPoint& b, const BPoint& a);
