// The freehand capture the quick-curve and the lasso tools share: samples taken while the
// button is held go into the selection paths' entry path, and the finished path is made a
// shape that becomes the selection in the chosen style.
//
// Only what the lasso and polygon tools need is here yet: the path is closed with straight
// edges through its thinned points, not fitted with curves, and a stroke that is no selection
// makes nothing. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "window/document/DocEvent.h"

namespace Vexlo::Lumivar::Tools {

// How the finished outline meets the selection: 0 replaces it, 1 adds, 2 subtracts; other
// values are ignored. set_selstyle answers its argument.
short get_selstyle();
short set_selstyle(short style);

// A capture begun at the event's point; false when the entry path cannot be had.
bool quick_curve_down_start(const DocEvent& event);
// Follows the pointer until the button is up, taking samples that moved far enough (any that
// moved with straight on, those marked as straight edges); answers the last point taken.
DocPoint quick_curve_down_collect(const DocEvent& event, bool& straight);
// The outline made the selection (undo token 234 for the lasso, 345 for the polygon tool), or,
// with too few points, the selection dropped.
void quick_curve_down_finalize(const DocEvent& event, bool open_only);
void quick_curve_down_cancel();
// Points in the entry path, while a capture runs.
int quick_curve_point_count();

}  // namespace Vexlo::Lumivar::Tools
