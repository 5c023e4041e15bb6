// The List Manager: a scrolling list of cells in a window, each cell bytes of data, drawn as
// text or by the list's definition procedure, in one or more columns, with a vertical scroll
// bar, selection by click (with double click, Shift and Command by the selection flags) and by
// code. Cells are (h column, v row).
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

typedef Point Cell;

enum : UInt32 {
    lOnlyOne = 0x80,      // at most one selected cell
    lExtendDrag = 0x40,   // a drag extends without Shift
    lNoDisjoint = 0x20,   // a Command click does not keep the other cells
    lNoExtend = 0x10,     // Shift does not extend from the last click
    lNoRect = 0x08,       // Shift extends along the rows rather than as a rectangle
    lUseSense = 0x04,     // Shift sets the range to the clicked cell's new state
    lNoNilHilite = 0x02,  // empty cells are not highlighted
};

struct ListRec;
typedef ListRec* ListPtr;
typedef ListPtr* ListHandle;

// The messages of a list definition procedure.
enum : short { lInitMsg = 0, lDrawMsg = 1, lHiliteMsg = 2, lCloseMsg = 3 };
// Draws (lDrawMsg) or highlights (lHiliteMsg) the cell in its rectangle, in the list's port,
// from its data; lInitMsg and lCloseMsg come once each.
typedef void (*ListDefProcPtr)(short message, Boolean selected, Rect* cellRect, Cell cell,
                               const void* data, short dataLength, ListHandle list);
// The procedure a list made with procID uses; 0 (the text one) cannot be replaced.
void LInstallDefinition(short procID, ListDefProcPtr proc);

struct ListRec {
    Rect rView{0, 0, 0, 0};  // the cells' area, without the scroll bar
    WindowRef port = nullptr;
    Point cellSize{16, 0};  // v the height, h the width
    Rect dataBounds{0, 0, 0, 0};
    Rect visible{0, 0, 0, 0};  // the rows and columns in view
    ControlRef vScroll = nullptr;
    UInt32 selFlags = lOnlyOne;
    bool active = true;
    bool drawing = true;
    Cell lastClick{-1, -1};
    UInt32 lastClickTicks = 0;
    Cell anchor{-1, -1};  // where a Shift click extends from
    ListDefProcPtr definition = nullptr;
    ListHandle self = nullptr;
    long refCon = 0;
    std::vector<std::vector<std::string>> cells;  // [row][column]
    std::vector<std::vector<bool>> selected;
};

// A list over `view` (the scroll bar goes beside it, inside the window) with the columns and
// rows of dataBounds; null when memory runs out.
ListHandle LNew(const Rect* view, const Rect* dataBounds, Point cellSize, short procID,
                WindowRef window, Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz,
                Boolean scrollVert);
void LDispose(ListHandle list);
// Adds count rows before rowNum (past the end: at the end); the first new row's number.
short LAddRow(short count, short rowNum, ListHandle list);
// Removes count rows from rowNum; count 0 removes every row.
void LDelRow(short count, short rowNum, ListHandle list);
// The same for columns; the cells' width stays.
short LAddColumn(short count, short colNum, ListHandle list);
void LDelColumn(short count, short colNum, ListHandle list);
void LSetCell(const void* data, short length, Cell cell, ListHandle list);
// Copies at most *length bytes; *length gets what was copied (-1 for a cell outside the list).
void LGetCell(void* data, short* length, Cell cell, ListHandle list);
// Appends bytes to the cell's data; empties it.
void LAddToCell(const void* data, short length, Cell cell, ListHandle list);
void LClrCell(Cell cell, ListHandle list);
// The cell's rectangle in the list's port, whether or not it is in view.
void LRect(Rect* cellRect, Cell cell, ListHandle list);
void LSetSelect(Boolean select, Cell cell, ListHandle list);
// With next true, the first selected cell at or after *cell; else whether *cell is selected.
Boolean LGetSelect(Boolean next, Cell* cell, ListHandle list);
// Handles a click at `where` (local coordinates): selects the cell under it (Shift extends from
// the last click, Command toggles the cell, as the selection flags allow) or scrolls; while the
// button stays down, a drag above or below the list scrolls it and selects on the way. True for
// the second click of a double click on the same cell.
Boolean LClick(Point where, EventModifiers modifiers, ListHandle list);
// One step of the drag that follows a click, the mouse at `where` (local): above or below the
// list it scrolls by a row and takes the cell at that edge; the cell under the mouse is then
// selected (extending from the click with Shift or lExtendDrag).
void LDragTo(Point where, EventModifiers modifiers, ListHandle list);
Cell LLastClick(ListHandle list);
void LScroll(short dCols, short dRows, ListHandle list);
// Scrolls the first selected cell into view.
void LAutoScroll(ListHandle list);
// Gives the cells' area the new width and height (its top-left stays); the scroll bar follows.
void LSize(short width, short height, ListHandle list);
void LSetDrawingMode(Boolean drawIt, ListHandle list);
void LActivate(Boolean active, ListHandle list);
// Draws the cells in view (the region is not consulted: the whole list is drawn).
void LUpdate(RgnHandle region, ListHandle list);
void LDraw(Cell cell, ListHandle list);
// The number of rows and columns.
short LRowCount(ListHandle list);
short LColumnCount(ListHandle list);
