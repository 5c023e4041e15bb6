// A tool of the toolbox: every press, drag, release, hover, key and redraw in a document
// reaches the current tool as one of these operations, each doing nothing unless a tool says
// otherwise.
#pragma once

#include "platform/core/MacTypes.h"

class DocEvent;
class LmvrEditArea;
typedef struct OpaqueWindowPtr* WindowRef;

namespace Vexlo::Lumivar::Tools {

// Modifier bits that tools compare exactly; Caps Lock is ignored.
constexpr UInt32 kToolModifierMask = 0x1B00;
constexpr UInt32 kCommandKey = 0x0100, kShiftKey = 0x0200, kOptionKey = 0x0800,
                 kControlKey = 0x1000;

// The modifier classes every tool reads the same way from an event's modifiers masked to
// command, shift, option and control (Caps Lock ignored): the layer adjuster's (command alone,
// with shift or with option), option alone (the dropper, or subtracting in the selection
// tools), shift alone (adding) and shift + option (the dropper of the selection tools).
enum class ModifierClass { kNone, kAdjust, kOption, kShift, kShiftOption };
ModifierClass modifier_class(UInt32 modifiers);
ModifierClass modifier_class(const DocEvent& event);
// Whether the event's edit area is the Brush Creator's preview pad.
bool is_preview_pad(const DocEvent& event);
// The selection tools' operation: from the property bar's mode m (2 - m: 0 new, 1 add, 2
// subtract), shift alone 1, option alone 2, the adjust class 4 (the layer adjuster) unless on a
// Brush Creator pad, shift + option 5 (the dropper).
short selection_operation(const DocEvent& event, short mode);

class CTool;
// The drag a press began: each move is handed to the tool's OnMouseMove until the button comes
// up or the drag is cancelled; the event at the last position is returned.
DocEvent track_tool_drag(CTool& tool, const DocEvent& press);

class CTool {
public:
    CTool() = default;
    virtual ~CTool() = default;
    CTool(const CTool&) = delete;
    CTool& operator=(const CTool&) = delete;

    virtual void OnMouseDown(const DocEvent&);
    virtual void OnMouseMove(const DocEvent&) {}
    virtual void OnMouseUp(const DocEvent&);
    virtual void OnTrackCursor(const DocEvent&) {}
    virtual bool ChangePaletteState() { return true; }
    virtual void BeginTool(short previousId) { (void)previousId; }
    // Whether the tool must finish before a state change of this kind (a command number, 7777
    // for commands without one, 859 for changes that are no commands).
    virtual bool RequiresReset(unsigned int) const { return false; }
    virtual bool QueryEndTool() { return true; }
    virtual bool QuerySuspendTool(short enteredId) { (void)enteredId; return false; }
    virtual void EndTool(short nextId) { (void)nextId; }
    virtual void UseTool(const DocEvent&) {}
    virtual void EraseGhost(LmvrEditArea*, bool alsoInvalidate) { (void)alsoInvalidate; }
    virtual void DrawOverlay(LmvrEditArea*) {}
    virtual void RemoveOverlay(LmvrEditArea*) {}
    virtual void AbortAction() { actionActive = false; }
    virtual void StopAction() { actionActive = false; }
    virtual void ResetAction() {}
    virtual void Finalize() {}
    virtual void Restart() {}
    virtual void ResetTool() {}
    virtual bool OnEnterKey() { return false; }
    virtual bool OnEscapeKey() { return false; }
    virtual bool IsDrawAbortable() { return true; }
    virtual void OnKeyDown(const DocEvent&) {}
    virtual void OnKeyUp(const DocEvent&) {}
    virtual bool IsBrushingTool() { return false; }
    virtual bool IsSubstitutedBrushTool() { return false; }
    virtual void OnApply() {}
    virtual void OnCancel() {}

    bool IsActive() const { return actionActive; }
    // The layer adjuster's press and hover, the selection adjuster's hover.
    void AdjustLayer(const DocEvent& event);
    void TrackFloaterAdjuster(const DocEvent& event);
    void TrackPathAdjuster(const DocEvent& event);
    // The hover of the shape, text and path tools: the dropper's cursor with Option alone, else
    // the tool's own (the shape selection's and the layer's controls with Command).
    void TrackShapeHover(const DocEvent& event);
    // The selection adjuster's press without its hotspots, which the selection tools share: true
    // when it began a drag, whose moves and release PathDragMove and PathDragUp then take (each
    // true when the event was that drag's).
    bool AdjustPaths(const DocEvent& event);
    bool PathDragMove(const DocEvent& event);
    bool PathDragUp(const DocEvent& event);
    // Option alone starts the dropper and answers true.
    bool DropperDownIfOptionKey(const DocEvent& event);
    // Option 1, Command 2, Shift 3, Command + Option 4, Command + Shift 5, else 0.
    static int GetKeyModifier(const DocEvent& event);

    bool layerAdjust = false;
    bool pathPress = false;  // a press of the selection tool drags paths
    short toolId = 0;
    bool actionActive = false;
};

// The layer adjuster (2): a press completes inside the call unless it goes on as a drag.
class CFloaterAdjusterTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override { TrackFloaterAdjuster(event); }
};

// The selection adjuster (10).
class CPathAdjusterTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;

private:
    bool pathDrag = false;  // the press drags paths, not layers
};

// Shape selection, 16 and in object mode 34.
class CDirectSelectionTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

// What the tools call in the subsystems that own layers, selections, shapes, colours and the
// mouse-over tracker; installed at start-up, unset entries act as "nothing there".
struct ToolServices {
    // Mouse-over tracker mode (0 hide while dragging, 1 activate) and restoring hidden objects.
    void (*set_mouse_over_mode)(int mode) = nullptr;
    void (*restore_hidden_objects)() = nullptr;
    // A press on a selected layer's handle: true when one was hit (result set).
    bool (*floater_handles_proc)(DocEvent& event, long* result) = nullptr;
    // The handle under the pointer, or -1: layer handles by window point, paths by picture point.
    int (*rt_floater_hotspots)(const DocEvent& event) = nullptr;
    int (*rt_frisket_hotspots)(const DocEvent& event) = nullptr;
    void (*dropper_down)(const DocEvent& event, bool multiColour) = nullptr;
    // Whether the brush's dropper loads several colours into the brush instead of picking one.
    bool (*multi_color_loading)() = nullptr;
    long (*ptr_down)(const DocEvent& event, bool option, bool, bool) = nullptr;
    // A press that answered nonzero goes on: its drags and its release.
    void (*ptr_drag)(const DocEvent& event) = nullptr;
    void (*ptr_up)(const DocEvent& event) = nullptr;
    long (*frisket_pointer_down)(const DocEvent& event, bool) = nullptr;
    // A press that answered nonzero goes on: its drags and its release.
    void (*frisket_pointer_drag)(const DocEvent& event) = nullptr;
    void (*frisket_pointer_up)(const DocEvent& event) = nullptr;
    void (*do_selection_to_path)(LmvrEditArea* area) = nullptr;
    // The selected paths' hotspots shown or hidden (the selection adjuster comes or goes).
    void (*frisket_hotspots)(bool show) = nullptr;
    void (*shapes_object_down)(const DocEvent& event) = nullptr;
    void (*shapes_pointer_down)(const DocEvent& event) = nullptr;
    // The shape tools' drag outline: the one on screen erased and, unless erase_only, the one of
    // the kind over the rectangle (document pixels) drawn; and a new drag with none on screen.
    void (*shape_xor_marquee)(LmvrEditArea& area, WindowRef window, const Rect* rect, bool erase_only,
                              short kind) = nullptr;
    void (*shape_outline_forget)() = nullptr;
    // The pen's point shown in the Info section (document pixels).
    void (*info_point)(Point picturePixel) = nullptr;
    void (*set_floater_cursor_and_palettes)(const DocEvent& event) = nullptr;
    // Switches the current tool as the user would (tool and sub-tool selection).
    void (*new_mode)(short id) = nullptr;
    void (*update_underpainting_controls)() = nullptr;
};
void install_tool_services(const ToolServices* services);
const ToolServices& tool_services();
inline bool multi_color_loading() {
    return tool_services().multi_color_loading && tool_services().multi_color_loading();
}

}  // namespace Vexlo::Lumivar::Tools
