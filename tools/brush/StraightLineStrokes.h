// The brush tool's straight-line draw style: the first click of a sequence sets an origin and
// shows its marker, every further press shows a rubber band while the button is held and paints
// a straight segment from the last point at the release; Enter ends the sequence.
#pragma once

#include "core/geometry/FixedGeometry.h"
#include "platform/core/MacTypes.h"

class LmvrEditArea;

namespace Vexlo::Lumivar::Tools {

extern bool segmented_strokes;   // the straight-line style is on
extern bool got_segment_origin;  // the sequence has a previous point
extern bool rubberband_drawn;
extern bool org_drawn;
extern Point rubber1, rubber2;  // rubber-band ends, window points
extern CFixedPoint2 rubberorg;  // the sequence's first point, picture 16.16
extern CFixedPoint2 rubberlast; // its last point

// The rubber band's end on an octant from the origin when it lies off one (window pixels).
void constrain45(Point* origin, Point* point);
void remove_segment_origin(LmvrEditArea& area);

// The draw-style switch: straight-line segments (true) or freehand.
void external_set_draw_style_brush(bool segmented);
short get_draw_style_brush_value();

// What the style tells the palettes, installed at start-up; unset entries do nothing.
struct DrawStyleServices {
    void (*enable_objects)(bool enable, short category, bool redraw) = nullptr;
    void (*update_short_dispatcher)(short category, short value, bool redraw) = nullptr;
};
void install_draw_style_services(const DrawStyleServices& services);

}  // namespace Vexlo::Lumivar::Tools
