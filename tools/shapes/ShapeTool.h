// The rectangle (13) and oval (14) shape tools: a drag frames a rectangle, shown as an
// exclusive-or outline of the shape while the button is down, that becomes a shape layer on
// release. Shift makes it a square; Option picks a colour; Command is the shape selection tool's.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kShapeRectTool = 13, kShapeOvalTool = 14;

class CShapeTool : public CTool {
public:
    explicit CShapeTool(short tool) : tool_(tool) {}
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;

private:
    short tool_;
    bool dragging_ = false;
};

class CShapeRectTool : public CShapeTool {
public:
    CShapeRectTool() : CShapeTool(kShapeRectTool) {}
};

class CShapeOvalTool : public CShapeTool {
public:
    CShapeOvalTool() : CShapeTool(kShapeOvalTool) {}
};

// One drag of the tool: the press, each move and the release.
void shape_tool_down(const DocEvent& event, short tool);
void shape_tool_drag(const DocEvent& event);
void shape_tool_up(const DocEvent& event);

// The drag's state: where it began (picture pixels), the last window point, the rectangle
// shown and whether its outline is on the screen.
struct ShapeToolState {
    Point firstloc{0, 0};
    Point lastloc{0, 0};
    Rect rect{0, 0, 0, 0};
    bool has_rect = false;
    bool shown = false;
    short kind = 0;
    int outlines_drawn = 0;  // exclusive-or drawings of the outline during the drag, erasing too
    Rect outline{0, 0, 0, 0};  // the last outline drawn, in window pixels
};
const ShapeToolState& shape_tool_state();

void register_shape_tools();

}  // namespace Vexlo::Lumivar::Tools
