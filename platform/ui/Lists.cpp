/*
 * Keeps a grid of byte strings with a selection, scrolls it by rows and draws it in a window. LNew
 * allocates the record behind a ListHandle and LDispose frees it; calls in between change the
 * record and redraw through draw_cell, for one cell or, by LUpdate, for the rows in view. cells
 * and selected are parallel tables that must keep the same shape, and dataBounds has to follow
 * their size. After a change of row count, view height or top row, sync_scroll brings visible and
 * the scroll bar into line. Mouse input runs from LClick and LDragTo through cell_at to select_at,
 * where selFlags shapes the selection.
 */
#include "platform/ui/Lists.h"

#include <algorithm>
#include <map>
#include <new>

#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"

namespace {

constexpr short kScrollBarWidth = 15;

ListRec* rec(ListHandle l) { return l ? *l : nullptr; }

// Shared by the whole program. LNew copies the procedure into the list, so later changes here
// leave existing lists as they are.
std::map<short, ListDefProcPtr>& definitions() {
    static std::map<short, ListDefProcPtr> procs;
    return procs;
}

// Rows are counted from the cells but columns from dataBounds, so a list with no rows still knows
// how wide a new row must be.
short rows(const ListRec& r) { return short(r.cells.size()); }
short columns(const ListRec& r) { return short(r.dataBounds.right - r.dataBounds.left); }
// Counts whole rows: a view 100 high with cells of 16 shows 6, and the last 4 pixels stay unused.
short rows_in_view(const ListRec& r) {
    const short h = short(r.rView.bottom - r.rView.top);
    return short(r.cellSize.v > 0 ? h / r.cellSize.v : 0);
}

bool inside(const ListRec& r, Cell c) {
    return c.v >= 0 && c.v < rows(r) && c.h >= 0 && c.h < columns(r);
}

// Expects visible.top to be in range already. visible.bottom is one past the last row in view and
// may lie beyond the data in a short list. With 20 rows and 6 in view the bar's maximum is 14.
void sync_scroll(ListRec& r) {
    const short top = r.visible.top;
    r.visible.bottom = short(top + rows_in_view(r));
    if (!r.vScroll) return;
    const short most = short(std::max(0, rows(r) - rows_in_view(r)));
    SetControl32BitMaximum(r.vScroll, most);
    SetControl32BitValue(r.vScroll, top);
}

// Only rows scroll; column 0 stays at the view's left edge. With row 3 on top, a view starting at
// 10 and cells 16 high, row 5 starts at 10 + 2 * 16 = 42.
Rect cell_rect(const ListRec& r, Cell c) {
    const short top = short(r.rView.top + (c.v - r.visible.top) * r.cellSize.v);
    const short left = short(r.rView.left + c.h * r.cellSize.h);
    return {top, left, short(top + r.cellSize.v), short(left + r.cellSize.h)};
}

// Does nothing while drawing is off, without a window or for a row out of view, so callers may use
// it after a change without testing. A row in view but past the data is just erased.
void draw_cell(ListRec& r, Cell c) {
    if (!r.drawing || !r.port || c.v < r.visible.top || c.v >= r.visible.bottom) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(r.port);
    Rect box = cell_rect(r, c);
    box.bottom = std::min(box.bottom, r.rView.bottom);
    box.right = std::min(box.right, r.rView.right);
    EraseRect(&box);
    if (inside(r, c) && r.definition) {
        const std::string& data = r.cells[size_t(c.v)][size_t(c.h)];
        // An inactive list hands its procedure no highlight, whereas the built-in drawing below
        // frames the selected cells.
        const bool lit = r.selected[size_t(c.v)][size_t(c.h)] && r.active;
        // The procedure is given the whole cell, even where the view cuts it off, so its layout
        // doesn't shift with the visible part.
        Rect full = cell_rect(r, c);
        // The procedure draws no further than the cell's part in view.
        RgnHandle clip = NewRgn();
        GetClip(clip);
        ClipRect(&box);
        r.definition(lDrawMsg, lit, &full, c, data.data(), short(std::min<size_t>(data.size(), 32767)),
                     r.self);
        SetClip(clip);
        DisposeRgn(clip);
    } else if (inside(r, c)) {
        const std::string& text = r.cells[size_t(c.v)][size_t(c.h)];
        Str255 s;
        // Only the drawn text is cut to 255 bytes, the most a Str255 holds; the cell keeps its
        // full data.
        s[0] = UInt8(std::min<size_t>(text.size(), 255));
        std::copy_n(text.data(), s[0], s + 1);
        MoveTo(short(box.left + 4), short(box.bottom - 4));
        DrawString(s);
        // lNoNilHilite affects just the look: an empty cell can still be selected and LGetSelect
        // still reports it.
        const bool lit = r.selected[size_t(c.v)][size_t(c.h)] &&
                         !(text.empty() && (r.selFlags & lNoNilHilite));
        if (lit && r.active) InvertRect(&box);
        if (lit && !r.active) FrameRect(&box);
    }
    SetPort(saved);
}

}  // namespace

// Number 0 stands for the built-in text drawing and can't be replaced; a null procedure removes an
// entry.
void LInstallDefinition(short procID, ListDefProcPtr proc) {
    if (procID == 0) return;
    if (proc) definitions()[procID] = proc;
    else definitions().erase(procID);
}

ListHandle LNew(const Rect* view, const Rect* data, Point cellSize, short procID, WindowRef window,
                Boolean drawIt, Boolean, Boolean, Boolean scrollVert) {
    if (!view || !data) return nullptr;
    auto* r = new (std::nothrow) ListRec;
    auto* h = new (std::nothrow) ListPtr(r);
    if (!r || !h) {
        delete r;
        delete h;
        return nullptr;
    }
    r->rView = *view;
    r->port = window;
    r->dataBounds = *data;
    // At least one column is forced before the default cell width is worked out, as that divides
    // by the column count: a view 200 wide with 3 columns gets cells 66 wide.
    if (r->dataBounds.right <= r->dataBounds.left) r->dataBounds.right = short(r->dataBounds.left + 1);
    r->cellSize = cellSize;
    if (r->cellSize.v <= 0) r->cellSize.v = 16;
    if (r->cellSize.h <= 0)
        r->cellSize.h = short((view->right - view->left) / columns(*r));
    r->drawing = drawIt;
    r->self = h;
    if (procID != 0) {
        const auto found = definitions().find(procID);
        if (found != definitions().end()) r->definition = found->second;
    }
    const short n = short(std::max<short>(0, short(data->bottom - data->top)));
    r->cells.assign(size_t(n), std::vector<std::string>(size_t(columns(*r))));
    r->selected.assign(size_t(n), std::vector<bool>(size_t(columns(*r)), false));
    if (scrollVert && window) {
        // The bar starts at the view's right edge and reaches one pixel past its top and bottom.
        // LSize repeats this geometry and LClick tests the same width, so the three must change
        // together.
        const Rect bar{short(view->top - 1), view->right, short(view->bottom + 1),
                       short(view->right + kScrollBarWidth + 1)};
        CreateScrollBarControl(window, &bar, 0, 0, 0, rows_in_view(*r), false, nullptr,
                               &r->vScroll);
    }
    sync_scroll(*r);
    // Sent last, when the record, cells and scroll bar are set up, so the procedure can use the
    // handle.
    if (r->definition) r->definition(lInitMsg, false, nullptr, Cell{0, 0}, nullptr, 0, h);
    return h;
}

void LDispose(ListHandle l) {
    if (!l) return;
    if (ListRec* r = *l) {
        // The procedure hears of the closing while the record still exists, so it can read the
        // list a last time.
        if (r->definition) r->definition(lCloseMsg, false, nullptr, Cell{0, 0}, nullptr, 0, l);
        DisposeControl(r->vScroll);
        delete r;
    }
    delete l;
}

short LAddRow(short count, short rowNum, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || count <= 0) return -1;
    // A row number out of range is pulled in: 99 in a list of 5 rows appends at 5, which is also
    // the result. No cell is drawn here, unlike in LDelRow.
    const short at = short(std::clamp<int>(rowNum, 0, rows(*r)));
    r->cells.insert(r->cells.begin() + at, size_t(count),
                    std::vector<std::string>(size_t(columns(*r))));
    r->selected.insert(r->selected.begin() + at, size_t(count),
                       std::vector<bool>(size_t(columns(*r)), false));
    r->dataBounds.bottom = short(r->dataBounds.top + rows(*r));
    sync_scroll(*r);
    return at;
}

void LDelRow(short count, short rowNum, ListHandle l) {
    ListRec* r = rec(l);
    if (!r) return;
    // A count of 0 means all rows, whatever rowNum says.
    if (count == 0) {
        r->cells.clear();
        r->selected.clear();
    } else if (rowNum >= 0 && rowNum < rows(*r)) {
        // The count is cut at the end: 5 rows from row 8 of 10 removes 2.
        const short n = short(std::min<int>(count, rows(*r) - rowNum));
        r->cells.erase(r->cells.begin() + rowNum, r->cells.begin() + rowNum + n);
        r->selected.erase(r->selected.begin() + rowNum, r->selected.begin() + rowNum + n);
    }
    r->dataBounds.bottom = short(r->dataBounds.top + rows(*r));
    // Keeps the view from hanging past the end: with 6 rows in view and row 14 on top, going from
    // 20 rows to 10 moves the top to 4.
    r->visible.top = short(std::clamp<int>(r->visible.top, 0, std::max(0, rows(*r) - rows_in_view(*r))));
    sync_scroll(*r);
    LUpdate(nullptr, l);
}

short LAddColumn(short count, short colNum, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || count <= 0) return -1;
    const short at = short(std::clamp<int>(colNum, 0, columns(*r)));
    // Holds the column count within a short. The cell width isn't recomputed, so added columns may
    // fall beyond the view's right edge.
    const short n = short(std::min<int>(count, 32767 - columns(*r)));
    for (auto& row : r->cells) row.insert(row.begin() + at, size_t(n), std::string());
    for (auto& row : r->selected) row.insert(row.begin() + at, size_t(n), false);
    r->dataBounds.right = short(r->dataBounds.right + n);
    LUpdate(nullptr, l);
    return at;
}

void LDelColumn(short count, short colNum, ListHandle l) {
    ListRec* r = rec(l);
    if (!r) return;
    // A count of 0 removes every column and ignores colNum; the rows stay, with no cells in them.
    const short first = count == 0 ? short(0) : colNum;
    if (first < 0 || first >= columns(*r)) return;
    const short n = count == 0 ? columns(*r) : short(std::min<int>(count, columns(*r) - first));
    for (auto& row : r->cells) row.erase(row.begin() + first, row.begin() + first + n);
    for (auto& row : r->selected) row.erase(row.begin() + first, row.begin() + first + n);
    r->dataBounds.right = short(r->dataBounds.right - n);
    // An anchor in a lost column is made invalid, so the next shift-click starts a new selection
    // instead of extending from a missing cell.
    if (r->anchor.h >= columns(*r)) r->anchor = Cell{-1, -1};
    LUpdate(nullptr, l);
}

short LColumnCount(ListHandle l) {
    ListRec* r = rec(l);
    return r ? columns(*r) : 0;
}

void LAddToCell(const void* data, short length, Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !inside(*r, c) || !data || length <= 0) return;
    std::string& cell = r->cells[size_t(c.v)][size_t(c.h)];
    // A cell keeps at most what a length can say.
    const size_t room = 32767 - std::min<size_t>(cell.size(), 32767);
    // A cell holding 32760 bytes takes 7 of 20 new ones; the rest is dropped without notice.
    cell.append(static_cast<const char*>(data), std::min(size_t(length), room));
    draw_cell(*r, c);
}

void LClrCell(Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !inside(*r, c)) return;
    r->cells[size_t(c.v)][size_t(c.h)].clear();
    draw_cell(*r, c);
}

// A cell scrolled out of view still gets its rectangle, which then lies outside the view; an empty
// one means there is no such cell.
void LRect(Rect* cellRect, Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!cellRect) return;
    *cellRect = r && inside(*r, c) ? cell_rect(*r, c) : Rect{0, 0, 0, 0};
}

void LSetCell(const void* data, short length, Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !inside(*r, c)) return;
    r->cells[size_t(c.v)][size_t(c.h)].assign(static_cast<const char*>(data),
                                              size_t(std::max<short>(length, 0)));
    draw_cell(*r, c);
}

void LGetCell(void* data, short* length, Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!length) return;
    // length comes in as the buffer's room and goes out as the bytes copied. -1 tells a missing
    // cell from an empty one, which gives 0.
    if (!r || !inside(*r, c)) {
        *length = -1;
        return;
    }
    const std::string& s = r->cells[size_t(c.v)][size_t(c.h)];
    *length = short(std::min<size_t>(s.size(), size_t(std::max<short>(*length, 0))));
    if (data) std::copy_n(s.data(), *length, static_cast<char*>(data));
}

void LSetSelect(Boolean select, Cell c, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !inside(*r, c)) return;
    // Deselecting needs no sweep, as it can't leave more cells selected than before.
    if (select && (r->selFlags & lOnlyOne)) {
        for (short v = 0; v < rows(*r); ++v)
            for (short h = 0; h < columns(*r); ++h)
                if (r->selected[size_t(v)][size_t(h)] && (v != c.v || h != c.h)) {
                    r->selected[size_t(v)][size_t(h)] = false;
                    draw_cell(*r, Cell{v, h});
                }
    }
    r->selected[size_t(c.v)][size_t(c.h)] = select;
    draw_cell(*r, c);
}

Boolean LGetSelect(Boolean next, Cell* c, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !c) return false;
    if (!next) return inside(*r, *c) && r->selected[size_t(c->v)][size_t(c->h)];
    // The search includes the cell passed in, so a caller walking the selection must step past
    // each hit. From row 2, column 3 it tries the rest of row 2, then row 3 from column 0. With no
    // hit, c keeps its value.
    for (short v = std::max<short>(c->v, 0); v < rows(*r); ++v)
        for (short h = v == c->v ? std::max<short>(c->h, 0) : 0; h < columns(*r); ++h)
            if (r->selected[size_t(v)][size_t(h)]) {
                *c = Cell{v, h};
                return true;
            }
    return false;
}

namespace {

// Skips cells already in the wanted state, which spares the repeated sweeps of a drag from
// redrawing them. The cell must be inside the list.
void set_one(ListRec& r, Cell c, bool on) {
    if (r.selected[size_t(c.v)][size_t(c.h)] == on) return;
    r.selected[size_t(c.v)][size_t(c.h)] = on;
    draw_cell(r, c);
}

void clear_all_but(ListRec& r, Cell keep) {
    for (short v = 0; v < rows(r); ++v)
        for (short h = 0; h < columns(r); ++h)
            if (v != keep.v || h != keep.h) set_one(r, Cell{v, h}, false);
}

// The cells from the anchor to c: a rectangle, or with lNoRect the run through the rows.
void set_range(ListRec& r, Cell from, Cell c, bool on) {
    // With 4 columns, going from row 1, column 2 to row 2, column 1 covers positions 6 to 9: the
    // last two cells of row 1 and the first two of row 2. The rectangle would be columns 1 and 2
    // of both rows.
    if (r.selFlags & lNoRect) {
        const long cols = columns(r);
        long a = from.v * cols + from.h, b = c.v * cols + c.h;
        if (a > b) std::swap(a, b);
        for (long i = a; i <= b; ++i) set_one(r, Cell{short(i / cols), short(i % cols)}, on);
        return;
    }
    for (short v = std::min(from.v, c.v); v <= std::max(from.v, c.v); ++v)
        for (short h = std::min(from.h, c.h); h <= std::max(from.h, c.h); ++h) set_one(r, Cell{v, h}, on);
}

// The selection a click or a drag onto c makes.
void select_at(ListRec& r, Cell c, EventModifiers modifiers, bool dragging) {
    if (r.selFlags & lOnlyOne) {
        clear_all_but(r, c);
        set_one(r, c, true);
        r.anchor = c;
        return;
    }
    const bool extend = (modifiers & shiftKey) || (dragging && (r.selFlags & lExtendDrag));
    if (extend && !(r.selFlags & lNoExtend) && inside(r, r.anchor)) {
        // With lUseSense the range takes the anchor's state, so extending from a deselected cell
        // deselects.
        const bool on = (r.selFlags & lUseSense) ? r.selected[size_t(r.anchor.v)][size_t(r.anchor.h)] : true;
        // A drag rebuilds its range from the anchor each time, so cells drop out when the mouse
        // comes back; a shift-click adds to what is selected. The anchor stays put in both.
        if (dragging) clear_all_but(r, r.anchor);
        set_range(r, r.anchor, c, on);
        return;
    }
    // A command-click toggles one cell and keeps the others unless lNoDisjoint is set. During a
    // drag the key has no effect here.
    if ((modifiers & cmdKey) && !dragging) {
        if (r.selFlags & lNoDisjoint) clear_all_but(r, c);
        set_one(r, c, !r.selected[size_t(c.v)][size_t(c.h)]);
        r.anchor = c;
        return;
    }
    if (dragging && inside(r, r.anchor)) {
        // A plain drag moves the one cell selected along.
        clear_all_but(r, c);
        set_one(r, c, true);
        return;
    }
    clear_all_but(r, c);
    set_one(r, c, true);
    r.anchor = c;
}

// The result may lie outside the data, so callers test it with inside or clamp it. With row 3 on
// top and cells 16 high, a point 40 below the view's top gives row 5. The width may be 0 when a
// narrow view is split among many columns, hence the lower limit of 1.
Cell cell_at(const ListRec& r, Point where) {
    const Rect& v = r.rView;
    return Cell{short(r.visible.top + (where.v - v.top) / r.cellSize.v),
                short((where.h - v.left) / std::max<short>(r.cellSize.h, 1))};
}

}  // namespace

Boolean LClick(Point where, EventModifiers modifiers, ListHandle l) {
    ListRec* r = rec(l);
    if (!r) return false;
    const Rect& v = r->rView;
    if (where.h >= v.right && where.h < v.right + kScrollBarWidth + 1 && where.v >= v.top &&
        where.v < v.bottom) {
        // The scroll bar: a page up in its upper half, down in its lower one.
        const short page = std::max<short>(1, short(rows_in_view(*r) - 1));
        LScroll(0, where.v < (v.top + v.bottom) / 2 ? short(-page) : page, l);
        return false;
    }
    if (where.h < v.left || where.h >= v.right || where.v < v.top || where.v >= v.bottom)
        return false;
    const Cell c = cell_at(*r, where);
    const UInt32 now = UInt32(TickCount());
    // Unsigned subtraction keeps the interval right when the tick count wraps. The click is
    // recorded before the inside test below, so one on blank space also comes between two clicks
    // on a cell.
    const bool twice = c.v == r->lastClick.v && c.h == r->lastClick.h &&
                       now - r->lastClickTicks <= GetDblTime() && !(modifiers & (shiftKey | cmdKey));
    r->lastClick = c;
    r->lastClickTicks = now;
    if (!inside(*r, c)) return false;
    select_at(*r, c, modifiers, false);
    // The drag that follows, while the button is held.
    GrafPtr saved;
    GetPort(&saved);
    // GetMouse answers in the current port's coordinates, so the list's window must be current
    // during the loop.
    if (r->port) SetPortWindowPort(r->port);
    Point last = where;
    UInt32 scrolled = now;
    while (StillDown()) {
        Point p;
        GetMouse(&p);
        const bool outside = p.v < v.top || p.v >= v.bottom;
        // Beyond the list it scrolls a row a tick; inside, only a move counts.
        if (outside ? UInt32(TickCount()) == scrolled : (p.v == last.v && p.h == last.h)) continue;
        last = p;
        scrolled = UInt32(TickCount());
        LDragTo(p, modifiers, l);
    }
    SetPort(saved);
    // LDragTo moves lastClick along, so a second press counts as a double-click only if it ends on
    // the cell where it began.
    return twice && r->lastClick.v == c.v && r->lastClick.h == c.h;
}

void LDragTo(Point where, EventModifiers modifiers, ListHandle l) {
    ListRec* r = rec(l);
    // A drag needs an earlier click on an existing cell. That also guarantees a row and a column,
    // which the clamps below rely on.
    if (!r || !inside(*r, r->lastClick) || rows(*r) == 0) return;
    const Rect& v = r->rView;
    Cell c = cell_at(*r, where);
    if (where.v < v.top) {
        if (r->visible.top > 0) LScroll(0, -1, l);
        c.v = r->visible.top;
    } else if (where.v >= v.bottom) {
        // Scrolls one row at most, then takes the last row in view; the smaller bound keeps c on
        // real data when the list is shorter than its view.
        if (r->visible.bottom < rows(*r)) LScroll(0, 1, l);
        c.v = short(std::min<int>(r->visible.bottom, rows(*r)) - 1);
    }
    c.h = short(std::clamp<int>(c.h, 0, columns(*r) - 1));
    c.v = short(std::clamp<int>(c.v, 0, rows(*r) - 1));
    select_at(*r, c, modifiers, true);
    r->lastClick = c;
}

Cell LLastClick(ListHandle l) {
    ListRec* r = rec(l);
    return r ? r->lastClick : Cell{-1, -1};
}

void LScroll(short, short dRows, ListHandle l) {
    ListRec* r = rec(l);
    if (!r) return;
    // 0 when all rows fit, which pins such a list to its first row. The horizontal amount is
    // ignored.
    const int most = std::max(0, rows(*r) - rows_in_view(*r));
    r->visible.top = short(std::clamp<int>(r->visible.top + dRows, 0, most));
    sync_scroll(*r);
    LUpdate(nullptr, l);
}

// Brings the first selected cell into view with the smallest move: with rows 0 to 5 showing and
// row 9 selected it scrolls by 9 - 6 + 1 = 4, making row 9 the last one shown.
void LAutoScroll(ListHandle l) {
    ListRec* r = rec(l);
    Cell c{0, 0};
    if (!r || !LGetSelect(true, &c, l)) return;
    if (c.v < r->visible.top)
        LScroll(0, short(c.v - r->visible.top), l);
    else if (c.v >= r->visible.bottom)
        LScroll(0, short(c.v - r->visible.bottom + 1), l);
}

void LSize(short width, short height, ListHandle l) {
    ListRec* r = rec(l);
    if (!r) return;
    r->rView.right = short(r->rView.left + std::max<short>(0, width));
    r->rView.bottom = short(r->rView.top + std::max<short>(0, height));
    if (r->vScroll) {
        const Rect bar{short(r->rView.top - 1), r->rView.right, short(r->rView.bottom + 1),
                       short(r->rView.right + kScrollBarWidth + 1)};
        SetControlBounds(r->vScroll, &bar);
    }
    // A taller view may show more rows than remain below the top one, so the top moves back. The
    // cells are not redrawn here.
    const int most = std::max(0, rows(*r) - rows_in_view(*r));
    r->visible.top = short(std::min<int>(r->visible.top, most));
    sync_scroll(*r);
}

// Turning drawing off lets many cells change without a redraw for each; turning it on again draws
// nothing until LUpdate or another drawing call.
void LSetDrawingMode(Boolean drawIt, ListHandle l) {
    if (ListRec* r = rec(l)) r->drawing = drawIt;
}

void LActivate(Boolean active, ListHandle l) {
    if (ListRec* r = rec(l)) {
        r->active = active;
        LUpdate(nullptr, l);
    }
}

void LUpdate(RgnHandle, ListHandle l) {
    ListRec* r = rec(l);
    if (!r || !r->drawing) return;
    // The region is ignored and each row in view is drawn, including those past the data, which
    // erases what deleted rows left behind.
    for (short v = r->visible.top; v < r->visible.bottom; ++v)
        for (short h = 0; h < columns(*r); ++h) draw_cell(*r, Cell{v, h});
    if (r->vScroll) Draw1Control(r->vScroll);
}

void LDraw(Cell c, ListHandle l) {
    if (ListRec* r = rec(l)) draw_cell(*r, c);
}

short LRowCount(ListHandle l) {
    ListRec* r = rec(l);
    return r ? rows(*r) : 0;
}
