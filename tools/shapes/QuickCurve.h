// The freehand capture the quick-curve and the lasso tools share: samples taken while the
// button is held are smoothed into the selection paths' entry path, and on release the thinned
// path is fitted with Bézier segments. The quick-curve tool (12) enters the fitted shape as a
// new layer (closed when the stroke ends near its start) or, begun on the one selected end of an
// open shape, extends that shape; the lasso and polygon tools make it their selection.
//
// And the Close command for open shapes. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class cruiser;
class shape;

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

constexpr short kQuickCurveTool = 12;
constexpr short kQuickCurveDataToken = 187, kQuickCurveCloseToken = 188;

// Records the stroke's fitted shape, packed, as "quick_curve_data"; played back it is entered
// or joined as the stroke's was.
void rec_quick_curve_data(shape* s);
bool proc_quick_curve_data(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// Closes every selected open shape of the current document with a straight segment from its
// last point to its first, each one undo step and one "quick_curve_close" token.
void quick_curve_close();
// With exactly one control point of the current document selected, the selection moves to the
// point before it, after it, or to its shape's first or last point, staying at the ends (Page
// Up, Page Down, Home and End under the shape selection tool); no undo step, no token.
void quick_curve_prev_point();
void quick_curve_next_point();
void quick_curve_start_point();
void quick_curve_end_point();
bool proc_quick_curve_close(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

class CShapesQuickCurveTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

void register_quick_curve_tool();

}  // namespace Vexlo::Lumivar::Tools
