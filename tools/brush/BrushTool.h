// The brush tool (tool 1): a press, drag and release in a document window become a brush stroke.
// It checks that the brush may paint on the current layer, reads the pen samples through the
// point spooler, turns them into picture points, smooths them, keeps a Shift-press stroke on an
// octant, adds in-between points along a cubic through the last four, and queues every point
// in the draw point processor, which hands it on to stroke drawing.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "tools/selector/Tool.h"

class cruiser;
class picture;

namespace Vexlo::Lumivar::Tools {

class CBrushTool : public CTool {
public:
    ~CBrushTool() override;
    void OnMouseDown(const DocEvent& event) override;
    void OnMouseMove(const DocEvent& event) override;
    void OnMouseUp(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
    void BeginTool(short previousId) override;
    void EndTool(short nextId) override;
    void AbortAction() override;
    void ResetAction() override;
    bool OnEnterKey() override;
    void DrawOverlay(LmvrEditArea* area) override;
    void EraseGhost(LmvrEditArea* area, bool alsoInvalidate) override;
    bool IsBrushingTool() override { return true; }
    // Whether two 16.16 picture points lie more than 10 window pixels apart in the event's
    // edit area.
    bool IsDistanceGreaterThanJitter(const DocEvent& event, const long* a, const long* b) const;

    // Starts a stroke; false when none is tracked.
    bool track_down(const DocEvent& event);
    // Consumes the samples the spooler holds.
    void track_move(const DocEvent& event);
    void track_up(const DocEvent& event);
    // The straight-line style's press (false when it paints nothing), drag and release.
    bool track_down_segmented(const DocEvent& event, picture* target);
    void track_move_segmented(const DocEvent& event);
    void track_up_segmented(const DocEvent& event, picture* target);

    bool liquidInkEraser = false;
};

// The class of a press or hover: 0 paint, 1 adjust the layer, 2 dropper, 3 resize the brush,
// 4 clone source, 5 clone destination.
int brush_press_class(const DocEvent& event, short toolId);

// Process-wide stroke state.
extern bool brush_tracking;
extern BrushSavePnt fifo[4];
extern BrushSavePnt* fifoptr;
extern SInt16 npoints;
extern SInt32 last_fx, last_fy;
extern bool stroke_any;
extern bool plugin_floater_locked;
extern bool brush_is_constrained;
extern long constrain_org[2];
extern bool bJitterDone;
extern bool constraint_angle_set;
extern double constraint_angle;

// Moves the enhanced ghost with the pen during a stroke: x and y global 16.16, the pen values
// 16.16 fractions. Nothing unless the enhanced ghost is preferred.
void updateBrushGhost(LmvrEditArea& area, SInt32 x, SInt32 y, SInt32 tilt, SInt32 bearing, SInt32 wheel,
                      SInt32 rotation);

void snap_fixed_to_nearest_octant(long* origin, long* point);
void snap_fixed_to_angle(long* origin, long* point, double angle);

// What the brush tool asks of subsystems above it, installed at start-up. Null entries: the
// brush counts as built, alerts are not shown, no dialog is offered (the press is refused), the
// cursor and the layers panel stay as they are.
struct BrushToolServices {
    // Builds the current brush when it must; non-zero refuses the press.
    short (*standard_build_test)(bool alerts) = nullptr;
    // A stop alert from its template (ALRT) or of the message list 1 by index.
    void (*stop_alrt)(short id) = nullptr;
    void (*stop_alert)(short index) = nullptr;
    // A caution alert of the message list 1 by index, with OK and Cancel: the item hit.
    short (*caution_alert)(short index) = nullptr;
    // The user picks a nozzle file for the image hose.
    void (*open_nozzle)() = nullptr;
    // The layer must become an image layer first; the stroke does not start either way.
    void (*commit_to_floater_dialog)(cruiser* layer) = nullptr;
    void (*brush_size_change)(const DocEvent& event) = nullptr;
    void (*set_painting_cursor)() = nullptr;
    void (*suspend_layer_updates)() = nullptr;
    void (*resume_layer_updates)() = nullptr;
    // The preferences' brush-ghost and enhanced-ghost switches (off when unset).
    bool (*brush_ghost_preferred)() = nullptr;
    bool (*enhanced_ghost_preferred)() = nullptr;
};
void install_brush_tool_services(const BrushToolServices* services);

}  // namespace Vexlo::Lumivar::Tools
