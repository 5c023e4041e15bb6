/*
 * Handles a press on selection paths wholly inside the call: the window point becomes a 16.16
 * picture point, Shift goes to pickstart and the point to pick_frisket. The result is 0 each time,
 * so no drag follows.
 */
#include "tools/selection/PathPicking.h"

#include "document/canvas/Canvas.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionState.h"
#include "tools/selector/Tool.h"
#include "window/document/EditArea.h"

namespace Vexlo::Lumivar::Tools {

long frisket_pointer_down(const DocEvent& e, bool) {
    canvas* c = e.canvas_;
    if (!c || !e.area) return 0;
    Point w = e.winPoint;
    long f[2];
    e.area->window_point_to_picture_fixed(&w, f);
    // Hidden before the pick and shown after it, so the hotspots follow the new choice.
    set_frisket_hotspot_display(c, false);
    pickstart(c, (e.modifiers & kShiftKey) != 0);
    pick_frisket(c, f);
    set_frisket_hotspot_display(c, true);
    if (selection_services().menu_update) selection_services().menu_update();
    return 0;
}

void show_frisket_hotspots(bool show) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->window) return;
    set_frisket_hotspot_display(c, show);
    // Paths that are only selected are drawn by the adjuster alone: their area changes look.
    inval_unrendered_friskets(c);
}

}  // namespace Vexlo::Lumivar::Tools
