/*
 * Runs the modal editor in which a line of elements is put together from five lists, then
 * compiled, previewed, applied or handed back to the caller. A single Editor, g, holds the dialog,
 * its item boxes, the lists and the line; ce_filter turns clicks and keys into changes to it, and
 * ce_user_proc draws from it. While g.d is null the drawing functions return at once, so the line
 * can also be changed with no editor open. The later part saves, lists, loads and deletes named
 * programs, and loading replaces the same line.
 */
#include "app/dialogs/ChromaScriptEditor.h"

#include <algorithm>
#include <cstring>

#include "app/contents/ContentsManager.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/resources/ToolboxUtilities.h"
#include "app/resources/StringSubstitution.h"
#include "app/resources/TextEncoding.h"
#include "color/chroma/ChromaRun.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/ChromaScriptPreview.h"
#include "palettes/classic/PaletteDrawing.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"

namespace {

enum : short { kRowHeight = 12, kArrow = 16, kCursorArrow = -1, kCursorBusy = 4, kFirstItem = 1, kLastItem = 28 };
// Indexed by list number, as the titles below are. The item after a list is its scroll bar: list 2
// is item 14, its bar item 15 and its title item 16.
constexpr short kListItems[5] = {8, 11, 14, 17, 20};
constexpr short kTitleItems[5] = {10, 13, 16, 19, 24};
constexpr short kUntitled = 6;  // string list 1: the name of what is not named yet

// Supplies the file of the stored programs; until it is installed programs_file answers -1.
short (*g_programs_file)() = nullptr;

// The one state of the editor. Both selection fields are -1 when nothing is selected, and a
// last_click_time of all ones means that no earlier click can pair with the next.
struct Editor {
    DialogRef d = nullptr;
    Rect rects[kLastItem + 1]{};
    chroma_lists lists;
    short start[5] = {0, 0, 0, 0, 0};  // kept between openings
    // The number of rows that fit each list's box, worked out at each opening by init_ce_list.
    short shown[5] = {0, 0, 0, 0, 0};
    short sel_list = -1, sel_index = -1;
    UInt32 last_click_time = 0xFFFFFFFFu;
    Point last_click_loc{0, 0};
    short last_click_index = -1;
    ChromaLine line;
    chroma_hint hint;
    short error = 0;     // the compile error drawn under the line
    int error_at = 0;    // at that element
    bool mark = false;   // the insertion mark during a drag
    short mark_x = 0;
} g;

// Return or Enter answers item 1, Escape item 2.
Boolean plain_filter(DialogRef d, EventRecord* event, DialogItemIndex* item) { return modal_event_filter(event, d, item); }

std::string pstr(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Text past 255 bytes is cut, as the length is a single byte; out needs room for 256.
void to_pstr(const std::string& s, unsigned char* out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

std::string indexed(short list, short item) {
    Str255 t = {0};
    GetIndString(t, list, item);
    return pstr(t);
}

void cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

short list_of_item(short item) {
    for (short k = 0; k < 5; ++k)
        if (kListItems[k] == item) return k;
    return 0;
}

// StringWidth measures with the current port's font and face, so both are set first. That changes
// the text state of whichever port is current.
short label_width(const element& e) {
    set_9pt_label_font();
    TextFace(0);
    return StringWidth(e.label);
}

// Given to each call on the line that needs positions, so that drawing, picking and insertion
// agree on where an element lies.
const chroma_label_width kWidth = [](const element& e) { return label_width(e); };

// Puts the drawing on the screen at once. The mouse loops redraw without returning to the event
// loop, so the insertion mark or a scrolled list could otherwise appear late.
void flush() {
    if (g.d) QDFlushPortBuffer(GetDialogPort(g.d), nullptr);
}

void set_rgb(UInt8 r, UInt8 gr, UInt8 b) {
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 255 gives 65535.
    const RGBColor c{UInt16(r * 257), UInt16(gr * 257), UInt16(b * 257)};
    RGBForeColor(&c);
}

// --- Drawing

void draw_text_at(const std::string& s, short x, short y, short max_width) {
    // The text is shortened from its end until it fits, possibly to nothing. The caller must have
    // set font and face, as the measuring depends on them.
    Str255 p = {0};
    to_pstr(s, p);
    while (p[0] > 0 && StringWidth(p) > max_width) --p[0];
    MoveTo(x, y);
    DrawString(p);
}

void draw_line_elts() {
    if (!g.d) return;
    SetPortDialogPort(g.d);
    const Rect& box = g.rects[kCeLine];
    set_rgb(224, 224, 224);
    PaintRect(&box);
    ForeColor(blackColor);
    FrameRect(&box);
    set_9pt_label_font();
    for (size_t i = 0; i < g.line.elts.size(); ++i) {
        const element& e = g.line.elts[i];
        // An element's place is not stored; it follows from the widths of those before it.
        const short x = short(box.left + g.line.left_of(i, kWidth));
        const Rect r{short(box.top + 1), x, short(box.top + 14), short(x + label_width(e) + 1)};
        if (e.selected) set_rgb(148, 148, 210);
        else set_rgb(198, 198, 232);
        PaintRect(&r);
        ForeColor(blackColor);
        MoveTo(short(r.left + 1), short(box.top + 11));
        DrawString(e.label);
    }
    if (g.mark) {
        MoveTo(short(box.left + g.mark_x), short(box.top + 1));
        LineTo(short(box.left + g.mark_x), short(box.top + 14));
    }
    // The hint of the last drag, or the compile error, under the elements.
    std::string message;
    short at = 0;
    // A compile error takes precedence over a drag hint, and a negative element number places it
    // at the line's start.
    if (g.error) {
        message = indexed(kChromaErrors, g.error);
        at = g.line.left_of(size_t(std::max(0, g.error_at)), kWidth);
    } else if (g.hint.message) {
        message = indexed(kChromaErrors, g.hint.message);
        at = g.hint.x;
    }
    if (!message.empty()) {
        const short width = short(box.right - box.left - 8);
        // A hint past the middle of the box starts at the middle, so that it stays readable.
        at = std::min<short>(at, short(width / 2));
        set_rgb(160, 0, 0);
        // In a box 300 wide a hint at 250 is brought back to 146, which leaves 148 pixels for its
        // text. One near the left edge starts at least 4 pixels in.
        draw_text_at(message, short(box.left + std::max<short>(at, 4)), short(box.top + 30), short(box.right - box.left - at - 6));
        ForeColor(blackColor);
    }
    flush();
}

void draw_ce_list(short k) {
    if (!g.d) return;
    SetPortDialogPort(g.d);
    const Rect& box = g.rects[kListItems[k]];
    ForeColor(blackColor);
    FrameRect(&box);
    set_9pt_label_font();
    const std::vector<element>& list = g.lists.list[k];
    short row = 0;
    for (; row < g.shown[k]; ++row) {
        const long index = g.start[k] + row;
        const Rect r{short(box.top + 1 + row * kRowHeight), short(box.left + 1), short(box.top + 1 + (row + 1) * kRowHeight),
                     short(box.right - 1)};
        // Rows past the end of the list are painted blank, which removes what an earlier scroll
        // position left there.
        if (index >= long(list.size())) {
            set_rgb(224, 224, 224);
            PaintRect(&r);
            continue;
        }
        const element& e = list[size_t(index)];
        const bool selected = g.sel_list == k && g.sel_index == index;
        if (selected) set_rgb(192, 192, 192);
        else set_rgb(224, 224, 224);
        PaintRect(&r);
        if (row > 0) {
            set_rgb(160, 160, 160);
            MoveTo(r.left, r.top);
            LineTo(short(r.right - 1), r.top);
        }
        ForeColor(blackColor);
        // Set before draw_text_at, so that the text is cut to its bold width, and put back to
        // plain afterwards for whatever is drawn next.
        TextFace(selected ? bold : 0);
        draw_text_at(pstr(e.label), short(box.left + 4), short(r.top + 10), short(box.right - box.left - 6));
        TextFace(0);
    }
    flush();
}

// The largest first row: 30 entries with 8 shown give 22. Zero means the list fits, and the scroll
// bar code checks for it before dividing.
short scroll_max(short k) {
    const short n = short(g.lists.list[k].size());
    return n > g.shown[k] ? short(n - g.shown[k]) : 0;
}

// The list's scroll bar: arrows at the ends and a thumb between them; grey when inactive.
void draw_scroll(short k) {
    if (!g.d) return;
    SetPortDialogPort(g.d);
    const Rect& box = g.rects[kListItems[k] + 1];
    const short max = scroll_max(k);
    set_rgb(max ? 236 : 200, max ? 236 : 200, max ? 236 : 200);
    PaintRect(&box);
    ForeColor(blackColor);
    FrameRect(&box);
    const Rect up{box.top, box.left, short(box.top + kArrow), box.right};
    const Rect down{short(box.bottom - kArrow), box.left, box.bottom, box.right};
    FrameRect(&up);
    FrameRect(&down);
    if (!max) return flush();
    Rect a = up, b = down;
    InsetRect(&a, 4, 5);
    InsetRect(&b, 4, 5);
    palette_draw_triangle(&a, 3);
    palette_draw_triangle(&b, 4);
    // The way the thumb can travel: the bar's height less two arrows and the thumb itself, 16
    // each. A bar 148 high has a track of 100; at row 11 of 22 the thumb starts at 16 + 50 = 66,
    // and at row 22 it ends at 132, where the lower arrow begins.
    const short track = short(box.bottom - box.top - 3 * kArrow);
    const short top = short(box.top + kArrow + (track * g.start[k]) / max);
    const Rect thumb{top, short(box.left + 2), short(top + kArrow), short(box.right - 2)};
    set_rgb(150, 150, 150);
    PaintRect(&thumb);
    ForeColor(blackColor);
    flush();
}

void draw_title(short k) {
    if (!g.d) return;
    SetPortDialogPort(g.d);
    const Rect& box = g.rects[kTitleItems[k]];
    EraseRect(&box);
    ForeColor(blackColor);
    set_9pt_label_font();
    TextFace(bold);
    draw_text_at(indexed(kChromaEditorTexts, short(k + 1)), box.left, short(box.bottom - 3), short(box.right - box.left));
    TextFace(0);
}

void draw_preview() {
    if (!g.d) return;
    SetPortDialogPort(g.d);
    Rect frame = g.rects[kCePreviewArea];
    // Drawn one pixel outside the area, so that the frame does not cover the picture.
    InsetRect(&frame, -1, -1);
    ForeColor(blackColor);
    FrameRect(&frame);
    // With no cached pixels, as after CleanUp, the area is left blank.
    if (chroma_preview_ctrl().cache.pixels()) chroma_preview_ctrl().UpdatePreview();
    else EraseRect(&g.rects[kCePreviewArea]);
    flush();
}

// The one drawing procedure for the editor's user items; a number that matches none of the cases
// draws nothing.
void ce_user_proc(DialogRef, DialogItemIndex item) {
    if (item == kCeLine) return draw_line_elts();
    if (item == kCePreviewArea) return draw_preview();
    for (short k = 0; k < 5; ++k) {
        if (item == kListItems[k]) return draw_ce_list(k);
        if (item == kListItems[k] + 1) return draw_scroll(k);
        if (item == kTitleItems[k]) return draw_title(k);
    }
}

// Needs the item boxes and the lists filled in first. A box 97 high shows (97 - 1) / 12 = 8 rows.
// The first row kept from the last opening is pulled back when the list has become too short for
// it.
void init_ce_list(short k) {
    const Rect& box = g.rects[kListItems[k]];
    g.shown[k] = short(std::max(0, (box.bottom - box.top - 1) / kRowHeight));
    const short count = short(g.lists.list[k].size());
    if (g.start[k] > std::max(0, count - g.shown[k])) g.start[k] = short(std::max(0, count - g.shown[k]));
}

// --- Editing

void deselect_all_elements() {
    // Cleared before the redraw, as draw_ce_list reads the selection to choose a row's colour and
    // face.
    g.sel_list = g.sel_index = -1;
    for (short k = 0; k < 5; ++k) draw_ce_list(k);
}

// Only works the hint out; the line_changed that follows draws it.
void show_hint() {
    g.hint = line_syntax_check(g.line, kWidth);
}

// A compile error belongs to the line as it was compiled, so a change removes it. A hint is kept
// and shows again once no error covers it.
void line_changed() {
    g.error = 0;
    draw_line_elts();
}

Point local_mouse() {
    // GetMouse uses the current port's coordinates, and the item boxes are in the dialog's.
    SetPortDialogPort(g.d);
    Point p{0, 0};
    GetMouse(&p);
    return p;
}

// Follows the mouse until release, the insertion mark shown while over the line box; true when
// released over it, with the insertion point.
bool track_to_line(size_t* at) {
    const Rect& box = g.rects[kCeLine];
    Point p = local_mouse();
    while (StillDown()) {
        p = local_mouse();
        const bool over = PtInRect(p, &box);
        short mark_x = 0;
        if (over) g.line.insertion_point(short(p.h - box.left), kWidth, &mark_x);
        // Redraws only when the mark appears, disappears or moves, not at each turn of the loop.
        if (over != g.mark || mark_x != g.mark_x) {
            g.mark = over;
            g.mark_x = mark_x;
            draw_line_elts();
        }
    }
    p = local_mouse();
    // The mark is taken away before the result is known. After a release outside the box the line
    // is redrawn here; after one inside, the caller changes the line and redraws it through
    // line_changed.
    g.mark = false;
    if (!PtInRect(p, &box)) {
        draw_line_elts();
        return false;
    }
    *at = g.line.insertion_point(short(p.h - box.left), kWidth, nullptr);
    return true;
}

void element_help_dialog(const element& e);

void ce_list_hit(short item, const EventRecord* event, Point local) {
    const short k = list_of_item(item);
    const Rect& box = g.rects[item];
    // With row 4 at the top, a click 30 pixels below the box's upper edge is 4 + 30 / 12 = entry
    // 6. A click below the last entry clears the selection.
    const long index = g.start[k] + (local.v - box.top) / kRowHeight;
    const std::vector<element>& list = g.lists.list[k];
    if (index >= long(list.size()) || index < 0) {
        deselect_all_elements();
        return;
    }
    if (g.sel_list != k || g.sel_index != index) {
        g.sel_list = k;
        g.sel_index = short(index);
        for (short j = 0; j < 5; ++j) draw_ce_list(j);
    }
    const UInt32 now = event->when;
    // A double click needs the same entry, at most 2 pixels of movement in each direction and the
    // system's double-click time.
    const bool dbl = g.last_click_time != 0xFFFFFFFFu && now - g.last_click_time <= GetDblTime() &&
                     std::abs(event->where.h - g.last_click_loc.h) <= 2 && std::abs(event->where.v - g.last_click_loc.v) <= 2 &&
                     g.last_click_index == index;
    g.last_click_time = now;
    g.last_click_loc = event->where;
    g.last_click_index = short(index);
    const element e = list[size_t(index)];
    if (dbl) {
        // Forgets the click, so that a third one does not open the help again.
        g.last_click_time = 0xFFFFFFFFu;
        element_help_dialog(e);
        return;
    }
    // Option-click puts the element at the end of the line without a drag.
    if (event->modifiers & optionKey) {
        g.line.append(e);
        line_changed();
        return;
    }
    size_t at = 0;
    // The order matters: the hint is worked out for the line with the new element in it, and then
    // both are drawn. A release elsewhere changes nothing.
    if (track_to_line(&at)) {
        g.line.insert(e, at);
        show_hint();
        line_changed();
    }
}

void line_elts_hit(const EventRecord* event, Point local) {
    const Rect& box = g.rects[kCeLine];
    const int picked = g.line.pick(short(local.h - box.left), kWidth);
    const bool shift = event->modifiers & shiftKey;
    // A plain click starts a new selection; with Shift the others are kept and the element clicked
    // is toggled, without a drag.
    if (!shift) g.line.deselect_all();
    if (picked >= 0 && shift) {
        g.line.elts[size_t(picked)].selected ^= 1;
    } else if (picked >= 0) {
        g.line.elts[size_t(picked)].selected = 1;
        draw_line_elts();
        size_t at = 0;
        if (track_to_line(&at)) {
            // Option, as held at the press, leaves the element in place and inserts another like
            // it; without it the element moves. A release outside the line does neither.
            if (event->modifiers & optionKey) g.line.insert(g.line.elts[size_t(picked)], at);
            else g.line.move(size_t(picked), at);
        }
        show_hint();
    }
    line_changed();
}

void ce_scroll_hit(short k, Point local) {
    const Rect& box = g.rects[kListItems[k] + 1];
    const short max = scroll_max(k);
    if (!max) return;
    short step = 0;
    if (local.v < box.top + kArrow) step = -1;
    else if (local.v >= box.bottom - kArrow) step = 1;
    else {
        const short track = short(box.bottom - box.top - 3 * kArrow);
        // Must match the thumb position in draw_scroll, or clicks would be judged against a thumb
        // drawn elsewhere.
        const short thumb = short(box.top + kArrow + (track * g.start[k]) / max);
        // Beside the thumb the list moves two rows at a time, at the arrows one. On the thumb
        // itself the step is 0, which also ends the loop after one pass.
        step = local.v < thumb ? -2 : local.v >= thumb + kArrow ? 2 : 0;
    }
    // The arrows and the page areas repeat while the button is held.
    do {
        // Limited to the valid range, so that holding the button at either end changes nothing
        // more. The body runs before StillDown is asked, so even a quick click moves one step.
        const short value = short(std::clamp<int>(g.start[k] + step, 0, max));
        if (value != g.start[k]) {
            g.start[k] = value;
            draw_ce_list(k);
            draw_scroll(k);
        }
    } while (step && StillDown());
}

// Returns true for what it has handled itself, with the item concerned as the hit. Hits on the
// lists, bars, line and preview need nothing more, and the dialog's loop passes over them.
Boolean ce_filter(DialogRef d, EventRecord* event, DialogItemIndex* item) {
    if (modal_event_filter(event, d, item)) return true;
    if (event->what == keyDown || event->what == autoKey) {
        const char c = char(event->message & 0xFF);
        // Backspace or Delete removes the selected elements. The key is consumed even when nothing
        // was selected.
        if (c == 8 || c == 127) {
            if (g.line.delete_selected()) line_changed();
            *item = kCeLine;
            return true;
        }
        // Tab brings back the next line from the history in place of the present one.
        if (c == 9) {
            if (chroma_line_history().next(&g.line.elts)) line_changed();
            *item = kCeLine;
            return true;
        }
        if (c == 13 || c == 3) {
            *item = kCeRun;
            return true;
        }
        return false;
    }
    if (event->what != mouseDown) return false;
    WindowRef w = nullptr;
    FindWindow(event->where, &w);
    // Clicks in other windows are left to the Dialog Manager.
    if (w != GetDialogWindow(d)) return false;
    SetPortDialogPort(d);
    Point local = event->where;
    GlobalToLocal(&local);
    for (short k = 0; k < 5; ++k)
        if (PtInRect(local, &g.rects[kListItems[k]])) {
            ce_list_hit(kListItems[k], event, local);
            *item = kListItems[k];
            return true;
        }
    for (short k = 0; k < 5; ++k)
        if (PtInRect(local, &g.rects[kListItems[k] + 1])) {
            ce_scroll_hit(k, local);
            *item = short(kListItems[k] + 1);
            return true;
        }
    if (PtInRect(local, &g.rects[kCeLine])) {
        line_elts_hit(event, local);
        *item = kCeLine;
        return true;
    }
    if (PtInRect(local, &g.rects[kCePreviewArea])) {
        chroma_preview_ctrl().DoPreviewMouse(event);
        *item = kCePreviewArea;
        return true;
    }
    return false;
}

// --- Element help

constexpr short kLastHelpEntry = 104;

void element_help_dialog(const element& e) {
    DialogRef d = GetCenterDialogNoShow(kChromaHelpDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    // The code is checked against 0 to 90 before it indexes token_to_index; anything else uses
    // position 0.
    const short code = e.code >= 0 && e.code < 91 ? e.code : 0;
    // Constants and temporaries have no entry of their own: entry 0, without texts.
    short entry = (e.list == 3 || e.list == 4) ? 0 : token_to_index[code];
    // Entry 0 shows the element's own label with both texts empty. From there the forward button
    // goes to entry 1 and the back button does nothing; otherwise the two move between 1 and 104.
    auto show = [&] {
        SetDialogItemString(d, 2, entry ? indexed(kChromaLabels, entry) : pstr(e.label));
        SetDialogItemString(d, 3, entry ? indexed(kChromaHelpTexts, entry) : "");
        SetDialogItemString(d, 4, entry ? indexed(kChromaHelpExamples, entry) : "");
    };
    show();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(plain_filter, &hit);
        if (hit == 1 || hit <= 0) break;
        // Every label has its entry but 37, which names nothing.
        if (hit == 5 && entry > 1)
            entry = short(entry == 38 ? 36 : entry - 1);
        else if (hit == 6 && entry < kLastHelpEntry)
            entry = short(entry == 36 ? 38 : entry + 1);
        show();
    }
    DisposeDialog(d);
    // label_width measures in the current port, so the editor's is made current again once the
    // help dialog has gone.
    if (g.d) SetPortDialogPort(g.d);
}

// --- Open, close and the buttons

void close_editor() {
    // The preview lets go of its data and its dialog pointer before the dialog is disposed of. The
    // lists' scroll positions and the line are left alone; the line is emptied at the next
    // opening.
    chroma_preview_ctrl().CleanUp();
    chroma_preview_ctrl().dialog = nullptr;
    if (g.d) DisposeDialog(g.d);
    g.d = nullptr;
    g.sel_list = g.sel_index = -1;
    g.mark = false;
    g.hint = {};
    g.error = 0;
}

// Compiles the line; a failure is drawn under the line and the dialog stays.
bool compile(const channel_operation** code, short* count) {
    cursor(kCursorBusy);
    const bool ok = parse2(g.line.elts, code, count);
    cursor(kCursorArrow);
    g.hint = {};
    if (!ok) {
        const std::vector<chroma_error>& errors = chroma_errors();
        // Only the first error is shown. When parsing failed without recording one, a general
        // error at element 0 stands in, so that a failure still shows a number.
        g.error = errors.empty() ? kErrResultNowhere : errors.front().number;
        g.error_at = errors.empty() ? 0 : errors.front().element;
        draw_line_elts();
        return false;
    }
    g.error = 0;
    draw_line_elts();
    // Only a line that compiled goes into the history from here.
    chroma_line_history().save(g.line.elts);
    return true;
}

// Gives the compiled program to the preview and shows it; false when the run was stopped.
bool preview(canvas* doc, const channel_operation* code, short count) {
    pic_slice first, second;
    bool paired = false;
    chroma_run_slices(doc, &first, &second, &paired);
    // Cleared before the run, so that an earlier stop is not taken for this one, and again after a
    // stop, so that it does not carry over to later work.
    aborted = false;
    CChromaScriptPreviewCtrl& p = chroma_preview_ctrl();
    // The size is given before the program; with no picture in the first slice it is 0 by 0.
    p.SetImageInfo(first.pic ? first.pic->width : 0, first.pic ? first.pic->height : 0);
    p.SetParams(&first, paired ? &second : nullptr, code, count);
    if (aborted) {
        aborted = false;
        return false;
    }
    draw_preview();
    return true;
}

// Apply and Preview: true while the dialog stays open.
bool try_line(bool apply) {
    const channel_operation* code = nullptr;
    short count = 0;
    // A line that does not compile keeps the dialog open so that it can be corrected. No document,
    // or a run that did not finish, closes it.
    if (!compile(&code, &count)) return true;
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    if (!preview(doc, code, count)) return false;
    // Apply runs the preview first and changes the document only after that has succeeded, with
    // the same compiled program.
    if (apply) {
        cursor(kCursorBusy);
        if (!chroma_run_compiled(doc, code, count)) return false;
        // The run on the document may have left another port current, and the line is drawn next.
        if (g.d) SetPortDialogPort(g.d);
        draw_line_elts();
    }
    cursor(kCursorArrow);
    return true;
}

}  // namespace

bool chroma_script_edit_dialog(std::vector<element>* out) {
    // The editor starts with an empty line, even when the dialog then cannot be opened.
    g.line.elts.clear();
    chroma_line_history().init_recall();
    DialogRef d = GetCenterDialogNoShow(kChromaEditorDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    g.d = d;
    // Records each item's box, up to the 28 known or as many as the dialog has. The lists cannot
    // be laid out before this, as init_ce_list takes their height from here.
    for (short i = kFirstItem; i <= kLastItem && i <= CountDITL(d); ++i) {
        DialogItemType type = 0;
        Handle h = nullptr;
        GetDialogItem(d, i, &type, &h, &g.rects[i]);
        if ((i >= 7 && i <= 21) || (i >= 23 && i <= 25))
            SetDialogItem(d, i, userItem, reinterpret_cast<Handle>(ce_user_proc), &g.rects[i]);
    }
    init_the_lists(&g.lists);
    for (short k = 0; k < 5; ++k) init_ce_list(k);
    chroma_preview_ctrl().SetParentCtrl(d, kCePreviewArea);
    chroma_preview_ctrl().CleanUp();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kCeRun);
    SetDialogCancelItem(d, kCeCancel);
    cursor(kCursorArrow);
    bool run = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(ce_filter, &hit);
        switch (hit) {
            case kCeRun:
                // Run does not compile; it ends the line and copies the elements out for the
                // caller. A null out just closes the dialog with true.
                g.line.end_line();
                if (out) *out = g.line.elts;
                run = true;
                open = false;
                break;
            case kCeCancel: open = false; break;
            case kCeHelp:
                // Help needs a selected entry that still exists in its list.
                if (g.sel_list >= 0 && g.sel_index >= 0 && size_t(g.sel_index) < g.lists.list[g.sel_list].size())
                    element_help_dialog(g.lists.list[g.sel_list][size_t(g.sel_index)]);
                break;
            case kCeSave: save_program(); break;
            case kCeOpen: open_program(); break;
            case kCeApply: open = try_line(true); break;
            case kCePreview: open = try_line(false); break;
            default:
                // A hit of zero or less means that the dialog is going away, and waiting for
                // another would not end.
                if (hit <= 0) open = false;
                break;
        }
    }
    close_editor();
    // The lists go after the dialog, because draw_ce_list reads them for as long as g.d is set.
    term_the_lists(&g.lists);
    return run;
}

// The view points at the editor's own line rather than at a copy, so later edits show through it.
// The hint and error texts are filled independently, even though the error hides the hint on
// screen.
ChromaEditorView chroma_editor_view() {
    ChromaEditorView v;
    v.dialog = g.d;
    v.line = &g.line;
    v.hint = g.hint.message;
    if (g.hint.message) v.hint_text = indexed(kChromaErrors, g.hint.message);
    if (g.error) v.error_text = indexed(kChromaErrors, g.error);
    return v;
}

// Both code and value must match. The answer is a row number, or -1 when there is none or the list
// is outside 0 to 4.
short chroma_editor_find(short list, SInt16 code, SInt16 value) {
    if (list < 0 || list > 4) return -1;
    const std::vector<element>& l = g.lists.list[list];
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].code == code && l[i].value == value) return short(i);
    return -1;
}

bool chroma_editor_row_point(short list, short row, Point* where) {
    if (!g.d || list < 0 || list > 4 || row < 0 || size_t(row) >= g.lists.list[list].size() || !where) return false;
    if (row < g.start[list] || row >= g.start[list] + g.shown[list]) {
        // A row out of sight is scrolled to the top, or as near to it as the end of the list
        // allows: row 25 of 30 with 8 shown gives start 22 and appears as the fourth row.
        g.start[list] = std::min<short>(row, scroll_max(list));
        draw_ce_list(list);
        draw_scroll(list);
    }
    const Rect& box = g.rects[kListItems[list]];
    // The vertical middle of the row, 20 pixels in; in that example 1 + 36 + 6 = 43 pixels below
    // the box's top.
    Point p{short(box.top + 1 + (row - g.start[list]) * kRowHeight + kRowHeight / 2), short(box.left + 20)};
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // LocalToGlobal converts from the current port, so the dialog's is set for the call and the
    // caller's put back.
    SetPortDialogPort(g.d);
    LocalToGlobal(&p);
    SetPort(saved);
    *where = p;
    return true;
}

Point chroma_editor_line_point(size_t i) {
    if (!g.d) return Point{0, 0};
    const Rect& box = g.rects[kCeLine];
    // Aims at the middle of element i, or 6 pixels past the given position when i is beyond the
    // last element.
    short x = g.line.left_of(i, kWidth);
    if (i < g.line.elts.size()) x = short(x + label_width(g.line.elts[i]) / 2);
    else x = short(x + 6);
    Point p{short(box.top + 7), short(box.left + x)};
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g.d);
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// --- Stored programs

void install_chroma_programs_file(short (*file)()) { g_programs_file = file; }

namespace {

short programs_file() { return g_programs_file ? g_programs_file() : -1; }

void set_enabled(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    // A control highlighted with 255 is drawn inactive and takes no clicks.
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// Filled while the display names are built and read by open_program, which needs the stored key
// behind the name picked.
CReverseLookup& reverse_table() {
    static CReverseLookup* table = new CReverseLookup;  // lives for the process
    return *table;
}

// The display names of the stored programs in their order: signed bytes, shorter first.
std::vector<std::vector<unsigned char>> sorted_display_names() {
    std::vector<std::vector<unsigned char>> names = chroma_program_names(programs_file());
    reverse_table().clear();
    CStringSubstitution* subst = CStringSubstitution::getInstance();
    std::vector<unsigned char> block;
    std::vector<short> offsets;
    for (const std::vector<unsigned char>& n : names) {
        Str255 display = {0};
        // Without a display form the stored name is shown as it is, length byte included.
        if (!subst || !subst->getDisplayString(n.data(), display, reverse_table())) std::memcpy(display, n.data(), n.size());
        // Offsets into the block are shorts, so building stops while a full name of 256 bytes
        // could pass 32767; names after that are left out.
        if (block.size() + 256 > 32767) break;
        offsets.push_back(short(block.size()));
        block.insert(block.end(), display, display + 1 + display[0]);
    }
    // Set only once the block is complete, since growing it can move its storage. pascal_gtr
    // receives only offsets and finds the names through this global.
    pascal_gtr_name_array = block.data();
    // The arguments are swapped to turn a "greater" test into the "less" that std::sort needs: a
    // comes first when b is greater.
    std::sort(offsets.begin(), offsets.end(), [](short a, short b) { return pascal_gtr(&b, &a); });
    std::vector<std::vector<unsigned char>> out;
    for (short o : offsets) out.emplace_back(block.begin() + o, block.begin() + o + 1 + block[size_t(o)]);
    // The block is local, so the global must not keep pointing into it.
    pascal_gtr_name_array = nullptr;
    return out;
}

// The list, its dialog and its box are globals because the drawing procedure and the filter have
// no other way to reach them. The two pointers are set only while open_program has its dialog up.
ListHandle g_list = nullptr;
DialogRef g_open = nullptr;
Rect g_list_rect{0, 0, 0, 0};

void ctlibListProc(DialogRef, DialogItemIndex) {
    if (!g_list) return;
    Rect frame = g_list_rect;
    InsetRect(&frame, -1, -1);
    ForeColor(blackColor);
    FrameRect(&frame);
    LUpdate(nullptr, g_list);
}

Boolean ctlibDialogFilter(DialogRef d, EventRecord* event, DialogItemIndex* item) {
    if (!event) return false;
    if (event->what == keyDown) {
        const char c = char(event->message & 0xFF);
        // Return or Enter answers item 1 even with nothing selected; open_program then ignores it
        // and waits on.
        if (c == 13 || c == 3) {
            *item = 1;
            return true;
        }
    }
    if (modal_event_filter(event, d, item)) return true;
    // The list follows the window's activation, but the event is not consumed, so the dialog still
    // handles it.
    if (event->what == activateEvt && g_list) LActivate((event->modifiers & activeFlag) != 0, g_list);
    if (!g_list || event->what != mouseDown) return false;
    SetPortDialogPort(d);
    Point local = event->where;
    GlobalToLocal(&local);
    if (!PtInRect(local, &g_list_rect)) return false;
    // LClick follows the mouse until release and is true for a double click. That is reported as
    // 20, which open_program treats like button 1; a single click gives 4, which only keeps its
    // loop going.
    const bool dbl = LClick(local, event->modifiers, g_list);
    Cell c{0, 0};
    const bool any = LGetSelect(true, &c, g_list);
    // Buttons 1 and 3 act on the selected program, so they are active only while there is one.
    set_enabled(d, 1, any);
    set_enabled(d, 3, any);
    *item = dbl && any ? 20 : 4;
    return true;
}

void redraw_line() {
    if (g.d) {
        SetPortDialogPort(g.d);
        line_changed();
    }
}

}  // namespace

void save_program() {
    DialogRef d = GetCenterDialogNoShow(kChromaSaveDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    SetDialogItemString(d, 3, indexed(1, kUntitled));
    SelectDialogItemText(d, 3, 0, 32767);
    cursor(kCursorArrow);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    modal_menu_state(true);
    DialogItemIndex hit = 0;
    while (hit != 1 && hit != 2) {
        ModalDialog(plain_filter, &hit);
        // A dialog that ends without an answer counts as cancelled.
        if (hit <= 0) hit = 2;
    }
    // Read before the dialog is disposed of, as the field goes with it.
    const std::string name = GetDialogItemString(d, 3);
    DisposeDialog(d);
    modal_menu_state(false);
    if (g.d) SetPortDialogPort(g.d);
    if (hit != 1 || name.empty()) return;
    Str255 key = {0};
    to_pstr(name, key);
    // Keys are at most 63 bytes. Lowering the length byte is enough, so a name of 100 bytes is
    // stored under its first 63.
    key[0] = std::min<UInt8>(key[0], 63);
    const short file = programs_file();
    if (chroma_program_exists(file, key)) {
        ParamText(key, nullptr, nullptr, nullptr);
        // Item 2 keeps the stored program and gives up the save.
        if (CautionAlert(kChromaReplaceAlert, nullptr) == 2) return;
    }
    // A program not stored (its disk full) is said, with the folder it was to be kept in.
    if (!store_chroma_program(file, key, g.line.elts)) {
        // The folder is the file's path up to the last slash, "/a/b" for "/a/b/programs"; without
        // a path the user folder is named instead.
        const std::string path = GetResFilePath(file);
        tell_work_not_kept(path.empty() ? ContentsManager::GetInstance().GetUserFolder()
                                        : path.substr(0, path.rfind('/')));
    }
    if (g.d) SetPortDialogPort(g.d);
}

bool load_program(const unsigned char* name) {
    std::vector<element> stored;
    // Fetched into a separate vector first, so a program that cannot be read leaves the present
    // line untouched.
    if (!fetch_chroma_program(programs_file(), name, &stored)) return false;
    // The line about to be replaced goes into the history, from which Tab can bring it back.
    chroma_line_history().save(g.line.elts);
    g.line.elts.clear();
    for (element e : stored) {
        // Selection marks that were stored with the program are dropped.
        e.selected = 0;
        g.line.elts.push_back(e);
    }
    chroma_line_history().init_recall();
    g.hint = {};
    redraw_line();
    return true;
}

bool delete_program(const unsigned char* name) { return remove_chroma_program(programs_file(), name); }

// Also refills the reverse table, as open_program does through the same function.
std::vector<std::string> chroma_program_list() {
    std::vector<std::string> out;
    for (const std::vector<unsigned char>& n : sorted_display_names()) out.push_back(pstr(n.data()));
    return out;
}

void open_program() {
    cursor(kCursorBusy);
    DialogRef d = GetCenterDialogNoShow(kChromaOpenDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) {
        cursor(kCursorArrow);
        StopAlert(kChromaNoListAlert, nullptr);
        return;
    }
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, 4, &type, &h, &box);
    g_list_rect = box;
    SetDialogItem(d, 4, userItem, reinterpret_cast<Handle>(ctlibListProc), &box);
    Rect r = box;
    // Leaves 15 pixels at the right for the vertical scroll bar, which the List Manager draws
    // outside the view rectangle.
    r.right = short(r.right - 15);
    // No rows and one column; the rows are added below.
    const Rect data{0, 0, 0, 1};
    SetPortDialogPort(d);
    // Created with drawing off, so that filling it does not draw row by row. Drawing is switched
    // on once all names are in.
    g_list = LNew(&r, &data, Point{16, short(r.right - r.left)}, 0, GetDialogWindow(d), false, false, false, true);
    g_open = d;
    if (!g_list) {
        g_open = nullptr;
        DisposeDialog(d);
        cursor(kCursorArrow);
        return;
    }
    (**g_list).selFlags = lOnlyOne | lNoNilHilite;
    for (const std::vector<unsigned char>& n : sorted_display_names()) {
        // A row number past the end appends, so the sorted order is kept and the returned row is
        // where the name belongs.
        const short row = LAddRow(1, 32767, g_list);
        LSetCell(n.data() + 1, n[0], Cell{row, 0}, g_list);
    }
    LSetDrawingMode(true, g_list);
    // Nothing is selected yet; the filter enables both buttons at the first selection.
    set_enabled(d, 1, false);
    set_enabled(d, 3, false);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    cursor(kCursorArrow);
    modal_menu_state(true);
    Str255 chosen = {0};
    DialogItemIndex action = 2;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(ctlibDialogFilter, &hit);
        if (hit <= 0 || hit == 2) break;
        if (hit == 1 || hit == 20 || hit == 3) {
            Cell c{0, 0};
            if (!LGetSelect(true, &c, g_list)) continue;
            // LGetCell takes the room available and returns the length actually copied, which
            // becomes the Pascal length byte.
            short len = 255;
            LGetCell(chosen + 1, &len, c, g_list);
            chosen[0] = UInt8(std::clamp<short>(len, 0, 255));
            // The list holds display names, while loading and deleting need the key the program is
            // stored under.
            reverse_table().convertToKey(chosen);
            action = hit == 3 ? 3 : 1;
            break;
        }
    }
    // The list goes before the window it draws in, and g_list is cleared so that ctlibListProc
    // does nothing during the disposal.
    LDispose(g_list);
    g_list = nullptr;
    g_open = nullptr;
    DisposeDialog(d);
    modal_menu_state(false);
    if (g.d) SetPortDialogPort(g.d);
    // Acts only after the dialog has closed and the editor's port is current, so the loaded line
    // is drawn in the editor.
    if (action == 1) load_program(chosen);
    else if (action == 3) {
        // Deleting asks first: a stored program has no undo.
        ParamText(chosen, nullptr, nullptr, nullptr);
        if (CautionAlert(kChromaDeleteAlert, nullptr) == 1) delete_program(chosen);
        if (g.d) SetPortDialogPort(g.d);
    }
}

DialogRef chroma_open_dialog() { return g_open; }

// Gives the middle of the row's cell in screen coordinates. It works only while the open dialog is
// up, and puts the caller's port back.
bool chroma_open_row_point(short row, Point* where) {
    if (!g_open || !g_list || !where || row < 0 || row >= LRowCount(g_list)) return false;
    Rect r{0, 0, 0, 0};
    LRect(&r, Cell{row, 0}, g_list);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g_open);
    Point p{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    LocalToGlobal(&p);
    SetPort(saved);
    *where = p;
    return true;
}
