/*
 * Runs a drop-down picker: a closed button drawn in a host window, and a cell list that opens in
 * one selector window shared by the controls. A press goes through SelectorMouseDown, which either
 * starts a drag or opens the list; CreateList ties the list to the control through refCon, so
 * list_proc can route cell drawing back to OnListDraw. A press in the open list goes through
 * mouse_down_event to the grow box, the mode menu, a drag or a new selection. glpSelectorObject
 * holds the list now showing, so code that disposes of a list must also clear the pointer there.
 * Mode and view rectangle persist through an installed settings store, and the mode must be laid
 * out before a list is made.
 */
#include "palettes/classic/DropDownList.h"

#include <algorithm>
#include <cstring>

#include "commands/objects/Command.h"
#include "core/KVStringUTF8.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Appearance.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/Monitors.h"
#include "window/document/SavePortHelper.h"

namespace {

using ULong = unsigned long;

// The list definition every drop-down list is made with.
constexpr short kDropDownListProc = 24121;
constexpr UInt32 kFrameGrey = 0x999999;
// Floor for the window height the pointer asks for while growing, not for the view itself, which
// shrinks in whole rows.
constexpr short kMinimumGrowHeight = 100;

// Both hooks stay null until installed; without them settings are neither read nor written and
// items are not filtered.
const DropDownSettingsStore* g_store = nullptr;
DropDownWorkspaceFilter g_filter = nullptr;

// The tooltip timing all drop-down lists share.
struct TipTiming {
    // A position no ordinary pointer event has, so the first event counts as a move.
    Point last{-32768, -32768};
    bool armed = false;
    // Tick count at which the pointer was found resting; zero counts as not started.
    UInt32 start = 0;
} g_tip;

// A Pascal string of length zero, handed out by GetKey so that callers can read the length byte
// even for a bad index.
const unsigned char kEmptyKey[1] = {0};

// Compares the length bytes first, then the text byte for byte, so case matters. A null string
// equals nothing, not even another null.
bool same_bytes(ConstStr255Param a, ConstStr255Param b) {
    return a && b && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The length byte limits the text to 255 bytes (bytes, not characters); the rest is dropped. The
// output must have room for 256 bytes.
void copy_pascal(StringPtr out, const std::string& text) {
    out[0] = UInt8(std::min<size_t>(text.size(), 255));
    std::memcpy(out + 1, text.data(), out[0]);
}

// Only draw messages do anything here. The control is found through refCon, which CreateList
// stores right after LNew.
void list_proc(short message, Boolean selected, Rect* cellRect, Cell cell, const void*, short, ListHandle list) {
    if (message != lDrawMsg || !list || !*list || !cellRect) return;
    if (auto* control = reinterpret_cast<CDropDownListControl*>((*list)->refCon))
        control->OnListDraw(selected, cellRect, cell);
}

// Rounds up for positive counts: 11 items in 5 columns need (11 + 4) / 5 = 3 rows. A divisor of
// zero or less gives 0 instead of a division fault.
short ceil_div(long a, long b) { return short(b > 0 ? (a + b - 1) / b : 0); }

void fill(const Rect& r, UInt32 colour) { PaintRect(nullptr, r, colour, false); }

void frame(const Rect& r, UInt32 colour) {
    // Multiplying by 257 repeats the byte in both halves of a 16-bit component, so 0x99 becomes
    // 0x9999 and 0xFF becomes 0xFFFF.
    const RGBColor c{UInt16(((colour >> 16) & 0xFF) * 257), UInt16(((colour >> 8) & 0xFF) * 257),
                     UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    FrameRect(&r);
    // The foreground colour is left black, whatever it was before.
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// A downward triangle from `top`, between left and right, one pixel narrower at each end a row,
// stopping above `bottom`.
void down_triangle(short top, short left, short right, short bottom) {
    // With left 10 and right 16 the rows are 6, 4 and 2 pixels wide; then both ends meet at 13 and
    // the loop stops.
    for (short row = top, a = left, b = right; a < b && row < bottom; ++row, ++a, --b)
        fill(Rect{row, a, short(row + 1), b}, 0);
}

}  // namespace

// ---- picture blocks

Handle NewPictureBlock(short height, short width) {
    // A picture block is an 8-byte Rect followed by 4 bytes per pixel, row after row without
    // padding. A 35 by 35 block therefore takes 8 + 4900 bytes, zeroed at first. The caller owns
    // the handle.
    if (height <= 0 || width <= 0) return nullptr;
    Handle h = NewHandleClear(Size(8 + size_t(height) * size_t(width) * 4));
    if (!h) return nullptr;
    auto* r = reinterpret_cast<Rect*>(*h);
    *r = Rect{0, 0, height, width};
    return h;
}

// Makes an independent copy that its owner must dispose of; null for an empty block or when memory
// runs out.
Handle ClonePictureBlock(Handle block) {
    if (!block || !*block) return nullptr;
    const Size size = GetHandleSize(block);
    Handle out = NewHandle(size);
    if (out) std::memcpy(*out, *block, size_t(size));
    return out;
}

void DrawPictureBlock(Handle block, const Rect& dest) {
    if (!PictureBlockHolds(block)) return;
    // The rectangle is copied out here, and the block is dereferenced again after NewPixMap,
    // because an allocation can move a relocatable block.
    const Rect frame_of = *reinterpret_cast<const Rect*>(*block);
    const short rows = short(frame_of.bottom - frame_of.top), columns = short(frame_of.right - frame_of.left);
    if (rows <= 0 || columns <= 0) return;
    PixMapHandle pm = NewPixMap();
    if (!pm) return;
    // The pixel map borrows the block's pixels in place, just past the Rect, so disposing of the
    // map leaves them alone. CopyBits scales them when dest has another size.
    SetPixMapBounds(pm, *block + 8, rows, columns, SInt32(columns) * 4);
    CopyBits(*pm, GetPortBitMapForCopyBits(CurrentPort()), &(*pm)->bounds, &dest, srcCopy, nullptr);
    DisposePixMap(pm);
}

// ---- cells

CDropDownListControl::CellInfo::~CellInfo() {
    // A cell owns both handles, so no two cells may share one.
    if (icon) DisposeHandle(icon);
    if (preview_icon) DisposeHandle(preview_icon);
}

void CDropDownListControl::CellInfo::SetDisplayName(const std::string& name) { copy_pascal(display_name, name); }

// Copies the handles' contents rather than the handles, since each cell disposes of its own.
// Returns null if the cell can't be allocated; a picture that can't be copied is just left null in
// the new cell.
CDropDownListControl::CellInfo* CDropDownListControl::CellInfo::clone() const {
    auto* c = new (std::nothrow) CellInfo;
    if (!c) return nullptr;
    std::memcpy(c->key, key, sizeof key);
    std::memcpy(c->display_name, display_name, sizeof display_name);
    c->icon = ClonePictureBlock(icon);
    c->preview_icon = ClonePictureBlock(preview_icon);
    return c;
}

// ---- construction

CDropDownListControl::CDropDownListControl(int listRows) : CDropDownListControl(Rect{0, 0, 0, 0}, nullptr, nullptr, listRows) {}

CDropDownListControl::CDropDownListControl(const Rect& controlRect, WindowRef host, MenuRef modeMenu, int listRows)
    : menu_(modeMenu), control_rect_(controlRect), host_(host) {
    LInstallDefinition(kDropDownListProc, list_proc);
    // The order matters: InitDefaults sets the cell sizes and row counts, a nonzero listRows then
    // replaces the default of 20, and InitControl lays the view out from them.
    CDropDownListControl::InitDefaults();
    if (listRows != 0) list_rows_ = short(listRows);
    CDropDownListControl::InitControl();
}

CDropDownListControl::~CDropDownListControl() {
    if (glpSelectorObject) {
        glpSelectorObject->delegate = nullptr;
        // The shared object must not keep a pointer to a list that is about to be disposed of;
        // another control's list is left in place.
        if (list_ && glpSelectorObject->list == list_) glpSelectorObject->list = nullptr;
    }
    if (list_) LDispose(list_);
    for (CellInfo* c : items_) delete c;
}

void CDropDownListControl::InitDefaults() {
    grid_cell_width_ = 35, grid_cell_height_ = 35, list_cell_width_ = 175, list_cell_height_ = 21;
    grid_rows_ = 4, grid_columns_ = 5, list_rows_ = 20, list_columns_ = 1;
}

// Mode 1 is the one-column list; the other modes share the grid's cell size. Points are written
// vertical first, so height comes before width.
void CDropDownListControl::take_mode_sizes(long mode) {
    if (mode == 1) cell_size_ = Point{list_cell_height_, list_cell_width_};
    else cell_size_ = Point{grid_cell_height_, grid_cell_width_};
}

// Places the menu button and grow box relative to the view, so it must run after each change of
// view_. For a view of 4, 4, 424, 179 the button's right edge is 207 and the grow box ends at 429,
// 212, which is also the window's size.
void CDropDownListControl::set_grow_and_menu(bool fromInit) {
    menu_button_ = Rect{view_.top, short(view_.right + 17), short(view_.top + 11), short(view_.right + 28)};
    grow_ = Rect{short(view_.bottom - 10), short(view_.right + (fromInit ? 17 : 18)), short(view_.bottom + 5),
                 short(view_.right + 33)};
}

// Sets the cell size, view and data bounds for a mode but leaves mode_ to the caller. The view
// starts 4 pixels in and holds whole cells: 20 list rows of 21 give a bottom of 4 + 420 = 424. The
// data rows here are only the visible ones; the real count is put in before a list is made.
void CDropDownListControl::layout(long mode, bool fromInit) {
    take_mode_sizes(mode);
    const short rows = mode == 1 ? list_rows_ : grid_rows_, columns = mode == 1 ? list_columns_ : grid_columns_;
    view_ = Rect{4, 4, short(4 + cell_size_.v * rows), short(4 + cell_size_.h * columns)};
    set_grow_and_menu(fromInit);
    data_bounds_ = Rect{0, 0, rows, columns};
}

void CDropDownListControl::InitControl() {
    mode_ = 1;
    list_window_ = nullptr;
    list_ = nullptr;
    selected_ = 0, count_ = 0;
    right_margin_ = 0, menu_item_offset_ = 0;
    layout(1, true);
    // This runs during construction, before a derived constructor's body, so an id set there is
    // not seen yet. ShowListWindow reads the settings again.
    ReadSettings();
}

// ---- items

CDropDownListControl::CellInfo* CDropDownListControl::GetCell(unsigned long index) const {
    // count_ is kept apart from the vector and brought back in step by ApplyFilter, so both limits
    // are tested.
    return index < count_ && index < items_.size() ? items_[index] : nullptr;
}

ConstStringPtr CDropDownListControl::GetKey(unsigned long index) const {
    const CellInfo* c = GetCell(index);
    return c ? c->key : kEmptyKey;
}

// Unlike GetKey, gives null for a bad index. An item without a display name answers with its raw
// key.
ConstStringPtr CDropDownListControl::GetDisplayName(unsigned long index) const {
    const CellInfo* c = GetCell(index);
    if (!c) return nullptr;
    return c->display_name[0] ? c->display_name : c->key;
}

namespace {
std::string (*g_display_string)(const std::string&) = nullptr;
}
void install_drop_down_display_string(std::string (*display)(const std::string& key)) { g_display_string = display; }

// An empty key is returned as it is, without calling the hook.
std::string drop_down_display_string(const std::string& key) {
    return g_display_string && !key.empty() ? g_display_string(key) : key;
}

// The text the user sees: a stored display name is used unchanged, and only a key standing in for
// one goes through the display hook.
std::string CDropDownListControl::ShownName(unsigned long index) const {
    const CellInfo* c = GetCell(index);
    if (!c) return std::string();
    if (c->display_name[0]) return std::string(reinterpret_cast<const char*>(c->display_name + 1), c->display_name[0]);
    const std::string key(reinterpret_cast<const char*>(c->key + 1), c->key[0]);
    return drop_down_display_string(key);
}

Handle CDropDownListControl::GetIcon(unsigned long index) const {
    const CellInfo* c = GetCell(index);
    return c ? c->icon : nullptr;
}

// With duplicate keys the first item wins.
long CDropDownListControl::GetIndexByKey(ConstStr255Param key) const {
    for (unsigned long i = 0; i < count_ && i < items_.size(); ++i)
        if (items_[i] && same_bytes(items_[i]->key, key)) return long(i);
    return -1;
}

// Matches the display name, or the raw key where there is none, and not the text that the display
// hook makes for the screen.
long CDropDownListControl::GetIndexByName(ConstStr255Param name) const {
    for (unsigned long i = 0; i < count_ && i < items_.size(); ++i)
        if (items_[i] && same_bytes(GetDisplayName(i), name)) return long(i);
    return -1;
}

// Only records the index: it neither redraws the control nor calls OnSelectionChanged, and a bad
// index leaves the old selection.
bool CDropDownListControl::SelectByIndex(unsigned long index) {
    if (index >= count_) return false;
    selected_ = index;
    return true;
}

bool CDropDownListControl::SelectByKey(ConstStr255Param key) {
    if (!key) return false;
    const long i = GetIndexByKey(key);
    if (i < 0) return false;
    selected_ = ULong(i);
    return true;
}

// Renames the first item with this key; an unknown key is ignored. Nothing is redrawn here.
void CDropDownListControl::setName(const std::string& key, const std::string& name) {
    Str255 k;
    copy_pascal(k, key);
    const long i = GetIndexByKey(k);
    if (i >= 0) items_[size_t(i)]->SetDisplayName(name);
}

// The filter edits the item vector in place, so count_ has to be taken again afterwards. The
// selection is held as an index and goes back to 0 only when it lies past the new end.
void CDropDownListControl::ApplyFilter() {
    if (g_filter) g_filter(items_, GetWorkspaceClassName(), GetWorkspaceItemKey());
    count_ = items_.size();
    if (!items_.empty() && selected_ >= count_) selected_ = 0;
}

// ---- settings

void CDropDownListControl::GetState(ControlState& state) const {
    state.mode = SInt32(mode_);
    state.view = view_;
}

void CDropDownListControl::SetState(ControlState& state) {
    // An unknown mode leaves the control as it was. The view is taken as given, so ReadSettings
    // checks and fits it first.
    if (state.mode < 1 || state.mode > 3) return;
    mode_ = state.mode;
    view_ = state.view;
    set_grow_and_menu(false);
    take_mode_sizes(mode_);
    const short rows = mode_ == 1 ? list_rows_ : grid_rows_, columns = mode_ == 1 ? list_columns_ : grid_columns_;
    data_bounds_ = Rect{0, 0, rows, columns};
}

void CDropDownListControl::ReadSettings() {
    // Settings id 1 keeps a control out of the store, here and in WriteSettings.
    if (settings_id_ == 1 || !g_store || !g_store->read) return;
    ControlState state;
    if (!g_store->read(settings_id_, &state) || state.mode < 1 || state.mode > 3) return;
    const ControlState stored = state;
    // The saved rectangle is trusted only as far as the screen: a window larger than the screen
    // is fitted to it in whole cells, and one that is no rectangle takes the mode's layout.
    if (state.view.top < 0 || state.view.left < 0 || state.view.bottom <= state.view.top ||
        state.view.right <= state.view.left) {
        layout(state.mode, false);
        state.view = view_;
    }
    // The cell size of the stored mode is needed before the view can be cut to whole cells below.
    take_mode_sizes(state.mode);
    const Rect screen = Monitors::instance().getMain(false);
    const long H = std::max<short>(1, cell_size_.v), W = std::max<short>(1, cell_size_.h);
    // The 5 pixels are the margin the window adds below the view. On a screen 768 high the limit
    // is 763; with top 4 and rows of 21, (763 - 4) / 21 = 36 rows fit and the bottom becomes 4 +
    // 756 = 760. At least one cell is kept.
    const long most_height = long(screen.bottom - screen.top) - 5, most_width = long(screen.right - screen.left) - 38;
    if (state.view.bottom > most_height)
        state.view.bottom = short(state.view.top + std::max<long>(1, (most_height - state.view.top) / H) * H);
    if (state.view.right > most_width)
        state.view.right = short(state.view.left + std::max<long>(1, (most_width - state.view.left) / W) * W);
    SetState(state);
    // Only a state that had to be fitted is written back: writing the settings file makes every
    // other control's reading of it open the file again.
    if (stored.mode != state.mode || std::memcmp(&stored.view, &state.view, sizeof state.view) != 0)
        WriteSettings();
}

void CDropDownListControl::WriteSettings() {
    if (settings_id_ == 1 || !g_store || !g_store->write) return;
    ControlState state;
    GetState(state);
    g_store->write(settings_id_, state);
}

// Only the pointer is kept, so the store must live as long as controls use it.
void install_drop_down_settings(const DropDownSettingsStore* store) { g_store = store; }
void install_drop_down_workspace_filter(DropDownWorkspaceFilter filter) { g_filter = filter; }

// ---- the list window

void CDropDownListControl::CreateList(WindowRef window) {
    // The list is made with drawing off, a vertical scroll bar and no horizontal one. Callers turn
    // drawing on once the window has its size, so no cell is painted too early.
    list_ = LNew(&view_, &data_bounds_, cell_size_, kDropDownListProc, window, false, true, false, true);
    if (!list_) return;
    (*list_)->refCon = long(reinterpret_cast<intptr_t>(this));
    (*list_)->selFlags = lOnlyOne;
    const short columns = short(data_bounds_.right - data_bounds_.left);
    if (count_ > 0 && columns > 0) {
        // Items run along the rows: index 7 in 5 columns is row 1, column 2.
        const Cell c{short(selected_ / ULong(columns)), short(selected_ % ULong(columns))};
        LSetSelect(true, c, list_);
        LAutoScroll(list_);
    }
}

// Clears the shared pointer before disposing, and only when it is this control's list, so the
// selector object never points at the freed one.
void CDropDownListControl::dispose_list() {
    if (!list_) return;
    if (glpSelectorObject && glpSelectorObject->list == list_) glpSelectorObject->list = nullptr;
    LDispose(list_);
    list_ = nullptr;
}

void CDropDownListControl::ShowListWindow(Rect controlRect) {
    dispose_global_tool_tip();
    // Read at each opening, so a size stored since the last one takes effect.
    ReadSettings();
    open_ = true;
    const short columns = short(data_bounds_.right - data_bounds_.left);
    // Replaces the visible row count with the real one, with at least one row even for no items. A
    // grid keeps its minimum: 7 items in 5 columns need 2 rows but get the grid's 4.
    data_bounds_.bottom = std::max<short>(1, ceil_div(long(count_), columns));
    if (mode_ != 1) data_bounds_.bottom = std::max<short>(data_bounds_.bottom, grid_rows_);
    if (!glpSelectorObject || !glSelectorWindow) return;
    if (glpSelectorObject->list) {
        LDispose(glpSelectorObject->list);
        // The list just disposed of belonged to whichever control opened it. That control's own
        // pointer is cleared too, or it would dispose of the list a second time. The cast is
        // checked because a delegate may be of another class.
        if (glpSelectorObject->delegate && glpSelectorObject->delegate != this)
            if (auto* other = dynamic_cast<CDropDownListControl*>(glpSelectorObject->delegate))
                if (other->list_ == glpSelectorObject->list) other->list_ = nullptr;
        if (list_ == glpSelectorObject->list) list_ = nullptr;
        glpSelectorObject->list = nullptr;
    }
    if (list_) dispose_list();
    list_window_ = glSelectorWindow;
    CreateList(glSelectorWindow);
    glpSelectorObject->list = list_;
    glpSelectorObject->delegate = this;
    const short width = short(menu_button_.right + 5), height = short(view_.bottom + 5);
    SizeWindow(glSelectorWindow, width, height, false);
    Rect at{short(controlRect.bottom + 1), short(controlRect.left + 1), short(controlRect.bottom + 1 + height),
            short(controlRect.left + 1 + width)};
    Monitors& screens = Monitors::instance();
    screens.fitRectToScreen(at);
    // Fitting to the screen may have pushed the window up over the control. It is then moved right
    // by the control's width, which puts it one pixel past the right edge; if fitting pushes it
    // back over the control, it goes to the left side instead.
    if (at.top < controlRect.bottom) {
        OffsetRect(&at, short(controlRect.right - controlRect.left), 0);
        screens.fitRectToScreen(at);
        if (at.left < controlRect.right) at = Rect{at.top, short(controlRect.left - 1 - width), at.bottom, short(controlRect.left - 1)};
    }
    MoveWindow(glSelectorWindow, at.left, at.top, true);
    ShowWindow(glSelectorWindow);
    BringToFront(glSelectorWindow);
    move_object_to_front(glpSelectorObject);
    // Drawing goes on only now that the window is sized, placed and shown; the update after it
    // paints everything at once.
    if (list_) LSetDrawingMode(true, list_);
    update_event(nullptr);
    if (host_) OnDraw();
}

void CDropDownListControl::close_list_window() {
    if (glSelectorWindow) HideWindow(glSelectorWindow);
    dispose_list();
    // Cleared before the redraw is asked for, so the button comes back unpressed.
    open_ = false;
    dispose_global_tool_tip();
    if (host_) OnDraw();
}

// Turns a point local to the selector window into an item index, or -1 outside the cells and on
// blank cells after the last item.
long CDropDownListControl::cell_at(Point p) const {
    const short W = cell_size_.h, H = cell_size_.v;
    if (W <= 0 || H <= 0) return -1;
    // Columns and rows count from 1 here. With the view at 4, 4, cells of 35 and 5 columns, the
    // point h 50, v 80 gives column 2 and row 3, so unscrolled the index is 2 + 5 * 2 - 1 = 11.
    const long column = ceil_div(p.h - view_.left, W), row = ceil_div(p.v - view_.top, H);
    const short columns = short(data_bounds_.right - data_bounds_.left);
    const long visible_rows = (view_.bottom - view_.top) / H;
    if (p.h <= view_.left || p.v <= view_.top) return -1;
    if (column < 1 || column > columns || row < 1 || row > visible_rows) return -1;
    // The first visible row accounts for scrolling.
    const long first = list_ ? (*list_)->visible.top : 0;
    const long index = column + columns * (first + row - 1) - 1;
    return index < long(count_) ? index : -1;
}

Rect WindowRectToGlobal(WindowRef window, const Rect& local) {
    if (!window) return local;
    // LocalToGlobal works in the current port, so the window's port has to be in place for both
    // corners.
    SavePortHelper port(window);
    Point tl{local.top, local.left}, br{local.bottom, local.right};
    LocalToGlobal(&tl);
    LocalToGlobal(&br);
    return Rect{tl.v, tl.h, br.v, br.h};
}

// The rectangle arrives in global coordinates, but the press is local to the host, so a local copy
// serves as the drag's slop while the global one places the list.
void CDropDownListControl::SelectorMouseDown(Rect globalControlRect, EventRecord* event) {
    Rect slop = globalControlRect;
    if (host_) {
        SavePortHelper port(host_);
        Point tl{slop.top, slop.left}, br{slop.bottom, slop.right};
        GlobalToLocal(&tl);
        GlobalToLocal(&br);
        slop = Rect{tl.v, tl.h, br.v, br.h};
    }
    // Index -1 stands for the closed control itself. A press used up by a drag does not open the
    // list.
    if (event && host_ && do_dragdrop(event, &slop, -1)) return;
    ShowListWindow(globalControlRect);
}

void CDropDownListControl::mouse_down_event(EventRecord* event) {
    if (!event || !list_window_) return;
    // The dispatcher hands the press local to the window.
    SavePortHelper port(list_window_);
    const Point local = event->where;
    if (PtInRect(local, &grow_)) {
        grow_box_hit(event);
        return;
    }
    if (PtInRect(local, &menu_button_)) {
        menu_button_hit(event);
        return;
    }
    // Found before LClick, which may scroll the list and so change which item lies under the
    // point.
    const long index = cell_at(local);
    // Any cell may be dragged out, the first too.
    if (index >= 0 && do_dragdrop(event, nullptr, index)) return;
    if (!list_) return;
    LClick(local, event->modifiers, list_);
    // A press outside the items, such as on the scroll bar, has been handled by LClick and leaves
    // the window open.
    if (index < 0) return;
    Cell c{0, 0};
    const short columns = short(data_bounds_.right - data_bounds_.left);
    // The mouse may have moved on to another cell during tracking, so the list's own selection
    // counts first and the pressed cell is the fallback.
    if (LGetSelect(true, &c, list_)) selected_ = ULong(c.v) * ULong(columns) + ULong(c.h);
    else selected_ = ULong(index);
    // Tracking can end on a blank cell past the last item; the pressed item is taken then.
    if (selected_ >= count_) selected_ = ULong(index);
    // The list is gone before OnSelectionChanged runs, so that method can't rely on list_.
    close_list_window();
    OnSelectionChanged();
}

// Returns false when no drag took place, which lets the caller treat the press as a click. Result
// 2 also drops the object where the outline ended.
bool CDropDownListControl::do_dragdrop(EventRecord* event, const Rect* slop, long cellIndex) {
    WindowRef window = cellIndex == -1 ? host_ : list_window_;
    if (!event || !window) return false;
    SavePortHelper port(window);
    const Point start = event->where;  // local to the window
    Point global = start;
    LocalToGlobal(&global);
    const Rect outline{short(global.v - 16), short(global.h - 16), short(global.v + 16), short(global.h + 16)};
    Point moved{0, 0};
    const short result = slop ? DoDragDropRect(outline, start, *slop, &moved, nullptr)
                              : DoDragDropRect(outline, start, short(10), &moved, nullptr);
    if (result == 0) return false;
    if (result == 2)
        CustomPalettes::DropObject(Point{short(global.v + moved.v), short(global.h + moved.h)}, this, cellIndex);
    return true;
}

bool CDropDownListControl::grow_box_hit(EventRecord* event) {
    if (!list_window_) return false;
    Point last = event->where;
    Rect bounds{0, 0, 0, 0};
    GetWindowPortBounds(list_window_, &bounds);
    const short width = short(bounds.right - bounds.left);
    long target = bounds.bottom - bounds.top;
    const short H = cell_size_.v;
    const short data_rows = short(data_bounds_.bottom - data_bounds_.top);
    // Follows the pointer in whole rows, at most one per move. With a height of 429 and rows of 21
    // nothing changes until the target reaches 450 or falls to 408. The last row can't be removed,
    // and growing stops once the view covers all data rows.
    auto step = [&](Point p) {
        target = std::max<long>(kMinimumGrowHeight, target + (p.v - last.v));
        last = p;
        const long height = view_.bottom + 5;
        if (H <= 0 || std::abs(target - height) < H) return;
        if (target < height) {
            if (view_.bottom - H <= view_.top) return;
            view_.bottom = short(view_.bottom - H);
        } else if (view_.bottom - view_.top < H * data_rows) {
            EraseRect(&grow_);
            view_.bottom = short(view_.bottom + H);
        } else {
            return;
        }
        set_grow_and_menu(false);
        SizeWindow(list_window_, width, short(view_.bottom + 5), false);
        LSize(short(view_.right - view_.left), short(view_.bottom - view_.top), list_);
        update_event(nullptr);
    };
    for (;;) {
        Point p = last;
        MouseTrackingResult r = 0;
        TrackMouseLocation(nullptr, &p, &r);
        // Only vertical movement counts, and a last movement that comes with the mouse-up is
        // applied before the loop ends.
        if (p.v != last.v) step(p);
        if (r == kMouseTrackingMouseUp || r == kMouseTrackingUserCancelled) break;
    }
    // Saved once after the drag rather than at each step.
    WriteSettings();
    return true;
}

void CDropDownListControl::menu_button_hit(EventRecord* event) {
    if (!menu_) return;
    draw_menu_button(true);
    SetMenuFont(menu_, 1, 10);
    const UInt16 items = CountMenuItems(menu_);
    for (UInt16 i = 1; i <= items; ++i) CheckMenuItem(menu_, i, mode_of_item(short(i)) == mode_);
    // The press is local to the list window; the menu opens where it was on the screen.
    Point at = event->where;
    {
        SavePortHelper port(list_window_);
        LocalToGlobal(&at);
    }
    const long pick = PopUpMenuSelect(menu_, at.v, at.h, 1);
    draw_menu_button(false);
    // The low word of the result is the chosen item; 0 means that nothing was chosen.
    const short item = short(pick & 0xFFFF);
    if (item <= 0) return;
    // Zero from RedoList means the item is no display mode, so it is passed on as a menu command
    // after the window is hidden.
    if (RedoList(mode_of_item(item)) != 0) {
        WriteSettings();
        return;
    }
    if (glSelectorWindow) HideWindow(glSelectorWindow);
    if (g_menu_command) g_menu_command(pick);
}

void (*CDropDownListControl::g_menu_command)(long pick) = nullptr;
void install_drop_down_menu_command(void (*command)(long pick)) { CDropDownListControl::g_menu_command = command; }

long CDropDownListControl::RedoList(long mode) {
    // Mode 0 rebuilds the list in its present mode, while naming the present mode returns without
    // work.
    if (mode == 0) mode = mode_;
    else if (mode == mode_) return mode_;
    if (mode != 1 && mode != 2 && mode != 3) return 0;
    if (!list_) {
        mode_ = mode;
        return mode_;
    }
    if (count_ == 0) return mode_;
    LSetDrawingMode(false, list_);
    layout(mode, false);
    const short columns = short(data_bounds_.right - data_bounds_.left);
    // layout has just reset the bottom to the visible rows, so the real row count must go in
    // before CreateList.
    data_bounds_.bottom = mode == 1 ? short(count_) : std::max<short>(grid_rows_, ceil_div(long(count_), columns));
    mode_ = mode;
    // Must be noted first, because dispose_list clears the shared pointer this compares with.
    const bool was_shown = glpSelectorObject && glpSelectorObject->list == list_;
    dispose_list();
    CreateList(list_window_);
    if (was_shown && glpSelectorObject) glpSelectorObject->list = list_;
    if (list_window_) SizeWindow(list_window_, short(menu_button_.right + 5), short(view_.bottom + 5), false);
    if (list_) LSetDrawingMode(true, list_);
    update_event(nullptr);
    return mode_;
}

void CDropDownListControl::activate_event(EventRecord* event) {
    // Activation needs no work; only losing the front position closes the list.
    if (event && (event->modifiers & activeFlag)) return;
    dispose_global_tool_tip();
    open_ = false;
    dispose_list();
    if (host_) OnDraw();
}

// The event's point is local to the selector window.
void CDropDownListControl::update_tooltip(EventRecord* event) {
    // A movable modal dialog keeps the pointer's attention: no names pop up under it.
    if (!event || !get_tool_tips_on() || in_moveable_modal || !list_window_) return;
    const Point at = event->where;
    const bool same = at.h == g_tip.last.h && at.v == g_tip.last.v;
    // The tip needs several events at one point: one arms the timer, and a later one, more than 10
    // ticks (about a sixth of a second) on, shows the name. A move or a press removes the tip and
    // starts over. A tip already showing is not made again.
    if (same && event->what != mouseDown) {
        if (!g_tip.armed) {
            g_tip.armed = true;
            g_tip.start = TickCount();
        } else if (TickCount() - g_tip.start > 10 && g_tip.start != 0 && !get_global_tool_tip()) {
            SavePortHelper port(list_window_);
            show_tool_tip(at);
            g_tip.armed = false;
        }
        return;
    }
    dispose_global_tool_tip();
    g_tip.last = at;
    g_tip.armed = false;
}

void CDropDownListControl::show_tool_tip(Point local) {
    const long index = cell_at(local);
    if (index < 0) return;
    const std::string name = ShownName(ULong(index));
    // Blank cells and items without any text show no tip.
    if (name.empty()) return;
    set_global_tool_tip(create_tool_tip(TKVStringUTF8(name), local, list_window_));
}

// ---- drawing

void CDropDownListControl::update_event(EventRecord*) {
    if (!list_window_) return;
    SavePortHelper port(list_window_);
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(list_window_, &all);
    // The white fill covers the whole window, so it comes before the list, button and grow box.
    fill(all, 0xFFFFFF);
    if (list_) LUpdate(nullptr, list_);
    draw_menu_button(false);
    draw_grow_box();
    // Drawn outside an update too: what was drawn is shown now.
    QDFlushPortBuffer(GetWindowPort(list_window_), nullptr);
}

// The triangle is built from one-pixel columns; in the button's height of 11 they are 5, 3 and 1
// pixels tall.
void CDropDownListControl::draw_menu_button(bool pressed) {
    if (!list_window_) return;
    SavePortHelper port(list_window_);
    const ThemeButtonDrawInfo info{kThemeStateActive, ThemeButtonValue(pressed ? 1 : 0), kThemeAdornmentNone};
    DrawThemeButton(&menu_button_, kThemeSmallBevelButton, &info, nullptr, nullptr, nullptr);
    // The right-pointing triangle.
    for (short x = short(menu_button_.left + 4), t = short(menu_button_.top + 3), b = short(menu_button_.bottom - 3);
         t < b; ++x, ++t, --b)
        fill(Rect{t, x, b, short(x + 1)}, 0);
}

// Draws three diagonal ribs rising to the right in the bottom right corner, 4, 8 and 12 pixels
// long, each a dark line between two light ones. It draws in the current port, which update_event
// has set.
void CDropDownListControl::draw_grow_box() {
    if (!list_window_) return;
    Rect all{0, 0, 0, 0};
    GetWindowPortBounds(list_window_, &all);
    const short r = all.right, b = all.bottom;
    for (short k = 0; k < 3; ++k) {
        const short d = short(4 + 4 * k);
        for (short i = 0; i < d; ++i) {
            fill(Rect{short(b - 1 - i), short(r - d + i - 1), short(b - i), short(r - d + i)}, 0xE5E5E5);
            fill(Rect{short(b - 1 - i), short(r - d + i), short(b - i), short(r - d + i + 1)}, 0x8D8D8D);
            fill(Rect{short(b - 1 - i), short(r - d + i + 1), short(b - i), short(r - d + i + 2)}, 0xE5E5E5);
        }
    }
}

void CDropDownListControl::OnListDraw(unsigned char selected, const Rect* cellRect, Point cell) {
    if (!cellRect) return;
    const short columns = short(std::max<short>(1, short(data_bounds_.right - data_bounds_.left)));
    const unsigned long index = ULong(cell.h) + ULong(std::max<short>(0, cell.v)) * ULong(columns);
    // The last row may have more cells than items; the spare ones are just erased.
    if (index >= count_) {
        EraseRect(cellRect);
        return;
    }
    Rect r = *cellRect;
    // One pixel larger than the cell, so that neighbouring cells share a frame line instead of
    // showing two.
    r.right = short(r.right + 1), r.bottom = short(r.bottom + 1);
    fill(r, kFrameGrey);
    Rect inner = r;
    InsetRect(&inner, 1, 1);
    fill(inner, 0xFFFFFF);
    if (selected) {
        frame(r, GetHighlightColor());
        if (mode_ == 1) PaintRect(nullptr, inner, GetHighlightColor(), true);
    }
    const CellInfo* c = GetCell(index);
    if (!c) return;
    InsetRect(&inner, 2, 2);
    // In a list row of 21 the icon is 16 pixels square, just the height left after the frame and
    // the insets: 22 - 2 - 4.
    const short side = short(cell_size_.v - 5);
    const Rect icon{inner.top, inner.left, short(inner.top + side), short(inner.left + side)};
    if (mode_ == 1) {
        DrawPictureBlock(c->icon, icon);
        const Rect name{inner.top, short(icon.right + 3), inner.bottom,
                        short(inner.left + list_cell_width_ - right_margin_)};
        Str255 shown;
        copy_pascal(shown, ShownName(index));
        DrawQDText(shown, name, kLabelThemeFont, 0, UInt32(0));
    } else {
        // A grid cell has no name, so its picture is scaled to the whole inner area.
        Rect square = inner;
        DrawPictureBlock(c->icon, square);
    }
}

// Draws a cell in another window by putting that window in list_window_ for the length of the call
// and then restoring it.
void CDropDownListControl::OnListDraw(unsigned char selected, const Rect* cellRect, Point cell, WindowRef window) {
    WindowRef keep = list_window_;
    list_window_ = window;
    SavePortHelper port(window);
    OnListDraw(selected, cellRect, cell);
    list_window_ = keep;
}

// Here the preview is simply a copy of the icon and the wanted size is ignored. The cell owns the
// copy, so it is made only once.
void CDropDownListControl::CreatePreviewIcon(CellInfo& cell, short, short) {
    if (!cell.preview_icon) cell.preview_icon = ClonePictureBlock(cell.icon);
}

void CDropDownListControl::DrawPreview(const Rect* rect, Point cell, WindowRef window, PreviewMode mode) {
    const short columns = short(std::max<short>(1, short(data_bounds_.right - data_bounds_.left)));
    CellInfo* c = GetCell(ULong(cell.h) + ULong(std::max<short>(0, cell.v)) * ULong(columns));
    if (!c || !rect) return;
    if (!c->preview_icon) CreatePreviewIcon(*c, short(rect->right - rect->left), short(rect->bottom - rect->top));
    if (!PictureBlockHolds(c->preview_icon)) return;
    const Rect natural = *reinterpret_cast<const Rect*>(*c->preview_icon);
    short h = short(natural.bottom - natural.top), w = short(natural.right - natural.left);
    const short rh = short(rect->bottom - rect->top), rw = short(rect->right - rect->left);
    // A picture that already has the rectangle's size is drawn as it is in each mode; otherwise it
    // is doubled, stretched to the rectangle, or left at its natural size.
    if (h != rh || w != rw) {
        if (mode == kDoubleSize) h = short(h * 2), w = short(w * 2);
        else if (mode == kFitRect) h = rh, w = rw;
    }
    // Centres the picture, which may be larger than the rectangle: 32 pixels in 64 start at 32 -
    // 16 = 16. The clip below cuts off what sticks out.
    const short top = short(rect->top + rh / 2 - h / 2), left = short(rect->left + rw / 2 - w / 2);
    SavePortHelper port(window);
    Rect clip = *rect;
    InsetRect(&clip, 2, 2);
    ClipRect(&clip);
    DrawPictureBlock(c->preview_icon, Rect{top, left, short(top + h), short(left + w)});
    // Opened wide again, so that later drawing in this port is not cut to the preview.
    const Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&wide);
}

// Remembers where the control was drawn; the redraw without arguments, the drag test and opening
// the list rely on that host and rectangle.
void CDropDownListControl::OnDraw(WindowRef window, const Rect& rect, bool compact) {
    host_ = window;
    control_rect_ = rect;
    compact_ = compact;
    draw_closed();
}

void CDropDownListControl::OnDraw() {
    // The palette draws the control in its own pass.
    if (host_) InvalWindowRect(host_, &control_rect_);
}

void CDropDownListControl::draw_closed_button(const Rect& button) {
    // The disabled look wins over the open one.
    const ThemeDrawState state = disabled_ ? ThemeDrawState(kThemeStateInactive)
                                 : open_   ? ThemeDrawState(kThemeStatePressed)
                                           : ThemeDrawState(kThemeStateActive);
    const ThemeButtonDrawInfo info{state, 0, kThemeAdornmentNone};
    DrawThemeButton(&button, kThemeSmallBevelButton, &info, nullptr, nullptr, nullptr);
    down_triangle(short(control_rect_.bottom - 5), short(button.left + 2), short(control_rect_.right - 2),
                  control_rect_.bottom);
}

void CDropDownListControl::draw_closed() {
    const Rect& r = control_rect_;
    if (compact_) {
        fill(r, 0xC8C8C8);
        // The picture fills the whole rectangle, so the frame, bevel and corner mark must be drawn
        // after it.
        if (const CellInfo* c = GetCell(selected_)) DrawPictureBlock(c->icon, r);
        frame(r, 0);
        fill(Rect{short(r.top + 1), short(r.left + 1), short(r.top + 2), short(r.right - 1)}, 0xFFFFFF);
        fill(Rect{short(r.top + 1), short(r.left + 1), short(r.bottom - 1), short(r.left + 2)}, 0xFFFFFF);
        fill(Rect{short(r.bottom - 2), short(r.left + 1), short(r.bottom - 1), short(r.right - 1)}, kFrameGrey);
        fill(Rect{short(r.top + 1), short(r.right - 2), short(r.bottom - 1), short(r.right - 1)}, kFrameGrey);
        for (short k = 0; k < 4; ++k) {
            // The corner triangle's columns are 4, 3, 2 and 1 pixels tall from right to left, each
            // topped by a white pixel that sets it off from the picture.
            const short x = short(r.right - 3 - k), top = short(r.bottom - 6 + k);
            fill(Rect{top, x, short(r.bottom - 2), short(x + 1)}, 0);
            fill(Rect{short(top - 1), x, top, short(x + 1)}, 0xFFFFFF);
        }
        return;
    }
    // The picture's square takes its side from the control's height, and the button gets the width
    // that remains.
    const short side = short(r.bottom - r.top);
    const Rect square{r.top, r.left, r.bottom, short(r.left + side)};
    fill(square, 0xFFFFFF);
    // With no items the square stays white inside its frame.
    if (count_ > 0)
        if (const CellInfo* c = GetCell(selected_)) {
            Rect in = square;
            InsetRect(&in, 1, 1);
            DrawPictureBlock(c->icon, in);
        }
    frame(square, kFrameGrey);
    draw_closed_button(Rect{r.top, square.right, r.bottom, r.right});
}

