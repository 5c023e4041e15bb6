/*
 * Carries out the slicer's mouse tools on the grid in gInstanceData. ChooseDrag turns tool and
 * modifier keys into a kind of drag, and StartDrag, ContinueDrag and EndDrag pass each stage to
 * the add, move, remove or select functions. The stages share the globals below: the pointer is
 * converted to layer coordinates in gCurrentX and gCurrentY, with the previous position in gLastX
 * and gLastY. Feedback is drawn by exclusive-or, so repeating a mark erases it. The grid changes
 * when the drag ends, except for ungrouping, which happens at the press; refill then draws it
 * afresh.
 */
#include "plugins/builtin/ImageSlicer/EditTool.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/qd/Cursors.h"
#include "plugins/builtin/ImageSlicer/GridDrawing.h"

namespace ImageSlicer {

SliceDisplay* gDialogImageSlicer = nullptr;
// The directions the tool works in. Adding uses both when both are set; picking a line to move or
// remove looks at rows whenever gPutRow is set.
bool gPutRow = true, gPutCol = true;
// A last position of -1 means that no earlier mark needs erasing. gSelectedLine counts as a picked
// line only above 0. The bounds hold the range a moved line may take, along whichever axis is in
// use.
int16_t gCurrentX = 0, gCurrentY = 0, gLastX = -1, gLastY = -1, gSelectedLine = -1, gBoundMin = 0, gBoundMax = 0;
bool gUngroup = false;
// The cell where a selection started and the cell it has reached; the feedback rectangle spans the
// two.
int16_t gCurrentMaster = 0, gCurrentBottomRight = 0;

namespace {

// The buffer comes from RDmalloc, so it must go back through RDfree rather than delete.
struct buffer_free {
    void operator()(uint32_t* p) const { RDfree(p); }
};
using pixel_buffer = std::unique_ptr<uint32_t, buffer_free>;

// Dereferences gInstanceData without a test, so the instance must exist before this is called; the
// drag stages check ready() first.
InstanceData& grid() { return *gInstanceData; }
// The tool runs only inside the open dialog, over a grid.
bool ready() { return gInstanceData && gInstanceData->horizontalPoints && gDialogImageSlicer; }

PFloaterRect floater_rect(const Rect& r) { return PFloaterRect{r.top, r.left, r.bottom, r.right}; }

void redraw(const Rect* r) {
    if (!suites.floater || !suites.floater->Redraw) return;
    if (r) {
        const PFloaterRect f = floater_rect(*r);
        suites.floater->Redraw(grid().floater, &f);
    } else {
        suites.floater->Redraw(grid().floater, nullptr);
    }
}

// The whole grid drawn again, which also wipes every exclusive-or mark.
void refill(bool whole_layer) {
    FillFloater(grid(), grid().floater, grid().sizeRect);
    redraw(whole_layer ? nullptr : &grid().sizeRect);
}

void position(Point p) { SetWithinFloater(p, &gCurrentX, &gCurrentY); }

// The nearest movable line to the pointer in the tool's direction, with the range it may move in.
void pick_line() {
    InstanceData& d = grid();
    if (gPutRow) {
        gSelectedLine = d.GetClosestLine(gCurrentY, true, false);
        gLastY = d.GetHorizontalPoint(gSelectedLine);
        // Keeps the line two pixels clear of its neighbours: between lines at 100 and 200 it may
        // move from 102 to 198.
        gBoundMin = int16_t(d.GetHorizontalPoint(gSelectedLine - 1) + 2);
        gBoundMax = int16_t(d.GetHorizontalPoint(gSelectedLine + 1) - 2);
    } else {
        gSelectedLine = d.GetClosestLine(gCurrentX, false, false);
        gLastX = d.GetVerticalPoint(gSelectedLine);
        gBoundMin = int16_t(d.GetVerticalPoint(gSelectedLine - 1) + 2);
        gBoundMax = int16_t(d.GetVerticalPoint(gSelectedLine + 1) - 2);
    }
    // gLastX or gLastY now holds the line's own position, so this marks both the line and the
    // pointer. The mark on the line stays through the drag until refill.
    if (gSelectedLine > 0) {
        UpdateFloater(d.floater, d.sizeRect);
        RedrawLines(d.floater, d.sizeRect);
    }
}

// Being exclusive-or, a second call with the same cells removes the rectangle.
void select_rect(int16_t from, int16_t to) {
    Rect r{};
    grid().GetSliceIntRect(from, to, &r);
    DrawRectangle(grid(), r, kFeedbackMask);
}

}  // namespace

bool WindowPointToFloaterPoint(Point window, Point* document) {
    // The window coordinates are stored first, so the caller has a defined point even when the
    // conversion fails and false is returned.
    document->h = window.h;
    document->v = window.v;
    if (!suites.picture || !suites.picture->WindowPointToPicturePoint) return false;
    const ZVTPoint in{window.v, window.h};
    ZVTPoint out{0, 0};
    if (suites.picture->WindowPointToPicturePoint(grid().currentCanvas, &in, &out) != kNoErr) return false;
    document->h = out.h;
    document->v = out.v;
    return true;
}

void SetWithinFloater(Point window, int16_t* x, int16_t* y) {
    Point doc{0, 0};
    // The result is not tested: after a failed conversion the window coordinates are used as they
    // are, and the limits below still apply.
    WindowPointToFloaterPoint(window, &doc);
    const InstanceData& d = grid();
    int32_t px = int32_t(doc.h) - d.globalRect.left, py = int32_t(doc.v) - d.globalRect.top;
    // Right and bottom are exclusive, so in a rectangle from 0 to 100 a pointer at 130 gives 99.
    // Dragging outside the layer thus holds the mark at its edge.
    px = std::max<int32_t>(std::min<int32_t>(px, d.sizeRect.right - 1), d.sizeRect.left);
    py = std::min<int32_t>(std::max<int32_t>(py, d.sizeRect.top), d.sizeRect.bottom - 1);
    *x = int16_t(px);
    *y = int16_t(py);
}

// Not a pure test: it overwrites gSelectedLine and the last position along the tool's axis, even
// when ToolCursor merely wants a cursor.
bool IsCloseEnoughToMove(int16_t x, int16_t y) {
    const InstanceData& d = grid();
    if (gPutRow) {
        gSelectedLine = d.GetClosestLine(y, true, false);
        gLastY = d.GetHorizontalPoint(gSelectedLine);
        return std::abs(y - gLastY) <= 3 && gSelectedLine > 0 && gSelectedLine < d.NbRows();
    }
    gSelectedLine = d.GetClosestLine(x, false, false);
    gLastX = d.GetVerticalPoint(gSelectedLine);
    return std::abs(x - gLastX) <= 3 && gSelectedLine > 0 && gSelectedLine < d.NbCols();
}

// Erases the marks at the last position by drawing them again, then draws those at the current
// one. This works only if the last position is exactly where the previous marks were drawn. If the
// two are equal, the passes cancel and the existing mark stays.
AIErr UpdateFloater(void* layer, const Rect& s) {
    (void)layer;
    InstanceData& d = grid();
    const int16_t width = int16_t(s.right - s.left), height = int16_t(s.bottom - s.top);
    // One buffer serves rows and columns, so it is sized for the longer side, and for at least one
    // pixel when the rectangle is empty.
    pixel_buffer buffer(static_cast<uint32_t*>(RDmalloc(UInt32(std::max<int>({width, height, 1})) * 4u)));
    if (!buffer) return kOutOfMemoryErr;
    uint32_t* b = buffer.get();
    auto rows = [&](int16_t y) {
        PutRow(d, int16_t(s.top + y), s.left, width, b, kFeedbackMask);
        // Each mark is two pixels thick, the position and the one before it. The tests below leave
        // out position 0, whose second pixel would fall outside.
        PutRow(d, int16_t(s.top + y - 1), s.left, width, b, kFeedbackMask);
    };
    auto columns = [&](int16_t x) {
        PutCol(d, s.top, int16_t(s.left + x), height, b, kFeedbackMask);
        PutCol(d, s.top, int16_t(s.left + x - 1), height, b, kFeedbackMask);
    };
    if (gPutRow && gLastY > 0) rows(gLastY);
    if (gPutCol && gLastX > 0) columns(gLastX);
    if (gPutRow && gCurrentY > 0) rows(gCurrentY);
    if (gPutCol && gCurrentX > 0) columns(gCurrentX);
    return kNoErr;
}

void RedrawLines(void* layer, const Rect& s) {
    if (!suites.floater || !suites.floater->Redraw) return;
    auto strip = [&](int16_t top, int16_t left, int16_t bottom, int16_t right) {
        const PFloaterRect r{top, left, bottom, right};
        suites.floater->Redraw(layer, &r);
    };
    // From x - 1 up to but not including x + 1: exactly the two pixels UpdateFloater inverts.
    if (gPutCol)
        for (int16_t x : {gLastX, gCurrentX}) strip(s.top, int16_t(x - 1), s.bottom, int16_t(x + 1));
    if (gPutRow)
        for (int16_t y : {gLastY, gCurrentY}) strip(int16_t(y - 1), s.left, int16_t(y + 1), s.right);
}

void AddFirstPoint(Point p) {
    if (!ready()) return;
    // Forgets the previous drag's position, so that UpdateFloater draws the new mark without
    // trying to erase an old one.
    gLastX = gLastY = -1;
    position(p);
    UpdateFloater(grid().floater, grid().sizeRect);
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->DrawZoomBox(gCurrentX, gCurrentY);
}

void AddNextPoint(Point p) {
    if (!ready()) return;
    // Saved before position overwrites the current point; UpdateFloater needs the old one to erase
    // its mark.
    gLastX = gCurrentX;
    gLastY = gCurrentY;
    position(p);
    UpdateFloater(grid().floater, grid().sizeRect);
    RedrawLines(grid().floater, grid().sizeRect);
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->DrawZoomBox(gCurrentX, gCurrentY);
}

void AddEnd() {
    if (!ready()) return;
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    // A tool that puts lines in one direction passes 0 for the other, and the second UpdateCoords
    // below reports that 0 too.
    if (!gPutRow) gCurrentY = 0;
    if (!gPutCol) gCurrentX = 0;
    grid().AddPointInTheWeb(gCurrentX, gCurrentY);
    refill(false);
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->UpdatePopup(true);
}

void MoveFirstPoint(Point p) {
    if (!ready()) return;
    gLastX = gLastY = -1;
    position(p);
    pick_line();
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->DrawZoomBox(gCurrentX, gCurrentY);
}

void MoveNextPoint(Point p) {
    if (!ready()) return;
    gLastX = gCurrentX;
    gLastY = gCurrentY;
    position(p);
    if (gSelectedLine > 0) {
        // Only the coordinate along the tool's direction is limited. This comes before drawing, so
        // the mark shows the place MoveEnd will store and the next step erases it where it was
        // drawn.
        int16_t& v = gPutRow ? gCurrentY : gCurrentX;
        // The lower bound wins when the two cross.
        v = std::max(std::min(v, gBoundMax), gBoundMin);
        UpdateFloater(grid().floater, grid().sizeRect);
        RedrawLines(grid().floater, grid().sizeRect);
    }
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->DrawZoomBox(gCurrentX, gCurrentY);
}

void MoveEnd() {
    if (!ready() || gSelectedLine <= 0) return;
    if (gPutRow)
        grid().ChangeRowCoord(gSelectedLine, gCurrentY);
    else
        grid().ChangeColCoord(gSelectedLine, gCurrentX);
    refill(false);
    gDialogImageSlicer->UpdateSliceInfo();
}

void RemoveFirstPoint(Point p) {
    if (!ready()) return;
    gDialogImageSlicer->SetCurrentSlice(1);
    gLastX = gLastY = -1;
    position(p);
    pick_line();
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
}

// Moving the pointer changes nothing: the line picked at the press is the one RemoveEnd removes.
void RemoveNextPoint(Point) {}

void RemoveEnd() {
    if (!ready()) return;
    if (gSelectedLine > 0) {
        if (gPutRow)
            grid().RemoveRow(gSelectedLine);
        else
            grid().RemoveCol(gSelectedLine);
    }
    refill(false);
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->UpdateSliceInfo();
    gDialogImageSlicer->UpdatePopup(true);
}

void SelectFirstPoint(Point p, bool ungroup) {
    if (!ready()) return;
    // Remembered for the rest of the drag: SelectNextPoint and SelectEnd return at once when
    // ungrouping, since the work is finished here.
    gUngroup = ungroup;
    position(p);
    int16_t row = 0, column = 0;
    grid().GetSliceInfoByCoord(gCurrentX, gCurrentY, &gCurrentMaster, &row, &column);
    if (gUngroup) {
        const SliceData* cell = grid().GetSlice(gCurrentMaster);
        // A master of 0 means that the cell belongs to no group, so there is nothing to dissolve.
        if (cell && cell->master != 0) {
            grid().RemoveMasterInSlices(cell->master);
            refill(true);
        }
        gDialogImageSlicer->UpdatePopup(true);
        return;
    }
    gCurrentBottomRight = gCurrentMaster;
    select_rect(gCurrentMaster, gCurrentMaster);
    gDialogImageSlicer->SetCurrentSlice(gCurrentMaster);
    gDialogImageSlicer->UpdateSliceInfo();
}

void SelectNextPoint(Point p) {
    if (!ready() || gUngroup) return;
    gLastX = gCurrentX;
    gLastY = gCurrentY;
    position(p);
    if (gLastX == gCurrentX && gLastY == gCurrentY) return;
    int16_t cell = 0, row = 0, column = 0;
    grid().GetSliceInfoByCoord(gCurrentX, gCurrentY, &cell, &row, &column);
    if (cell == gCurrentBottomRight) return;
    // The first call erases the old rectangle and must use the old gCurrentBottomRight; the cell
    // is replaced only then, and the second call draws the new one.
    select_rect(gCurrentMaster, gCurrentBottomRight);
    gCurrentBottomRight = cell;
    select_rect(gCurrentMaster, gCurrentBottomRight);
}

void SelectEnd() {
    if (!ready() || gUngroup) return;
    // The drag ended in the cell where it began, so it selects instead of grouping; a cell inside
    // a group selects the group's master.
    if (gCurrentBottomRight == gCurrentMaster) {
        const SliceData* cell = grid().GetSlice(gCurrentMaster);
        if (cell && cell->master != 0) gCurrentMaster = cell->master;
        gDialogImageSlicer->SetCurrentSlice(gCurrentMaster);
        gDialogImageSlicer->UpdateSliceInfo();
        Rect r{};
        grid().GetSliceIntRect(gCurrentMaster, &r);
        DrawRectangle(grid(), r, kFeedbackMask);
    } else {
        select_rect(gCurrentMaster, gCurrentBottomRight);
        grid().GroupSlices(gCurrentMaster, gCurrentBottomRight);
    }
    refill(true);
    gDialogImageSlicer->UpdateCoords(gCurrentX, gCurrentY);
    gDialogImageSlicer->UpdatePopup(true);
}

// Command takes precedence over shift. The line test runs only with neither key held and takes its
// direction from gPutRow, not from tool, so the two must agree.
int16_t ChooseDrag(int16_t tool, bool command, bool shift, int16_t x, int16_t y) {
    switch (tool) {
        case kToolRows:
        case kToolColumns:
            if (command) return kDragRemove;
            if (shift) return kDragMove;
            return IsCloseEnoughToMove(x, y) ? kDragMove : kDragAdd;
        case kToolCross: return kDragAdd;
        default: return command || !shift ? kDragGroup : kDragUngroup;
    }
}

// Follows the same order of tests as ChooseDrag, so the cursor shows what a press would do; change
// the two together.
int16_t ToolCursor(int16_t tool, bool command, bool shift, int16_t x, int16_t y) {
    switch (tool) {
        case kToolRows: return command ? 15404 : shift || IsCloseEnoughToMove(x, y) ? 15405 : 15403;
        case kToolColumns: return command ? 15407 : shift || IsCloseEnoughToMove(x, y) ? 15408 : 15406;
        case kToolCross: return 15402;
        default: return !command && shift ? 15410 : 15409;
    }
}

void MySetCursor(int16_t id) {
    // If the cursor cannot be had, or its handle is empty, the present one stays.
    if (CursHandle c = GetCursor(id); c && *c) SetCursor(*c);
}

// The caller must pass the same drag value to ContinueDrag and EndDrag, even if the modifier keys
// change meanwhile, because the shared globals were set up for that kind.
void StartDrag(int16_t drag, Point p) {
    switch (drag) {
        case kDragAdd: AddFirstPoint(p); break;
        case kDragMove: MoveFirstPoint(p); break;
        case kDragRemove: RemoveFirstPoint(p); break;
        case kDragGroup: SelectFirstPoint(p, false); break;
        case kDragUngroup: SelectFirstPoint(p, true); break;
        default: break;
    }
}

void ContinueDrag(int16_t drag, Point p) {
    switch (drag) {
        case kDragAdd: AddNextPoint(p); break;
        case kDragMove: MoveNextPoint(p); break;
        case kDragRemove: RemoveNextPoint(p); break;
        case kDragGroup:
        case kDragUngroup: SelectNextPoint(p); break;
        default: break;
    }
}

void EndDrag(int16_t drag) {
    switch (drag) {
        case kDragAdd: AddEnd(); break;
        case kDragMove: MoveEnd(); break;
        case kDragRemove: RemoveEnd(); break;
        case kDragGroup:
        case kDragUngroup: SelectEnd(); break;
        default: break;
    }
}

}  // namespace ImageSlicer
