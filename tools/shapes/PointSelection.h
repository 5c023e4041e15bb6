// The shape selection tool (16, and 34 for whole shapes): anchors, segments and whole shapes
// picked by click and rubber band, the selected points dragged with exclusive-or feedback or
// moved by an offset (arrow keys, scripts), and the rule that a layer is selected exactly when
// it holds selected points. Tokens "control_point_move" and "control_point_scan". Main thread
// only; its state is process-wide.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class canvas;
class ShapeDragSource;
struct GrafPort;

constexpr short kShapeSelectionTool = 16, kShapeObjectSelectionTool = 34;
constexpr short kControlPointMoveToken = 196, kControlPointScanToken = 255;

// The last anchor search's result.
extern shape* scp_a;
extern short scp_index;

// A point-mode press (whole shapes: object mode) at the picture point, the drags that follow it
// from the source; modifiers are the press's.
void shapes_pointer_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                         ShapeDragSource& drag);
void shapes_object_down(canvas* c, GrafPort* port, const BPoint& p, Point window, UInt32 modifiers,
                        ShapeDragSource& drag);
void shapes_pointer_down(const DocEvent& event);

// The first anchor under the point, in traversal order (bottom of the stack first); sets scp_a
// and scp_index. Hidden and locked shapes are passed by.
bool search_control_points(canvas* c, const BPoint& p);
// The topmost visible, unlocked, filled shape whose fill holds the point.
shape* rt_pick_inside_shape(cruiser_group* group, const BPoint& p);
bool all_points_selected(const shape* s);
// Whether any anchor of a shape of the canvas (compound members too) is selected.
bool any_control_points_selected(canvas* c);

// Rectangles are 16.16 picture bounds.
void pick_control_points_within(cruiser_group* group, const Bounds& r);
void pick_shapes_within(cruiser_group* group, const Bounds& r);

// The selected points dragged from the press; nothing moved leaves no undo step and no token.
void control_point_trans_down(canvas* c, GrafPort* port, const BPoint& p, Point window, ShapeDragSource& drag);
// The selected points moved by the offset, recorded and redrawn (into the current undo step).
void move_control_points(canvas* c, const BPoint& d);

// Every point of the canvas selected (segments not), or none.
void select_all_control_points(canvas* c);
void deselect_all_control_points(canvas* c);

// Layers selected exactly when they hold selected points, the current layer following; records
// "control_point_scan".
void control_point_shape_selection_scan(canvas* c);
// Whether a key command should act on control points with this tool and these modifiers.
bool using_direct_select_tool(short tool, UInt32 modifiers);

void rec_control_point_move(const BPoint& d);
void rec_control_point_scan();
bool proc_control_point_move(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_control_point_scan(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

void shapes_object_down(const DocEvent& event);

namespace Vexlo::Lumivar::Tools {

// The selection tool's presses (its class is the tool selector's) and its script commands.
void register_point_selection(ToolServices& services);

}  // namespace Vexlo::Lumivar::Tools
