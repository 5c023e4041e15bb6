/*
 * Runs the mosaic dialog as a modal loop over the current document. do_mosaic builds the controls,
 * starts or reopens the document's tiles, then turns each item hit into a tool, slider, grout,
 * action or page change, while filter takes the keys and idle events. Presses in the document
 * arrive at MosaicEventDelegate::doMouseDown, which applies the chosen tool. Both sides share the
 * Open record through g, which is null whenever no dialog is up. Setup that fails ends in
 * fail_open, and a finished session in close_dialog; both need g still set, so it is cleared after
 * them.
 */
#include "app/mosaic/MosaicDialog.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "app/dialogs/Alerts.h"
#include "brushes/engine/BrushStateRec.h"
#include "commands/menus/MenuUpdate.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "effects/frame/EffectFrame.h"
#include "effects/generative/Mosaic.h"
#include "effects/mosaic/MosaicColour.h"
#include "effects/mosaic/MosaicLay.h"
#include "effects/mosaic/MosaicPaint.h"
#include "effects/mosaic/MosaicRecords.h"
#include "effects/mosaic/MosaicScripts.h"
#include "effects/mosaic/TileBoundary.h"
#include "effects/mosaic/TileRender.h"
#include "framework/FrameworkServices.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/system/Sound.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tools/clone/ClonePoints.h"
#include "tools/cursor/CCursor.h"
#include "tools/mosaic/MosaicStroke.h"
#include "tools/view/Annotations.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EditCommands.h"

namespace {

// 301 and 302 serve again below as menu numbers; dialogs, alerts and menus are numbered
// separately.
constexpr short kDialogId = 301, kResetAlert = 302;
// The colour picker's prompt for the grout swatch (string list 1).
constexpr short kGroutPrompt = 534;
constexpr short kActionsMenu = 301, kPagesMenu = 302, kModesMenu = 303;
// The dialog's item numbers. The sliders (2 to 5) and the tools (6 to 9) must stay in unbroken
// runs, since the loop tests them as ranges and a tool's number is its item less 5.
enum : short {
    kDone = 1,
    kFirstSlider = 2,
    kApplyTool = 6,
    kSelectTool = 9,
    kGrout = 10,
    kActions = 11,
    kIgnored = 12,
    kPages = 13,
    kCount = 14,
    kTracing = 15,
    kModes = 16
};
// Positions in the actions pop-up, counted from 1; run_action switches on them directly.
enum : short {
    kReset = 1,
    kRerender,
    kIntoMask,
    kPointStart,
    kRespectEdge,
    kStrokeSelection,
    kFillSelection
};
constexpr short kPointerCursor = 2;
void set_cursor(short id) { Vexlo::Lumivar::Framework::set_cursor(id); }
constexpr const char* kToolNames[4] = {"Apply", "Erase", "Color", "Select"};

// The rows of the two slider pages.
EffectSliderRow row(short item, short label, long max, long step, SInt32* value,
                    bool percent = false) {
    // Each row starts at 0 and carries the address of the global setting itself, so the settings
    // outlive the dialog.
    EffectSliderRow r;
    r.item = item, r.label = label, r.min = 0, r.max = max, r.step = step, r.copy = value,
    r.percent = percent;
    return r;
}
EffectSliderRow gRows[4];
// Overwrites the rows whole, slider references included, so the old sliders must be disposed of
// first, as make_sliders does.
void page_rows() {
    if (slider_state == 2) {
        // The percent rows treat 0x10000 as the whole, so a step of 655 is just under one percent.
        gRows[0] = row(2, 126, 0x10000, 655, &random_width_tolerance, true);
        gRows[1] = row(3, 127, 0x10000, 655, &random_length_tolerance, true);
        // About 90 steps of 1143 span the 102944 range; this is the one row marked as degrees.
        gRows[2] = row(4, 128, 102944, 1143, &random_angle_spread);
        gRows[2].degrees = true;
        gRows[3] = row(5, 129, 0x10000, 655, &random_grout_tolerance, true);
    } else {
        // Sizes are 16.16 fixed point: the range is 0 to 32, and 6554 is a step of about 0.1.
        gRows[0] = row(2, 122, 32 << 16, 6554, &base_tile_width);
        gRows[1] = row(3, 123, 32 << 16, 6554, &base_tile_height);
        gRows[2] = row(4, 124, 0x10000, 655, &pressure_min_fraction, true);
        gRows[3] = row(5, 125, 32 << 16, 6554, &grout_width);
    }
}

// State of one session, held on do_mosaic's stack. The pop-ups are given the addresses of actions,
// page and mode, so the record must outlast them; all three count from 1.
struct Open {
    DialogRef d = nullptr;
    canvas* doc = nullptr;
    LmvrEditArea* area = nullptr;
    short tool = 1;
    UInt32 grout = 0;
    short actions = 1, page = 1, mode = 1;
    popup_record* action_popup = nullptr;
    popup_record* mode_popup = nullptr;
    popup_record* page_popup = nullptr;
    bool ended = false;
};
Open* g = nullptr;
// Where the dialog last stood, stored on closing and used for the next opening.
short g_left = 0, g_top = 0;

void fore(UInt32 rgb) {
    // Multiplying by 257 repeats the byte in both halves of a 16-bit component: 0x80 becomes
    // 0x8080 and 0xFF becomes 0xFFFF, so full intensity stays full.
    RGBColor c{UInt16((rgb >> 16 & 255) * 257), UInt16((rgb >> 8 & 255) * 257),
               UInt16((rgb & 255) * 257)};
    RGBForeColor(&c);
}

// The tools' pictures: apply, erase, colour, select.
constexpr short kToolPictures[4] = {130, 131, 132, 162};

void draw_tool(DialogRef d, DialogItemIndex item) {
    Rect box = effect_item_box(d, item);
    EraseRect(&box);
    Rect inner = box;
    InsetRect(&inner, 2, 2);
    ForeColor(blackColor);
    if (pic_handle pic = get_pic_resource(kToolPictures[item - kApplyTool])) {
        draw_pic(pic, &inner);
    } else {
        // Without its picture the button shows the tool's name.
        const char* name = kToolNames[item - kApplyTool];
        FrameRect(&inner);
        TextFont(3);
        TextSize(10);
        const short w = TextWidth(name, 0, short(std::strlen(name)));
        MoveTo(short((box.left + box.right - w) / 2), short((box.top + box.bottom) / 2 + 4));
        DrawText(name, 0, short(std::strlen(name)));
    }
    // The frame marks the current tool in red. The others are framed in white, which also paints
    // over the red left when a tool stops being current.
    fore(g && g->tool == item - kApplyTool + 1 ? 0xFF0000 : 0xFFFFFF);
    PenSize(2, 2);
    FrameRect(&box);
    PenSize(1, 1);
    ForeColor(blackColor);
}

void draw_grout(DialogRef d, DialogItemIndex item) {
    Rect box = effect_item_box(d, item);
    ForeColor(blackColor);
    FrameRect(&box);
    InsetRect(&box, 1, 1);
    fore(g ? g->grout : 0);
    PaintRect(&box);
    ForeColor(blackColor);
}

// Only marks the item's box as needing redraw; the item's draw procedure paints it at the next
// update.
void inval_item(short item) {
    Rect box = effect_item_box(g->d, item);
    InvalWindowRect(GetDialogWindow(g->d), &box);
}

void invalidate_document() {
    if (g && g->area) g->area->Invalidate();
}

void check_actions() {
    if (!g->action_popup || !g->action_popup->menu) return;
    // Only the two switches carry a check mark; the pop-up shows the last action chosen.
    for (short item = 1; item <= kFillSelection; ++item)
        CheckMenuItem(g->action_popup->menu, item,
                      item == kPointStart ? point_start : item == kRespectEdge && respect_edge);
}

// Needed when settings change behind the sliders, as when they are loaded from a tile; rows
// without a slider are skipped.
void redraw_sliders() {
    for (const EffectSliderRow& r : gRows)
        if (r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
}

// Builds the sliders of the page named by slider_state. On false the caller must end the dialog.
bool make_sliders() {
    effect_dispose_sliders(gRows, 4);
    page_rows();
    return effect_make_sliders(g->d, gRows, 4);
}

// Going from tool 1 to tool 3 marks items 6 and 8 for redraw, so the red frame moves. The mode
// pop-up is usable with tool 3 alone. mosaic_tool follows at once, so the choice also holds for
// the next session.
void set_tool(short tool) {
    if (tool == g->tool) return;
    inval_item(short(kApplyTool + g->tool - 1));
    inval_item(short(kApplyTool + tool - 1));
    g->tool = tool;
    mosaic_tool = tool;
    if (g->mode_popup) {
        if (tool == 3)
            popup_enable(g->mode_popup);
        else
            popup_disable(g->mode_popup);
    }
}

// The colour is asked for before anything is touched, so a cancelled picker leaves the document
// and its undo queue as they were.
void choose_grout() {
    UInt32 chosen = 0;
    if (!effect_services().choose_colour ||
        !effect_services().choose_colour(g->grout & 0x00FFFFFFu, &chosen, kGroutPrompt))
        return;
    canvas* doc = g->doc;
    if (init_other_undo(doc, kUndoMosaicGrout, kMosaicGroutToken, false)) {
        // The old colour has to be stored before paper_color is overwritten below. If no undo
        // entry could be opened, the change still goes ahead without one.
        newest_entry(&doc->undo_queue)->saved_long = SInt32(doc->paper_color);
        done_with_undo();
    }
    // The picker works with 24 bits; the top byte is then set, so 0x00336699 is kept as
    // 0xFF336699. The record and the document are changed together because closing writes the
    // record's grout back to the document.
    g->grout = doc->paper_color = (chosen & 0x00FFFFFFu) | 0xFF000000u;
    inval_item(kGrout);
    rerender_mosaic(doc);
    doc->changed = true;
    rec_grout_color_change();
}

// Carries out one choice from the actions pop-up. Every action that runs ends in the shared
// refresh of check marks, tile count and document view; an unknown number or a declined reset
// returns before it.
void run_action(short action) {
    canvas* doc = g->doc;
    switch (action) {
        case kReset:
            // Only button 2 of the alert goes on with the reset.
            if (caution_alert(kResetAlert) != 2) return;
            reset_mosaic(doc);
            break;
        case kRerender:
            rerender_mosaic(doc);
            doc->changed = true;
            rec_rerender_mosaic();
            break;
        case kIntoMask:
            render_tiles_into_friskets(doc);
            rec_render_tiles_into_mask();
            doc->changed = true;
            break;
        case kPointStart:
            point_start = !point_start;
            break;
        case kRespectEdge:
            // Flipped first, so the calls and the recorded command below all go by the new state.
            respect_edge = !respect_edge;
            if (respect_edge)
                turn_on_respect_edge();
            else
                turn_off_respect_edge();
            doc->changed = true;
            rec_respect_edge(respect_edge);
            break;
        case kStrokeSelection:
            mosaic_stroke_all_selections(doc);
            break;
        case kFillSelection:
            mosaic_fill_all_selections(doc);
            break;
        default:
            return;
    }
    check_actions();
    update_ntiles(doc);
    invalidate_document();
}

// The keys of the dialog: outlines shown, undo and redo, the whole-selection commands.
bool take_key(const EventRecord& e) {
    const char c = char(e.message & charCodeMask);
    canvas* doc = g->doc;
    // Both delete keys are swallowed here: the filter reports them as kIgnored, and the dialog
    // gets no further use of them.
    if (c == 8 || c == 127) return true;
    if (e.modifiers & cmdKey) {
        // Other command keys are left to the dialog's normal handling.
        if (c != 'z' && c != 'y') return false;
        if (c == 'z')
            undo(false);
        else
            redo();
        // Undo and redo can change how many tiles there are.
        update_ntiles(doc);
        return true;
    }
    // Only lower-case letters match. The letter commands fall out to the shared redraw below,
    // while the three signs return directly.
    switch (c) {
        case '#':
            if (g->area) show_boundaries(*g->area);
            return true;
        case '$':
            if (g->area) show_outsets(*g->area);
            return true;
        case '%':
            recompute_outsets(doc);
            return true;
        case 'a':
            select_all_tiles(doc);
            break;
        case 'c':
            color_all_tiles(doc);
            break;
        case 't':
            tint_all_tiles(doc);
            break;
        case 'v':
            vary_all_tiles(doc);
            break;
        case 'd':
            deselect_all_tiles(doc);
            break;
        default:
            return false;
    }
    invalidate_document();
    return true;
}

// Over the document: the space bar's hand or zoom, else the pointer.
void document_cursor(const EventRecord& e) {
    if (annotate_space_down())
        Vexlo::Lumivar::CCursor::set_cursor(annotate_cursor(UInt32(e.modifiers)));
    else
        set_cursor(kPointerCursor);
}

bool over_document(const EventRecord& e) {
    // Only the content of the document's own window counts, not its title bar or a window lying
    // over it.
    if (!g->area) return false;
    WindowRef w = nullptr;
    return FindWindow(e.where, &w) == inContent && w == g->area->GetWindow();
}

// Given to ModalDialog, for which true means the event is dealt with and hit is the answer, while
// false leaves the event to the dialog itself.
Boolean filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    if (e->what == nullEvent) {
        if (over_document(*e)) document_cursor(*e);
        if (g->area) modal_document_update(*e, d, g->area->GetWindow());
        // A false answer from this service ends the session: ended is set as well as the Done
        // item, and the loop stops on either.
        if (effect_services().modal_event && !effect_services().modal_event(e, d)) {
            g->ended = true;
            *hit = kDone;
            return true;
        }
        return false;
    }
    // kIgnored matches no branch of the loop, so a key taken here has no second effect.
    if ((e->what == keyDown || e->what == autoKey) && take_key(*e)) {
        *hit = kIgnored;
        return true;
    }
    // The message of an update event is its window. Updates for windows other than the dialog go
    // to the service, as the dialog would not draw them.
    if (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) != GetDialogWindow(d)) {
        if (effect_services().modal_event) effect_services().modal_event(e, d);
        return false;
    }
    return false;
}

// Ends a session that opened fully. Sliders and pop-ups go before the dialog they belong to, and
// the window's place is read while the window still exists.
void close_dialog() {
    canvas* doc = g->doc;
    // Stops the edge handling but leaves the respect_edge setting on, so the next opening starts
    // it again.
    if (respect_edge) turn_off_respect_edge();
    mosaic_tool = g->tool;
    doc->paper_color = g->grout;
    effect_dispose_sliders(gRows, 4);
    if (effect_services().popup_terminate) effect_services().popup_terminate(g->d);
    Rect bounds{0, 0, 0, 0};
    GetWindowBounds(GetDialogWindow(g->d), kWindowContentRgn, &bounds);
    g_left = bounds.left, g_top = bounds.top;
    // From now on the dialog opens at the stored place instead of the centred one.
    mosaic_first_use = false;
    DisposeDialog(g->d);
    if (effect_services().modal_menus) effect_services().modal_menus(false);
    rtb_terminate();
    invalidate_document();
    menu_update();
    doing_mosaic = false;
    done_with_undo();
}

// A dialog that can't go on: closed with the memory alert.
void fail_open() {
    // Used only before rtb_setup has run, so there is no rtb_terminate here; the window's place
    // and the tool are not stored either.
    effect_dispose_sliders(gRows, 4);
    if (effect_services().popup_terminate) effect_services().popup_terminate(g->d);
    DisposeDialog(g->d);
    if (effect_services().modal_menus) effect_services().modal_menus(false);
    doing_mosaic = false;
    stop_alert(kMosaicMemoryAlert);
}

}  // namespace

DialogRef mosaic_dialog() { return g ? g->d : nullptr; }
short mosaic_action_shown() { return g ? g->actions : 0; }

// Does nothing without an open dialog, so callers need not check; a null document shows 0.
void update_ntiles(canvas* doc) {
    if (!g || !g->d) return;
    char text[32];
    std::snprintf(text, sizeof text, "%ld", doc ? get_tile_count(doc) : 0L);
    effect_set_item_text(g->d, kCount, text);
}

// Returns only when the dialog has ended. Passing -1 for both coordinates means no place is asked
// for.
void do_mosaic(short left, short top) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    // One session at a time: a call made while the dialog is up returns at once.
    if (!doc || g || !effect_services().centered_dialog) return;
    DialogRef d = effect_services().centered_dialog(kDialogId);
    if (!d) return;
    set_cursor(-1);
    MosaicEventDelegate delegate;
    Open open;
    open.d = d, open.doc = doc, open.area = area;
    // Set before any control is made, because the helpers and draw procedures below read the
    // session through g.
    g = &open;
    // One coordinate other than -1 is enough: (-1, 40) is taken as a real place, and the dialog
    // moves there.
    if (left != -1 || top != -1) {
        g_left = left, g_top = top;
        mosaic_first_use = false;
    }
    if (!mosaic_first_use) MoveWindow(GetDialogWindow(d), g_left, g_top, false);
    doing_mosaic = true;
    SetPortDialogPort(d);
    ShowWindow(GetDialogWindow(d));
    // Set before the pop-up is installed, so it starts on the page whose sliders are about to be
    // made.
    open.page = slider_state;
    if (effect_services().popup_install)
        open.page_popup = static_cast<popup_record*>(
            effect_services().popup_install(d, kPages, -1, kPagesMenu, &open.page));
    if (!make_sliders()) {
        fail_open();
        g = nullptr;
        return;
    }
    open.grout = doc->paper_color;
    effect_user_item(d, kGrout, draw_grout);
    // A stored tool outside 1 to 4 falls back to the first, since the number leads to an index
    // into the four pictures and names.
    open.tool = mosaic_tool >= 1 && mosaic_tool <= 4 ? mosaic_tool : 1;
    for (short item = kApplyTool; item <= kSelectTool; ++item) effect_user_item(d, item, draw_tool);
    if (effect_services().popup_install) {
        open.action_popup = static_cast<popup_record*>(
            effect_services().popup_install(d, kActions, -1, kActionsMenu, &open.actions));
        open.mode_popup = static_cast<popup_record*>(
            effect_services().popup_install(d, kModes, -1, kModesMenu, &open.mode));
    }
    check_actions();
    if (open.mode_popup && open.tool != 3) popup_disable(open.mode_popup);
    {
        DialogItemType kind = 0;
        Handle h = nullptr;
        Rect box;
        GetDialogItem(d, kTracing, &kind, &h, &box);
        const bool usable = can_use_tracing_paper(doc);
        SetControlValue(reinterpret_cast<ControlRef>(h),
                        usable && tracing_paper_shown(doc) ? 1 : 0);
        // Part code 255 makes the control inactive, so it shows dimmed and takes no clicks.
        if (!usable) HiliteControl(reinterpret_cast<ControlRef>(h), 255);
    }
    // A document without tiles gets a new mosaic, under an undo entry of its own; one that has
    // tiles only needs its working storage.
    if (get_tile_count(doc) == 0) {
        aborted = false;
        const bool opened = open_mosaic_start_undo(doc);
        // Read again, since starting the mosaic may have changed the paper colour taken above.
        open.grout = doc->paper_color;
        if (!init_mosaic(doc)) {
            // Takes back the start step only if its undo entry was really opened; otherwise an
            // earlier, unrelated step would be undone.
            if (opened) undo(true);
            fail_open();
            g = nullptr;
            return;
        }
    } else {
        if (!alloc_td(doc)) {
            fail_open();
            g = nullptr;
            return;
        }
        rec_alloc_fd();
    }
    // Comes after the last failure exit, so that close_dialog alone has to undo it.
    rtb_setup(doc);
    forget_edge_tiles();
    // The setting may still be on from an earlier session, so the edge handling is started again
    // to match.
    if (respect_edge) {
        turn_on_respect_edge();
        rec_respect_edge(true);
    }
    update_ntiles(doc);
    invalidate_document();
    SetDialogDefaultItem(d, kDone);
    if (effect_services().modal_menus) effect_services().modal_menus(true);
    delegate.Init(area, d);
    for (;;) {
        DialogItemIndex hit = 0;
        // Each pass handles one item; the loop also ends if the dialog's window has gone.
        ModalDialog(filter, &hit);
        // A dialog the answerer cancels ends as well.
        if (hit == kDone || hit < 0 || open.ended || !GetDialogWindow(d)) break;
        if (hit >= kFirstSlider && hit < kApplyTool) {
            effect_slider_item(d, gRows, 4, hit);
        } else if (hit >= kApplyTool && hit <= kSelectTool) {
            set_tool(short(hit - kApplyTool + 1));
        } else if (hit == kGrout) {
            choose_grout();
        } else if (hit == kActions) {
            // The pop-up keeps showing the action last chosen; the same one may be chosen again.
            const short shown = open.actions;
            // 0 is no menu item. If nothing is chosen the old number comes back: with 5 shown, a
            // cancelled pop-up leaves 5.
            open.actions = 0;
            if (open.action_popup && popup_respond(open.action_popup))
                run_action(open.actions);
            else
                open.actions = shown;
            check_actions();
        } else if (hit == kPages) {
            if (!open.page_popup || !popup_respond(open.page_popup)) continue;
            // Must precede make_sliders, which picks its rows by slider_state.
            slider_state = open.page;
            // Both pages use items 2 to 5, so the old rows give the right boxes to clear for the
            // new ones.
            for (const EffectSliderRow& r : gRows) {
                Rect box = effect_item_box(d, r.item);
                EraseRect(&box);
                InvalWindowRect(GetDialogWindow(d), &box);
            }
            if (!make_sliders()) {
                stop_alert(kMosaicMemoryAlert);
                break;
            }
        } else if (hit == kTracing) {
            if (can_use_tracing_paper(doc)) {
                // The box is then set from the state read back, not from the click, so it can't
                // disagree with the document.
                toggle_tracing_paper(false);
                DialogItemType kind = 0;
                Handle h = nullptr;
                Rect box;
                GetDialogItem(d, kTracing, &kind, &h, &box);
                SetControlValue(reinterpret_cast<ControlRef>(h), tracing_paper_shown(doc) ? 1 : 0);
                invalidate_document();
            }
        } else if (hit == kModes) {
            // The choice lands in open.mode and is read when the next colour drag starts.
            if (open.mode_popup) popup_respond(open.mode_popup);
        }
    }
    close_dialog();
    g = nullptr;
}

namespace {

// The picture point (16.16) under a window-local point of the area's window.
void window_to_picture(LmvrEditArea& area, Point local, SInt32* x, SInt32* y) {
    // Window points are whole pixels, so they are raised to 16.16 first: h = 10 becomes 655360.
    const long in[2] = {long(local.h) * 65536, long(local.v) * 65536};
    long out[2] = {0, 0};
    area.window_fixed_to_picture_fixed(in, out);
    *x = SInt32(out[0]), *y = SInt32(out[1]);
}

void set_current_colour(UInt32 rgb) {
    // Without colour storage nothing is set. The RGB and HSV values must agree before the change
    // is announced, so one is worked out from the other.
    if (!cur_rgb_color || !cur_hsv_color) return;
    *cur_rgb_color = rgb & 0x00FFFFFFu;
    *cur_hsv_color = rgb2hsv(*cur_rgb_color);
    total_rgb_change(kActiveColor);
}

// Calls act with each tile under the pointer, from the press to the release.
template <typename Act>
void follow_tiles(LmvrEditArea& area, canvas* doc, Point press, Act act) {
    // The starting value of last lies outside any real position, so the press point itself is
    // handled. A resting pointer does not repeat, but moving within one tile calls act for it
    // again.
    Point at = press, last{-32768, -32768};
    for (;;) {
        if (at.h != last.h || at.v != last.v) {
            SInt32 x = 0, y = 0;
            window_to_picture(area, at, &x, &y);
            if (mosaic_tile* t = pick_tile(doc, x, y)) act(t);
            last = at;
        }
        // Tested after the point is handled, so even a very quick click acts once.
        if (!StillDown()) break;
        // Gives a point local to the current port, so the caller must have set the port to the
        // document's window.
        GetMouse(&at);
    }
}

// The colour tool's mode for one drag, from the pop-up's and the keys.
short colour_mode(short mode, UInt32 modifiers) {
    const bool shift = modifiers & shiftKey;
    // Option or control turns colouring into darkening, and shift as well makes it lightening. In
    // the darken and lighten modes shift alone swaps the two.
    if (mode == kTileColour && (modifiers & (optionKey | controlKey)))
        return shift ? kTileLighten : kTileDarken;
    if (mode == kTileDarken && shift) return kTileLighten;
    if (mode == kTileLighten && shift) return kTileDarken;
    return mode;
}

void colour_drag(LmvrEditArea& area, canvas* doc, Point press, UInt32 modifiers) {
    // The pop-up counts from 1 and the modes from 0, so item 1 gives mode 0.
    const short mode = colour_mode(short((g ? g->mode : 1) - 1), modifiers);
    bool any = false, opened = false;
    follow_tiles(area, doc, press, [&](mosaic_tile* t) {
        // The undo entry is opened at the first tile touched, so a drag that meets no tile leaves
        // none behind. The whole drag shares that entry.
        if (!any)
            opened = init_other_undo(doc, kUndoMosaicRecoloured, kMosaicRecolouredToken, false);
        any = true;
        // The old colour must be noted before the next line replaces it.
        if (opened) note_mosaic_colour(doc, t, t->colour);
        t->colour = tile_colour_operation(mode, t->colour);
        // Only the tile's bounding box is rendered again, which keeps the drag quick.
        const tile_boundary& b = *t->outline;
        rerender_mosaic_rect(doc, b.left, b.top, b.right, b.bottom, false);
        doc->changed = true;
    });
    if (opened) {
        done_with_undo();
        rec_color_tiles();
    }
}

void select_drag(LmvrEditArea& area, canvas* doc, Point press, mosaic_tile* first) {
    // The first tile decides for the whole drag: if it was selected, tiles are deselected,
    // otherwise they are selected.
    const bool deselecting = first->flags & 1;
    follow_tiles(area, doc, press, [&](mosaic_tile* t) {
        // Tiles already in the wanted state are passed over, so crossing one twice does not flip
        // it back.
        if (bool(t->flags & 1) != deselecting) return;
        if (deselecting) {
            t->flags &= UInt16(~1u);
            erase_single_tile(area, t);
        } else {
            t->flags |= 1;
            show_single_tile(area, t);
        }
    });
    if (deselecting) area.Invalidate();
}

// Selects by colour: the drag gathers tile colours into a set, and the search then starts from the
// press point. The range and tables are worked out after the drag, when the set is complete.
void collect_colours(LmvrEditArea& area, canvas* doc, Point press, mosaic_tile* first) {
    set_cursor(139);
    start_color_set(first->colour);
    follow_tiles(area, doc, press, [](mosaic_tile* t) { add_color_to_set(t->colour); });
    compute_color_range();
    setup_color_search_tables();
    SInt32 x = 0, y = 0;
    window_to_picture(area, press, &x, &y);
    tile_seed_search_at(doc, x, y);
    area.Invalidate();
}

// Copies the settings a tile was laid with back into the dialog's globals; a tile whose attributes
// can't be found changes nothing.
void load_tile_settings(const mosaic_tile* t) {
    const mosaic_attributes* a = get_mosaic_attributes(t->attributes);
    if (!a) return;
    // The order here must match the order of the values array in the attributes, since the copy
    // goes by index.
    SInt32* const settings[kMosaicValueCount] = {&base_tile_width,        &base_tile_height,
                                                 &pressure_min_fraction,  &grout_width,
                                                 &random_angle_spread,    &random_length_tolerance,
                                                 &random_width_tolerance, &random_grout_tolerance};
    for (int i = 0; i < kMosaicValueCount; ++i) *settings[i] = a->values[i];
    redraw_sliders();
}

}  // namespace

// Handles one press in the document from start to release, as the drag helpers loop until the
// button is up.
void MosaicEventDelegate::doMouseDown(const DocEvent& event) {
    if (!event.IsValid() || !g) return;
    // The space bar held: the view moves instead.
    if (annotate_view_click(event.GetArea(), event, GetDialog())) return;
    LmvrEditArea& area = *event.GetArea();
    canvas* doc = event.GetCanvas();
    GrafPtr saved = nullptr;
    // The document's port has to be current while the tools track the pointer and draw; the
    // caller's port is put back at the end.
    GetPort(&saved);
    SetPortWindowPort(event.GetWindow());
    const Point local = event.winPoint;
    const UInt32 keys = event.modifiers;
    SInt32 x = 0, y = 0;
    window_to_picture(area, local, &x, &y);
    mosaic_tile* under = pick_tile(doc, x, y);
    short tool = g->tool;
    // Shift erases for this press only; the dialog's chosen tool stays as it is.
    if (tool == 1 && (keys & shiftKey)) tool = 2;
    switch (tool) {
        case 1:
            // With option the tile's colour is picked up, with command its settings; holding both
            // does both, and no tile is laid.
            if (keys & (optionKey | cmdKey)) {
                if (under && (keys & optionKey)) set_current_colour(under->colour);
                if (under && (keys & cmdKey)) load_tile_settings(under);
                break;
            }
            set_cursor(kPointerCursor);
            mosaic_mouse_down(doc, local, event.when);
            break;
        case 2:
            mosaic_mouse_down_eraser(doc, local, event.when);
            break;
        case 3:
            if (keys & cmdKey) {
                if (under) set_current_colour(under->colour);
                break;
            }
            colour_drag(area, doc, local, keys);
            break;
        case 4:
            // Selection needs a tile to start from, because the drag helpers read the first tile
            // without a check.
            if (!under) break;
            if (keys & cmdKey)
                collect_colours(area, doc, local, under);
            else
                select_drag(area, doc, local, under);
            break;
        default:
            break;
    }
    // Laying and erasing change the number of tiles, so the count is refreshed after whichever
    // tool ran.
    update_ntiles(doc);
    SetPort(saved);
}
