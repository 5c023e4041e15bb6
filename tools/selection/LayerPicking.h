// The layer adjuster's press as far as picking goes: a click on a layer object selects it (Shift
// flips it in or out of the selection); a press on nothing drags a rubber band, drawn in
// exclusive-or, that on release picks every object it touches.
#pragma once

#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

// 1 while a rubber band is being dragged (the release ends it), 0 when the press is done.
long layer_adjuster_down(const DocEvent& event, bool option, bool current_only, bool force_inside);
void floaters_rt_select_drag(const DocEvent& event);
void floaters_rt_select_up(const DocEvent& event);

// The rubber band: its 16.16 anchor and far point, whether it is on the screen, and how often
// it was drawn (erasing too).
struct RubberBandState {
    long anchor[2] = {0, 0};
    long point[2] = {0, 0};
    bool onscreen = false;
    bool toggle = false;
    bool active = false;
    int drawn = 0;
    Rect outline{0, 0, 0, 0};
};
const RubberBandState& rubber_band_state();

}  // namespace Vexlo::Lumivar::Tools
