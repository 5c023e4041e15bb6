// The point tools: the scissors (tool 17) cut a path at an anchor or a point on a segment (an
// open path into two open shapes, a closed one open at the cut), the add-point tool (18) puts an
// anchor on a segment without changing its curve, the remove-point tool (19) takes the anchor
// under the pointer away; and deleting the selected anchors, joining their neighbours or, with
// sever, breaking the path into open pieces. Each is one undo step and one token.
//
// Points are 16.16 picture coordinates. Main thread only.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class canvas;

constexpr short kScissorsTool = 17, kAddPointTool = 18, kRemovePointTool = 19;
constexpr short kDeletePointsToken = 197, kAddPointToken = 198, kRemovePointToken = 199, kScissorsToken = 200;

// Each answers whether it changed the document; a click on nothing changes nothing (the add and
// remove tools beep).
bool scissors_click(canvas* c, const BPoint& p);
bool control_point_add(canvas* c, const BPoint& p);
bool control_point_sub(canvas* c, const BPoint& p);
// The selected anchors of every shape of the current document deleted, one undo step; a shape
// left without points goes.
void kill_control_points(bool sever);
// The selected anchors of every shape below the group, into the open undo record; true when
// anything changed.
bool kill_cpts_group(canvas* c, cruiser_group* group, bool sever);
// One shape's selected anchors deleted, the neighbours joined (kcp_shape) or the path broken
// (kcp_shape_2, the pieces but the last inserted after it as open shapes); true when anything
// changed. The caller saves the shape for undo.
bool kcp_shape(shape* s);
bool kcp_shape_2(canvas* c, shape* s);

bool proc_scissors_click(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_control_point_add(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_control_point_sub(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_delete_control_points(short mode, session_channel* channel, token_header* header, char** text,
                                bool alternate);

namespace Vexlo::Lumivar::Tools {

// One class for the three tools: the click goes to the shape selection tool with the command
// key, to the dropper with the option key, else to the tool's own action.
class CPointTool : public CTool {
public:
    explicit CPointTool(short tool) : tool_(tool) {}
    void OnMouseDown(const DocEvent& event) override;
    // The add and remove tools show their own pen; Option, Command and the scissors hover as
    // the shape tools do.
    void OnTrackCursor(const DocEvent& event) override;

private:
    short tool_;
};
class CScissorsTool : public CPointTool {
public:
    CScissorsTool() : CPointTool(kScissorsTool) {}
};
class CAddPointTool : public CPointTool {
public:
    CAddPointTool() : CPointTool(kAddPointTool) {}
};
class CRemovePointTool : public CPointTool {
public:
    CRemovePointTool() : CPointTool(kRemovePointTool) {}
};

void register_point_tools();

}  // namespace Vexlo::Lumivar::Tools
