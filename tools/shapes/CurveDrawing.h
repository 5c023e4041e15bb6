// Curves, handles and point markers of shapes drawn into the document window, normally or in
// exclusive-or for feedback while dragging, through a line clipper; and every shape's
// control-point overlay drawn when the window is redrawn.
//
// Main thread only: the clipper's state is process-wide. Drawing goes to the current port.
#pragma once

#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacTypes.h"

class canvas;
class LmvrEditArea;
struct CompositeServices;

// Marker types of draw_hotspot.
enum : short { kMarkHandle = 1, kMarkAnchor = 2, kMarkSelectedAnchor = 3 };

// The clipper, in 16.16 window coordinates: points outside the bounds (left, top, right,
// bottom) are moved onto their edges, lines wholly to one side are left out.
void reset_clip_state(const Bounds& bounds);
void clip_firstpoint(SInt32 x, SInt32 y);
void clip_nextpoint(SInt32 x, SInt32 y);
// Whether anything was drawn since the clip state was reset.
bool clip_drew_anything();
// Whole window pixels, rounded.
void zMoveTo(SInt32 x, SInt32 y);
void zLineTo(SInt32 x, SInt32 y);

// The segment from a's anchor through a's controls to b's anchor.
void draw_a_curve(canvas* c, const control_point& a, const control_point& b, bool xor_mode);
// The handles around p (the incoming one when prev's segment is selected, the outgoing one when
// p's is) and p's marker.
void draw_slope(canvas* c, const control_point& p, const control_point* prev, bool xor_mode);
void draw_hotspot(canvas* c, const BPoint& point, short type, bool xor_mode);

// What the shape tools take from the shape preferences; start-up installs where they are read
// (null: the defaults).
enum : UInt32 {
    kPrefsFillOpen = 1, kPrefsStrokeOpen = 2, kPrefsFillClosed = 4, kPrefsStrokeClosed = 8,
    kPrefsLargeMarkers = 0x10,  // 7 x 7 anchor squares and 5 x 5 handle ovals
};
struct ShapeToolPrefs {
    UInt32 switches = kPrefsStrokeOpen | kPrefsStrokeClosed;
    UInt32 handle_colour = 0x6060FF, point_colour = 0x6060FF, selected_colour = 0xFF0000;  // 0xRRGGBB
};
void install_shape_tool_prefs(ShapeToolPrefs (*prefs)());
ShapeToolPrefs shape_tool_prefs();
// The shape filled and stroked, in the default shape colours, as the preference bits given ask.
void apply_shape_prefs(shape* s, UInt32 fill_bit, UInt32 stroke_bit);

// The window rectangle of the shape's outline with every handle, widened by 4 pixels; true
// (r left alone) when the shape has no points or nothing to frame.
bool bezier_shape_rect(canvas* c, shape* s, Rect* r);
// Every shape of the group drawn again (a selected group whole, others searched within).
void inval_shapes(canvas* c, cruiser_group* group);

// The overlay of every shape of the canvas: a selected shape's outline, handles and markers;
// an unselected shape that would draw nothing (no fill, no stroke width) its outline alone.
void shapes_update(canvas* c);

// The compositor's overlay entry: the shapes' control points over the picture.
void install_shape_overlay_composite_services(CompositeServices& s);
