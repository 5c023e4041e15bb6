// The selection paths on screen: the selected mark that the selection adjuster works on, walks
// over the selected paths, their exclusive-or outlines and the eight hotspots of their bounds,
// their screen area, picking at a point or within a rectangle, deleting and duplicating, and the
// switch between rendered paths (part of the mask) and selected ones.
//
// Drawing goes straight to the document's window in exclusive-or, so drawing twice erases.
// Main thread only: the hotspot, pick and rubber-band state is process-wide.
#pragma once

#include "editing/selection/Frisket.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
class cruiser;

// The selection adjuster's tool number.
constexpr short kPathAdjusterTool = 10;

// A visitor of the selected-path walk: a path returned in place of the one visited takes over
// its selected mark.
typedef frisket* (*frisket_trav_proc)(frisket* f);
// The list last to first; without all only selected paths (open groups are entered); a closed
// group visited goes whole when whole_groups, else every member of it counts as selected.
void trav_q(queue* paths, frisket_trav_proc visitor, bool all, bool whole_groups);
// trav_q over the current document's paths, selected only.
void trav_ss(frisket_trav_proc visitor, bool whole_groups);
// The selected paths' screen area is drawn again.
void invalidate_friskets();

// Hotspots: 5 x 5 inverted squares at the corners and edge middles of each selected path.
extern bool frisket_hotspots_shown;
void set_frisket_hotspot_display(canvas* c, bool show);
void toggle_frisket_hotspot_display(canvas* c);
// Before the paths change on screen: hides the hotspots when the selection adjuster shows them,
// answering whether it did; after: shows them again when it did.
bool hide_frisket_hotspots(canvas* c);
void restore_frisket_hotspots(canvas* c, bool hidden);
// The current document's window: used by hilite_frisket during one toggle.
void hilite_frisket(canvas* c, const frisket* f);
void hilite_point(canvas* c, const long* point);
void draw_hotspot(canvas* c, Point p);
// The window points of the eight hotspots, in drawing order.
void frisket_hotspot_points(const Bounds& b, long out[8][2]);

// The path's window rectangle with room for its hotspots; true when there is nothing to show.
bool frisket_screen_rect(canvas* c, frisket* f, Rect* out);
void inval_frisket(frisket* f);
frisket* xinval_frisket(frisket* f);
// The top-level paths that are not rendered are drawn again (a tool change).
void inval_unrendered_friskets(picture* p);

// Selection.
frisket* addfrisket(frisket* f);
frisket* rem_frisket_from_set(frisket* f);
extern bool pick_shift;
// Toggles under pick_shift, else selects.
frisket* selfrisket(frisket* f);
// A pick begins; without shift every path is deselected first.
void pickstart(canvas* c, bool shift);
void deselect_all_friskets();
void select_all_friskets(canvas* c, picture* p);
// The outline within two screen pixels of the 16.16 point, else the path holding it; true when
// something was picked.
bool pick_frisket(canvas* c, const long* point);
// The first path, open groups entered, whose bounds and inside hold the point; selected tells
// whether it is selected.
frisket* rt_pick_frisket(canvas* c, const long* point, bool* selected);
// Every path whose bounds touch the 16.16 bounds; open groups hand on their members.
void pick_friskets_within(const Bounds& bounds);

// Deletion and duplication.
void kill_set(canvas* c);
void delete_null_groups(queue* paths);
void copy_selected_friskets(queue* paths);
// A copy, selected, put just before the path, which is deselected; null without memory.
frisket* clone_frisket(frisket* f);

// Selected paths become rendered ones.
void rerender_all_friskets(picture* p);
// Rendered paths become selected ones on a layer, or only lose the mark on a document.
void derender_all_friskets(picture* p);
// A raster layer without paths gets one covering it, rendered into its mask.
bool force_floating_frisket(canvas* c, cruiser* layer);

// Exclusive-or outlines.
void xor_frisket(canvas* c, frisket* f, long dx, long dy);
void xor_frisket_queue(canvas* c, queue* paths, long dx, long dy);
void xor_frisket_rect(canvas* c, const Rect* r, long dx, long dy);
// The oval selection's rubber band, r in picture pixels.
extern short xor_state;
extern Rect old_marquee;
void oval_xor_marquee(canvas* c, const Rect* r, bool erase_only);

// Whether any selected path (groups through their members) is rendered.
bool any_selected_rendered();
