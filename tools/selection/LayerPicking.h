// The layer adjuster's press: a press inside the selection floats it first; a click on a layer
// object selects it (Shift flips it in or out of the selection) and a drag past five pixels
// moves the selected objects, redrawn as they go, as one undo step (Option drags copies, or,
// for a floating selection, leaves a copy of it in its layer); released over another document's
// window the objects are copied there. A double click on a shape goes to the shape selection
// tool. A press on nothing drags a rubber band, drawn in exclusive-or, that on release picks
// every object it touches.
#pragma once

#include "window/document/DocEvent.h"

class canvas;

namespace Vexlo::Lumivar::Tools {

// 1 while a rubber band is being dragged (the release ends it), 0 when the press is done.
long layer_adjuster_down(const DocEvent& event, bool option, bool current_only, bool force_inside);
void layer_adjuster_drag(const DocEvent& event);
void layer_adjuster_up(const DocEvent& event);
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

// The drag of objects in progress, or the last one.
struct LayerDragState {
    bool active = false, copied = false, motion = false;
    Point press_window{0, 0}, press_picture{0, 0};
    Rect press_bounds{0, 0, 0, 0};  // the current layer's, snapped to the guides as it moves
    short dx = 0, dy = 0;       // the offset shown
    Point moved_by{0, 0};       // the move made at the release (v = dy, h = dx)
    canvas* copied_to = nullptr;
    int redraws = 0;
    bool dragged_out = false;   // the current layer's picture was taken by another program
};
const LayerDragState& layer_drag_state();

}  // namespace Vexlo::Lumivar::Tools
