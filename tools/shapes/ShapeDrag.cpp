/*
 * Feeds the shape editing drags with picture points and draws the figure they move. A drag loop
 * calls Next until it answers false: the mouse source waits in the platform's tracking and
 * converts each new window point, while the played source hands out one recorded point, so a loop
 * need not know which of them it has. The mouse source also keeps the read-out current through
 * dig_point, which remembers the point last shown.
 */
#include "tools/shapes/ShapeDrag.h"

#include <cstdlib>

#include "document/canvas/Canvas.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "tools/selector/Tool.h"
#include "tools/shapes/CurveDrawing.h"
#include "window/rulers/Rulers.h"

BPoint dig_point{0, 0};

void put_info_point(BPoint& shown, const BPoint& p) {
    if (p.x == shown.x && p.y == shown.y) return;
    shown = p;
    const auto& tools = Vexlo::Lumivar::Tools::tool_services();
    // Adding 0x8000 before the shift rounds 16.16 to the nearest pixel: 2.5 is 0x28000, which
    // becomes 3.
    if (tools.info_point) tools.info_point(Point{SInt16((p.y + 0x8000) >> 16), SInt16((p.x + 0x8000) >> 16)});
}

void put_dig_point(const BPoint& p) { put_info_point(dig_point, p); }

BPoint shape_tool_picture_point(canvas* c, Point window, bool snap) {
    if (!c) return {SInt32(window.h) << 16, SInt32(window.v) << 16};
    CFixedPoint2 f;
    // The point comes onto the guides and ruler ticks while they snap, then onto the grid.
    if (c->edit_area) snap_drag_point(*c->edit_area, &window);
    if (snap)
        c->SnapToGrid(&window, &f, nullptr);
    else
        c->_window_point_to_picture_fixed(&window, &f);
    return {f.x, f.y};
}

MouseDragSource::MouseDragSource(canvas* c, GrafPort* port, Point press, bool snap)
    : canvas_(c), port_(port), last_(press), snap_(snap) {}

bool MouseDragSource::Next(DragSample& sample) {
    while (!done_) {
        Point where{0, 0};
        UInt32 modifiers = 0;
        MouseTrackingResult r = 0;
        if (TrackMouseLocationWithOptions(port_, 0, kEventDurationForever, &where, &modifiers, &r) != noErr ||
            r == kMouseTrackingUserCancelled) {
            done_ = true;
            break;
        }
        modifiers_ = modifiers;
        // The release still goes through the comparison below, so a last move that came with it is
        // handed out before the next call answers false.
        if (r == kMouseTrackingMouseUp) done_ = true;
        if (where.h == last_.h && where.v == last_.v) continue;
        last_ = where;
        sample.window = where;
        sample.picture = shape_tool_picture_point(canvas_, where, snap_);
        put_dig_point(sample.picture);
        return true;
    }
    return false;
}

bool PlayedDragSource::Next(DragSample& sample) {
    if (done_) return false;
    done_ = true;
    sample.picture = to_;
    // No view is involved here: the window point is just the whole pixels of the picture point.
    sample.window = Point{SInt16(to_.y >> 16), SInt16(to_.x >> 16)};
    return true;
}

bool DragStart::Moves(Point window) {
    if (!started)
        started = TickCount() - ticks >= 30 || std::abs(window.h - press.h) >= 7 ||
                  std::abs(window.v - press.v) >= 7;
    return started;
}

short prev_point(const shape* s, short i) {
    if (!s || s->count <= 0) return -1;
    if (i > 0) return short(i - 1);
    // A closed outline of one point has no neighbour, as the point would be its own.
    return (s->flags & kShapeOpen) || s->count < 2 ? short(-1) : short(s->count - 1);
}

short next_point(const shape* s, short i) {
    if (!s || s->count <= 0) return -1;
    if (i + 1 < s->count) return short(i + 1);
    return (s->flags & kShapeOpen) || s->count < 2 ? short(-1) : short(0);
}

BPoint mirror_about(const BPoint& about, const BPoint& p) {
    return {SInt32(2 * SInt64(about.x) - p.x), SInt32(2 * SInt64(about.y) - p.y)};
}

void xor_point_figure(canvas* c, GrafPort* port, shape* s, short i) {
    control_point* cp = shape_points(s);
    if (!c || !port || !cp || i < 0 || i >= s->count) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPort(port);
    const short before = prev_point(s, i), after = next_point(s, i);
    if (before >= 0 && (cp[before].flags & kCPSegmentKind)) draw_a_curve(c, cp[before], cp[i], true);
    // The last point of a closed outline joins the closing record at index count, not point 0:
    // with 4 points, point 3 is drawn to cp[4]. Whoever moves a point must refresh that record
    // before drawing.
    if (after >= 0 && (cp[i].flags & kCPSegmentKind)) draw_a_curve(c, cp[i], cp[after == 0 ? s->count : after], true);
    draw_slope(c, cp[i], before >= 0 ? &cp[before] : nullptr, true);
    SetPort(saved);
}
