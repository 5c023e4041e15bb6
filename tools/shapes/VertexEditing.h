// Reshaping paths by hand: dragging a segment (its anchors stay), an unselected anchor or a
// handle with the shape selection tool, and the corner tool (20), which turns points between
// smooth and corner and pulls new handles out of an anchor. Each is one undo step and one token
// ("curve_move", "control_point_wing_change", "corner_click", or for an anchor the control-point
// move), played back from its values without the mouse. Main thread only.
#pragma once

#include <string>

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class canvas;
class ShapeDragSource;
struct GrafPort;

constexpr short kCornerTool = 20;
constexpr short kWingChangeToken = 191, kCurveMoveToken = 193, kCornerClickToken = 194;

// New controls P1, P2 of the segment P0 … P3 that move its point at t by d, both handles
// keeping their directions (a handle on its anchor: only the other moves, the chord's share
// taken up by a new parameter). False when no solution exists.
bool move_curve(const BPoint& p0, const BPoint& p1, const BPoint& p2, const BPoint& p3, Fixed t,
                const BPoint& d, BPoint* new_p1, BPoint* new_p2);
bool move_curve_fixed_wing(const BPoint& a, const BPoint& h, const BPoint& b, Fixed t,
                           const BPoint& d, BPoint* new_h);
// Whether the directions differ by less than about 26 degrees or are nearly opposite.
bool almost_collinear(const BPoint& u, const BPoint& v);

// A press at the picture point p on an unselected anchor (shift up) or a handle: dragged from
// the source; modifiers are the press's (control toggles the corner, shift drops the
// preserving of the opposite handle's length). True when it took the press.
bool shapes_vertex_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                        ShapeDragSource& drag);
// A press on a segment, dragged; to gets the last point. True when a segment was dragged.
bool do_curve_move(canvas* c, GrafPort* port, const BPoint& from, ShapeDragSource& drag, BPoint* to);
// One corner-tool click or drag from the point; to gets the last point (from without a drag).
// False, recording nothing, when nothing is under the point.
bool corner_click(canvas* c, GrafPort* port, const BPoint& from, ShapeDragSource& drag, BPoint* to);
// The interactive forms from an event.
bool shapes_vertex_down(const DocEvent& event);
bool shapes_curve_down(const DocEvent& event);
void corner_tool_down(const DocEvent& event);

void rec_wing_change(shape* s, short index, short code, bool corner, bool preserve, const BPoint& delta);
bool proc_wing_change(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_curve_move(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_corner_click(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

namespace Vexlo::Lumivar::Tools {

class CCornerPointTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

void register_vertex_editing();

}  // namespace Vexlo::Lumivar::Tools
