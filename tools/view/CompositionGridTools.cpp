/*
 * Drags a composition grid across the document with the mouse. A press takes hold at a document
 * point and tracks the drag, each move hands the step since the last point to the grid code along
 * with the document's size, and the release lets go. One template serves both grids, its flag
 * choosing the functions called and the shown flag tested.
 */
#include "tools/view/CompositionGridTools.h"

#include <new>

#include "document/canvas/Canvas.h"
#include "painting-aids/grids/CompositionGridControls.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/Tool.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kGridHandCursor = 205;

// Without an area the window point comes back unconverted.
Point document_point(const DocEvent& event) {
    Point w = event.winPoint, p = w;
    if (event.area) event.area->window_point_to_picture_point(&w, &p);
    return p;
}

// The golden-ratio grid's tool (Golden true) or the layout grid's.
template <bool Golden>
class CGridDragTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override {
        CTool::OnMouseDown(event);
        if (!shown(event.canvas_)) return;
        // Both fields are set before tracking starts, since OnMouseMove ignores moves until
        // dragging is true and measures its first step from last.
        last = document_point(event);
        dragging = true;
        // The press runs the drag to its release, as the perspective grid's tool does.
        track_tool_drag(*this, event);
        dragging = false;
    }
    void OnMouseMove(const DocEvent& event) override {
        canvas* doc = event.canvas_;
        if (!dragging || !doc) return;
        const Point p = document_point(event);
        const double dx = double(p.h) - last.h, dy = double(p.v) - last.v;
        if (Golden)
            composition_grids::drag_golden_grid(dx, dy, doc->width, doc->height);
        else
            composition_grids::drag_layout_grid(dx, dy, doc->width, doc->height);
        // Moving the reference point makes each step relative to the previous one: positions 10,
        // 14 and 20 give steps of 4 and 6.
        last = p;
    }
    void OnMouseUp(const DocEvent& event) override {
        dragging = false;
        CTool::OnMouseUp(event);
    }
    void OnTrackCursor(const DocEvent& event) override {
        if (shown(event.canvas_)) CCursor::set_cursor(kGridHandCursor, false, nullptr);
    }
    void ResetTool() override {
        if (Golden)
            composition_grids::reset_golden_grid();
        else
            composition_grids::reset_layout_grid();
    }

private:
    static bool shown(const canvas* doc) {
        return doc && (Golden ? doc->golden_grid.shown : doc->layout_grid.shown);
    }
    bool dragging = false;
    Point last{0, 0};
};

}  // namespace

void register_composition_grid_tools() {
    CToolSelector::RegisterToolClass(kGoldenTool, [] { return static_cast<CTool*>(new (std::nothrow) CGridDragTool<true>); });
    CToolSelector::RegisterToolClass(kProportionalGridTool,
                                     [] { return static_cast<CTool*>(new (std::nothrow) CGridDragTool<false>); });
}

}  // namespace Vexlo::Lumivar::Tools
