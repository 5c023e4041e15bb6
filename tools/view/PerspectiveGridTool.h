// The perspective grid tool (25): a press on one of the grid's handles drags it (the first or
// the second point, or one coordinate of them) until the release; the cursor tells which
// handle lies under the pointer.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kPerspectiveGridTool = 25;

class CPerspectiveGridTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short) override {}
    void EndTool(short) override {}
    // The tool's page shows the grid's settings and its presets.
    bool ChangePaletteState() override;
};

// Fills the perspective grid page: its two switches and spacing from the grid definition, and
// the presets menu.
void init_perspective_grid_palette();

// The handle under the event's picture point: 1 the second point, 2 the first, 3 the second
// point's vertical coordinate, 4 its horizontal one (with the second point on), 5 the first
// point's vertical coordinate, 6 none (also while the grid is not shown or not editable).
short getPGridMouseState(const DocEvent& event);

// Whether the grid can be edited by the tool now (the grid overlay shown); null: never.
extern bool (*perspective_grid_tracing)();

void register_perspective_grid_tool();

}  // namespace Vexlo::Lumivar::Tools
