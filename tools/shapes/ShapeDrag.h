// The drags of the shape editing tools: the pointer followed from the press to the release
// through the platform's mouse tracking, each new window point converted to the picture (the
// grid snapping it when it is on), and the click-or-drag rule that lets a drag start only after
// half a second or once the pointer went 7 window pixels from the press.
//
// Play-back hands the recorded end point instead, once. Main thread only.
#pragma once

#include "core/KVUtils.h"
#include "platform/core/MacTypes.h"

class canvas;
class shape;
struct GrafPort;

struct DragSample {
    Point window{0, 0};
    BPoint picture{0, 0};
};

class ShapeDragSource {
public:
    virtual ~ShapeDragSource() = default;
    // The next position that differs from the last one; false once the button is up.
    virtual bool Next(DragSample& sample) = 0;
};

// The pointer in the port (null: global points) over the canvas's view; snap asks the grid.
class MouseDragSource : public ShapeDragSource {
public:
    MouseDragSource(canvas* c, GrafPort* port, Point press, bool snap);
    bool Next(DragSample& sample) override;
    // The modifiers held at the last sample.
    UInt32 Modifiers() const { return modifiers_; }

private:
    canvas* canvas_;
    GrafPort* port_;
    Point last_;
    bool snap_, done_ = false;
    UInt32 modifiers_ = 0;
};

// One recorded end point, unless it is where the press was.
class PlayedDragSource : public ShapeDragSource {
public:
    PlayedDragSource(const BPoint& from, const BPoint& to) : to_(to), done_(from.x == to.x && from.y == to.y) {}
    bool Next(DragSample& sample) override;

private:
    BPoint to_;
    bool done_;
};

// A window point to the picture, snapped to the grid when asked and the grid is on.
BPoint shape_tool_picture_point(canvas* c, Point window, bool snap);

// The click-or-drag rule: started at the press's tick count and window point.
struct DragStart {
    UInt32 ticks = 0;
    Point press{0, 0};
    bool started = false;
    // Whether a sample at this window point moves anything yet (after 30 ticks, or 7 window
    // pixels away in x or y); once true it stays so.
    bool Moves(Point window);
};

// Neighbours on a shape's outline of n points: the point before i (the last one before point 0
// of a closed outline) and after it (point 0 after the last of a closed one); -1 for none.
short prev_point(const shape* s, short i);
short next_point(const shape* s, short i);
// p mirrored about the point: about × 2 − p.
BPoint mirror_about(const BPoint& about, const BPoint& p);

// The segments either side of point i and its handles, drawn in exclusive-or into the port
// (nothing without one): drawn again, they are gone.
void xor_point_figure(canvas* c, GrafPort* port, shape* s, short i);

// The cursor shown while a drag is tracked.
constexpr int kShapeDragCursor = 143;

// The point last shown in the Info palette's read-out; shown again only when it changed.
extern BPoint dig_point;
void put_dig_point(const BPoint& p);
// The picture point p in the Info palette's read-out unless it is shown, the point last shown
// by that caller.
void put_info_point(BPoint& shown, const BPoint& p);
