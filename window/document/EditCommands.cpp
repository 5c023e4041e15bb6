/*
 * Runs the editing commands of a document window and the script commands that replay some of them.
 * A command reaches selections, layers, palettes and menus through callbacks copied into
 * gServices, each tested before it is called. A delete passes from do_pixel_delete, which suspends
 * broadcasting, to pixel_delete, which chooses between whole layers, a mask and pixels. Mask and
 * pixel changes save undo first, then alter, invalidate and close the undo step. Each script proc
 * serves one command and switches on the mode: register, text to token, token to text, play or
 * list elements.
 */
#include "window/document/EditCommands.h"

#include <cstdio>

#include "brushes/wet/ImpastoLighting.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

EditCommandServices gServices;

// Undo kinds handed to the saves in pixel_delete: kMaskedUndo goes with changes to a mask entry,
// kDeleteUndo with changes to a picture's own pixels.
constexpr short kMaskedUndo = 41, kDeleteUndo = 49;
constexpr short kTokenFlagsButton = 1;
constexpr short kFirstVersionWithButton = 6;
constexpr short kDelayElement = 98, kViewMaskElement = 106;
// The header's share of a token's stored length, so a token carrying one short has length 8 + 2 =
// 10.
constexpr SInt32 kHeader = 8;
constexpr UInt32 kClearPixel = 0xFF000000;
constexpr short kImpastoMenuCategory = 10;

const EditCommandServices& svc() { return gServices; }

// Without the service the answer is no and *rectangular keeps the caller's value, so the caller
// has to initialise it.
bool is_selection(canvas* doc, bool* rectangular) {
    return svc().is_selection && svc().is_selection(doc, rectangular);
}


// The selected layers go with one undo step.
void delete_layers(canvas* doc) {
    if (svc().delete_selected_layers) svc().delete_selected_layers(doc);
    if (svc().layers_changed) svc().layers_changed();
}

bool has_selected_layers(canvas* doc) { return svc().has_selected_layers && svc().has_selected_layers(doc); }

// Targets are tried in a fixed order: selected layers when layersFirst, layers or nothing when
// layersOnly, then a channel or layer mask, then the pixels under the selection, and last the
// selected layers when the effect goes to a layer. With layersFirst and no selected layer the call
// carries on as an ordinary delete.
void pixel_delete(canvas* doc, bool layersOnly, bool layersFirst) {
    bool rectangular = false;
    const bool on_layer = svc().effect_on_layer && svc().effect_on_layer(doc);
    mask_entry* entry = doc->selected_mask;
    // Kind 0 stands for no selected entry or no service to ask; none of the mask branches below
    // takes it.
    const short entry_kind = entry && svc().mask_entry_kind ? svc().mask_entry_kind(entry) : 0;
    if (layersFirst && has_selected_layers(doc)) return delete_layers(doc);
    if (layersOnly) {
        if (has_selected_layers(doc)) delete_layers(doc);
        return;
    }
    const bool selected = is_selection(doc, &rectangular);
    // A copy, because the selection is removed before this rectangle is used to invalidate the
    // document.
    Rect area = doc->selection_rect;
    if (entry_kind >= 2 && entry_kind <= 4) {
        save_floating_for_undo_inner(doc, &area, true, kMaskedUndo);
        if (svc().clear_mask_entry) svc().clear_mask_entry(entry, area, rectangular);
        if (svc().remove_selection) svc().remove_selection(doc);
        doc->Invalidate(area);
        doc->changed = true;
        done_with_undo();
        return;
    }
    if (selected) {
        cruiser* current = doc->floating_picture;
        // The cast gives null for a floating object that is not a layer; such an object falls to
        // the branch that deletes whole layers or does nothing.
        auto* l = dynamic_cast<layer*>(current);
        if (current && l &&
            (current->kind == kCruiserPicture || current->kind == kCruiserWatercolor ||
             current->kind == kCruiserLiquidInk)) {
            // Undo and fill work on the layer with its own rectangle, while the redraw further
            // down uses area, the selection's rectangle on the document.
            Rect local = doc->selection_layer_rect;
            if (entry_kind == 1) {
                save_floating_for_undo_inner(doc, &local, true, kMaskedUndo);
                if (svc().clear_mask_entry) svc().clear_mask_entry(entry, local, rectangular);
                recompute_mask_bounds(l, false);
            } else {
                save_floating_for_undo(doc, &local, kDeleteUndo);
                // With transparency preserved the layer's mask is kept and the colour becomes
                // paper, so the mask bounds cannot change. Otherwise every plane is filled with
                // the clear pixel, and the bounds have to be computed again afterwards.
                if (svc().preserve_transparency && svc().preserve_transparency()) {
                    if (svc().fill_selection) svc().fill_selection(l, local, doc->paper_color, rectangular, false);
                } else {
                    if (svc().fill_selection) svc().fill_selection(l, local, kClearPixel, rectangular, true);
                    recompute_mask_bounds(l, false);
                }
            }
        } else if (current) {
            // The floating object is of a kind whose pixels are not erased here, so the selection
            // and the canvas beneath stay untouched even when no layer is deleted.
            if (on_layer && has_selected_layers(doc)) delete_layers(doc);
            return;
        } else {
            save_for_undo(doc, &area, kDeleteUndo);
            if (svc().fill_selection) svc().fill_selection(doc, area, doc->paper_color, rectangular, false);
        }
        if (svc().remove_selection) svc().remove_selection(doc);
        doc->Invalidate(area);
        doc->changed = true;
        done_with_undo();
        if (svc().layers_changed) svc().layers_changed();
        return;
    }
    // With no selection there are no pixels to clear, so a delete can still mean the selected
    // layers.
    if (on_layer && has_selected_layers(doc)) delete_layers(doc);
}


}  // namespace

void install_edit_command_services(const EditCommandServices& services) { gServices = services; }

void do_pixel_delete(canvas* doc, bool layersOnly, bool layersFirst) {
    if (!doc) return;
    // The returned state is handed back to the resume call, so broadcasting that was already
    // suspended by a caller can be left that way. The menus are updated after the resume.
    const bool suspended = temp_suspend_broadcasting();
    pixel_delete(doc, layersOnly, layersFirst);
    temp_resume_broadcasting(suspended);
    if (svc().menu_update) svc().menu_update();
}

void rec_backspace(bool button) { rec_token_and_flags(kBackspaceToken, button ? kTokenFlagsButton : 0); }

void rec_delay(short seconds) { rec_short_parameter_change(kDelayParameter, seconds); }

// Seconds become ticks at 60 to the second, so 2 waits 120 ticks. The signed difference survives
// the tick counter wrapping: from 0xFFFFFFF0 the end is 0x68, and the difference still starts at
// 120. Delay gives up one tick between polls for the cancel, which keeps the loop from spinning.
bool script_delay(short seconds) {
    if (seconds <= 0) return false;
    const UInt32 end = TickCount() + UInt32(seconds) * 60;
    while (SInt32(end - TickCount()) > 0) {
        if (CheckEventQueueForUserCancel()) return true;
        UInt32 ticks;
        Delay(1, &ticks);
    }
    return false;
}

void canvas_clear(canvas* doc) {
    if (!doc) return;
    // A true answer means the scratch pad was cleared and nothing is left to do; false falls
    // through to the ordinary clear.
    if (doc->brush_lab_canvas && svc().clear_brush_creator_pad && svc().clear_brush_creator_pad(doc)) return;
    if (svc().select_all) svc().select_all();
    if (svc().dry_wet_paint) svc().dry_wet_paint(doc);
    // Read after select_all, which is expected to have set it. An empty rectangle, as when that
    // service is unset, is replaced by the full canvas in the order top, left, bottom, right.
    Rect whole = doc->selection_rect;
    if (whole.bottom <= whole.top || whole.right <= whole.left) whole = Rect{0, 0, doc->height, doc->width};
    if (svc().fill_selection) svc().fill_selection(doc, whole, doc->paper_color, true, false);
    doc->Invalidate(whole);
    if (svc().remove_selection) svc().remove_selection(doc);
}

void toggle_impasto() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    if (!doc) return;
    // Noted before create_impasto can make the map, since the test further down needs to know
    // whether it was there at the start. If creation fails, nothing is switched or recorded.
    const bool existed = doc->impasto_map != nullptr;
    if (!existed && !create_impasto(doc)) return;
    set_impasto_shown(doc, !doc->impasto_on);
    // The state is read back from the document after the switch, so the script records what is now
    // shown.
    rec_impasto_toggle(doc->impasto_on != 0);
    if (existed) area->Invalidate();
    if (svc().impasto_button_changed) svc().impasto_button_changed(doc);
    // The menu value is the reverse of the state: 0 while impasto is shown and 1 while it is
    // hidden, unlike the tracing-paper categories below.
    if (svc().update_menu_category) svc().update_menu_category(kImpastoMenuCategory, doc->impasto_on ? 0 : 1);
}

void toggle_tracing_paper(bool force) {
    // Unless forced, the switch needs a yes from the service for the main buffer; an unset service
    // counts as no.
    if (!force && !(svc().can_use_tracing_paper && svc().can_use_tracing_paper(canvas::main_buffer))) return;
    const bool on = !(svc().clone_tracing && svc().clone_tracing());
    if (svc().set_clone_tracing) svc().set_clone_tracing(on);
    if (svc().update_menu_category) {
        svc().update_menu_category(86, on ? 1 : 0);
        svc().update_menu_category(11, on ? 1 : 0);
    }
    if (svc().update_short_dispatcher) svc().update_short_dispatcher(474, on ? 1 : 0, true);
    if (svc().update_void_dispatcher) svc().update_void_dispatcher(471, true);
    // Tracing paper and grid tracing exclude each other, so switching the paper on turns the grid
    // off and clears its menu categories. Switching the paper off does not bring the grid back.
    if (on) {
        if (svc().grid_tracing_off) svc().grid_tracing_off();
        if (svc().update_menu_category) {
            svc().update_menu_category(93, 0);
            svc().update_menu_category(94, 0);
        }
    }
    inval_all_buffers();
}

// Half opacity stands in when no service supplies a value.
float get_tracing_paper_opacity() { return svc().tracing_paper_opacity ? svc().tracing_paper_opacity() : 0.5f; }

void update_tracing_paper_state() {}

// Both keywords share this handler and differ in alt: "delete" registers false and "delete_btn"
// true. That value becomes the button flag in the token, and the flag selects the keyword again
// when the token is written as text.
bool proc_backspace(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate("delete", proc_backspace, false);
            register_keyword_alternate("delete_btn", proc_backspace, true);
            register_token(kBackspaceToken, proc_backspace, 10);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            rec_token_and_flags_direct(c, kBackspaceToken, alt ? kTokenFlagsButton : 0);
            return true;
        case kScriptTokenToText:
            script_output(h && (h->flags & kTokenFlagsButton) ? "delete_btn\n" : "delete\n");
            return true;
        case kScriptPlay: {
            const bool button = h && (h->flags & kTokenFlagsButton);
            // Scripts before version 6 delete selected layers first and take no notice of the
            // button flag. From 6 on the flag asks for layers or nothing. Without a playback state
            // the version counts as 6, so the newer rule applies.
            const playback_state* state = playing_state(text);
            const short version = state ? state->script_version : kFirstVersionWithButton;
            if (version < kFirstVersionWithButton)
                do_pixel_delete(canvas::main_buffer, false, true);
            else
                do_pixel_delete(canvas::main_buffer, button, false);
            rec_backspace(button);
            return true;
        }
        default:
            return true;
    }
}

bool proc_delay(short mode, session_channel* c, token_header*, char** text, bool) {
    short v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("delay", proc_delay);
            register_parameter_number(kDelayParameter, proc_delay, false);
            return true;
        case kScriptTextToToken:
            return text && input_short_parameter(c, *text, kDelayParameter);
        case kScriptTokenToText: {
            // session_get_bytes answers nonzero on failure, so a short that cannot be read ends
            // the command with false.
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            char line[32];
            std::snprintf(line, sizeof line, "delay %d\n", int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            // The user's cancel ends the wait, and the script with it.
            if (script_delay(v)) return false;
            // Recorded once the wait has run out, so a cancelled delay leaves no entry. Zero and
            // negative values wait nothing but are still recorded.
            rec_delay(v);
            return true;
        case kScriptListElements: {
            // The offset is taken before the read, so that the list element refers to the value
            // and not to what follows it.
            const long at = get_session_offset(c);
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            add_sl_short(kDelayElement, at, 1, 0);
            return true;
        }
        default:
            return true;
    }
}

bool proc_view_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v = 0;
    // Reads the one short into v, provided the token's length is exactly 8 + 2 = 10. For a missing
    // header or another length the result is whatever token_has_data answers without a token, and
    // v stays 0.
    auto read = [&] {
        if (!h || h->length != kHeader + 2) return token_has_data(nullptr, 2);
        return !session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("view_mask", proc_view_mask);
            register_token(kViewMaskToken, proc_view_mask, 2);
            return true;
        case kScriptTextToToken: {
            // The value must parse with the limits 0 and 1 and be the last thing on the line;
            // otherwise no token is written.
            if (!text || !kw_short_in(text, "is_on", &v, 0, 1) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kViewMaskToken, kHeader + 2);
            w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[48];
            std::snprintf(line, sizeof line, "view_mask is_on %d\n", int(v));
            script_output(line);
            return true;
        }
        // Playing consumes the value and changes nothing in the view, so old scripts holding this
        // command still run through.
        case kScriptPlay:
            return read();
        case kScriptListElements: {
            const long at = get_session_offset(c);
            add_sl_short(kViewMaskElement, at, 0, 1);
            return read();
        }
        default:
            return true;
    }
}

void install_edit_command_scripts() {
    // Static storage keeps the array valid after the function returns, whether or not the registry
    // keeps the pointer. The count passed below must match the number of entries.
    static const script_handler handlers[] = {proc_backspace, proc_delay, proc_view_mask};
    add_script_handlers(handlers, 3);
}
