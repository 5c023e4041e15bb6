/*
 * Frames a rectangle from press to release and hands it on to become a shape. The tool object only
 * decides whether a press begins a drag; the drag itself lives in g_state, shared by the rectangle
 * and oval tools, which shape_tool_down resets, shape_tool_drag updates and shape_tool_up uses up.
 * Since the outline is drawn in exclusive-or, g_state.shown has to agree with the screen at each
 * step.
 */
#include "tools/shapes/ShapeTool.h"

#include <new>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapeCreation.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/rulers/Rulers.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kCrossCursor = 2;
ShapeToolState g_state;

UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }

// The pointer in picture pixels, snapped to the guides and ruler ticks while that is on.
Point picture_point(const DocEvent& event) { return snapped_picture_point(event); }

// The outline over the rectangle, erasing the one on screen; with erase_only only that. The
// bookkeeping is the tool's: how many exclusive-or drawings, and the last outline's window box.
void shape_xor_marquee(const DocEvent& event, const Rect* r, bool erase_only) {
    if (!event.window || !event.area) return;
    // An outline on the screen costs one drawing to erase and a new one costs another: three
    // outlines in one drag count 1 + 2 + 2, and the final erase makes 6.
    g_state.outlines_drawn += (g_state.shown ? 1 : 0) + (erase_only ? 0 : 1);
    if (!erase_only && r) event.area->picture_rect_to_window_rect(r, &g_state.outline);
    if (tool_services().shape_xor_marquee)
        tool_services().shape_xor_marquee(*event.area, event.window, r, erase_only, g_state.kind);
    g_state.shown = !erase_only;
}

void erase_marquee(const DocEvent& event) {
    if (g_state.shown) shape_xor_marquee(event, nullptr, true);
}

// The press point stays fixed while Shift is read anew from each event, so pressing it or letting
// it go takes effect at the next move.
void update_rect(const DocEvent& event) {
    canvas* doc = event.canvas_;
    if (!doc) return;
    g_state.rect = shape_tool_rect(doc, g_state.firstloc, picture_point(event),
                                   (masked(event) & kShiftKey) != 0);
    g_state.has_rect = true;
}

}  // namespace

const ShapeToolState& shape_tool_state() { return g_state; }

void shape_tool_down(const DocEvent& event, short tool) {
    CCursor::set_cursor(kCrossCursor);
    // A fresh state drops the rectangle and the shown flag of an earlier drag; with a stale flag
    // the first move would try to erase an outline that is gone.
    g_state = ShapeToolState{};
    g_state.lastloc = event.winPoint;
    g_state.firstloc = picture_point(event);
    g_state.kind = tool == kShapeRectTool ? kShapeRectangle : tool == kShapeOvalTool ? kShapeOval : 0;
    if (tool_services().shape_outline_forget) tool_services().shape_outline_forget();
}

void shape_tool_drag(const DocEvent& event) {
    const Point w = event.winPoint;
    if (w.h == g_state.lastloc.h && w.v == g_state.lastloc.v) return;
    const Rect before = g_state.rect;
    const bool had = g_state.has_rect;
    update_rect(event);
    g_state.lastloc = w;
    const Rect& r = g_state.rect;
    // In an enlarged view several window pixels fall into one picture pixel; the rectangle is then
    // unchanged, and erasing and redrawing it is skipped.
    if (had && g_state.shown && r.top == before.top && r.left == before.left &&
        r.bottom == before.bottom && r.right == before.right)
        return;
    shape_xor_marquee(event, &r, false);
}

void shape_tool_up(const DocEvent& event) {
    erase_marquee(event);
    const Point w = event.winPoint;
    // The button may come up at a point no move reported, so the rectangle is brought up to date
    // first. A press without movement leaves has_rect false, and null is passed on.
    if (w.h != g_state.lastloc.h || w.v != g_state.lastloc.v) update_rect(event);
    shape_tool_release(event.canvas_, g_state.has_rect ? &g_state.rect : nullptr, g_state.kind);
    g_state.has_rect = false;
}

void CShapeTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    // dragging_ stays false on both early returns, so the moves and the release that follow leave
    // g_state alone.
    if (DropperDownIfOptionKey(event)) return;
    if (masked(event) & kCommandKey) {
        if (tool_services().shapes_pointer_down) tool_services().shapes_pointer_down(event);
        return;
    }
    shape_tool_down(event, tool_);
    dragging_ = actionActive = true;
}

void CShapeTool::OnMouseMove(const DocEvent& event) {
    if (dragging_) shape_tool_drag(event);
}

void CShapeTool::OnMouseUp(const DocEvent& event) {
    if (dragging_) shape_tool_up(event);
    dragging_ = actionActive = false;
    CTool::OnMouseUp(event);
}

// A command-press picks shapes: the hover shows the shape selection's cursor then.
void CShapeTool::OnTrackCursor(const DocEvent& event) {
    if (tool_services().set_floater_cursor_and_palettes)
        TrackShapeHover(event);
    else
        CCursor::set_cursor(kCrossCursor);
}

void register_shape_tools() {
    CToolSelector::RegisterToolClass(kShapeRectTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CShapeRectTool);
    });
    CToolSelector::RegisterToolClass(kShapeOvalTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CShapeOvalTool);
    });
    static const script_handler handlers[] = {proc_make_shape};
    add_script_handlers(handlers, 1);
}

}  // namespace Vexlo::Lumivar::Tools
