// The layer adjuster's eight handles on the selected reference layers, shapes and groups of
// shapes: the one under the pointer, drawn in exclusive-or over the current layer, and the drags
// a press on one starts (scale; with Command, rotate by a corner, skew by an edge). A reference
// layer's drag renders nearest while it goes and at the layer's quality on release, as one undo
// step that records "set_transform"; a shape's drag carries every selected shape, as one undo
// step recorded as the shape command of its kind.
#pragma once

#include "platform/core/MacTypes.h"

class DocEvent;
class LmvrEditArea;

namespace Vexlo::Lumivar::Tools {

// The handle code under the event's window point on a selected, shown, unlocked reference
// layer, shape or group of shapes of its document, or -1.
int floater_hotspot_at(const DocEvent& event);
// A press: true when it hit a handle, with result 1 (the drag goes on through the next two).
bool floater_handles_down(DocEvent& event, long* result);
// Each true when the event belongs to a handle drag.
bool floater_handles_drag(const DocEvent& event);
bool floater_handles_up(const DocEvent& event);
// Draws, or by drawing again erases, the current layer's handles.
void draw_floater_handles(LmvrEditArea& area);
// The squares of the current layer's handles drawn again (the tool changed to or from the layer
// adjuster).
void inval_floater_handles(LmvrEditArea& area);

}  // namespace Vexlo::Lumivar::Tools
