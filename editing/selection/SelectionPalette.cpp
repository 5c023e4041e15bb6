/*
 * Applies the palette's mask colour, drawing mode, feather, clearing and smoothing to the current
 * document, and converts and plays the script commands for some of them. The colour and the
 * feather are global values, while the drawing mode is read from the canvas's own flags. A control
 * changes its value, pushes it to the palette through optional service callbacks, and records it
 * where a token or parameter exists. Playback checks the data it reads and then enters through the
 * same functions as the controls, except for transparent_mask, whose value is read and dropped.
 */
#include "editing/selection/SelectionPalette.h"

#include <algorithm>
#include <cstdio>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

UInt32 frisket_color = 0x00FF0000;

namespace {

// Undo labels of clearing a pixel selection and selected paths, and of smoothing paths.
constexpr short kClearMaskLabel = 142, kClearPathsLabel = 251, kSmoothPathsLabel = 232;
constexpr short kPixelFeatherAlert = 355;
// Playback needs a selection as well as a document.
constexpr short kTokenNeedsSelection = 0x0010;
// Script-list labels.
constexpr short kDrawModeLabel = 114, kTransparentLabel = 132, kMaskColorLabel = 133;

const SelectionServices& svc() { return selection_services(); }

void out_line(const char* text) { script_output(text); }

}  // namespace

void set_mask_color(UInt32 colour) {
    // The top byte is dropped, so 0xFF112233 is kept as 0x00112233. proc_mask_color refuses a
    // value with that byte set, so the masking also keeps the recorded colour playable.
    frisket_color = colour & 0x00FFFFFF;
    if (svc().update_fixed_dispatcher) svc().update_fixed_dispatcher(kMaskColorCategory, long(frisket_color));
    if (canvas* c = canvas::main_buffer; c && c->edit_area && document_services().invalidate_view)
        document_services().invalidate_view(c, nullptr);
    // The colour belongs to the program and not to a document, so it is recorded even when no
    // canvas is open.
    rec_long_parameter_change(kMaskColorParameter, long(frisket_color));
}

short get_pencil_value() {
    const canvas* c = canvas::main_buffer;
    if (!c || !c->selection_flags[kSelDrawModeOn]) return 0;
    // With the draw mode on, the answer is 2 when kSelDrawModeInside is set and 1 when it is not.
    return c->selection_flags[kSelDrawModeInside] ? 2 : 1;
}

void rec_frisket_draw_mode(short mode) {
    const token_writer w{nullptr};
    // The length is an 8-byte header and the 2-byte mode; proc_frisket_draw_mode accepts no other
    // length.
    w.header(kFrisketDrawModeToken, 10);
    w.s16(mode);
}

void frisket_draw_select(short mode) {
    external_set_pencil(mode);
    rec_frisket_draw_mode(mode);
}

void rec_frisket_clear() { token_writer{nullptr}.header(kFrisketClearToken, 8); }

void clear_out_frisket() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    if (c->selection_flags[kSelMaskWithoutPaths]) {
        // The undo step covers the entire canvas and comes first, since clear_selection destroys
        // both the mask and the paths.
        Rect whole{0, 0, c->height, c->width};
        save_selection_undo(c, &whole, kClearMaskLabel);
        // The rectangle is copied because clear_selection zeroes mask_rect, and dirty_selection
        // still needs the old extent.
        Rect cleared = c->mask_rect;
        clear_selection(c);
        // The outline is traced afresh over what was cleared, so no ants of it stay on screen.
        if (c == canvas::main_buffer) dirty_selection(&cleared);
        // clear_selection already reset both fields. They are set again so that they are sure to
        // be zero after dirty_selection has run.
        c->mask_rect = {0, 0, 0, 0};
        c->selection_flags[kSelMaskWithoutPaths] = 0;
        rec_frisket_clear();
    } else {
        save_frisket_only_undo(c, kClearPathsLabel);
        // Only the selected paths go. If other rendered paths remain, the selection stays active,
        // and the test below leaves its state as it is.
        kill_set(c);
        // A rectangle's mark would keep its rectangle selected with no path left.
        if (!are_rendered_friskets(c)) {
            c->selection_state = 0;
            c->selection_flags[kSelSelectionActive] = 0;
        }
    }
    c->changed = true;
}

void fri_reset(bool refresh) {
    canvas* c = canvas::main_buffer;
    if (refresh && c && c->edit_area) redo_fri_list(c);
}

void inval_frisket_commands() { fri_reset(true); }

void frisket_new_file() {
    fri_reset(true);
    // The feather is reset before the next line sends it to the slider; in the other order the
    // slider would show the previous document's value.
    reset_feather();
    if (svc().update_fixed_dispatcher) svc().update_fixed_dispatcher(kPathFeatherCategory, frisket_palette_feather);
    if (svc().update_short_dispatcher) svc().update_short_dispatcher(kPencilCategory, get_pencil_value());
    if (svc().set_pen_type) svc().set_pen_type();
}

void set_path_feather(long radius) {
    // The value is limited while still a long, before it is narrowed to Fixed. A radius of 60
    // pixels, 3932160 in 16.16 form, is held to 50 pixels, 3276800.
    frisket_palette_feather = Fixed(std::clamp<long>(radius, 0, kMaxPathFeather));
}

void feather_sel_respond_proc() {
    if (svc().update_fixed_dispatcher) svc().update_fixed_dispatcher(kPathFeatherCategory, frisket_palette_feather);
    // The slider has already been shown the new value, and set_feather may put it back to 0 if the
    // document has a pixel selection. With no document the value is simply kept.
    if (canvas::main_buffer) set_feather(canvas::main_buffer);
}

void set_feather(canvas* c) {
    if (!c) return;
    if (c->selection_flags[kSelMaskWithoutPaths]) {
        if (document_services().stop_alert) document_services().stop_alert(kPixelFeatherAlert);
        // The stored feather and the slider are both returned to 0, so the refused value cannot be
        // applied to a path later.
        frisket_palette_feather = 0;
        if (svc().update_fixed_dispatcher) svc().update_fixed_dispatcher(kPathFeatherCategory, 0);
        return;
    }
    // The callback captures nothing, so it reports through a static variable. That variable
    // outlives the call and must be cleared each time, or an earlier success would trigger a
    // rendering with no path changed.
    static bool given;
    given = false;
    fri_list_traverse_init();
    fri_list_traverse(
        c,
        [](frisket* f, short, short) {
            // A group entry is passed over, so the feather is stored on selected single paths and
            // not on the group that holds them.
            if (!f->group && (f->flags & kFrisketSelected)) {
                f->feather_radius = frisket_palette_feather;
                given = true;
            }
            return short(1);
        },
        1);
    // Rendering again would take the value back to that of the first selected path: none.
    if (given) change_friskets(c);
}

void frisket_clear_btn_proc() {
    if (canvas* c = canvas::main_buffer) {
        clear_out_frisket();
        // This test has to follow the clearing. When other rendered paths survive, the drawing
        // mode is kept; otherwise it is switched off and that change is recorded.
        if (!are_rendered_friskets(c)) frisket_draw_select(0);
    }
    fri_reset(true);
    if (svc().menu_update) svc().menu_update();
    if (svc().undo_paste_enables) svc().undo_paste_enables();
}

void frisket_smoothen_btn_proc() {
    canvas* c = canvas::main_buffer;
    if (!c || !are_selected_friskets(c)) return;
    save_frisket_only_undo(c, kSmoothPathsLabel);
    relax_set(c);
    // Smoothed outlines can no longer be taken for a plain rectangle, so the rectangle mark is
    // dropped.
    c->selection_state = 0;
}

bool proc_mask_color(short mode, session_channel* c, token_header*, char** text, bool) {
    SInt32 value = 0;
    // The colour's top byte is never set.
    auto read = [&] {
        // A failed read and a colour with its top byte set give the same answer, so neither the
        // text nor the play case acts on such a value.
        return !session_get_bytes(c, reinterpret_cast<char*>(&value), 4, kElementLongs) &&
               (UInt32(value) & 0xFF000000u) == 0;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("mask_color", proc_mask_color);
            register_parameter_number(kMaskColorParameter, proc_mask_color, true);
            return true;
        case kScriptTextToToken: {
            short r = 0, g = 0, b = 0;
            if (!text || !kw_short(text, "red", &r, 0, 255) || !kw_short(text, "green", &g, 0, 255) ||
                !kw_short(text, "blue", &b, 0, 255) || !assure_eol(text))
                return false;
            // The three parts are packed as red, green, blue from the high end: 18, 52 and 86
            // become 0x123456. This form writes to the given channel, while set_mask_color records
            // the change.
            rec_long_parameter_change_direct(c, kMaskColorParameter, long(r) << 16 | long(g) << 8 | long(b));
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[80];
            // The shifts bind tighter than the mask, so each part is moved down first and then cut
            // to 8 bits, undoing the packing above.
            std::snprintf(line, sizeof line, "mask_color red %d green %d blue %d\n", int(value >> 16 & 0xFF),
                          int(value >> 8 & 0xFF), int(value & 0xFF));
            out_line(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            set_mask_color(UInt32(value));
            return true;
        case kScriptListElements:
            // The offset is taken before the read below moves the channel past the colour's 4
            // bytes.
            add_sl_Pixel(kMaskColorLabel, get_session_offset(c));
            return !session_get_bytes(c, nullptr, 4, kElementBytes);
        default:
            return true;
    }
}

bool proc_transparent_mask_check_box(short mode, session_channel* c, token_header*, char** text, bool) {
    short value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("transparent_mask", proc_transparent_mask_check_box);
            register_parameter_number(kTransparentMaskParameter, proc_transparent_mask_check_box, false);
            return true;
        case kScriptTextToToken:
            return text && input_checkbox(c, *text, kTransparentMaskParameter);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts)) return false;
            output_check_box("transparent_mask", value);
            return true;
        case kScriptPlay:
            // Read and kept as it is: nothing in the program follows it.
            return !session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts);
        case kScriptListElements:
            add_sl_check_box(kTransparentLabel, get_session_offset(c));
            return !session_get_bytes(c, nullptr, 2, kElementBytes);
        default:
            return true;
    }
}

bool proc_frisket_clear(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The command carries no data, so its token is exactly the 8-byte header; any other length, or
    // no header at all, goes to token_has_data for the refusal.
    auto empty = [&] { return h && h->length == 8 ? true : token_has_data(nullptr, 0); };
    switch (mode) {
        case kScriptRegister:
            register_keyword("clear_friskets", proc_frisket_clear);
            register_token(kFrisketClearToken, proc_frisket_clear, kTokenNeedsDocument | kTokenNeedsSelection);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            token_writer{c}.header(kFrisketClearToken, 8);
            return true;
        case kScriptTokenToText:
            if (!empty()) return false;
            out_line("clear_friskets\n");
            return true;
        case kScriptPlay:
            if (!empty()) return false;
            // Playing the token clears whichever kind of selection the document has now: a pixel
            // mask as a whole, or else the selected paths.
            clear_out_frisket();
            return true;
        case kScriptListElements:
            return h != nullptr;
        default:
            return true;
    }
}

bool proc_frisket_draw_mode(short mode, session_channel* c, token_header* h, char** text, bool) {
    short value = 0;
    auto read = [&] {
        if (!h || h->length != 10) return token_has_data(nullptr, 0);
        // The range is checked here as well as in the text case, because a token may come from a
        // stored script and never have passed through kw_short.
        return !session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts) && value >= 0 &&
               value <= 2;
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("frisket_draw_mode", proc_frisket_draw_mode);
            // No requirement flags are given, so unlike clear_friskets this command asks for
            // neither a document nor a selection before it is played.
            register_token(kFrisketDrawModeToken, proc_frisket_draw_mode, 0);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, nullptr, &value, 0, 2) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kFrisketDrawModeToken, 10);
            w.s16(value);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[40];
            std::snprintf(line, sizeof line, "frisket_draw_mode %d\n", value);
            out_line(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            frisket_draw_select(value);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The three buttons match the modes 0 to 2, and the read after it steps over the
            // 2-byte field.
            add_sl_radio_buttons(kDrawModeLabel, get_session_offset(c), 3);
            return !session_get_bytes(c, nullptr, 2, kElementBytes);
        default:
            return true;
    }
}

void install_selection_palette_scripts() {
    static const script_handler handlers[] = {proc_mask_color, proc_transparent_mask_check_box,
                                              proc_frisket_clear, proc_frisket_draw_mode};
    // The count has to be raised with the array when a handler is added, or the new command is
    // never registered.
    add_script_handlers(handlers, 4);
}
