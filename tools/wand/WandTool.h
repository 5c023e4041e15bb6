// The magic wand tool (8): a click samples the colour under the pointer and selects what
// resembles it; Shift adds, Option subtracts, and a Shift + Option drag frames a rectangle
// that the next run of the wand keeps to.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kMagicWandTool = 8;

class CMagicWandTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    bool ChangePaletteState() override;
    // A fresh sample is needed after a tool change; the palette shows the wand's settings.
    void BeginTool(short previousId) override;
};

// The wand's code of an event: 1 add, 2 subtract, 3 the layer adjuster, 4 the limiting
// rectangle, else 2 - the wand's selection mode.
short wand_code(const DocEvent& event);

// The limiting rectangle's drag: its anchor (target coordinates) and its frame on the screen.
struct WandLimitDrag {
    Point anchor{0, 0};
    Rect window_rect{0, 0, 0, 0};
    bool drawn = false;
    int frames_drawn = 0;
};
const WandLimitDrag& wand_limit_drag();

void register_magic_wand_tool();

}  // namespace Vexlo::Lumivar::Tools
