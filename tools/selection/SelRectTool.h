// The rectangle selection tool (4): a drag frames a rectangle, drawn as a dashed exclusive-or
// outline that moves its dashes on each change while the button is down, that becomes the
// selection on release. Shift or Option at the press add to or subtract from the selection (else
// the property bar's selection mode holds); pressed during the drag they make a square and centre
// it on the start point. A new selection pressed inside the selection drags its paths as the
// selection adjuster does without its hotspots; the adjust keys press the layer adjuster, Shift +
// Option the dropper. The oval selection tool (5) works alike.
#pragma once

#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

constexpr short kSelRectTool = 4, kSelOvalTool = 5;

class CSelRectTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;

protected:
    // Starts the drag of the tool's kind of selection.
    virtual void OnSelectionDown(const DocEvent& event, short style);

private:
    bool dragging_ = false;
};

class CSelOvalTool : public CSelRectTool {
protected:
    void OnSelectionDown(const DocEvent& event, short style) override;
};

// One drag: the press with its style (0 replace, 1 add, 2 subtract), each move and the release.
// sel_oval_down starts the same drag for an oval, drawn as a rubber oval and made a shape that
// becomes the selection; a click without a drag drops the selection.
void sel_down(const DocEvent& event, short style);
void sel_oval_down(const DocEvent& event, short style);
void sel_drag(const DocEvent& event);
void sel_up(const DocEvent& event);

// Erases the dashed rectangle on the screen and, unless erase_only, draws r (picture pixels)
// with the next dash phase.
void xor_marquee(const DocEvent& event, const Rect& r, bool erase_only);

// What the drag has done, for looking at: the rectangle, the dashed outlines drawn (erasing
// too), whether one is on the screen and the last one drawn (window pixels).
struct SelRectState {
    Point anchor{0, 0};
    Rect rect{0, 0, 0, 0};
    Rect saved_effect{0, 0, 0, 0};
    short style = 0;
    bool oval = false;
    bool had_selection = false, unconstrained = true, off_centre = true, square = false,
         centred = false, shown = false, moved = false;
    Rect old_marquee{0, 0, 0, 0};
    Rect outline{0, 0, 0, 0};
    int outlines_drawn = 0;
};
const SelRectState& sel_rect_state();
// Called after each move of the drag has drawn what it draws (null: none), for a look at the
// screen while the button is still down.
void set_sel_drag_observer(void (*observer)(const SelRectState&));

// Registers both the rectangle and the oval selection tools.
void register_sel_rect_tool();

}  // namespace Vexlo::Lumivar::Tools
