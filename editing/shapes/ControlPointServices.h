// Services over the control points of every shape of a document: the selected anchors found
// and visited, every point of a layer selected or deselected, a layer's selected mark taken
// from its points, and a shape redrawn with its handles.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

// What the last scan found: how many selected anchors (counting stops at 5) and the first four.
struct cp_scan_slot {
    shape* s;
    short index;
};
struct cp_scan_result {
    short count;
    cp_scan_slot slots[4];
};
extern cp_scan_result cp_scan;

// Adds the selected anchors of every shape of the group (subgroups and compound members too)
// to cp_scan, whose count the caller zeroes first. Without a current document it reports the
// fault and scans nothing.
void control_point_scan(cruiser_group* group);
void control_point_shape_scan(shape* s);

// Calls point(s, index) for every selected anchor in index order, with shape(s, true) before a
// shape's first and shape(s, false) after its last (shape may be null); compound members follow
// their parent.
typedef void (*cp_point_proc)(shape* s, short index);
typedef void (*cp_shape_proc)(shape* s, bool before);
void for_all_selected_cpts(cruiser_group* group, cp_point_proc point, cp_shape_proc shape_proc);
void for_all_selected_cpts_shape(shape* s, cp_point_proc point, cp_shape_proc shape_proc);

// Every anchor of a shape, or of every shape within a group, selected (segments not) or both
// deselected; each shape is redrawn with its handles. Other layers are left alone.
void select_all_control_points_in(cruiser* c);
void deselect_all_control_points_in(cruiser* c);

// Whether any anchor or segment of the shape (members included) or of the group's shapes is
// selected.
bool any_selected_cpts_in(const shape* s);
bool any_selected_cpts_in_group(const cruiser_group* g);

// A layer's selected mark from its points; *changed is raised when the mark changed. Always
// answers 0 (go on).
short cpss_proc(cruiser_group* group, cruiser* c, short, short, long, bool* changed);

// Marks the shape's rendering and thumbnails stale and redraws the window and the backing over
// its bounds joined with its handles.
void inval_shape_with_wings(shape* s);
