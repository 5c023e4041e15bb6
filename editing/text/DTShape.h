// The single-precision contours of text layers: one closed Bézier outline per shape in placement
// space, holes and islands as its children, walked per control point or as a flattened polyline
// through a callback object; bounded, oriented, reversed, moved and tested for inside points,
// also through a placement mapping; and the adaptive flattener they share with the float
// renderers. The records follow the fixed-point contours' convention: n anchors keep n + 1
// records once closed, record n a copy of record 0. Orientation 0 is clockwise on the y-down
// picture. Main thread only: dtbez is process-wide.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "core/KVArray.h"
#include "editing/text/DTGeometry.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

inline bool operator==(const Vector2D& a, const Vector2D& b) { return a.x == b.x && a.y == b.y; }

// A failure flag that nothing sets or reads; kept for the layout of its heirs.
class CFailCheck {
public:
    CFailCheck() = default;
    UInt8 fFailed = 0;
};

// The bits of TControlPoint: 0x00010000 a cubic to the next record follows, 0x00100000 corner.
struct TShapePoint {
    UInt32 flags;
    Vector2D anchor;
    Vector2D c1;  // outgoing handle
    Vector2D c2;  // incoming handle of the next anchor
};

// The mapping of a placement about a base point; the object placement of text layers derives
// from it. Without one a full transform only adds its offset.
class DTPlacementMapping {
public:
    virtual ~DTPlacementMapping() = default;
    virtual void MapPoint(const Vector2D& in, const Vector2D& base, Vector2D& out) const = 0;
};

// A placement with an offset and a base point, applied before the affine transform of a render.
class DTFullTransform {
public:
    DTFullTransform(const DTPlacementMapping* placement, const Vector2D& offset,
                    const Vector2D& base)
        : fPlacement(placement), fOffset(offset), fBase(base) {}
    void TransformPoint(const Vector2D& in, Vector2D& out) const;
    // The box of the mapped corners, moved by the offset; null bounds stay null.
    void TransformBounds(const DTBounds& in, DTBounds& out) const;
    void TransformShape(const TShapePoint& in, TShapePoint& out) const;

private:
    const DTPlacementMapping* fPlacement;
    Vector2D fOffset;
    Vector2D fBase;
};

class DTShape;
class canvas;
class shape;

// The walker's callbacks; every default does nothing and answers 0. The flags are those of the
// shape layers' walker (kWalkStop ... kWalkCloseOpen) without the window-coordinate conversion.
class DTShapeProcs {
public:
    virtual ~DTShapeProcs() = default;
    virtual short fStartProc(DTShape*) { return 0; }
    virtual short fUpProc(DTShape*, DTShape*) { return 0; }
    virtual short fFirstProc(DTShape*, TShapePoint*) { return 0; }
    virtual short fLastProc(DTShape*) { return 0; }
    virtual short fCPProc(TShapePoint*, Vector2D*, Vector2D*, Vector2D*) { return 0; }
    virtual short fFPProc(Vector2D*, TShapePoint*) { return 0; }
    virtual short fNPProc(Vector2D*, TShapePoint*) { return 0; }
    virtual short fEndProc(DTShape*) { return 0; }

    short flags = 0;
    float flatness = 1.0f;
    short stopIndex = 0;
    DTShape* stopShape = nullptr;
};

void StandardShapeProcs(DTShapeProcs* procs, short mode);

// Bits of DTShape::flags; bits 20-25 hold the fill composite method.
enum : UInt32 {
    kDTShapeOpen = 0x1,
    kDTShapeFilled = 0x2,
    kDTShapeStroked = 0x4,
    kDTShapeEvenOdd = 0x8
};

class DTShape : public CFailCheck {
public:
    DTShape() = default;
    // Deletes the children and frees the points.
    ~DTShape();
    DTShape(const DTShape&) = delete;
    DTShape& operator=(const DTShape&) = delete;

    void Init();

    // The walk's answer, or -1 when the shared evaluator cannot be had.
    short Process(DTShapeProcs* procs);
    short ProcessEdgeList(DTShapeProcs* procs);

    bool ComputeBounds();
    // Widens the bounds by the miter tips of the stroke's corners.
    bool QuickOutlineBounds();
    // 0 clockwise on the y-down picture, 1 counter-clockwise, -1 when the walk failed.
    short BoundaryOrientation();
    // 1, 0, or 255 when the walk failed.
    UInt8 IsReversed();
    bool Orient(short o);
    void ReverseBoundary();
    bool Translate(const Vector2D& v);
    // 1 inside, 0 outside, -1 when the walk failed; by the nesting of outlines, holes and
    // islands and the shape's fill rule.
    short PtInside(const Vector2D& p);
    // The same for the outline mapped through t, p in the mapped space.
    short PtInsideTransformed(const Vector2D& p, const DTFullTransform* t);

    // A new shape layer (made from text) of this outline and its children mapped through t, its
    // children in reverse order, with 16.16 attributes; null when memory runs out (a child that
    // cannot be made is left out). The canvas is only handed to the children's conversions.
    shape* ConvertToShape(canvas* c, const DTFullTransform& t);

    // Room for n + 1 records; false when memory runs out (the old records are kept).
    bool AllocatePoints(short n);

    UInt32 flags = 0;
    UInt8 glyphMark = 0;
    UInt8 capJoin = 0;  // cap kind in the low four bits, join kind in the high four
    CPixel fillColor;
    CPixel strokeColor;
    float strokeWidth = 1.0f;
    float miterLimit = 1.0f;
    short count = 0;
    TShapePoint* points = nullptr;  // count + 1 records once closed
    TKVPtrArray<DTShape> children;
    DTBounds bounds{1, 1, 0, 0};
    short orientation = 0;
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
};

// Adaptive subdivision of one cubic segment into at most 1 + 2^depth points, in buffers of its
// own with an explicit stack.
class DTBezierEvaluator : public CFailCheck {
public:
    static constexpr short kMaxDepth = 12;
    DTBezierEvaluator() = default;
    ~DTBezierEvaluator();
    DTBezierEvaluator(const DTBezierEvaluator&) = delete;
    DTBezierEvaluator& operator=(const DTBezierEvaluator&) = delete;

    // False, with no buffers, when memory runs out or the depth lies outside 1 ... kMaxDepth.
    bool Init(short depth);
    // No points without buffers; non-finite points give the chord.
    void Evaluate(const Vector2D& p0, const Vector2D& c1, const Vector2D& c2, const Vector2D& p3,
                  float tolerance);
    void GetBezier(short* n, Vector2D** out) const {
        *n = mCount < 0 ? 0 : mCount;
        *out = mPoints;
    }

private:
    struct Entry;
    void Free();
    Vector2D* mPoints = nullptr;
    Entry* mStack = nullptr;
    short mCount = -1;
    short mDepth = -1;
};

// The float walker's and the float renderers' evaluator, of depth 9, made on first need under the
// memory saver and never freed.
extern DTBezierEvaluator* dtbez;
bool MakeSharedDTBezierEvaluator();

void BezierBounds(const TShapePoint* record, const TShapePoint* next, DTBounds* bounds);
short findcrossing(const Vector2D& p, const Vector2D& b, const Vector2D& a);
