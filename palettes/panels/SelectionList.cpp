/*
 * Shows the path library's items in one or more list panels, with a preview of the current item,
 * and places items into documents by double click or by dragging. All panels share one table of
 * rows and one current row; load_rows rebuilds them from the library, and each panel then takes
 * over the selection. A choice made in a panel or from code sets the library's current path, is
 * copied to the other panels and redraws through the update table. A drag needs TearOffSetup
 * before TearOff, which uses the size and origin stored there.
 */
#include "palettes/panels/SelectionList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"

namespace {

constexpr short kListCategory = 375, kPreviewCategory = 376;
constexpr short kSelectionSection = 33;
constexpr short kIcon = kPathPreviewSide;
constexpr UInt32 kPreviewFrame = 0x999999;

struct Row {
    short id = 0;
    std::string name;
    Handle icon = nullptr;  // the preview as a picture block, none when the library has none
};
// Kept for the whole run: the icons stay reachable at exit.
std::vector<Row>& rows() {
    static auto* r = new std::vector<Row>;
    return *r;
}
// Counted from 0, with -1 for none, while the panels' Selected() counts from 1 with 0 for none.
// That is why 1 is added or taken away wherever the two meet.
short g_current = -1;
// The library the rows were read from: its current row is kept when it is read again, never
// carried into another library whose items happen to share the ids.
std::string g_rows_library;
// Every panel made (the section's list and the paper list's), the last one the section's.
std::vector<CSelectionBuddy*>& panels() {
    static auto* p = new std::vector<CSelectionBuddy*>;
    return *p;
}
// The most recently made panel still alive. The scroll bar and the query functions work on this
// one alone, whereas selection changes go to every panel.
CSelectionBuddy* g_instance = nullptr;

// The rows own their icons. Any Row pointer or icon handle taken earlier is dead after this.
void free_rows() {
    for (Row& r : rows())
        if (r.icon) DisposeHandle(r.icon);
    rows().clear();
}

Handle icon_of(short id) {
    std::vector<UInt32> pixels;
    if (!path_item_preview(id, pixels)) return nullptr;
    Handle h = NewPictureBlock(kIcon, kIcon);
    // Pixels are four bytes each and follow the block's first 8 bytes. The preview is expected to
    // have kIcon x kIcon of them, the size the block is made for.
    if (h) std::memcpy(*h + 8, pixels.data(), pixels.size() * 4);
    return h;
}

void load_rows() {
    // The current item's id has to be read before free_rows empties the table. Ids, not positions,
    // carry the selection over: with ids 4, 7, 9 and 7 current, removing 4 moves the current row
    // from 1 to 0.
    const bool same_library = g_rows_library == path_library_path();
    const short keep = same_library && g_current >= 0 && g_current < short(rows().size())
                           ? rows()[size_t(g_current)].id
                           : 0;
    free_rows();
    g_rows_library = path_library_path();
    for (const path_item& item : path_library_items()) rows().push_back(Row{item.id, item.name, icon_of(item.id)});
    g_current = -1;
    // An id of 0 stands for nothing to keep, and the library's own current item is used instead.
    // If the wanted id is not found the first row is taken; an empty library leaves -1 and does
    // not call set_path.
    const short wanted = keep ? keep : current_path_item();
    for (size_t i = 0; i < rows().size(); ++i)
        if (rows()[i].id == wanted) g_current = short(i);
    if (g_current < 0 && !rows().empty()) g_current = 0;
    if (g_current >= 0) set_path(rows()[size_t(g_current)].id);
}

// The row of the panel's 1-based index; none outside the list.
const Row* row_of_index(unsigned long index) {
    // The pointer goes into the shared table and is good only until the next load_rows.
    return index >= 1 && index <= rows().size() ? &rows()[index - 1] : nullptr;
}

void label_of(const Row& r, unsigned char* text) {
    const std::string shown = path_item_display_name(r.name);
    text[0] = UInt8(std::min<size_t>(shown.size(), 255));
    std::memcpy(text + 1, shown.data(), text[0]);
}

void refresh() {
    update_void_dispatcher(kListCategory, true);
    update_void_dispatcher(kPreviewCategory, true);
}

bool in_rect(Point p, const Rect& r) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// The list object of the section, and the section.
quickdraw_rect_object* list_object(score_card_object*& section) {
    // The section is handed back even when the object is not found. The queue is a ring whose head
    // is the section's own member, so coming back to the head ends the walk.
    section = CScoreCardMgr::GetAt(kSelectionSection);
    if (!section) return nullptr;
    for (TQueue* e = section->objects.next; e && e != &section->objects; e = e->next) {
        auto* o = dynamic_cast<quickdraw_rect_object*>(static_cast<palette_obj*>(e));
        if (o && o->name[0] == 14 && std::memcmp(o->name + 1, "Selection List", 14) == 0) return o;
    }
    return nullptr;
}

// The preview: the current item's icon in a grey frame; only the frame without one.
void draw_selection_preview(quickdraw_rect_object* o, Rect*) {
    if (!o) return;
    const Rect& r = o->rect;
    PaintRect(nullptr, r, 0xFFFFFF, false);
    if (g_current >= 0 && g_current < short(rows().size()) && rows()[size_t(g_current)].icon) {
        // One pixel in on every side, so the frame drawn afterwards does not cover the picture.
        const Rect in{short(r.top + 1), short(r.left + 1), short(r.bottom - 1), short(r.right - 1)};
        DrawPictureBlock(rows()[size_t(g_current)].icon, in);
    }
    const RGBColor grey{UInt16(((kPreviewFrame >> 16) & 0xFF) * 257), UInt16(((kPreviewFrame >> 8) & 0xFF) * 257),
                        UInt16((kPreviewFrame & 0xFF) * 257)};
    RGBForeColor(&grey);
    PenNormal();
    FrameRect(&r);
    NormalizeQDColors();
}

short g_step = 0;

void scroll(ControlRef bar, short delta) {
    // The redraw is asked for only when the panel reports that it scrolled.
    if (scroll_list_panel(g_instance, bar, delta)) update_void_dispatcher(kListCategory, true);
}

void scroll_action(ControlRef bar, ControlPartCode) { scroll(bar, g_step); }

// The panel's row of the 0-based item kept in view.
void scroll_to(CSelectionBuddy& panel, short row) {
    const unsigned long line = UInt32(row) / panel.Columns(), visible = std::max(1UL, panel.VisibleRows());
    if (line < panel.FirstRow()) panel.SetCurrent(line);
    else if (line >= panel.FirstRow() + visible) panel.SetCurrent(line - visible + 1);
}

}  // namespace

CSelectionBuddy::CSelectionBuddy(bool filtered) : CListBuddy(filtered) {
    Configure(2, GetDefaultMode(), 0, 0);
    KeepRowHeight();
    // Registered before the rows are loaded. The selection is set last because load_rows decides
    // which row is current.
    panels().push_back(this);
    g_instance = this;
    load_rows();
    SetSelected(UInt32(g_current + 1));
}

CSelectionBuddy::~CSelectionBuddy() {
    auto& all = panels();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The scroll bar and the queries pass to the latest remaining panel, or to none.
    if (g_instance == this) g_instance = all.empty() ? nullptr : all.back();
}

CSelectionBuddy* CSelectionBuddy::getInstance() { return g_instance; }

void CSelectionBuddy::KeepRowHeight() {
    if (Mode() == 1) SetLayout(1, 1, UInt32(kSelectionRowHeight + 1));
}

bool CSelectionBuddy::ChangeMode(short mode) {
    if (!CListBuddy::ChangeMode(mode)) return false;
    // The layout is set again after each successful change, since the fixed row height applies to
    // mode 1 only.
    KeepRowHeight();
    return true;
}

// The rows are shared, so reloading them for one panel means every panel has to follow.
void CSelectionBuddy::ResetData() {
    load_rows();
    for (CSelectionBuddy* panel : panels()) panel->FollowLibrary();
}

void CSelectionBuddy::FollowLibrary() {
    SetSelected(UInt32(g_current + 1));
    // Calls the base class's version on purpose: this class's own ResetData calls FollowLibrary
    // for each panel and would recurse without end.
    CListBuddy::ResetData();
}

// Brings the shared state into line with this panel: the current row, the library's path, then the
// selection of the other panels. An index outside the rows changes nothing.
void CSelectionBuddy::OnChange() {
    const Row* row = row_of_index(Selected());
    if (!row) return;
    g_current = short(Selected() - 1);
    set_path(row->id);
    for (CSelectionBuddy* panel : panels()) panel->SetSelected(Selected());
    // The chosen item's name goes with it, for the controls that show it.
    unsigned char shown[256];
    label_of(*row, shown);
    update_text_dispatcher(kPreviewCategory, shown, false);
    update_void_dispatcher(kPreviewCategory, true);
}

unsigned long CSelectionBuddy::ListCount() const { return rows().size(); }
bool CSelectionBuddy::HasListItem(unsigned long index) const { return row_of_index(index) != nullptr; }

void CSelectionBuddy::DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip) {
    const Row* row = row_of_index(index);
    if (!row || !row->icon) return;
    // Drawing is limited to the given clip, and the port is then opened to the whole coordinate
    // range; the clip that was set before the call does not come back.
    const Rect wide{-32767, -32767, 32767, 32767};
    ClipRect(&clip);
    DrawPictureBlock(row->icon, icon);
    ClipRect(&wide);
}

// The handle still belongs to the row and is disposed of at the next reload.
Handle CSelectionBuddy::GetSelectedIcon() const {
    const Row* row = row_of_index(Selected());
    return row ? row->icon : nullptr;
}

void CSelectionBuddy::GetItemString(unsigned long index, unsigned char* text) const {
    if (!text) return;
    text[0] = 0;
    // The index counts from 0 here, unlike in the other list methods, hence the added 1. An index
    // outside the list leaves an empty string.
    if (const Row* row = row_of_index(index + 1)) label_of(*row, text);
}

short selection_list_row_at(const Rect& area, Point where) {
    // The panel answers with an index from 1. Anything below that, or no panel at all, is turned
    // into 0, which has no row and gives -1.
    const long index = g_instance ? g_instance->MapPointToIndex(area, where) : -1;
    return row_of_index(index < 1 ? 0UL : UInt32(index)) ? short(index - 1) : short(-1);
}

short selection_list_top() { return g_instance ? short(g_instance->FirstRow() * g_instance->Columns()) : short(0); }
short selection_list_current() { return g_current; }
short selection_list_count() { return short(rows().size()); }

// The way to choose a row from code. Unlike OnChange it also scrolls each panel to the row; a row
// outside the list returns false and changes nothing.
bool sel_set_current(short row) {
    if (row < 0 || row >= short(rows().size())) return false;
    g_current = row;
    set_path(rows()[size_t(row)].id);
    for (CSelectionBuddy* panel : panels()) {
        panel->SetSelected(UInt32(row + 1));
        scroll_to(*panel, row);
    }
    refresh();
    return true;
}

void redo_friskets() {
    load_rows();
    for (CSelectionBuddy* panel : panels()) panel->FollowLibrary();
    refresh();
}

bool over_selection_list(Point global) {
    score_card_object* s = nullptr;
    quickdraw_rect_object* o = list_object(s);
    if (!o || !s->owner || !score_card_visible(s) || s->closed) return false;
    // The object's rectangle is relative to the palette, so the palette's position is added before
    // comparing with a global point.
    Point at{0, 0};
    get_palette_location(s->owner, at);
    const Rect r{short(at.v + o->rect.top), short(at.h + o->rect.left), short(at.v + o->rect.bottom),
                 short(at.h + o->rect.right)};
    return in_rect(global, r);
}

void CSelectionBuddy::OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) {
    // The selection is compared before and after the base class handles the click, so a click that
    // changes nothing causes no refresh. The menus are updated either way.
    const unsigned long before = Selected();
    CListBuddy::OnHit(window, area, where, when, modifiers);
    // The paper list's panel shows the same selection.
    if (Selected() != before) refresh();
    call_operation("menu_update");
}

// A double click places the item where it was saved, into the current document.
void CSelectionBuddy::DoubleClick() {
    const Row* row = row_of_index(Selected());
    if (row && canvas::main_buffer && canvas::main_buffer->edit_area)
        place_path_item(canvas::main_buffer, BPoint{0, 0}, row->id);
}

bool CSelectionBuddy::TearOffSetup(short* height, short* width) {
    const Row* row = row_of_index(Selected());
    canvas* doc = canvas::main_buffer;
    std::vector<UInt8> data;
    Bounds b{0, 0, 0, 0};
    // The order of the tests matters: the item's data must be fetched before its bounds can be
    // computed, and the bounds before they are compared. Any failure refuses the drag and leaves
    // the stored size and origin untouched.
    if (!height || !width || !row || !doc || !doc->edit_area || !path_item_data(row->id, data) ||
        !stored_paths_bounds(data, &b) || b.max_x < b.min_x || b.max_y < b.min_y)
        return false;
    origin_ = BPoint{b.min_x, b.min_y};
    // The scale is 16.16 fixed point: 0x8000 is half size, and 0 counts as full size.
    const double zoom = double(doc->view_scale ? doc->view_scale : 0x10000) / 65536.0;
    const auto side = [zoom](SInt32 from, SInt32 to) {
        // Bounds are rounded to whole pixels before the zoom is applied: 200 pixels at half size
        // give 100. The result is held between 1 and 4000, so a tiny path still has an outline and
        // the value fits a short.
        const double pixels = std::round((double(to) - double(from)) / 65536.0);
        return short(std::clamp(std::lround(pixels * zoom), 1L, 4000L));
    };
    *height = tear_height_ = side(b.min_y, b.max_y);
    *width = tear_width_ = side(b.min_x, b.max_x);
    return true;
}

void CSelectionBuddy::TearOff(Point global) {
    const Row* row = row_of_index(Selected());
    if (!row || !canvas::main_buffer) return;
    // The selection goes into the document under the pointer, which becomes the current one.
    Point local{0, 0};
    LmvrEditArea* area = document_view_under(global, &local);
    if (!area) return;
    // The pointer is taken as the middle of the dragged outline, so half its size is taken off to
    // reach the top left corner.
    local.v = short(local.v - tear_height_ / 2);
    local.h = short(local.h - tear_width_ / 2);
    long at[2] = {0, 0};
    area->window_point_to_picture_fixed(&local, at);
    // place_path_item takes a shift from the saved place, not a position. A path saved at x = 10
    // and dropped with its corner at 50 is shifted by 40.
    place_path_item(area->GetCanvas(), BPoint{SInt32(at[0] - origin_.x), SInt32(at[1] - origin_.y)}, row->id);
}

bool CSelectionBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    const short row = selection_list_row_at(area, where);
    if (row >= 0) label_of(rows()[size_t(row)], text);
    return text[0] != 0;
}

void CSelectionBuddy::OnDraw(WindowRef window, const Rect& area) {
    // Each row is counted one pixel less than the cell size: with cells of 21 in an area 200 tall,
    // (200 - 2) / 20 gives 9 rows. The lower limits of 1 prevent a division by zero and a page
    // without rows.
    const long pitch = std::max(1L, long(CellSize()) - 1);
    SetVisibleRows(UInt32(std::max(1L, (area.bottom - area.top - 2) / pitch)));
    const Rect inner{short(area.top + 1), short(area.left + 1), short(area.bottom - 1),
                     short(area.right - kScrollBarWidth)};
    {
        // The inner block ends the port helper's life before the base class draws.
        SavePortHelper port(window);
        PaintRect(nullptr, inner, 0xFFFFFF, false);
    }
    CListBuddy::OnDraw(window, area);
}

void install_selection_list() {
    install_operation("CSelectionBuddy", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        return new (std::nothrow) CSelectionBuddy(true);
    });
    install_operation("sel_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                unsigned long* offset, unsigned long* visible) {
        list_panel_scroll_metrics(g_instance, minimum, total, offset, visible);
    });
    install_operation("sel_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event && g_instance)
            track_thumb_list_scroll(bar->control, event->where, short(g_instance->VisibleRows()), &g_step,
                                    scroll_action, scroll);
    });
    install_operation("sel_list_mode", +[](short, short mode) {
        bool changed = false;
        // ChangeMode stands before the || so that it runs for every panel; the other way round,
        // the first change would stop the rest from being switched.
        for (CSelectionBuddy* panel : panels()) changed = panel->ChangeMode(mode) || changed;
        if (changed) update_void_dispatcher(kListCategory, true);
    });
    install_operation("selection_list_mode_1", +[] { return g_instance && g_instance->Mode() == 1; });
    install_operation("selection_list_mode_2", +[] { return g_instance && g_instance->Mode() == 2; });
    install_operation("draw_selection_preview", draw_selection_preview);
}
