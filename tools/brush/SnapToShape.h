// Brush strokes that follow a shape's outline: each stroke point moves onto the nearest point
// of the outline held for the stroke when it lies near enough, and a point that cannot is
// reported so that the brush tool pauses the stroke until the pen comes back.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacTypes.h"

class shape;
class cruiser;
class canvas;

namespace Vexlo::Lumivar::Tools {

class SnapToShape {
public:
    // With snapping false: Begin and End accept and do nothing, Move forgets the shape.
    static bool Begin(BrushSavePnt& p, bool snapping);
    static bool Move(BrushSavePnt& p, bool snapping);
    static bool End(BrushSavePnt& p, bool snapping);
    static bool SnapPoint(BrushSavePnt& p);
    static void SetSnapShape(const BrushSavePnt& p);
    static void ResetSnapShape();
    static void SetPreferredShape(shape* s);

    static BPoint GetClosestPointBezier(const control_point& a, const control_point& b, BPoint p);
    // Equal ends give that end.
    static BPoint GetClosestPointSegment(BPoint a, BPoint b, BPoint p);
    static SInt32 GetDistance(BPoint a, BPoint b);
    static SInt32 AdjustControlPointIndex(SInt32 index, SInt32 count);

    static shape* m_pShape;
    static shape* m_pPreferredShape;
    static SInt32 m_nCurrentPoint;
    static UInt32 m_nLastTimeShapeUsage;
    static UInt8 m_bNeedDrawStart;
};

// When the current document's current layer is a shape, it becomes the preferred one.
void set_preferred_snap_path();
// Whether the layer is still in the current document.
bool CheckCruiserValid(cruiser* layer);

// What snapping reads above the tools, installed at start-up: the distance limit (16.16
// pixels; 20 pixels unset) and search flag of the shape preferences, the shape layer under a
// 16.16 point of a document.
struct SnapToShapeServices {
    Fixed (*snap_distance)() = nullptr;
    bool (*search_hidden)() = nullptr;
    shape* (*shape_at)(canvas* c, const long* point) = nullptr;
};
void install_snap_to_shape_services(const SnapToShapeServices* services);

}  // namespace Vexlo::Lumivar::Tools
