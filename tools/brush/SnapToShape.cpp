/*
 * Pulls stroke points onto a shape's outline. Begin picks a shape, Move picks one while none is
 * held, and both pass the point to SnapPoint, which End calls a last time before letting the shape
 * go. The choice tries the preferred shape first and then asks the installed shape_at service. All
 * state is static, so one stroke at a time can be followed; m_nCurrentPoint ties each point's
 * search to the segment where the last one landed.
 */
#include "tools/brush/SnapToShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/Ticks.h"

namespace Vexlo::Lumivar::Tools {

shape* SnapToShape::m_pShape = nullptr;
shape* SnapToShape::m_pPreferredShape = nullptr;
// Start point of the segment the last snap landed on; -1 makes SnapPoint search the whole outline.
SInt32 SnapToShape::m_nCurrentPoint = -1;
UInt32 SnapToShape::m_nLastTimeShapeUsage = 0;
UInt8 SnapToShape::m_bNeedDrawStart = 0;

namespace {

SnapToShapeServices g_services;
constexpr UInt32 kPreferredTicks = 300;  // a preferred shape is forgotten after 5 seconds
constexpr Fixed kFlatten = 0x10000;

Fixed snap_distance() {
    const Fixed d = g_services.snap_distance ? g_services.snap_distance() : 0;
    return d > 0 ? d : 20 << 16;
}

// Values beyond 32 bits stop at the ends of the range, since casting them directly would be
// undefined.
SInt32 to_fixed(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    if (f >= 2147483647.0) return std::numeric_limits<SInt32>::max();
    if (f <= -2147483648.0) return std::numeric_limits<SInt32>::min();
    return SInt32(f);
}

bool is_open(const shape* s) { return (s->flags & kShapeOpen) != 0; }

cruiser* g_sought = nullptr;
bool g_found = false;
void check_cruiser(cruiser* c) {
    if (c == g_sought) g_found = true;
}

}  // namespace

void install_snap_to_shape_services(const SnapToShapeServices* services) {
    g_services = services ? *services : SnapToShapeServices{};
}

SInt32 SnapToShape::GetDistance(BPoint a, BPoint b) {
    const double dx = (double(a.x) - b.x) / 65536.0, dy = (double(a.y) - b.y) / 65536.0;
    return to_fixed(std::sqrt(dx * dx + dy * dy));
}

// Wraps by one turn at most, enough for neighbours: of 5 points, -1 gives 4 and 5 gives 0.
SInt32 SnapToShape::AdjustControlPointIndex(SInt32 index, SInt32 count) {
    if (count <= 0) return 0;
    if (index < 0) index += count;
    if (index >= count) index -= count;
    return index;
}

BPoint SnapToShape::GetClosestPointSegment(BPoint a, BPoint b, BPoint p) {
    const double ax = a.x / 65536.0, ay = a.y / 65536.0, bx = b.x / 65536.0, by = b.y / 65536.0;
    const double px = p.x / 65536.0, py = p.y / 65536.0;
    const double A = by - ay, B = ax - bx, C = -(A * ax + B * ay);
    // A segment of no length is its own nearest point.
    if (A == 0 && B == 0) return a;
    // Foot of the perpendicular on the line Ax + By + C = 0, held within the segment by clamping y
    // and solving for x. From (0,0)-(10,10) and p (10,0), y is 5 and x is 5. A level segment has A
    // = 0 and cannot be solved for x, so px is clamped instead.
    double y = -(C * B + A * (B * px - A * py)) / (A * A + B * B);
    y = std::clamp(y, std::min(ay, by), std::max(ay, by));
    const double x = A == 0 ? std::clamp(px, std::min(ax, bx), std::max(ax, bx)) : (-B * y - C) / A;
    return {to_fixed(x), to_fixed(y)};
}

BPoint SnapToShape::GetClosestPointBezier(const control_point& a, const control_point& b, BPoint p) {
    if (!bezarray && !init_bez()) return a.anchor;
    lock_bez();
    bezeval(a.anchor, a.c1, a.c2, b.anchor, kFlatten);
    const int n = bezcount;
    BPoint best = a.anchor;
    if (n == 2) {
        best = GetClosestPointSegment({bezarray[0], bezarray[1]}, {bezarray[2], bezarray[3]}, p);
    } else if (n > 0) {
        const Fixed reach = snap_distance();
        SInt32 nearest = std::numeric_limits<SInt32>::max();
        // Flattened points stand for the curve; a chord longer than the snap distance is measured
        // along its length too, or a point beside its middle could be missed. The shared buffer
        // stays locked until best is copied out.
        for (int i = 0; i < n; ++i) {
            BPoint q{bezarray[2 * i], bezarray[2 * i + 1]};
            if (i + 1 < n) {
                const BPoint r{bezarray[2 * i + 2], bezarray[2 * i + 3]};
                if (GetDistance(q, r) > reach) q = GetClosestPointSegment(q, r, p);
            }
            const SInt32 d = GetDistance(q, p);
            if (d < nearest) {
                nearest = d;
                best = q;
            }
        }
    }
    unlock_bez();
    return best;
}

bool SnapToShape::SnapPoint(BrushSavePnt& p) {
    shape* s = m_pShape;
    if (!s) return false;
    control_point* cp = shape_points(s);
    const SInt32 count = s->count;
    if (!cp || count < 1) {
        m_nCurrentPoint = -1;
        m_bNeedDrawStart = 1;
        return false;
    }
    const bool open = is_open(s);
    const SInt32 segments = open ? count - 1 : count;
    SInt32 first = 0, last = segments - 1;
    // Looking at the held segment and its two neighbours keeps the stroke from jumping to another
    // part of the outline. On a closed shape of 5 points with 0 held, -1 to 1 become segments 4, 0
    // and 1; an open one is clamped, having no closing segment.
    if (m_nCurrentPoint >= 0) {
        first = m_nCurrentPoint - 1;
        last = m_nCurrentPoint + 1;
        if (open) {
            first = std::max<SInt32>(first, 0);
            last = std::min<SInt32>(last, count - 2);
        }
    }
    const BPoint at{p.h, p.v};
    const Fixed reach = snap_distance();
    SInt32 best = std::numeric_limits<SInt32>::max(), best_segment = -1;
    BPoint q_best{0, 0};
    for (SInt32 i = first; i <= last && segments > 0; ++i) {
        const SInt32 k = AdjustControlPointIndex(i, count);
        const SInt32 k1 = AdjustControlPointIndex(k + 1, count);
        const BPoint q = GetClosestPointBezier(cp[k], cp[k1], at);
        const SInt32 d = GetDistance(at, q);
        if (d < reach && d < best) {
            best = d;
            best_segment = k;
            q_best = q;
        }
    }
    // p stays as it came, and the next call searches the whole outline again.
    if (best_segment < 0) {
        m_nCurrentPoint = -1;
        m_bNeedDrawStart = 1;
        return false;
    }
    m_nCurrentPoint = best_segment;
    p.h = q_best.x;
    p.v = q_best.y;
    return true;
}

void SnapToShape::SetPreferredShape(shape* s) {
    m_pPreferredShape = s;
    m_nLastTimeShapeUsage = TickCount();
}

void SnapToShape::ResetSnapShape() {
    m_pShape = nullptr;
    m_nCurrentPoint = -1;
}

void SnapToShape::SetSnapShape(const BrushSavePnt& p) {
    m_pShape = nullptr;
    if (TickCount() - m_nLastTimeShapeUsage > kPreferredTicks) m_pPreferredShape = nullptr;
    // The held pointer may outlive its layer; the check compares addresses without reading through
    // it, so it must come before IsShapeInDistance.
    if (m_pPreferredShape && !CheckCruiserValid(m_pPreferredShape)) m_pPreferredShape = nullptr;
    const BPoint at{p.h, p.v};
    const bool hidden = g_services.search_hidden && g_services.search_hidden();
    if (m_pPreferredShape && IsShapeInDistance(m_pPreferredShape, &at, snap_distance(), hidden))
        m_pShape = m_pPreferredShape;
    if (!m_pShape && g_services.shape_at) {
        const long point[2] = {p.h, p.v};
        m_pShape = g_services.shape_at(canvas::main_buffer, point);
        m_pPreferredShape = m_pShape;
    }
    m_nLastTimeShapeUsage = TickCount();
    m_nCurrentPoint = -1;
}

bool SnapToShape::Begin(BrushSavePnt& p, bool snapping) {
    if (!snapping) return true;
    SetSnapShape(p);
    return SnapPoint(p);
}

bool SnapToShape::Move(BrushSavePnt& p, bool snapping) {
    if (!snapping) {
        ResetSnapShape();
        return true;
    }
    // A stroke begun away from any shape looks again at each point; once a shape is held it stays
    // until End or until snapping is turned off, even through points that miss.
    if (!m_pShape) SetSnapShape(p);
    m_nLastTimeShapeUsage = TickCount();
    return SnapPoint(p);
}

bool SnapToShape::End(BrushSavePnt& p, bool snapping) {
    if (!snapping) return true;
    const bool snapped = SnapPoint(p);
    ResetSnapShape();
    m_nLastTimeShapeUsage = TickCount();
    return snapped;
}

bool CheckCruiserValid(cruiser* layer) {
    canvas* c = canvas::main_buffer;
    if (!c || !layer) return false;
    g_sought = layer;
    g_found = false;
    for_all_floaters_in_group(c, check_cruiser);
    g_sought = nullptr;
    return g_found;
}

void set_preferred_snap_path() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    cruiser* current = c->floating_picture;
    if (current && current->kind == kCruiserShape) SnapToShape::SetPreferredShape(static_cast<shape*>(current));
}

}  // namespace Vexlo::Lumivar::Tools
