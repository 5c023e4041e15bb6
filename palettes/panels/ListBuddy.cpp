/*
 * A list panel keeps its items, a 1-based selection and a first visible row, and derives each
 * cell's place from these and the current mode's columns and cell size. Drawing goes from index to
 * rectangle and clicks go from point to index, so CellRect and MapPointToIndex must agree on the
 * same geometry. A hit selects and redraws, reports through OnChange, then follows the held button
 * before the tear-off and double-click hooks run. Storage of the mode, workspace filtering and the
 * click guard are installed from outside and shared by all panels.
 */
#include "palettes/panels/ListBuddy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "window/document/SavePortHelper.h"

namespace {

ListPanelSettingsStore gStore;
ListPanelWorkspaceFilter gFilter = nullptr;
bool (*gAcceptStateChange)() = nullptr;

constexpr UInt32 kFrameGrey = 0x999999;

void frame(const Rect& r, UInt32 colour) {
    // Multiplying by 0x101 repeats the byte, so 0x99 becomes 0x9999 and 0xFF the full 0xFFFF.
    const RGBColor c{UInt16(((colour >> 16) & 0xFF) * 0x101), UInt16(((colour >> 8) & 0xFF) * 0x101),
                     UInt16((colour & 0xFF) * 0x101)};
    RGBForeColor(&c);
    FrameRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// Copies the length byte and the characters it counts; the destination needs up to 256 bytes.
void copy_key(unsigned char* out, const unsigned char* key) { std::memcpy(out, key, size_t(key[0]) + 1); }

bool same_key(const unsigned char* a, const unsigned char* b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

}  // namespace

void install_list_panel_settings(const ListPanelSettingsStore* store) { gStore = store ? *store : ListPanelSettingsStore{}; }
void install_list_panel_workspace_filter(ListPanelWorkspaceFilter filter) { gFilter = filter; }
void install_list_panel_state_guard(bool (*accept)()) { gAcceptStateChange = accept; }

CListBuddy::CListBuddy(bool filtered) : filtered_(filtered) {}

CListBuddy::~CListBuddy() = default;

// The mode and selection are set before ReadSettings, which compares against the one and centres
// on the other. The given first row survives only if the mode read equals the one passed. Called
// from a constructor, the virtual ReadSettings and GetDefaultMode resolve to the class being
// constructed, not to a further subclass.
void CListBuddy::Configure(short settingsId, short mode, unsigned long selected, unsigned long firstRow) {
    settings_id_ = settingsId;
    ApplyMode(mode);
    selected_ = selected;
    first_row_ = firstRow;
    // A panel made as the palettes are read shows the mode it was left in.
    ReadSettings();
}

// Columns are a divisor, so zero becomes 1. The cell size must be at least 2, because hit testing
// divides by one less than it. The visible row count is left alone and is set separately.
void CListBuddy::SetLayout(short mode, unsigned long columns, unsigned long cellSize) {
    mode_ = mode;
    columns_ = columns ? columns : 1;
    cell_size_ = cellSize;
}

void CListBuddy::ApplyMode(short mode) {
    mode_ = mode;
    columns_ = mode == 1 ? 1 : 5;
    cell_size_ = mode == 1 ? 25 : 35;
    visible_rows_ = mode == 1 ? 5 : 4;
}

void CListBuddy::GetScrollMetrics(unsigned long* min, unsigned long* max, unsigned long* value,
                                  unsigned long* page) const {
    if (min) *min = 0;
    // Rows are rounded up: 11 items in 5 columns make 3. This is the total number of rows, not the
    // last row the list can scroll to.
    if (max) *max = (ListCount() + columns_ - 1) / columns_;
    if (value) *value = first_row_;
    if (page) *page = visible_rows_;
}

// Puts the selection near the middle of the view. With 20 items in mode 1 and item 10 selected,
// the row is 10 - 3 = 7, which shows items 8 to 12. The subtraction is signed because a selection
// near the top gives a negative row, which the clamp turns into 0.
unsigned long CListBuddy::CentringRow() const {
    unsigned long max = 0;
    GetScrollMetrics(nullptr, &max, nullptr, nullptr);
    if (max > visible_rows_) max -= visible_rows_;
    const long row = long(selected_ / columns_) - long((visible_rows_ + 2) / 2);
    return std::clamp(row, 0L, long(max));
}

void CListBuddy::ResetData() {
    // Filtering comes first because it can remove items and so put the selection out of range. An
    // empty list leaves the selection number as it was.
    if (filtered_ && gFilter) gFilter(items_, GetWorkspaceClassName());
    if (!items_.empty() && (selected_ == 0 || selected_ > items_.size())) selected_ = 1;
    first_row_ = CentringRow();
    OnChange();
}

bool CListBuddy::CellRect(const Rect& area, unsigned long index, bool withScrollBar, Rect& cell) const {
    // In the grid with first row 2, the first index shown is 11; index 18 is then 7 cells on, in
    // row 1 and column 2, at 34 down and 68 across. The test below also keeps the unsigned
    // subtraction from wrapping.
    const unsigned long first = first_row_ * columns_ + 1;
    if (index < first) return false;
    const unsigned long row = (index - first) / columns_, column = (index - first) % columns_;
    // Neighbouring cells overlap by one pixel so that they share a border line.
    const long pitch = long(cell_size_) - 1;
    const short right = short(area.right - (withScrollBar ? kScrollBarWidth : 0));
    cell.top = short(area.top + long(row) * pitch);
    cell.left = short(area.left + long(column) * pitch);
    cell.bottom = short(cell.top + long(cell_size_));
    cell.right = columns_ == 1 ? right : short(cell.left + long(cell_size_));
    // A cell cut by the bottom edge still counts as in view. The rectangle has been filled in even
    // when the answer is false.
    return cell.top < area.bottom - 1 && cell.top >= area.top;
}

long CListBuddy::MapPointToIndex(const Rect& area, Point where) const {
    const Rect usable{area.top, area.left, area.bottom, short(area.right - kScrollBarWidth)};
    if (!PtInRect(where, &usable)) return -1;
    long dv = where.v - area.top, dh = where.h - area.left;
    if (dv == 0) dv = 1;
    if (dh == 0) dh = 1;
    const long pitch = long(cell_size_) - 1;
    // In the grid with first row 2, a point 40 down and 70 across gives row 1 + 2 = 3 and column
    // 69 / 34 + 1 = 3, hence index 18, the inverse of CellRect. Points to the right of the last
    // column count as that column.
    const long row = dv / pitch + long(first_row_);
    // A point on a shared border belongs to the cell on its left, as the drawing overlaps it.
    const long column = columns_ == 1 ? 1 : std::min<long>((dh - 1) / pitch + 1, long(columns_));
    return long(columns_) * row + column;
}

void CListBuddy::GetItemString(unsigned long index, unsigned char* text) const {
    if (!text) return;
    // Set first, so that an index without an item yields an empty string. The buffer needs 256
    // bytes, as up to 255 characters follow the length.
    text[0] = 0;
    const CListItem* item = Item(index);
    if (!item) return;
    const std::string shown = drop_down_display_string(std::string(reinterpret_cast<const char*>(item->key + 1), item->key[0]));
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::memcpy(text + 1, shown.data(), text[0]);
}

void CListBuddy::DrawItem(unsigned long index, WindowRef window, const Rect& area, bool selected, bool withScrollBar,
                          Rect& cell) {
    const unsigned long first = first_row_ * columns_ + 1;
    if (index < first || !HasListItem(index)) return;
    const bool shown = CellRect(area, index, withScrollBar, cell);
    if (!shown && !single_item_) return;
    SavePortHelper port(window);
    const bool cut = cell.bottom > area.bottom;
    Rect drawn = cell;
    if (cut) drawn.bottom = area.bottom;
    frame(drawn, kFrameGrey);
    Rect inner = drawn;
    InsetRect(&inner, 1, 1);
    if (selected)
        PaintRect(nullptr, inner, GetHighlightColor(), true);
    else
        PaintRect(nullptr, inner, 0xFFFFFF, false);
    // The square is sized from the full cell, not the cut one, so a picture at the bottom edge is
    // clipped instead of squeezed. A 35-pixel cell leaves a 29-pixel picture.
    Rect icon{inner.top, inner.left, short(inner.top + long(cell_size_) - 2), short(inner.left + long(cell_size_) - 2)};
    InsetRect(&icon, 2, 2);
    DrawListIcon(index, icon, inner);
    if ((columns_ == 1 && !cut) || single_item_) {
        unsigned char text[256];
        // GetItemString counts from 0 while this method counts from 1.
        GetItemString(index - 1, text);
        const short right = short((withScrollBar ? area.right - kScrollBarWidth : area.right) - right_margin_);
        const Rect name{icon.top, short(icon.right + 5), icon.bottom, right};
        DrawQDText(text, name, kLabelThemeFont, 0, UInt32(0));
    }
}

void CListBuddy::DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip) {
    const CListItem* item = Item(index - 1);
    if (!item || !item->icon) return;
    const Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&clip);
    DrawPictureBlock(item->icon, icon);
    // The clip is opened wide, not put back to what it was before the call.
    ClipRect(&wide);
}

void CListBuddy::OnDraw(WindowRef window, const Rect& area) {
    SavePortHelper port(window);
    frame(area, kFrameGrey);
    frame(Rect{area.top, area.left, area.bottom, short(area.right - kScrollBarWidth)}, kFrameGrey);
    // Runs to the end of the list; DrawItem skips the cells that fall below the area.
    for (unsigned long i = first_row_ * columns_ + 1; i <= ListCount(); ++i) {
        Rect cell{0, 0, 0, 0};
        DrawItem(i, window, area, i == selected_, true, cell);
    }
}

void CListBuddy::DrawItem(const unsigned char* key, WindowRef window, const Rect& rect, bool selected) {
    if (!key) return;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i] || !same_key(items_[i]->key, key)) continue;
        // Borrows the list's own layout: with one column and first row i, item i + 1 lands in the
        // top cell of the rectangle. The three fields must be restored before returning, or the
        // list would go on drawing as a single row.
        const unsigned long columns = columns_, first = first_row_;
        const bool single = single_item_;
        columns_ = 1;
        first_row_ = i;
        single_item_ = true;
        Rect cell{0, 0, 0, 0};
        DrawItem(i + 1, window, rect, selected, false, cell);
        columns_ = columns;
        first_row_ = first;
        single_item_ = single;
        return;
    }
}

void CListBuddy::DrawPreview(const unsigned char* key, WindowRef window, const Rect& rect, PreviewMode mode) {
    if (!key) return;
    for (const auto& item : items_) {
        if (!item || !same_key(item->key, key)) continue;
        if (!PictureBlockHolds(item->icon)) return;
        // The block begins with the picture's bounds, read here for its natural size, so the check
        // above has to come before the handle is followed.
        const Rect natural = *reinterpret_cast<const Rect*>(*item->icon);
        short h = short(natural.bottom - natural.top), w = short(natural.right - natural.left);
        const short rh = short(rect.bottom - rect.top), rw = short(rect.right - rect.left);
        if (h != rh || w != rw) {
            if (mode == kDoubleSize) h = short(h * 2), w = short(w * 2);
            else if (mode == kFitRect) h = rh, w = rw;
        }
        // Centres the picture: one 64 wide in a rectangle 100 wide starts 50 - 32 = 18 from the
        // left. A larger picture starts outside the rectangle, and the clip trims it.
        const short top = short(rect.top + rh / 2 - h / 2), left = short(rect.left + rw / 2 - w / 2);
        SavePortHelper port(window);
        ClipRect(&rect);
        DrawPictureBlock(item->icon, Rect{top, left, short(top + h), short(left + w)});
        const Rect wide{-32767, -32767, 32767, 32767};
        ClipRect(&wide);
        return;
    }
}

bool CListBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    if (items_.empty()) return false;
    const long index = MapPointToIndex(area, where);
    // Looks in the panel's own items, not through HasListItem, so a subclass that keeps its
    // entries elsewhere gets no tip from this version.
    if (index < 1 || size_t(index) > items_.size() || !items_[size_t(index) - 1]) return false;
    // The raw key, not its display string.
    copy_key(text, items_[size_t(index) - 1]->key);
    return text[0] != 0;
}

Handle CListBuddy::GetSelectedIcon() const {
    const CListItem* item = selected_ ? Item(selected_ - 1) : nullptr;
    return item ? item->icon : nullptr;
}

bool CListBuddy::ChangeMode(short mode) {
    if (mode == mode_ || (mode != 1 && mode != 2)) return false;
    ApplyMode(mode);
    // Centring uses the new mode's columns and visible rows, so it has to follow ApplyMode. The
    // selection is unchanged and OnChange is not called.
    first_row_ = CentringRow();
    WriteSettings();
    return true;
}

void CListBuddy::ReadSettings() {
    // The default also stands in for a missing store, a failed read or a value other than 1 and 2,
    // and it replaces the mode passed to Configure.
    short mode = GetDefaultMode();
    if (!gStore.read || !gStore.read(settings_id_, &mode) || (mode != 1 && mode != 2))
        mode = GetDefaultMode();
    // What was read is what the store holds: nothing to write back.
    if (mode == mode_) return;
    ApplyMode(mode);
    first_row_ = CentringRow();
}

void CListBuddy::WriteSettings() {
    if (gStore.write) gStore.write(settings_id_, mode_);
}

bool CListBuddy::TearOffSetup(short*, short*) { return false; }

// Loops until the button is released, leaving the last global pointer position in release. The
// outline is made once the pointer is outside the window's bounds and the tear size is positive,
// and it stays if the pointer comes back, so such a drag still counts as torn off.
bool CListBuddy::TrackTearOff(WindowRef window, Point& release) {
    Rect bounds{0, 0, 0, 0};
    if (window) GetWindowBounds(window, kWindowStructureRgn, &bounds);
    WindowRef outline = nullptr;
    bool first = true;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(nullptr, &where, &result);
        GetGlobalMouse(&where);
        release = where;
        const bool released = err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        // A press released at the first report is a plain click and makes no outline.
        if (released && first) break;
        first = false;
        if (!outline && !PtInRect(where, &bounds) && tear_height_ > 0 && tear_width_ > 0) {
            const Rect box{short(where.v - tear_height_ / 2), short(where.h - tear_width_ / 2),
                           short(where.v - tear_height_ / 2 + tear_height_), short(where.h - tear_width_ / 2 + tear_width_)};
            // Ignores clicks and is not kept inside the screen.
            if (CreateNewWindow(kOverlayWindowClass, WindowAttributes(0xA0000000u), &box, &outline) != noErr)
                outline = nullptr;
            if (outline) {
                SetWindowAlpha(outline, 0.7);
                ShowWindow(outline);
                SavePortHelper port(outline);
                const Rect inside{0, 0, tear_height_, tear_width_};
                PaintRect(nullptr, inside, 0xE0E0E0, false);
                PenSize(2, 2);
                FrameRect(&inside);
                PenSize(1, 1);
            }
        }
        if (outline) MoveWindow(outline, short(where.h - tear_width_ / 2), short(where.v - tear_height_ / 2), true);
        // Tested after the move, so the outline reaches the release point before it goes.
        if (released) break;
    }
    const bool shown = outline != nullptr;
    if (outline) {
        HideWindow(outline);
        DisposeWindow(outline);
    }
    return shown;
}

void CListBuddy::OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) {
    if (gAcceptStateChange && !gAcceptStateChange()) return;
    // Of the four bits in the mask, 0x1000 must be the only one set; bits outside the mask make no
    // difference. The menu is offered without changing the selection.
    if ((modifiers & 0x1B00) == 0x1000) {
        EventRecord event{};
        event.what = mouseDown;
        event.where = where;
        event.when = UInt32(when);
        event.modifiers = modifiers;
        ContextualMenu(&event, true);
        return;
    }
    // Compared with the previous hit before that record is overwritten below. The unsigned
    // difference stays right when the tick count wraps, and the starting position of 16000 keeps a
    // first click from matching.
    const bool twice = UInt32(when) - last_click_time_ <= GetDblTime() && std::abs(where.v - last_click_.v) <= 2 &&
                       std::abs(where.h - last_click_.h) <= 2;
    const long index = MapPointToIndex(area, where);
    if (index < 1 || !HasListItem(static_cast<unsigned long>(index))) return;
    Rect cell{0, 0, 0, 0};
    // Just the old and the new cell are redrawn, not the whole list; an old selection scrolled out
    // of view is skipped by DrawItem.
    if (selected_ && selected_ != static_cast<unsigned long>(index)) DrawItem(selected_, window, area, false, true, cell);
    selected_ = static_cast<unsigned long>(index);
    DrawItem(selected_, window, area, true, true, cell);
    OnChange();
    short height = 0, width = 0;
    // Cleared at each hit so that a size left from an earlier item cannot produce an outline when
    // TearOffSetup declines.
    tear_height_ = tear_width_ = -1;
    if (TearOffSetup(&height, &width)) {
        tear_height_ = height;
        tear_width_ = width;
    }
    Point release = where;
    torn_off_ = TrackTearOff(window, release);
    last_click_time_ = UInt32(when);
    last_click_ = where;
    if (torn_off_) TearOff(release);
    if (twice) DoubleClick();
}

bool scroll_list_panel(CListBuddy* panel, ControlRef bar, short delta) {
    const short before = GetControlValue(bar);
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    // A delta of 0 goes on even though the bar has not moved, which brings the panel's row into
    // line with a bar whose value was already changed. Otherwise a bar at its limit ends here: at
    // 0, a delta of -5 clamps to 0.
    if (value == before && delta != 0) return false;
    SetControlValue(bar, value);
    if (!panel || panel->FirstRow() == UInt32(value)) return false;
    panel->SetCurrent(UInt32(value));
    return true;
}

void list_panel_scroll_metrics(const CListBuddy* panel, unsigned long* minimum, unsigned long* total,
                               unsigned long* offset, unsigned long* visible) {
    unsigned long lo = 0, hi = 0, at = 0, page = 0;
    // The call is virtual, so a subclass with its own row counts is reported correctly.
    if (panel) panel->GetScrollMetrics(&lo, &hi, &at, &page);
    if (minimum) *minimum = lo;
    if (total) *total = hi;
    if (offset) *offset = at;
    if (visible) *visible = page;
}
