/*
 * Turns presses, moves and releases into changes of the view for the magnifier, hand and rotation
 * tools, and into samples for the dropper. Each tool reads the modifiers first, because some
 * combinations hand the press to another action, such as the layer adjuster or a zoom. The hand
 * keeps its drag in hand_last, hand_start and hand_down_ticks, which the press sets, the moves
 * update and the release reads. register_view_tools ties the classes to their ids.
 */
#include "tools/view/ViewTools.h"
#include "tools/view/PerspectiveGridTool.h"

#include <cstdlib>
#include <new>

#include "document/canvas/Canvas.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"
#include "window/frame/DocWindow.h"

namespace Vexlo::Lumivar::Tools {

Point hand_last{0, 0}, hand_start{0, 0};
UInt32 hand_down_ticks = 0;

namespace {

constexpr int kDropperCursor = 204;
constexpr int kZoomInCursor = 208, kZoomOutCursor = 209, kHandCursor = 205, kRotateCursor = 140;

UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }

bool is_pad(const DocEvent& e) { return is_preview_pad(e); }

void follow_scroll_bars(LmvrEditArea& area) {
    if (LmvrDocWindow* frame = area.GetDocWindow()) frame->UpdateScrollBarPositions();
}

// Gives the tool selector one plain function per class; the result is null when memory runs out.
template <typename T>
CTool* make() {
    return new (std::nothrow) T;
}

}  // namespace

void CMagnifierTool::OnMouseDown(const DocEvent& event) {
    const UInt32 k = masked(event);
    // These are exact matches on the masked modifiers, so Option with Shift, for example, still
    // zooms out below. An adjusting press returns before CTool::OnMouseDown.
    if (k == kCommandKey || k == (kCommandKey | kOptionKey) ||
        (k == (kCommandKey | kShiftKey) && !is_pad(event))) {
        AdjustLayer(event);
        return;
    }
    CTool::OnMouseDown(event);
    mag_tool_hit(event, !(event.modifiers & kOptionKey));
}

void CMagnifierTool::OnTrackCursor(const DocEvent& event) {
    const UInt32 k = masked(event);
    if (k == kOptionKey) {
        CCursor::set_cursor(kZoomOutCursor);
    } else if ((k & kCommandKey) && !is_pad(event)) {
        TrackFloaterAdjuster(event);
    } else {
        CCursor::set_cursor(kZoomInCursor);
    }
}

void CDropperTool::OnMouseDown(const DocEvent& event) {
    if (modifier_class(event) == ModifierClass::kAdjust) {
        AdjustLayer(event);
        return;
    }
    CTool::OnMouseDown(event);
    if (tool_services().dropper_down) tool_services().dropper_down(event, multi_color_loading());
    // The press goes on until the release, the dropper sampling as the pointer moves.
    actionActive = true;
}

void CDropperTool::OnMouseUp(const DocEvent& event) {
    actionActive = false;
    CTool::OnMouseUp(event);
}

void CDropperTool::OnTrackCursor(const DocEvent& event) {
    if (modifier_class(event) == ModifierClass::kAdjust && !is_pad(event))
        TrackFloaterAdjuster(event);
    else
        CCursor::set_cursor(kDropperCursor);
}

void CHandTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    const UInt32 k = masked(event);
    // A zoom press does not return: the drag is set up after it as well.
    if (k == kCommandKey) mag_tool_hit(event, true);
    if (k == (kCommandKey | kOptionKey)) mag_tool_hit(event, false);
    if ((event.modifiers & kShiftKey) && event.canvas_ && event.canvas_->wrap_around &&
        edit_window_services().pattern_shift_down) {
        // A wrap-around pattern moves its contents instead of the view.
        edit_window_services().pattern_shift_down(event);
        // Leaving before dragging is set makes OnMouseMove ignore the moves that follow.
        actionActive = false;
        return;
    }
    hand_last = hand_start = event.winPoint;
    CCursor::set_cursor(kHandCursor);
    dragging = true;
    hand_down_ticks = TickCount();
    actionActive = true;
}

void CHandTool::OnMouseMove(const DocEvent& event) {
    if (!dragging || !event.area) return;
    Point p = event.globalPoint;
    // GlobalToLocal converts for the current port, so the event's window must be made current
    // first. The result can then be compared with hand_last, which is in window points.
    SetPortWindowPort(event.window);
    GlobalToLocal(&p);
    if (p.h == hand_last.h && p.v == hand_last.v) return;
    // The view moves by the last position less the new one: a pointer going from 100 to 105 gives
    // -5, and the picture follows the hand.
    event.area->move_window(hand_last.h - p.h, hand_last.v - p.v);
    hand_last = p;
    follow_scroll_bars(*event.area);
    if (is_pad(event)) update_canvas(*event.area);
}

void CHandTool::OnMouseUp(const DocEvent& event) {
    if (dragging && event.area) {
        // Cleared before the redraw is asked for, so that IsDrawAbortable answers true again.
        dragging = false;
        // A short click without movement centres the picture.
        if (std::abs(hand_start.h - hand_last.h) < 3 && std::abs(hand_start.v - hand_last.v) < 3 &&
            TickCount() - hand_down_ticks < 30)
            center_window(event.area);
        follow_scroll_bars(*event.area);
        event.area->Invalidate();
    }
    actionActive = false;
    CTool::OnMouseUp(event);
}

void CHandTool::UseTool(const DocEvent& event) {
    // The press, drag and release run here in one call, and the release gets the last event of the
    // drag rather than the press.
    OnMouseDown(event);
    const DocEvent last = track_tool_drag(*this, event);
    OnMouseUp(last);
    CCursor::set_cursor(-1);
    if (event.area) event.area->Invalidate();
}

void CHandTool::OnTrackCursor(const DocEvent& event) {
    const UInt32 k = masked(event);
    // The same two combinations zoom in OnMouseDown, so the cursor shows what a press would do.
    CCursor::set_cursor(k == kCommandKey ? kZoomInCursor
                        : k == (kCommandKey | kOptionKey) ? kZoomOutCursor
                                                          : kHandCursor);
}

void CRotateTool::OnMouseDown(const DocEvent& event) {
    CTool::OnMouseDown(event);
    rotate_page_hit(event);
}

void CRotateTool::OnTrackCursor(const DocEvent&) { CCursor::set_cursor(kRotateCursor); }

void register_view_tools() {
    CToolSelector::RegisterToolClass(29, make<CDropperTool>);
    CToolSelector::RegisterToolClass(31, make<CMagnifierTool>);
    CToolSelector::RegisterToolClass(32, make<CHandTool>);
    CToolSelector::RegisterToolClass(33, make<CRotateTool>);
    register_perspective_grid_tool();
}

}  // namespace Vexlo::Lumivar::Tools
