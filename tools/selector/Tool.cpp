/*
 * Gives the tools their common press, drag and cursor behaviour and passes the real work to a
 * table of service hooks. A base press hides the floating windows and a base release brings them
 * back. In between, flags on the tool carry the drag: actionActive for a press that is still
 * running, pathPress or pathDrag for one that belongs to the selection paths, and layerAdjust for
 * Command held merely to borrow the layer adjuster. The direct selection tool keeps no such state,
 * because its press switches modes and may replace the tool object.
 */
#include "tools/selector/Tool.h"

#include "framework/objects/MouseOverTracker.h"
#include "platform/events/Events.h"
#include "platform/ui/MacWindows.h"
#include "document/canvas/Canvas.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

namespace {

// Any hook may be null, so the code here tests each one before calling it.
ToolServices g_services;

UInt32 masked(const DocEvent& e) { return e.modifiers & kToolModifierMask; }
void cursor(int id) { CCursor::set_cursor(id, false, nullptr); }
// Command alone or with exactly one of Option and Shift. With both, modifier_class falls through
// to kNone.
bool command_class(UInt32 k) {
    return k == kCommandKey || k == (kCommandKey | kOptionKey) || k == (kCommandKey | kShiftKey);
}
// Without a probe the answer is -1, which the callers read as no hotspot under the pointer.
int hotspot(int (*probe)(const DocEvent&), const DocEvent& e) { return probe ? probe(e) : -1; }

void switch_mode(short id) {
    // Hovering calls this over and over, so the tool is set only when it really changes.
    if (CToolSelector::CurrentTool() == id) return;
    if (g_services.new_mode)
        g_services.new_mode(id);
    else
        CToolSelector::Instance().SetNewTool(id);
}

// The end of a press: the floating windows come back.
void press_ended() {
    if (g_services.set_mouse_over_mode)
        g_services.set_mouse_over_mode(1);
    else
        Framework::MouseOverTracker::Instance().SetMode(
            Framework::MouseOverTracker::kActivateDeactivate);
    if (g_services.restore_hidden_objects)
        g_services.restore_hidden_objects();
    else
        Framework::MouseOverTracker::Instance().RestoreHiddenObjects();
}

}  // namespace

ModifierClass modifier_class(UInt32 modifiers) {
    const UInt32 k = modifiers & kToolModifierMask;
    if (command_class(k)) return ModifierClass::kAdjust;
    switch (k) {
        case kOptionKey: return ModifierClass::kOption;
        case kShiftKey: return ModifierClass::kShift;
        case kShiftKey | kOptionKey: return ModifierClass::kShiftOption;
        default: return ModifierClass::kNone;
    }
}

ModifierClass modifier_class(const DocEvent& event) { return modifier_class(event.modifiers); }

bool is_preview_pad(const DocEvent& event) { return event.canvas_ && event.canvas_->brush_lab_canvas; }

// Follows the mouse in a loop of its own until the button is up, the tracking is cancelled or it
// fails, and feeds each position to the tool's OnMouseMove. The event returned holds the last
// position handed to the tool; the one that comes with the release is not read into it.
DocEvent track_tool_drag(CTool& tool, const DocEvent& press) {
    DocEvent copy(press);
    GrafPtr port = press.window ? GetWindowPort(press.window) : nullptr;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = kMouseTrackingMouseUp;
        if (TrackMouseLocation(port, &where, &result) != noErr || result == kMouseTrackingMouseUp ||
            result == kMouseTrackingUserCancelled)
            break;
        // Without an edit area no position can be converted, so the loop just waits for the
        // release.
        if (!copy.area) continue;
        copy.SetFromWindowPoint(WinPoint(where), true);
        tool.OnMouseMove(copy);
    }
    return copy;
}

// Gives 0 replace, 1 add, 2 subtract, 3 path drag, 4 layer adjuster or 5 dropper. Without a
// deciding key the mode is turned round as 2 - mode: 2 gives 0, 1 gives 1, 0 gives 2 and -1 gives
// 3. On a preview pad the adjust keys count as no key.
short selection_operation(const DocEvent& event, short mode) {
    switch (modifier_class(event)) {
        case ModifierClass::kShift: return 1;
        case ModifierClass::kOption: return 2;
        case ModifierClass::kAdjust: return is_preview_pad(event) ? short(2 - mode) : short(4);
        case ModifierClass::kShiftOption: return 5;
        default: return short(2 - mode);
    }
}

void install_tool_services(const ToolServices* services) {
    // The table is copied, so the caller's own need not outlive the call; null clears all hooks.
    g_services = services ? *services : ToolServices{};
}
const ToolServices& tool_services() { return g_services; }

// While a tool drags in a document the floating framework windows it crosses hide; the release
// brings them back. Without hooks of its own the program's tracker is told.
void CTool::OnMouseDown(const DocEvent&) {
    if (g_services.set_mouse_over_mode)
        g_services.set_mouse_over_mode(0);
    else
        Framework::MouseOverTracker::Instance().SetMode(Framework::MouseOverTracker::kHide);
}

void CTool::OnMouseUp(const DocEvent&) { press_ended(); }

// Presses the path adjuster without hotspots. pathPress remembers whether a drag began, and
// PathDragMove and PathDragUp claim later events only while it is set.
bool CTool::AdjustPaths(const DocEvent& e) {
    pathPress = g_services.frisket_pointer_down && g_services.frisket_pointer_down(e, false) != 0;
    return pathPress;
}

bool CTool::PathDragMove(const DocEvent& e) {
    if (!pathPress) return false;
    if (g_services.frisket_pointer_drag) g_services.frisket_pointer_drag(e);
    return true;
}

bool CTool::PathDragUp(const DocEvent& e) {
    if (!pathPress) return false;
    // Cleared before the hook runs, so one press gives the hook one release.
    pathPress = false;
    if (g_services.frisket_pointer_up) g_services.frisket_pointer_up(e);
    return true;
}

// Compares the whole masked set, so a combination not listed, such as Shift with Option, gives 0.
int CTool::GetKeyModifier(const DocEvent& e) {
    switch (masked(e)) {
        case kOptionKey: return 1;
        case kCommandKey: return 2;
        case kShiftKey: return 3;
        case kCommandKey | kOptionKey: return 4;
        case kCommandKey | kShiftKey: return 5;
        default: return 0;
    }
}

bool CTool::DropperDownIfOptionKey(const DocEvent& e) {
    if (masked(e) != kOptionKey) return false;
    if (g_services.dropper_down) g_services.dropper_down(e, false);
    actionActive = true;
    return true;
}

void CTool::AdjustLayer(const DocEvent& event) {
    DocEvent copy(event);
    long result = 0;
    // The handles get the first claim and see the modifiers untouched, with Command still in them.
    if (g_services.floater_handles_proc && g_services.floater_handles_proc(copy, &result)) {
        actionActive = result != 0;
        return;
    }
    // Set again because the handles hook may have written to it; with no ptr_down hook the press
    // then counts as active.
    result = 1;
    if (layerAdjust && command_class(masked(copy))) {
        // Command served only as the switch to the adjuster.
        layerAdjust = false;
        // Command + Option thus goes on as plain Option, which makes the second argument of
        // ptr_down true, and Command + Shift as plain Shift.
        copy.modifiers &= ~kCommandKey;
    }
    const UInt32 k = masked(copy);
    if (k == (kShiftKey | kOptionKey)) {
        if (g_services.dropper_down) g_services.dropper_down(copy, false);
        actionActive = true;
        return;
    }
    // All three keys together are dropped, so this goes on as a press without modifiers.
    if (k == (kShiftKey | kOptionKey | kControlKey)) copy.modifiers &= ~kToolModifierMask;
    if (g_services.ptr_down)
        result = g_services.ptr_down(copy, (copy.modifiers & kOptionKey) != 0, false, false);
    actionActive = result != 0;
}

void CTool::TrackFloaterAdjuster(const DocEvent& e) {
    // These differ from the handle cursors in TrackPathAdjuster at indices 0, 2, 4 and 6, so the
    // two tables cannot be shared.
    static const int kHandle[8] = {120, 118, 117, 119, 116, 118, 121, 119};
    static const int kSkew[8] = {217, 123, 217, 122, 217, 123, 217, 122};
    const int h = hotspot(g_services.rt_floater_hotspots, e);
    const UInt32 k = masked(e);
    if (h >= 0) {
        // With layerAdjust set, Command only led here from another tool, so the handle's plain
        // cursor is shown and not the skew one.
        if ((e.modifiers & kCommandKey) && !layerAdjust) {
            if (h < 8) cursor(kSkew[h]);
            return;
        }
        if (h < 8) cursor(kHandle[h]);
        layerAdjust = false;
        return;
    }
    if (layerAdjust) {
        cursor(k == (kCommandKey | kOptionKey) ? 402 : 224);
        layerAdjust = false;
        return;
    }
    cursor(k == (kShiftKey | kOptionKey) ? 204 : k == kOptionKey ? 402 : 224);
}

void CTool::TrackShapeHover(const DocEvent& e) {
    if (masked(e) == kOptionKey)
        cursor(204);
    else if (g_services.set_floater_cursor_and_palettes)
        g_services.set_floater_cursor_and_palettes(e);
}

void CTool::TrackPathAdjuster(const DocEvent& e) {
    static const int kHandle[8] = {117, 118, 120, 119, 121, 118, 116, 119};
    static const int kSkew[8] = {217, 123, 217, 122, 217, 123, 217, 122};
    const int h = hotspot(g_services.rt_frisket_hotspots, e);
    if (h >= 0) {
        if (h < 8) cursor((e.modifiers & kCommandKey) ? kSkew[h] : kHandle[h]);
        return;
    }
    // Option counts here even with other keys down, while Shift must be alone. For tools other
    // than 6, Shift leaves the cursor as it is.
    if (e.modifiers & kOptionKey) {
        cursor(toolId == 6 ? 221 : 405);
    } else if (masked(e) == kShiftKey) {
        if (toolId == 6) cursor(220);
    } else {
        cursor(216);
    }
}

void CFloaterAdjusterTool::OnMouseDown(const DocEvent& e) {
    CTool::OnMouseDown(e);
    AdjustLayer(e);
    // A press that is already done, or has no release hook, is ended here: OnMouseUp returns early
    // when actionActive is false and would not bring the floating windows back.
    if (!actionActive || !g_services.ptr_up) {
        actionActive = false;
        CTool::OnMouseUp(e);
    }
}

void CFloaterAdjusterTool::OnMouseMove(const DocEvent& e) {
    if (actionActive && g_services.ptr_drag) g_services.ptr_drag(e);
}

void CFloaterAdjusterTool::OnMouseUp(const DocEvent& e) {
    if (!actionActive) return;
    if (g_services.ptr_up) g_services.ptr_up(e);
    actionActive = false;
    CTool::OnMouseUp(e);
}

void CPathAdjusterTool::OnMouseDown(const DocEvent& e) {
    CTool::OnMouseDown(e);
    pathDrag = false;
    // Command on a hotspot stays with the paths, where it rotates or skews them; only away from
    // the hotspots does it borrow the layer adjuster.
    if (command_class(masked(e)) && hotspot(g_services.rt_frisket_hotspots, e) < 0) {
        layerAdjust = true;
        AdjustLayer(e);
    } else if (g_services.frisket_pointer_down && g_services.frisket_pointer_down(e, true)) {
        actionActive = true;
        pathDrag = true;
    }
}

void CPathAdjusterTool::OnMouseMove(const DocEvent& e) {
    if (!actionActive) return;
    // pathDrag sends the moves and the release to the adjuster that took the press.
    if (!pathDrag) {
        if (g_services.ptr_drag) g_services.ptr_drag(e);
    } else if (g_services.frisket_pointer_drag) {
        g_services.frisket_pointer_drag(e);
    }
}

void CPathAdjusterTool::OnMouseUp(const DocEvent& e) {
    if (!actionActive) return;
    if (!pathDrag) {
        if (g_services.ptr_up) g_services.ptr_up(e);
    } else if (g_services.frisket_pointer_up) {
        g_services.frisket_pointer_up(e);
    }
    actionActive = pathDrag = false;
    CTool::OnMouseUp(e);
}

void CPathAdjusterTool::OnTrackCursor(const DocEvent& e) {
    // The same test as in OnMouseDown, so cursor and press agree on which adjuster is meant.
    if (command_class(masked(e)) && hotspot(g_services.rt_frisket_hotspots, e) < 0) {
        layerAdjust = true;
        TrackFloaterAdjuster(e);
    } else {
        TrackPathAdjuster(e);
    }
}

void CPathAdjusterTool::BeginTool(short) {
    // Runs before the hotspots are switched on, so they are shown for the paths as they are after
    // this step.
    if (LmvrEditArea* area = LmvrEditArea::GetCurrent())
        if (g_services.do_selection_to_path) g_services.do_selection_to_path(area);
    if (g_services.frisket_hotspots) g_services.frisket_hotspots(true);
}

void CPathAdjusterTool::EndTool(short) {
    if (g_services.frisket_hotspots) g_services.frisket_hotspots(false);
}

// Exactly Command picks mode 34, and anything else mode 16. After switch_mode only the event,
// locals and the service table may be used, as a member access could touch a deleted object.
void CDirectSelectionTool::OnMouseDown(const DocEvent& e) {
    CTool::OnMouseDown(e);
    // Switching modes replaces this object: work through the services only afterwards.
    const bool object_mode = masked(e) == kCommandKey;
    switch_mode(object_mode ? 34 : 16);
    if (object_mode) {
        if (g_services.shapes_object_down) g_services.shapes_object_down(e);
    } else if (g_services.shapes_pointer_down) {
        g_services.shapes_pointer_down(e);
    }
    // The press was followed to its release, which the tool gets no event of; this object may
    // have been replaced meanwhile.
    if (g_services.shapes_pointer_down || g_services.shapes_object_down) press_ended();
}

void CDirectSelectionTool::OnTrackCursor(const DocEvent& e) {
    DocEvent copy(e);
    if (masked(e) == kCommandKey) {
        // Command has done its work by choosing the mode, so the cursor hook gets the hover
        // without modifiers.
        copy.modifiers &= ~kToolModifierMask;
        switch_mode(34);
    } else {
        switch_mode(16);
    }
    if (masked(copy) == kOptionKey)
        cursor(204);
    else if (g_services.set_floater_cursor_and_palettes)
        g_services.set_floater_cursor_and_palettes(copy);
}

}  // namespace Vexlo::Lumivar::Tools
