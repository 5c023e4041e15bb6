/*
 * Runs the modal dialog that edits a weave's four texts and its tie-up grid, and supplies the
 * slider and label procs installed by name for the palette. Presses in the grid arrive through the
 * dialog's event filter and change the weave at once, while the texts stay in the dialog until OK
 * has expanded all four and the weave is derived from them. Cancel therefore has only the tie-up
 * to put back. The open dialog and its weave are held in globals, through which the filter, the
 * drawing and the counts reach them, so only one editor can run at a time.
 */
#include "materials/WeaveEditor.h"

#include <algorithm>
#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "effects/frame/EffectFrame.h"
#include "materials/PatternPaletteObjects.h"
#include "materials/WeaveLanguage.h"
#include "materials/WeaveScripts.h"
#include "materials/Weaving.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDText.h"
#include "platform/ui/MacWindows.h"

// Set while an editor is open; get_warp_and_weft refuses to start a second one until close_editor
// clears it.
DialogRef weave_editor_dialog = nullptr;

namespace {

enum : short { kOK = 1, kCancel = 2 };
constexpr short kLabelFont = 4, kLabelSize = 9, kSystemFont = 0, kSystemSize = 12;
const char kLabels[] = "12345678";
// The texts' items, their length items after each, and the alert contexts of their expansion.
constexpr short kTextItems[4] = {kWeaveEditorThreading, kWeaveEditorTreadling, kWeaveEditorWarpColours,
                                 kWeaveEditorWeftColours};
// Parallel to kTextItems, hence not in rising order: the treadling takes 450 and the warp colours
// 449.
constexpr short kContexts[4] = {448, 450, 449, 451};
// The general strings' formats of the weave's repeat, shared with the pattern's labels.
constexpr short kGeneralStrings = 1, kWeaveColumnsFormat = 375, kWeaveRowsFormat = 374;
// Shown for a text that is empty, in the same order as kTextItems. They reach the weave only if
// the user confirms with OK.
const char* const kDefaults[4] = {"1-8 -> 400", "1-8 -> 400", "K -> 400", "W -> 400"};

weaving* g_weave = nullptr;  // the weave the open editor edits
std::string g_counted[4];    // the texts whose lengths are shown
// Set by the filter when the modal_event service calls the dialog off; the dialog loop then leaves
// as it does for Cancel.
bool g_ended = false;

weaving* edited() { return g_weave ? g_weave : global_weaving; }

// Texts 0 and 1, threading and treadling, are spelled in shafts; texts 2 and 3 use the weave's own
// colour letters.
const char* alphabet_of(const weaving& w, int i) { return i < 2 ? kShaftAlphabet : w.colour_alphabet; }

// The limits 1 to kWeaveTieUp keep cell indexes inside the tie-up array and the division for the
// cell size away from zero.
short clamped_treadles(const weaving& w) { return short(std::clamp<int>(w.treadles, 1, kWeaveTieUp)); }
short clamped_shafts(const weaving& w) { return short(std::clamp<int>(w.shafts, 1, kWeaveTieUp)); }

void show_change(bool immediate) {
    update_void_dispatcher(kWeavePreviewCategory, immediate);
    update_void_dispatcher(kFillPreviewCategory, immediate);
}

void draw_cell(DialogRef d, const weaving& w, short t, short s) {
    const tieup_grid g = tieup_grid_of(effect_item_box(d, kWeaveEditorTieUp), clamped_treadles(w));
    // A cell of one pixel is all grid line and has no inside to paint.
    if (g.cell <= 1) return;
    SetPortDialogPort(d);
    const Rect r = tieup_cell_rect(g, t, s);
    if (w.tieup[t][s]) PaintRect(&r);
    else EraseRect(&r);
    // A drag draws from within its own tracking loop, so without the flush the buffered window
    // might not show the cell until the button is released.
    QDFlushPortBuffer(GetDialogPort(d), nullptr);
}

void count_texts(DialogRef d) {
    const weaving* w = edited();
    for (int i = 0; i < 4; ++i) {
        const std::string text = GetDialogItemString(d, kTextItems[i]);
        // Unchanged texts are not expanded again, since this runs on many events. The remembered
        // texts start out empty, so an empty text is counted each time; otherwise a field empty
        // from the start would never get its count.
        if (text == g_counted[i] && !g_counted[i].empty()) continue;
        g_counted[i] = text;
        SetDialogItemString(d, short(kTextItems[i] + 1), w ? weave_text_count(*w, i, text) : "!");
    }
}

// A press in the grid inverts its cell; a drag gives every cell it enters that new value.
void tieup_press(DialogRef d, Point local) {
    weaving* w = edited();
    if (!w) return;
    const short treadles = clamped_treadles(*w), shafts = clamped_shafts(*w);
    const tieup_grid g = tieup_grid_of(effect_item_box(d, kWeaveEditorTieUp), treadles);
    short t = 0, s = 0;
    if (!tieup_cell_at(g, treadles, shafts, local, &t, &s)) return;
    // This value is kept for the whole drag: starting on a set cell gives 0, and the drag then
    // clears every cell it enters.
    const UInt8 value = toggle_tieup(w, t, s);
    draw_cell(d, *w, t, s);
    show_change(true);
    while (StillDown()) {
        SetPortDialogPort(d);
        Point p{0, 0};
        GetMouse(&p);
        // A cell that already has the value is passed over, so holding the mouse still does not
        // weave and redraw again and again.
        if (!tieup_cell_at(g, treadles, shafts, p, &t, &s) || w->tieup[t][s] == value) continue;
        set_tieup(w, t, s, value);
        draw_cell(d, *w, t, s);
        show_change(true);
    }
}

// Returning true ends the current ModalDialog call with the item in hit; false leaves the event to
// the dialog's normal handling. Grid presses are handled here completely, drag included, before
// the item is reported.
Boolean editor_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if (effect_event_elsewhere(d, e)) {
        // Counting here lets the lengths follow the typing, as plain typing need not end a
        // ModalDialog call.
        count_texts(d);
        const EffectServices& s = effect_services();
        if (s.modal_event && !s.modal_event(e, d)) {
            g_ended = true;
            *hit = kCancel;
            return true;
        }
        // A press outside is swallowed with item 0, which the dialog loop treats as neither OK nor
        // Cancel, so it simply goes round again.
        if (e->what != mouseDown) return false;
        *hit = 0;
        return true;
    }
    Point local{0, 0};
    if (!effect_item_pressed(d, e, kWeaveEditorTieUp, &local)) return false;
    tieup_press(d, local);
    *hit = kWeaveEditorTieUp;
    return true;
}

// Every text expanded again with its alerts; false when one does not expand.
bool texts_expand(DialogRef d, const weaving& w) {
    for (int i = 0; i < 4; ++i) {
        const std::string text = GetDialogItemString(d, kTextItems[i]);
        // The expander's state is shared and the alphabet differs between texts, so both are set
        // up anew before each expansion.
        initpats();
        sequence_definition(alphabet_of(w, i));
        // The block only proves that the text expands and is freed at once. The first failure ends
        // the test, so later texts raise no alerts.
        char* block = getpat_with_alerts(text.c_str(), kContexts[i]);
        if (!block) return false;
        DisposePtr(block);
    }
    return true;
}

void close_editor(DialogRef d) {
    DisposeDialog(d);
    if (effect_services().modal_menus) effect_services().modal_menus(false);
    weave_editor_dialog = nullptr;
    g_weave = nullptr;
    // Cleared so that the next editor counts its texts afresh, even when they equal the ones shown
    // last.
    for (std::string& s : g_counted) s.clear();
}

}  // namespace

// The index follows the order of kTextItems, kContexts and kDefaults. The pointer leads into the
// weave itself, so writing through it changes the weave, and it is good only as long as the weave
// lives.
std::string* weave_editor_text(weaving* w, int i) {
    if (!w || i < 0 || i > 3) return nullptr;
    std::string* const texts[4] = {&w->threading_text, &w->treadling_text, &w->warp_colour_text,
                                   &w->weft_colour_text};
    return texts[i];
}

const char* weave_editor_default_text(int i) { return i >= 0 && i < 4 ? kDefaults[i] : ""; }

// Gives the expanded length as digits, or "!" when the text does not expand. No alert is raised,
// as half-typed texts pass through here.
std::string weave_text_count(const weaving& w, int i, const std::string& text) {
    initpats();
    sequence_definition(alphabet_of(w, i));
    const PatternOutcome r = expand_pattern(text.c_str());
    return r.ok ? std::to_string(r.text.size()) : "!";
}

// The cell size comes from the width alone. An item from left 10 to right 146 with top 20 and 8
// treadles gives x0 18, y0 30 and cells of (146 - 10 - 8) / 8 = 16. An item too narrow gives cell
// 0, which the callers take as no grid.
tieup_grid tieup_grid_of(const Rect& item, short treadles) {
    tieup_grid g;
    g.x0 = short(item.left + 8);
    g.y0 = short(item.top + 10);
    g.cell = treadles > 0 ? short(std::max(0, item.right - item.left - 8) / treadles) : short(0);
    return g;
}

bool tieup_cell_at(const tieup_grid& g, short treadles, short shafts, Point p, short* treadle, short* shaft) {
    // Points left of or above the grid must be refused before dividing: integer division rounds
    // toward zero, so -5 / 16 would land in cell 0. With x0 18, y0 30 and cells of 16, the point h
    // 60, v 35 is treadle 2, shaft 0. On false the outputs are left as they were.
    if (g.cell <= 0 || p.h < g.x0 || p.v < g.y0) return false;
    const int t = (p.h - g.x0) / g.cell, s = (p.v - g.y0) / g.cell;
    if (t >= treadles || s >= shafts || t >= kWeaveTieUp || s >= kWeaveTieUp) return false;
    *treadle = short(t);
    *shaft = short(s);
    return true;
}

// The inside of a cell without its grid lines, in the order top, left, bottom, right. In that same
// grid, treadle 2 and shaft 0 give left 51, right 66, top 31 and bottom 46; QuickDraw leaves out
// the right and bottom edges, so the line at 66 survives.
Rect tieup_cell_rect(const tieup_grid& g, short t, short s) {
    return Rect{short(g.y0 + s * g.cell + 1), short(g.x0 + t * g.cell + 1), short(g.y0 + (s + 1) * g.cell),
                short(g.x0 + (t + 1) * g.cell)};
}

// Returns the cell's new value, which a drag goes on to spread; a cell outside the array changes
// nothing and gives 0.
UInt8 toggle_tieup(weaving* w, short t, short s) {
    if (!w || t < 0 || s < 0 || t >= kWeaveTieUp || s >= kWeaveTieUp) return 0;
    set_tieup(w, t, s, w->tieup[t][s] ? 0 : 1);
    return w->tieup[t][s];
}

void set_tieup(weaving* w, short t, short s, UInt8 value) {
    // Values are compared as 0 or 1, so setting a cell to what it already is neither marks the
    // weave modified nor weaves it again.
    if (!w || t < 0 || s < 0 || t >= kWeaveTieUp || s >= kWeaveTieUp || w->tieup[t][s] == (value ? 1 : 0)) return;
    w->tieup[t][s] = value ? 1 : 0;
    w->modified = true;
    weave(w);
}

void tieup_draw_item_proc(DialogRef d, DialogItemIndex item) {
    if (!d || item != kWeaveEditorTieUp) return;
    SetPortDialogPort(d);
    const Rect box = effect_item_box(d, item);
    const weaving* w = edited();
    if (!w) {
        EraseRect(&box);
        return;
    }
    const short treadles = clamped_treadles(*w), shafts = clamped_shafts(*w);
    const tieup_grid g = tieup_grid_of(box, treadles);
    const short c = g.cell;
    if (c <= 0) return;
    // One line more than there are cells, to close the grid: 8 treadles take 9 lines.
    for (short i = 0; i <= treadles; ++i) {
        MoveTo(short(g.x0 + i * c), g.y0);
        LineTo(short(g.x0 + i * c), short(g.y0 + shafts * c));
    }
    for (short j = 0; j <= shafts; ++j) {
        MoveTo(g.x0, short(g.y0 + j * c));
        LineTo(short(g.x0 + treadles * c), short(g.y0 + j * c));
    }
    TextFont(kLabelFont);
    TextSize(kLabelSize);
    // kLabels has eight digits, so cells beyond the eighth go unlabelled. With cells of 16 a digit
    // starts (16 - 5) / 2 + 1 = 6 to the right of its column's line.
    for (short i = 0; i < std::min<short>(treadles, 8); ++i) {
        MoveTo(short(g.x0 + i * c + (c - 5) / 2 + 1), short(box.top + 7));
        DrawChar(kLabels[i]);
    }
    for (short j = 0; j < std::min<short>(shafts, 8); ++j) {
        MoveTo(short(box.left - 1), short(g.y0 + j * c + c - (c - 7) / 2));
        DrawChar(kLabels[j]);
    }
    for (short t = 0; t < treadles; ++t)
        for (short s = 0; s < shafts; ++s) {
            const Rect r = tieup_cell_rect(g, t, s);
            if (w->tieup[t][s]) PaintRect(&r);
            else EraseRect(&r);
        }
    // The font belongs to the dialog's port, so it is put back for whatever is drawn there next.
    TextFont(kSystemFont);
    TextSize(kSystemSize);
}

// True only after OK, with the weave's texts replaced and the weave derived again. A null weave,
// an editor already open or a dialog that cannot be made gives false without touching the weave.
bool get_warp_and_weft(weaving* w) {
    const EffectServices& s = effect_services();
    if (!w || weave_editor_dialog) return false;
    DialogRef d = s.centered_dialog ? s.centered_dialog(kWeaveEditorDialog) : nullptr;
    if (!d) return false;
    weave_editor_dialog = d;
    // Set before the window is shown, because the grid's draw proc would otherwise fall back on
    // the current weave.
    g_weave = w;
    effect_user_item(d, kWeaveEditorTieUp, tieup_draw_item_proc);
    for (int i = 0; i < 4; ++i) {
        const std::string& text = *weave_editor_text(w, i);
        SetDialogItemString(d, kTextItems[i], text.empty() ? weave_editor_default_text(i) : text);
    }
    SelectDialogItemText(d, kWeaveEditorThreading, 0, 32767);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (s.modal_menus) s.modal_menus(true);
    g_ended = false;
    count_texts(d);
    // The grid's clicks change the weave at once; Cancel gives the tie-up back as it was.
    UInt8 kept_tieup[kWeaveTieUp][kWeaveTieUp];
    std::memcpy(kept_tieup, w->tieup, sizeof kept_tieup);
    // Kept along with the tie-up, so that a cancelled edit does not leave the weave marked
    // modified.
    const bool kept_modified = w->modified;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(editor_filter, &hit);
        if (g_ended || hit == kCancel || hit < 0) {
            // The weave is woven again only if a cell really differs; clicks that cancelled each
            // other out cost nothing.
            if (std::memcmp(kept_tieup, w->tieup, sizeof kept_tieup) != 0) {
                std::memcpy(w->tieup, kept_tieup, sizeof kept_tieup);
                w->modified = kept_modified;
                weave(w);
            }
            close_editor(d);
            return false;
        }
        if (hit == kOK) {
            // When a text does not expand, the dialog stays open and nothing is stored, so the
            // weave never gets a mixture of old and new texts.
            if (!texts_expand(d, *w)) {
                count_texts(d);
                continue;
            }
            for (int i = 0; i < 4; ++i) *weave_editor_text(w, i) = GetDialogItemString(d, kTextItems[i]);
            derive_weaving(w);
            close_editor(d);
            return true;
        }
        if (hit == kWeaveEditorCopyThreading)
            SetDialogItemString(d, kWeaveEditorTreadling, GetDialogItemString(d, kWeaveEditorThreading));
        if (hit == kWeaveEditorCopyColours)
            SetDialogItemString(d, kWeaveEditorWeftColours, GetDialogItemString(d, kWeaveEditorWarpColours));
        // Reached after any other item, so texts just copied get their lengths at once.
        count_texts(d);
    }
}

void edit_weaving() {
    if (!global_weaving || !get_warp_and_weft(global_weaving)) return;
    // Woven again, marked modified, shown and recorded.
    weaving_draft_update();
}

// Each of these four procs gives the slider the address of a global, so the slider works on the
// live value and not on a copy.
void fiber_h_stuffer(slider* s) {
    if (s) s->value_ptr = &global_fiber_h_scale;
}
void fiber_v_stuffer(slider* s) {
    if (s) s->value_ptr = &global_fiber_v_scale;
}
void fiber_h_thick_stuffer(slider* s) {
    if (s) s->value_ptr = &h_ratio;
}
void fiber_v_thick_stuffer(slider* s) {
    if (s) s->value_ptr = &v_ratio;
}

void weave_name_text_proc(unsigned char* text) {
    if (!text) return;
    // The length is limited to what the global can hold, and with no current weave the name is
    // empty. The buffer passed in must have room for the length byte as well.
    const size_t n = global_weaving ? std::min<size_t>(global_weaving_name[0], sizeof global_weaving_name - 1) : 0;
    std::memmove(text + 1, global_weaving_name + 1, n);
    text[0] = UInt8(n);
}

void weave_cols_text_proc(unsigned char* text) {
    if (!text) return;
    // A scale of 2 and a threading of 400 give 800. Without a current weave the label shows 0.
    const long v = global_weaving ? long(h_scale) * long(global_weaving->threading.size()) : 0;
    formatted_text(kGeneralStrings, kWeaveColumnsFormat, &v, 1, text);
}

void weave_rows_text_proc(unsigned char* text) {
    if (!text) return;
    const long v = global_weaving ? long(v_scale) * long(global_weaving->treadling.size()) : 0;
    formatted_text(kGeneralStrings, kWeaveRowsFormat, &v, 1, text);
}

// The strings are the keys the procs are installed under; renaming a function must leave its
// string alone, or lookups by the old name will miss it.
void install_weave_controls() {
    install_operation("weave_name_text_proc", weave_name_text_proc);
    install_operation("weave_cols_text_proc", weave_cols_text_proc);
    install_operation("weave_rows_text_proc", weave_rows_text_proc);
    install_operation("fiber_h_stuffer", fiber_h_stuffer);
    install_operation("fiber_v_stuffer", fiber_v_stuffer);
    install_operation("fiber_h_thick_stuffer", fiber_h_thick_stuffer);
    install_operation("fiber_v_thick_stuffer", fiber_v_thick_stuffer);
    install_operation("fiber_h_changeproc", fiber_h_changeproc);
    install_operation("fiber_v_changeproc", fiber_v_changeproc);
    install_operation("fiber_h_thick_changeproc", fiber_h_thick_changeproc);
    install_operation("fiber_v_thick_changeproc", fiber_v_thick_changeproc);
    install_operation("set_fiber_h_scale", set_fiber_h_scale);
    install_operation("set_fiber_v_scale", set_fiber_v_scale);
    install_operation("set_fiber_h_thickness", set_fiber_h_thickness);
    install_operation("set_fiber_v_thickness", set_fiber_v_thickness);
    install_operation("fiber_h_respond_proc", fiber_h_respond_proc);
    install_operation("fiber_v_respond_proc", fiber_v_respond_proc);
    install_operation("fiber_h_thick_respond_proc", fiber_h_thick_respond_proc);
    install_operation("fiber_v_thick_respond_proc", fiber_v_thick_respond_proc);
    install_operation("fiber_type_changeproc", fiber_type_changeproc);
    install_operation("edit_weaving", edit_weaving);
}
