// The crop tool (9): a drag frames the crop rectangle, its corners and edges drag to adjust it,
// and a click inside it crops the document to it. Shift keeps it square, the tool's fixed ratio
// keeps that ratio. While the tool is current the rectangle shows as an animated dashed outline.
// Command (alone, with Shift or with Option) is the layer adjuster's, Option alone the
// dropper's. Crop and Cancel of the tool's context menu act on the rectangle as it stands.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class LmvrEditArea;

namespace Vexlo::Lumivar::Tools {

constexpr short kCropTool = 9;

class CCropTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    bool ChangePaletteState() override;

private:
    bool dragging_ = false;
};

// The tool's property bar page as the tool is chosen: the open document's selection dropped and
// the ratio's controls shown.
void prepare_crop_page();

// One press of the tool, its moves and its release.
void crop_tool_mouse_down(const DocEvent& event);
void crop_tool_drag(const DocEvent& event);
void crop_tool_up(const DocEvent& event);
// Items 1 (Crop) and 2 (Cancel) of the tool's context menu.
void crop(const DocEvent& event);
void crop_tool_cancel(const DocEvent& event);

// The outline: the exclusive-or one of a drag (erasing the one shown first), the animated one
// of the main loop (at most every 4 ticks), and its removal.
void xor_crop_rect(LmvrEditArea& area, bool erase_only);
void animate_crop(LmvrEditArea* area);
void remove_crop_rect(LmvrEditArea* area);

// What the drag does, for looking at: the anchor, what it keeps and how often each outline was
// drawn.
struct CropToolState {
    Point anchor{0, 0};
    Point last{0, 0};
    short zone = 0;
    short keep_width = 0, keep_height = 0;
    bool xor_shown = false;
    Rect old_marquee{0, 0, 0, 0};
    UInt32 last_ticks = 0;
    int xor_drawn = 0, animated = 0;
    // The hover inside the rectangle: which of its two cursors shows next, and when it changed.
    bool blink = false;
    UInt32 blink_ticks = 0;
};
const CropToolState& crop_tool_state();

void register_crop_tool();

}  // namespace Vexlo::Lumivar::Tools
