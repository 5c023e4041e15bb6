// The walker over a shape's outline and the shapes of its compound path, handing its callbacks
// either the control points or the polyline of the flattened Bézier segments; the flattener with
// its fixed buffers; bounds (stroke and miter tips included) and the distance of a point to a
// shape, with which the shape tools pick what lies under the pen.
//
// Coordinates are 16.16 picture coordinates, converted to window coordinates for the callbacks
// unless kWalkPictureCoordinates is set, and left as they are when the document has no edit
// area. Main thread only: the evaluation buffers, the hit report and the clients' working values
// are process-wide, so walks and evaluations never interleave.
#pragma once

#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacTypes.h"

class canvas;

// A polyline point: x, y and its parameter t along the segment (16.16).
struct shape_point {
    SInt32 x, y, t;
};

// Walker options (shape_procs::flags).
enum : short {
    kWalkStop = 0x1,      // a non-zero answer of a callback ends the whole walk
    kWalkInvert = 0x2,    // the walk answers 1 when it runs to the end, 0 when stopped
    kWalkControlPoints = 0x4,
    kWalkFlatten = 0x8,
    kWalkPictureCoordinates = 0x10,
    kWalkOwnOutline = 0x20,  // no member shapes, no done_proc
    kWalkCloseOpen = 0x40,   // an open outline's polyline returns to anchor 0
};

// The callbacks of a walk; those a client does not need are null.
struct shape_procs {
    short flags;
    void (*start_proc)(shape* s);
    void (*up_proc)(shape* child, shape* parent);
    void (*first_proc)(shape* s, control_point* first);
    short (*last_proc)(shape* s);
    // Per anchor: its record, the incoming handle (null for anchor 0 of an open outline), the
    // anchor and the outgoing handle, pointing into the records so that the callback may move
    // them.
    short (*cp_proc)(control_point* cp, BPoint* incoming, BPoint* anchor, BPoint* outgoing);
    short (*fp_proc)(shape_point* p, control_point* first);
    short (*np_proc)(shape_point* p, control_point* segment);
    void (*done_proc)(shape* s);
    // Asked before a segment is flattened, in picture coordinates only: true when the callback
    // has accounted for the whole segment itself, which is then not flattened.
    bool (*skip_proc)(const control_point* segment, const control_point* next);
    Fixed flatness;
    class canvas* canvas;  // whose view converts to window coordinates
};

// Cleared, with the flags, a flatness of 1.0 and the current document.
void std_shape_procs(shape_procs* procs, short mode);
// The shape and its members; the answer as kWalkInvert says.
short process_shape(shape* s, shape_procs* procs);
// The same walk answering whether a point is inside a compound shape: the members' answers
// combine by the shape's fill rule.
short process_shape_select(shape* s, shape_procs* procs);
// One shape's own outline: the callback's answer that stopped it, else 0.
short proc_edgequeue(shape* s, shape_procs* procs);

// What stopped the last walk: the shape (null when none), the control point (-1 when none
// applies) and the parameter along its segment (16.16).
extern shape* return_shape;
extern short return_cpoint;
extern Fixed return_t;

// The flattener's output: up to 516 points of (x, y, t), or of (x, y) for bezeval.
constexpr int kBezArrayBytes = 6200;
constexpr int kBezStackDepth = 9;
extern SInt32* bezarray;
extern short bezcount;

// Makes the evaluation buffers once; false when memory runs out (nothing is kept then).
bool init_bez();
void lock_bez();
void unlock_bez();
// One cubic segment into bezarray at the tolerance (16.16): a straight segment gives its two
// ends, any other at least five points and at most 513 (a depth of nine halvings).
void bezeval_t(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3,
               Fixed tolerance);
void bezeval(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3,
             Fixed tolerance);

// The shape's 16.16 bounds with its members and stroke, its integer rectangle and offset.
void shape_bounds(shape* s);
// Widens the bounds by the tips of the stroke's miter joins.
void quick_outline_bounds(shape* s);
// The box of one segment's four control points.
void bezier_bounds(const control_point* cp, const control_point* next, Bounds* b);

// Distances in 16.16, saturating at 2,147,483,647.
Fixed GetDistance(const BPoint& a, const BPoint& b);
// To the straight segment a–b; equal ends measure to the point.
Fixed GetDistanceSegment(const BPoint& a, const BPoint& b, const BPoint& p);
Fixed GetDistanceBezier(const control_point* cp, const control_point* next, const BPoint& p,
                        Fixed tolerance);
// The nearest segment of the shape's own outline; 2,147,483,647 when it has none.
Fixed GetDistanceBezier(shape* s, const BPoint& p, Fixed tolerance);
// Whether p (picture coordinates) lies closer to the outline than the tolerance in window units
// of the current edit area; false without one, and for a hidden shape unless include_hidden.
bool IsShapeInDistance(shape* s, const BPoint* p, Fixed tolerance, bool include_hidden);
