// The brush tool's editing of the clone control points: an Option press places or picks a
// source point, a Shift + Option press a destination point, a drag moves the picked point
// (recorded at the release); the points show as XOR rings and crosses while edited and as
// numbered, coloured markers joined by a polygon over the picture.
#pragma once

#include "platform/core/MacTypes.h"

class DocEvent;
class LmvrEditArea;

namespace Vexlo::Lumivar::Tools {

extern bool clone_src_visible, clone_dest_visible;
extern bool dragging_clone_source, dragging_clone_dest;
extern SInt32 active_clone_source, active_clone_dest;
extern double clone_drag_x0, clone_drag_y0;

// The window distance from the event to a picture point, truncated.
SInt32 dist_event_to_picture(const DocEvent& event, Point picturePoint);
// The index of the nearest point within 10 window pixels (the later one of equal distance),
// -1 when none is that near.
int cursor_near_clone_source(const DocEvent& event);
int cursor_near_clone_dest(const DocEvent& event);

void xor_clone_control_points(bool source, bool flash);
void draw_cross(short h, short v);
void draw_ring(short h, short v);
// The number's glyph on the side of the point away from `away`; 1 to 4 only have glyphs.
void draw_clone_number(Point point, Point away, int number, bool xorMode);
void draw_cp_marker(short h, short v, UInt32 rgb);
// Where the number of point i of n goes away from, in window points.
Point clone_number_away(const Point* points, int n, int i);

void clone_source_move(const DocEvent& event);
void clone_dest_move(const DocEvent& event);
void clone_source_up();
void clone_dest_up();

// A press of class 4 (source) or 5 (destination).
void clone_point_press(const DocEvent& event, bool source);
// A hover: the markers of the class shown, the others hidden; the cursor over a point.
void clone_point_hover(const DocEvent& event, int pressClass);
// The brush tool ends: shown markers are hidden.
void hide_clone_markers();
// The markers and polygons over the area's picture.
void draw_clone_point_overlay(LmvrEditArea* area, short toolId);

}  // namespace Vexlo::Lumivar::Tools
