// The List Manager: a scrolling list of cells in a window, drawn as text, with a vertical
// scroll bar, selection by click (with double click) and by code. Cells are (h column, v row).
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

typedef Point Cell;

enum : UInt32 {
    lOnlyOne = 0x80,      // at most one selected cell
    lNoNilHilite = 0x02,  // empty cells are not highlighted
};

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
    std::vector<std::vector<std::string>> cells;  // [row][column]
    std::vector<std::vector<bool>> selected;
};
typedef ListRec* ListPtr;
typedef ListPtr* ListHandle;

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
void LSetCell(const void* data, short length, Cell cell, ListHandle list);
// Copies at most *length bytes; *length gets what was copied (-1 for a cell outside the list).
void LGetCell(void* data, short* length, Cell cell, ListHandle list);
void LSetSelect(Boolean select, Cell cell, ListHandle list);
// With next true, the first selected cell at or after *cell; else whether *cell is selected.
Boolean LGetSelect(Boolean next, Cell* cell, ListHandle list);
// Handles a click at `where` (local coordinates): selects the cell under it or scrolls; true
// for the second click of a double click on the same cell.
Boolean LClick(Point where, EventModifiers modifiers, ListHandle list);
Cell LLastClick(ListHandle list);
void LScroll(short dCols, short dRows, ListHandle list);
// Scrolls the first selected cell into view.
void LAutoScroll(ListHandle list);
void LSetDrawingMode(Boolean drawIt, ListHandle list);
void LActivate(Boolean active, ListHandle list);
// Draws the cells in view (the region is not consulted: the whole list is drawn).
void LUpdate(RgnHandle region, ListHandle list);
void LDraw(Cell cell, ListHandle list);
// The number of rows.
short LRowCount(ListHandle list);
