// The slicer's edit tool: the gestures of the open slicer dialog's edit area (the document
// window) that add, move and remove grid lines and group and ungroup cells, with rubber-band
// feedback drawn by exclusive-or into the layer, and the display calls back into the dialog.
// Coordinates are layer pixels; every gesture runs First, Next while the button is held, End.
#pragma once

#include <cstdint>

#include "platform/core/MacTypes.h"
#include "plugins/builtin/ImageSlicer/SliceModel.h"

namespace ImageSlicer {

// What the tool shows through the open slicer dialog.
class SliceDisplay {
public:
    virtual ~SliceDisplay() = default;
    virtual void SetCurrentSlice(int16_t cell) = 0;
    virtual void UpdateSliceInfo() = 0;
    virtual void UpdateCoords(int16_t x, int16_t y) = 0;
    virtual void DrawZoomBox(int16_t x, int16_t y) = 0;
    virtual void UpdatePopup(bool force) = 0;
};
// The open slicer dialog, else none: the tool runs only while it is open.
extern SliceDisplay* gDialogImageSlicer;

// The tool's state between the calls of a gesture.
extern bool gPutRow, gPutCol;
extern int16_t gCurrentX, gCurrentY, gLastX, gLastY, gSelectedLine, gBoundMin, gBoundMax;
extern bool gUngroup;
extern int16_t gCurrentMaster, gCurrentBottomRight;

// A window point into the layer, clamped into it, in gCurrentX and gCurrentY.
void SetWithinFloater(Point window, int16_t* x, int16_t* y);
bool WindowPointToFloaterPoint(Point window, Point* document);
// Within 3 pixels of a line that may move (not an edge); sets the selected line and its place.
bool IsCloseEnoughToMove(int16_t x, int16_t y);

void AddFirstPoint(Point p);
void AddNextPoint(Point p);
void AddEnd();
void MoveFirstPoint(Point p);
void MoveNextPoint(Point p);
void MoveEnd();
void RemoveFirstPoint(Point p);
void RemoveNextPoint(Point p);
void RemoveEnd();
void SelectFirstPoint(Point p, bool ungroup);
void SelectNextPoint(Point p);
void SelectEnd();

// The rubber lines moved from the last place to the current one; '!MEM' draws nothing.
AIErr UpdateFloater(void* layer, const Rect& size);
void RedrawLines(void* layer, const Rect& size);

// The tools of the slicer dialog and the gesture a press starts.
enum : int16_t { kToolRows = 1, kToolColumns = 2, kToolCross = 3, kToolSelect = 4 };
enum : int16_t { kDragAdd = 1, kDragMove = 2, kDragRemove = 3, kDragGroup = 4, kDragUngroup = 5 };
// The gesture of a press with the tool and keys at the layer point (x, y).
int16_t ChooseDrag(int16_t tool, bool command, bool shift, int16_t x, int16_t y);
// The cursor the tool shows with those keys there, 15402 to 15410.
int16_t ToolCursor(int16_t tool, bool command, bool shift, int16_t x, int16_t y);
// The cursor resource shown; nothing when there is none.
void MySetCursor(int16_t id);
// The gesture's steps by its kind.
void StartDrag(int16_t drag, Point p);
void ContinueDrag(int16_t drag, Point p);
void EndDrag(int16_t drag);

}  // namespace ImageSlicer
