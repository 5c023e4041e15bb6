#include "palettes/panels/SelectionList.h"

#include <algorithm>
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

namespace {

constexpr short kListCategory = 375, kPreviewCategory = 376;
constexpr short kSelectionSection = 33;
constexpr short kIcon = kPathPreviewSide;
constexpr UInt32 kRowLine = 0x808080, kPreviewFrame = 0x999999;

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
short g_top = 0, g_current = -1, g_visible = 1;
CSelectionBuddy* g_instance = nullptr;

void free_rows() {
    for (Row& r : rows())
        if (r.icon) DisposeHandle(r.icon);
    rows().clear();
}

Handle icon_of(short id) {
    std::vector<UInt32> pixels;
    if (!path_item_preview(id, pixels)) return nullptr;
    Handle h = NewPictureBlock(kIcon, kIcon);
    if (h) std::memcpy(*h + 8, pixels.data(), pixels.size() * 4);
    return h;
}

void load_rows() {
    const short keep = g_current >= 0 && g_current < short(rows().size()) ? rows()[size_t(g_current)].id : 0;
    free_rows();
    for (const path_item& item : path_library_items()) rows().push_back(Row{item.id, item.name, icon_of(item.id)});
    g_current = -1;
    const short wanted = keep ? keep : current_path_item();
    for (size_t i = 0; i < rows().size(); ++i)
        if (rows()[i].id == wanted) g_current = short(i);
    if (g_current < 0 && !rows().empty()) g_current = 0;
    if (g_current >= 0) set_path(rows()[size_t(g_current)].id);
    g_top = short(std::clamp<int>(g_top, 0, std::max<int>(0, int(rows().size()) - g_visible)));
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
    const short before = GetControlValue(bar);
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    if (value == before && delta != 0) return;
    SetControlValue(bar, value);
    if (g_top != value) {
        g_top = value;
        update_void_dispatcher(kListCategory, true);
    }
}

void scroll_action(ControlRef bar, ControlPartCode) { scroll(bar, g_step); }

}  // namespace

CSelectionBuddy::CSelectionBuddy() {
    g_instance = this;
    load_rows();
}

CSelectionBuddy::~CSelectionBuddy() {
    if (g_instance == this) g_instance = nullptr;
}

CSelectionBuddy* CSelectionBuddy::getInstance() { return g_instance; }

void CSelectionBuddy::ResetData() { load_rows(); }

short selection_list_row_at(const Rect& area, Point where) {
    const Rect inner{short(area.top + 1), short(area.left + 1), short(area.bottom - 1), short(area.right - 1)};
    if (!in_rect(where, inner)) return -1;
    const int row = g_top + (where.v - inner.top) / kSelectionRowHeight;
    return row < int(rows().size()) ? short(row) : short(-1);
}

short selection_list_top() { return g_top; }
short selection_list_current() { return g_current; }
short selection_list_count() { return short(rows().size()); }

bool sel_set_current(short row) {
    if (row < 0 || row >= short(rows().size())) return false;
    g_current = row;
    set_path(rows()[size_t(row)].id);
    if (row < g_top) g_top = row;
    if (row >= g_top + g_visible) g_top = short(row - g_visible + 1);
    refresh();
    return true;
}

void redo_friskets() {
    load_rows();
    refresh();
}

bool over_selection_list(Point global) {
    score_card_object* s = nullptr;
    quickdraw_rect_object* o = list_object(s);
    if (!o || !s->owner || !score_card_visible(s) || s->closed) return false;
    Point at{0, 0};
    get_palette_location(s->owner, at);
    const Rect r{short(at.v + o->rect.top), short(at.h + o->rect.left), short(at.v + o->rect.bottom),
                 short(at.h + o->rect.right)};
    return in_rect(global, r);
}

void CSelectionBuddy::OnHit(WindowRef window, const Rect& area, Point where, long, unsigned short) {
    const short row = selection_list_row_at(area, where);
    const bool twice = clicks_.IsDoubleClick(where, row);
    if (row < 0) return;
    sel_set_current(row);
    OnDraw(window, area);
    // A double click places the item where it was saved, into the current document.
    if (twice && canvas::main_buffer && canvas::main_buffer->edit_area)
        place_path_item(canvas::main_buffer, BPoint{0, 0}, rows()[size_t(row)].id);
    call_operation("menu_update");
}

void CSelectionBuddy::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return;
    text[0] = 0;
    const short row = selection_list_row_at(area, where);
    if (row >= 0) label_of(rows()[size_t(row)], text);
}

void CSelectionBuddy::OnDraw(WindowRef, const Rect& area) {
    g_visible = short(std::max(1, (area.bottom - area.top - 2) / kSelectionRowHeight));
    const Rect inner{short(area.top + 1), short(area.left + 1), short(area.bottom - 1), short(area.right - 1)};
    PaintRect(nullptr, inner, 0xFFFFFF, false);
    for (short k = 0; k <= g_visible; ++k) {
        const short n = short(g_top + k);
        if (n >= short(rows().size())) break;
        const short top = short(inner.top + k * kSelectionRowHeight);
        const Rect row{top, inner.left, short(std::min<int>(top + kSelectionRowHeight, inner.bottom)), inner.right};
        if (row.bottom <= row.top) break;
        if (n == g_current) PaintRect(nullptr, row, GetHighlightColor(), false);
        const Rect icon{short(top + 2), short(inner.left + 2), short(top + 2 + kIcon), short(inner.left + 2 + kIcon)};
        if (rows()[size_t(n)].icon && icon.bottom <= inner.bottom) DrawPictureBlock(rows()[size_t(n)].icon, icon);
        unsigned char label[256] = {0};
        label_of(rows()[size_t(n)], label);
        DrawQDText(label, Rect{row.top, short(icon.right + 6), row.bottom, short(inner.right - 2)}, kLabelThemeFont, 0,
                   false);
        if (k > 0) {
            const RGBColor line{UInt16(((kRowLine >> 16) & 0xFF) * 257), UInt16(((kRowLine >> 8) & 0xFF) * 257),
                                UInt16((kRowLine & 0xFF) * 257)};
            RGBForeColor(&line);
            MoveTo(inner.left, top);
            LineTo(short(inner.right - 1), top);
            NormalizeQDColors();
        }
    }
    ForeColor(blackColor);
    PenNormal();
    FrameRect(&area);
}

void install_selection_list() {
    install_operation("CSelectionBuddy", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        return new (std::nothrow) CSelectionBuddy;
    });
    install_operation("sel_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                unsigned long* offset, unsigned long* visible) {
        if (minimum) *minimum = 0;
        if (total) *total = UInt16(rows().size());
        if (offset) *offset = UInt16(std::max<short>(g_top, 0));
        if (visible) *visible = UInt16(g_visible);
    });
    install_operation("sel_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event)
            track_thumb_list_scroll(bar->control, event->where, g_visible, &g_step, scroll_action, scroll);
    });
    install_operation("draw_selection_preview", draw_selection_preview);
}
