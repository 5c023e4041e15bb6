/*
 * Turns presses, moves and keys into one selection outline whose state stays in the tool object
 * between events. With no outline open, a press goes to Start, which picks the action from the
 * modifiers, and Collect then follows the hand-drawn part. In mixed mode the outline stays open
 * afterwards: an exclusive-or band runs from the last point to the pointer and further presses add
 * edges. End finishes or abandons the outline and clears the state. The band is erased by drawing
 * it again, so its ends may move only after EraseBand.
 */
#include "tools/selection/LassoTool.h"

#include <new>

#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/shapes/QuickCurve.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

constexpr int kLassoCursor = 212, kAddCursor = 220, kSubtractCursor = 221, kDropperCursor = 204;
// Counts the erasing draws too, since both go through xor_line.
int g_lines = 0;

void cursor(int id) { CCursor::set_cursor(id); }

void refresh_clipboard_state() {
    if (selection_services().update_cut_copy_paste_state) selection_services().update_cut_copy_paste_state();
}

bool in_selection(const DocEvent& e) { return in_a_selection(e.canvas_, Point(e.docPoint), nullptr); }

}  // namespace

int xor_lines_drawn() { return g_lines; }

void xor_line(LmvrEditArea& area, const DocPoint& from, const DocPoint& to) {
    WindowRef window = area.GetWindow();
    if (!window) return;
    Point a = Point(from), b = Point(to), wa{0, 0}, wb{0, 0};
    area.picture_point_to_window_point(&a, &wa);
    area.picture_point_to_window_point(&b, &wb);
    // The caller's port comes back at the end, and the pen returns to normal first so that later
    // drawing in this window is not exclusive-or as well.
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    PenNormal();
    PenMode(patXor);
    MoveTo(wa.h, wa.v);
    LineTo(wb.h, wb.v);
    PenNormal();
    // Shown now: nothing else brings the window up to date while the outline is drawn.
    QDFlushPortBuffer(GetWindowPort(window), nullptr);
    SetPort(saved);
    ++g_lines;
}

short lasso_code(const DocEvent& event) {
    const short m = GetSelectionMode();
    // Held modifiers win over the property bar: mode 1 alone gives 3, but with option held it
    // gives 2.
    const short from_mode = m == 0 ? 2 : m == 1 ? 3 : 0;
    switch (modifier_class(event)) {
        case ModifierClass::kAdjust: return is_preview_pad(event) ? from_mode : short(4);
        case ModifierClass::kOption: return 2;
        case ModifierClass::kShift: return 3;
        case ModifierClass::kShiftOption: return 5;
        default: return from_mode;
    }
}

void CLassoTool::EraseBand() {
    // Equal ends mean that no band is on the screen; drawing then would leave a mark instead of
    // removing one.
    if (area && !(lineStart == lineEnd)) xor_line(*area, lineStart, lineEnd);
}

void CLassoTool::Start(const DocEvent& event) {
    // Codes 4 and 5 and a press inside the selection leave active false, so no outline opens and
    // Collect is not reached.
    switch (lasso_code(event)) {
        case 4:
            layerAdjust = true;
            AdjustLayer(event);
            return;
        case 5:
            if (tool_services().dropper_down) tool_services().dropper_down(event, false);
            actionActive = true;
            return;
        case 2:
            // Codes and styles are numbered differently: code 2 (subtract) is style 2, but code 3
            // (add) is style 1.
            style = 2;
            active = true;
            break;
        case 3:
            style = 1;
            active = true;
            break;
        default:
            if (in_selection(event)) {
                // A press inside the selection drags its path instead.
                actionActive = AdjustPaths(event);
                return;
            }
            style = 0;
            active = true;
            break;
    }
    area = event.area;
    start = event.docPoint;
    set_selstyle(short(style));
    // A refused start must leave no outline open, or the next press would be taken as a further
    // point of it.
    if (!quick_curve_down_start(event)) {
        active = false;
        area = nullptr;
        return;
    }
    actionActive = true;
    CTool::OnMouseDown(event);
    Collect(event);
}

void CLassoTool::Collect(const DocEvent& event) {
    if (!active || event.area != area) return;
    // Tells OnKeyUp that the collector is still running, so that letting go of option does not
    // finish the outline under it.
    collecting = true;
    lineStart = quick_curve_down_collect(event, mixed);
    collecting = false;
    // The collector followed the press to its release: the edit area has nothing more to track
    // before it hands the release on.
    actionActive = false;
    // End may have run while the collector was at work; the cleared ends must then stay as they
    // are.
    if (active) {
        lineEnd = lineStart;
        anchored = true;
    }
}

void CLassoTool::OnMouseDown(const DocEvent& event) {
    if (!active) {
        Start(event);
        return;
    }
    if (mixed) actionActive = true;
    if (event.docPoint == start) {
        End(&event);
        return;
    }
    // Ticks of the moment on both sides: an event's own time may come from another clock.
    const UInt32 now = TickCount();
    const long dx = event.winPoint.x - lastClick.x, dy = event.winPoint.y - lastClick.y;
    // The distance is compared squared, so the two clicks must lie less than 4 pixels apart: 3 by
    // 2 gives 13 and counts, 4 by 0 gives 16 and does not. A lastClickTime of 0 means there is no
    // click to compare with.
    if (event.area == area && lastClickTime && now - lastClickTime < GetDblTime() &&
        dx * dx + dy * dy < 16) {
        End(&event);
        return;
    }
    lastClickTime = now;
    lastClick = event.winPoint;
    if (event.area == area && area) {
        // The band goes with its old ends before lineEnd moves to the click.
        EraseBand();
        lineEnd = event.docPoint;
        // The straight edge stays on the screen until the outline is finished.
        if (!(lineStart == lineEnd)) xor_line(*area, lineStart, lineEnd);
        lineStart = event.docPoint;
    }
    Collect(event);
}

void CLassoTool::OnMouseUp(const DocEvent& event) {
    if (PathDragUp(event)) {
        actionActive = false;
        CTool::OnMouseUp(event);
        return;
    }
    lastClickTime = TickCount();
    // Without straight edges the release finishes the outline. With none open, End only refreshes
    // the clipboard state and clears actionActive.
    if (!mixed) {
        End(&event);
    } else {
        actionActive = false;
        if (active && event.area == area && !anchored) {
            lineStart = lineEnd = event.docPoint;
            anchored = true;
        }
    }
    CTool::OnMouseUp(event);
}

void CLassoTool::OnMouseMove(const DocEvent& event) {
    if (PathDragMove(event)) return;
    if (!active || event.area != area || !area) return;
    // Collect has already followed the button to its release, so a move that gets here with
    // straight edges off finishes the outline.
    if (!mixed) {
        End(&event);
        return;
    }
    if (!anchored) {
        lineStart = lineEnd = event.docPoint;
        anchored = true;
    }
    EraseBand();
    lineEnd = event.docPoint;
    if (!(lineStart == lineEnd)) xor_line(*area, lineStart, lineEnd);
}

void CLassoTool::OnKeyDown(const DocEvent& event) {
    if (active && (event.modifiers & kOptionKey)) SetMixedMode(true);
}

void CLassoTool::OnKeyUp(const DocEvent& event) {
    if (!active || (event.modifiers & kOptionKey) || !mixed) return;
    SetMixedMode(false);
    // During collection only the mode changes; OnMouseUp then finds mixed off and finishes the
    // outline.
    if (!collecting) End(&event);
}

void CLassoTool::End(const DocEvent* event) {
    // An event from another edit area leaves the outline open.
    if (active && (!event || event->area == area)) {
        EraseBand();
        if (event)
            quick_curve_down_finalize(*event, mixed);
        else
            quick_curve_down_cancel();
        active = false;
        area = nullptr;
        start = lineStart = lineEnd = DocPoint();
        anchored = false;
        style = 0;
        lastClickTime = 0;
        lastClick = WinPoint();
        // A virtual call: the polygon tool's override keeps straight edges on for its next
        // outline.
        SetMixedMode(false);
    }
    refresh_clipboard_state();
    actionActive = false;
}

void CLassoTool::OnTrackCursor(const DocEvent& event) {
    // An open outline keeps the cursor of the style chosen at its press, whatever modifiers are
    // held now.
    if (active) {
        cursor(style == 2 ? kSubtractCursor : style == 1 ? kAddCursor : kLassoCursor);
        return;
    }
    if (tool_services().frisket_hotspots) tool_services().frisket_hotspots(false);
    switch (lasso_code(event)) {
        case 2: cursor(kSubtractCursor); break;
        case 3: cursor(kAddCursor); break;
        case 4:
            layerAdjust = true;
            TrackFloaterAdjuster(event);
            break;
        case 5: cursor(kDropperCursor); break;
        default:
            if (in_selection(event))
                TrackPathAdjuster(event);
            else
                cursor(kLassoCursor);
            break;
    }
}

void register_lasso_tools() {
    CToolSelector::RegisterToolClass(kLassoTool, [] { return static_cast<CTool*>(new (std::nothrow) CLassoTool); });
    CToolSelector::RegisterToolClass(kPolygonTool, [] {
        return static_cast<CTool*>(new (std::nothrow) CPolygonSelectionTool);
    });
}

}  // namespace Vexlo::Lumivar::Tools
