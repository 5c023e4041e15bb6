// The selection adjuster's mouse (tool 10): a click picks selection paths (Shift flips one in or
// out of the selection), a drag on a path moves the selected paths (Option moves copies and
// leaves the sources), a drag on empty space picks the paths a rubber band touches, and a drag
// on one of the eight hotspots of a selected path scales the selected paths (Command: a corner
// rotates them, an edge middle skews them). Without paths a drag inside a pixel selection moves
// the selection. The other selection tools share the press without the hotspots.
//
// A drag runs from the press through the tool's moves to its release; one drag at a time.
#pragma once

#include "window/document/DocEvent.h"

class canvas;

namespace Vexlo::Lumivar::Tools {

// 1 when a drag began (its moves and its release follow), 0 when the press is done.
long frisket_pointer_down(const DocEvent& event, bool hotspots);
void frisket_pointer_drag(const DocEvent& event);
void frisket_pointer_up(const DocEvent& event);
// The hotspot (0 to 7) of a selected path under the 16.16 point, or -1.
short rt_frisket_hotspots(canvas* c, const long* point);
int frisket_hotspot_at(const DocEvent& event);

// The hotspots of the current document's selected paths shown or hidden.
void show_frisket_hotspots(bool show);

// The selected paths of the current document moved as one step that undoes, so that their
// combined bounds start at that left or top (16.16 pixels); false, changing nothing, for another
// document or with no path selected.
bool move_selected_paths_to(canvas* c, bool top, long value);
// Whether the current document has selected paths; moving them by (dx, dy) 16.16 pixels as one
// step that undoes (the arrow keys' nudge), kept within the picture's coordinates.
bool selected_paths_in(canvas* c);
bool move_selected_paths_by(canvas* c, long dx, long dy);

// What the drag in progress or the last one did, for looking at.
enum class PathDrag { kNone, kMove, kBand, kScale, kRotate, kSkew, kPixels };
struct PathAdjusterState {
    PathDrag drag = PathDrag::kNone;
    short hotspot = -1;
    bool changed = false;    // something moved or was reshaped
    bool onscreen = false;   // the feedback outline is drawn
    int outlines_drawn = 0;  // erasing too
    long total[2] = {0, 0};  // a move's 16.16 offset
    long factor[2] = {0x10000, 0x10000};
    long matrix[4] = {0x10000, 0, 0, 0x10000};
};
const PathAdjusterState& path_adjuster_state();

}  // namespace Vexlo::Lumivar::Tools
