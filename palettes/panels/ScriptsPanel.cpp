/*
 * Draws the script list row by row, turns clicks and scroll-bar moves into changes of selection or
 * first row, and links the palette's buttons to the session's procedures. Drawing records the
 * list's window and rectangle, which later single-row redraws rely on. The first row shown and the
 * number of rows per page are shared with the list code; scrolling changes the first row and then
 * asks for a redraw through the update table. Everything is registered by name as an operation,
 * and the remaining functions serve calls from the scripts code.
 */
#include "palettes/panels/ScriptsPanel.h"

#include <algorithm>
#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/PaletteContextMenu.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ScriptSelector.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "scripts/list/ScriptList.h"
#include "scripts/palette/ScriptControls.h"
#include "tools/selector/ToolSelector.h"
#include "window/objects/WindowObjects.h"

namespace {

constexpr short kScriptListCategory = 286;
constexpr UInt32 kFrameGrey = 0x999999, kEndLine = 0x808080, kOpenFill = 0xB0FFB0,
                 kClosedFill = 0xA0A0A0, kTriangleEdge = 0x404040;

// Where the list was drawn last: its window and rectangle there.
WindowRef gListWindow = nullptr;
// In the window's local coordinates. Both drawing and clicking set it, and band_of, and so all row
// placement, depends on it.
Rect gListRect{};

// The pointer is looked for in the window list before it is used, because the remembered window
// may have been disposed of since the last drawing. Only a window found there is asked whether it
// is visible.
bool window_alive(WindowRef w) {
    for (WindowRef x = GetWindowList(); x; x = GetNextWindow(x))
        if (x == w) return IsWindowVisible(w);
    return false;
}

void colour(UInt32 c) {
    // Multiplying by 257 spreads an 8-bit value over 16 bits exactly: 0x99 becomes 0x9999 and 0xFF
    // becomes 0xFFFF.
    const RGBColor rgb{UInt16((c >> 16 & 0xFF) * 257), UInt16((c >> 8 & 0xFF) * 257), UInt16((c & 0xFF) * 257)};
    RGBForeColor(&rgb);
}

void triangle(const Point (&p)[3], UInt32 fill) {
    PolyHandle poly = OpenPoly();
    MoveTo(p[0].h, p[0].v);
    LineTo(p[1].h, p[1].v);
    LineTo(p[2].h, p[2].v);
    LineTo(p[0].h, p[0].v);
    ClosePoly();
    // Filled first and framed second, so that the darker edge lies on top of the fill.
    colour(fill);
    PaintPoly(poly);
    colour(kTriangleEdge);
    FramePoly(poly);
    KillPoly(poly);
}

Rect band_of(short index) {
    // Rows are placed relative to the first one shown: with rows of 20 pixels and a start index of
    // 3, row 5 begins 40 pixels below the list's top.
    const short top = short(gListRect.top + kScriptRowHeight * (index - scr_start_index));
    return Rect{top, gListRect.left, short(top + kScriptRowHeight), gListRect.right};
}

void draw_empty_band(short index) {
    const Rect band = band_of(index);
    PaintRect(nullptr, band, 0xFFFFFF, false);
}

// One row in the current port, from its element.
void draw_row(const script_list_element& e, short index) {
    // Callers may pass any index, as the walk starts with rows above the page and single-row
    // redraws do not check. Without this test such rows would be painted outside the list.
    if (index < scr_start_index || index >= scr_start_index + scr_n_displayed) return;
    const Rect band = band_of(index);
    const short x0 = short(gListRect.left + kScriptRowIndent * e.level);
    const short m = short((band.top + band.bottom) / 2);
    const bool selected = e.flags & kElementSelected;
    PaintRect(nullptr, band, 0xFFFFFF, false);
    if (selected) {
        // The highlight starts at the row's own indentation, so the space to its left, where the
        // triangle goes, stays white.
        const Rect lit{band.top, short(x0 + 1), band.bottom, band.right};
        PaintRect(nullptr, lit, GetHighlightColor(), false);
    }
    colour(kFrameGrey);
    FrameRect(&band);
    // Type 18 always gets a triangle. Type 0 gets one when it is expanded or its length is above
    // 8; a closed element of length exactly 8 shows none.
    const bool opens = e.type == 18 || (e.type == 0 && ((e.flags & kElementExpanded) || e.length > 8));
    if (opens) {
        MoveTo(short(x0 + 1), band.top);
        LineTo(short(x0 + 1), short(band.bottom - 1));
        if (e.flags & kElementExpanded)
            triangle({Point{short(m - 1), short(x0 - 13)}, Point{short(m - 1), short(x0 - 3)}, Point{short(m + 4), short(x0 - 8)}},
                     kOpenFill);
        else
            triangle({Point{short(m - 4), short(x0 - 11)}, Point{short(m + 1), short(x0 - 6)}, Point{short(m + 6), short(x0 - 11)}},
                     kClosedFill);
    }
    unsigned char label[256];
    script_row_label(e, label);
    char value[256];
    script_row_value_text(e, value, sizeof value);
    const size_t v = std::strlen(value);
    // The value is appended to the Pascal string only as far as the 255 bytes allow: after a label
    // of 250 bytes, a value of 10 is cut to 5.
    const size_t room = size_t(255 - label[0]);
    const size_t n = std::min(v, room);
    std::memcpy(label + 1 + label[0], value, n);
    label[0] = UInt8(label[0] + n);
    const Rect text{band.top, short(x0 + 3), band.bottom, short(band.right - 2)};
    DrawQDText(label, text, kLabelThemeFont, 0, selected ? UInt32(0xFFFFFF) : UInt32(0));
    NormalizeQDColors();
    ForeColor(blackColor);
    PenNormal();
}

// Rows past the page end the walk: nothing after them is drawn.
void draw_list_row(script_list_element* e, short index) {
    if (index >= scr_start_index + scr_n_displayed) {
        sl_abort = true;
        return;
    }
    draw_row(*e, index);
}

void draw_scr_list(quickdraw_rect_object* object, Rect*) {
    if (!object || !object->owner || !object->owner->window) return;
    gListWindow = object->owner->window;
    draw_script_list_area(object->rect);
}

void scr_list_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (!object || !event || !object->owner || !object->owner->window) return;
    gListWindow = object->owner->window;
    // Refreshed here as well as in drawing, so the click is measured against the object's present
    // place.
    gListRect = object->rect;
    const Point local{short(event->where.v - gListRect.top), short(event->where.h - gListRect.left)};
    const short width = short(gListRect.right - gListRect.left), height = short(gListRect.bottom - gListRect.top);
    // Other modifier bits, such as caps lock, are masked out. Only control by itself opens the
    // context menu; control with shift, say, is handled as an ordinary click.
    const UInt16 keys = UInt16(event->modifiers & (cmdKey | shiftKey | optionKey | controlKey));
    if (keys == controlKey) {
        // The menu acts on the selected rows: a row clicked outside them becomes the selection.
        const short index = short(scr_start_index + local.v / kScriptRowHeight);
        // The test for a negative offset is needed because division rounds towards zero: -5 / 20
        // is 0 and would name the top row. The click is passed on with no modifiers, so control
        // has no say in how the row is selected.
        script_list_element e{};
        if (local.v >= 0 && get_indexed_script_element(index, &e) && !(e.flags & 0x0002))
            scr_list_click(local, width, height, 0, UInt32(event->when));
        palette_context_click(object->owner->window, event->where, kScriptListPalette, nullptr, true);
        return;
    }
    scr_list_click(local, width, height, event->modifiers, UInt32(event->when));
}

// Shared between the scroll tracking, which is given its address, and scroll_action, which reads
// it as the amount to move.
short gStep = 0;

// The new value is held between 0 and the bar's maximum: at 8 of 10, a step of 5 stops at 10. A
// non-zero step that cannot move ends here, but a delta of 0 goes on, so the list still catches up
// with a bar whose value has already changed.
void scroll_to(ControlRef bar, short delta) {
    const short before = GetControlValue(bar);
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    if (value == before && delta != 0) return;
    SetControlValue(bar, value);
    if (scr_start_index != value) {
        scr_start_index = value;
        scripts_panel_redraw_list();
    }
}

void scroll_action(ControlRef bar, ControlPartCode) { scroll_to(bar, gStep); }

// The five buttons: each change procedure with the button's new value.
template <void (*Change)(bool)>
void changeproc(const palette_obj*, bool on) {
    Change(on);
}

// The stop button springs back to its off look at once.
void stop_changeproc(const palette_obj* button, bool on) {
    // The session is told first and the button's state read afterwards; only a button still on is
    // switched off and redrawn, within its own rectangle.
    session_stop_changeproc(on);
    auto* b = const_cast<palette_obj*>(button);
    if (b && b->HasBool() && b->GetBool()) {
        b->SetBool(false, false);
        if (b->owner && b->owner->window) draw_palette(b->owner, &b->rect, 0);
    }
}

}  // namespace

void draw_script_list_area(const Rect& area) {
    // The rectangle and the page size must be set before the walk, since draw_row uses both. A
    // partial row at the bottom is not counted: a height of 110 gives 5 rows and leaves 10 pixels
    // white.
    gListRect = area;
    scr_n_displayed = short((gListRect.bottom - gListRect.top) / kScriptRowHeight);
    PaintRect(nullptr, gListRect, 0xFFFFFF, false);
    short rows = 0;
    if (current_script >= 0) {
        rows = number_of_script_elements();
        for_all_script_list_elements(current_script, draw_list_row, 1, false);
    }
    // Blank bands begin after the last row or at the top of the page, whichever is later: with 3
    // rows, start 0 and 5 shown, bands 3 and 4 are blank.
    for (short i = std::max(rows, scr_start_index); i < scr_start_index + scr_n_displayed; ++i) draw_empty_band(i);
    // The closing line is drawn only where the script ends inside the page; when the rows fill it
    // exactly there is no band left to carry the line.
    if (rows > scr_start_index && rows < scr_start_index + scr_n_displayed) {
        const Rect after = band_of(rows);
        colour(kEndLine);
        MoveTo(after.left, after.top);
        LineTo(short(after.right - 1), after.top);
    }
    ForeColor(blackColor);
    PenNormal();
}

void scripts_panel_update_bool(short category, bool value, bool) {
    update_bool_dispatcher(category, value, true);
}

void scripts_panel_update_text(short category, const unsigned char* text, bool) {
    update_text_dispatcher(category, text, true);
}

void scripts_panel_redraw_list() { update_void_dispatcher(kScriptListCategory, true); }

// Draws straight into the remembered window instead of going through the update table, hence the
// check that the window still exists and the saving and restoring of the port. With a null element
// the row is looked up by its index, and nothing is drawn if there is none.
void scripts_panel_redraw_row(short index, const script_list_element* element) {
    if (!window_alive(gListWindow)) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(gListWindow);
    if (element) {
        draw_row(*element, index);
    } else {
        script_list_element e{};
        if (get_indexed_script_element(index, &e)) draw_row(e, index);
    }
    SetPort(saved);
}

bool scripts_panel_accept_state_change() {
    Vexlo::Lumivar::Tools::CToolSelector::StateManager guard;
    return guard.AcceptStateChange();
}

void scripts_panel_redo_scripts() {
    if (CScriptSelector* s = CScriptSelector::getInstance()) s->ResetData();
    // ResetData already updates this category when there are scripts, but it returns early for an
    // empty library; this call covers that case.
    update_void_dispatcher(kCurrentScriptCategory, true);
}

bool scripts_panel_click_during_playback(EventRecord* event) {
    if (!event) return false;
    WindowRef w = nullptr;
    if (FindWindow(event->where, &w) != inContent || !w) return false;
    WindowObject* object = find_object(w);
    if (!object) return false;
    SetPortWindowPort(w);
    // Converts the caller's event in place: after a true result its position is local to the
    // window, whose port is then current.
    GlobalToLocal(&event->where);
    // Set before the press is passed on, so that it is already in place while mouse_down_event
    // runs.
    mouse_up_object = object;
    object->mouse_down_event(event);
    return true;
}

void install_scripts_panel_operations() {
    install_operation("session_record_changeproc", changeproc<session_record_changeproc>);
    install_operation("session_play_changeproc", changeproc<session_play_changeproc>);
    install_operation("session_pause_changeproc", changeproc<session_pause_changeproc>);
    install_operation("session_single_step_changeproc", changeproc<session_single_step_changeproc>);
    install_operation("session_stop_changeproc", stop_changeproc);
    install_operation("draw_scr_list", draw_scr_list);
    install_operation("scr_list_hit", scr_list_hit);
    // The metrics are counted in rows, not pixels. Negative values are raised to 0 before the
    // cast, as -1 would otherwise become 65535.
    install_operation("scr_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                unsigned long* offset, unsigned long* visible) {
        if (minimum) *minimum = 0;
        if (total) *total = UInt16(std::max<short>(number_of_script_elements(), 0));
        if (offset) *offset = UInt16(std::max<short>(scr_start_index, 0));
        if (visible) *visible = UInt16(std::max<short>(scr_n_displayed, 0));
    });
    install_operation("scr_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event)
            track_thumb_list_scroll(bar->control, event->where, scr_n_displayed, &gStep, scroll_action, scroll_to);
    });
    install_operation("close_script_btn_proc", close_script_btn_proc);
    install_operation("clear_script_btn_proc", clear_script_btn_proc);
    install_operation("copy_script_btn_proc", copy_script_btn_proc);
    install_operation("cut_script_btn_proc", cut_script_btn_proc);
    install_operation("paste_script_btn_proc", paste_script_btn_proc);
    install_operation("deselect_script_proc", +[] { deselect_script_proc(); });
    install_operation("select_all_script_proc", select_all_script_proc);
    install_operation("new_script_btn_proc", new_script_btn_proc);
    install_operation("open_script_btn_proc", open_script_btn_proc);
    // The queries read the globals when they are called, so the answers follow the list's present
    // state.
    install_operation("current_script", +[] { return current_script; });
    install_operation("script_is_selected", +[] { return script_is_selected; });
    install_operation("script_list_scrap", +[] { return script_list_scrap != nullptr && script_list_scrap_length > 0; });
}
