// The pen (tool 11): Bézier shapes drawn one anchor per click. A click appends an anchor whose
// handles lie on it, a drag pulls out mirrored handles; a click on the first point closes the
// shape, on the last point makes it a corner, on another open shape's end continues that
// shape. Deleting with one end point selected takes that point away ("delete_back"). Each click
// is one undo step and one "pen_point" token holding the press and the last point of the drag.
//
// And the cursor of the pen and quick-curve tools over the shapes. Main thread only.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tools/selector/Tool.h"
#include "window/document/DocEvent.h"

class canvas;
class ShapeDragSource;
struct GrafPort;

constexpr short kPenTool = 11;
constexpr short kPenPointToken = 189;  // undo kind of a click that starts a shape
constexpr short kPenPointUndo = 190;  // undo kind of a click on a shape that exists
constexpr short kDeleteBackToken = 192;

// The shape the pen extends during one click; null between clicks that start shapes.
extern shape* bezier_shape;

// One pen click at the picture point p1 (16.16), the drag from the source; the new point is
// p1 itself when playing back, else the window point converted with snapping. p2 gets the last
// point of the drag (p1 without one). Feedback goes to the port when there is one. False
// without a canvas or when no shape could be made.
bool do_pen_down(canvas* c, GrafPort* port, const BPoint& p1, Point window, ShapeDragSource& drag,
                 BPoint* p2, bool playing);
// The interactive click: with the command key it goes to the shape selection tool.
void shapes_pen_down(const DocEvent& event);

// Takes away the selected end point of an open shape (the whole layer when it was its only
// point), with undo and the "delete_back" token; false, nothing changed, unless exactly one
// end point of an open shape is selected.
bool delete_last_shapes_point(canvas* c);
// After a shape was deleted: the one selected image layer becomes the current layer, else none.
void redo_floating_picture_after_delete(canvas* c);

void rec_shape_dig(const BPoint& p1, const BPoint& p2);
bool proc_shape_dig(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_delete_back(short mode, session_channel* channel, token_header* header, char** text, bool alternate);

// Cursor numbers over the shapes.
enum : int {
    kPenCursor = 141, kQuickCurveEndCursor = 151, kPenCloseCursor = 152, kPenContinueCursor = 153,
    kQuickCurveCursor = 212,
};
// The cursor of the pen and quick-curve tools at the picture point: set, and its number given.
int set_shapes_cursor(canvas* c, const BPoint& p);

namespace Vexlo::Lumivar::Tools {

class CShapesPenTool : public CTool {
public:
    void OnMouseDown(const DocEvent& event) override;
    void OnTrackCursor(const DocEvent& event) override;
};

void register_pen_tool();

}  // namespace Vexlo::Lumivar::Tools
