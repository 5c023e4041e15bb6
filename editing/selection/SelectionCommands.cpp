/*
 * Creates, hides, removes, restores and converts a canvas's selection, and handles the script
 * tokens for those commands that have one. The shared state sits on the canvas: the selection
 * flags, mask_rect, the friskets list, and selection_state, which is 1 while the selection is one
 * plain rectangle kept in selection_rect. A command changes that state and writes its token
 * through a rec_ function; the matching proc_ handler turns script text into the token and back,
 * and on playback calls the command again. Order matters around mask_rect: set_marquee_state and
 * clear_friskets need its old value, so it is used or copied before it is zeroed.
 */
#include "editing/selection/SelectionCommands.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PathsToShapes.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/MaskTrace.h"
#include "editing/selection/PathScripts.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeSelection.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

enum : short {
    kRectSelectionToken = 25,
    kMarqueeStateToken = 29,
    kDeselectToken = 30,
    kTransformSelectionToken = 285,
    kRemoveSelectionToken = 327,
    kReselectToken = 328,
};
constexpr short kMarqueeCategory = 19;
constexpr short kTextTool = 15;
constexpr short kSelNoneVersion = 6;
// Lengths of "rectangle_selection": the rectangle, then the style, then the anti-alias flag.
constexpr SInt32 kRectOnly = 16, kRectStyle = 18, kRectFull = 20;
// Labels of the script list (string list 24).
constexpr short kTopLabel = 82, kAntiAliasLabel = 409, kStyleLabel = 430;

const SelectionServices& svc() { return selection_services(); }
// The services are optional callbacks, so these wrappers test each one before the call and a
// command still runs when no palette or menu is attached.
void menu_update() {
    if (svc().menu_update) svc().menu_update();
}
void corner_info() {
    if (svc().update_rt_corner_info) svc().update_rt_corner_info(false);
}
void cut_copy_paste() {
    if (svc().update_cut_copy_paste_state) svc().update_cut_copy_paste_state();
}
void underpainting() {
    if (svc().apply_underpainting) svc().apply_underpainting();
}
void refresh_screen_rect(canvas* c) {
    c->_screen_bounding_rect(&c->selection_rect, &c->selection_screen_rect);
}
// A queue head counts as set up once both links are non-null. has_paths asks this before
// emptyqueue, and set_marquee_state runs initqueue on an edge list that fails it.
bool initialised(const queue& q) { return q.next && q.previous; }
bool has_paths(canvas* c) { return initialised(c->friskets) && !emptyqueue(&c->friskets); }

// The rectangle's shape made the selection, replacing, adding or subtracting.
bool select_rect_shape(canvas* c, const Rect& r, short style) {
    shape* s = make_shape(c, &r, kShapeRectangle, 4, -1);
    if (!s) return false;
    return shape_to_selection(c, s, style, false, false);
}

}  // namespace

// The shape is made before anything else is touched, so a failure leaves the canvas, the undo step
// and the recording as they were.
bool make_rect_selection(canvas* c, const Rect& r, short style, bool save_undo, Fixed feather) {
    if (!c) return false;
    shape* s = make_shape(c, &r, kShapeRectangle, 4, -1);
    if (!s) return false;
    // The undo step is taken ahead of the deselection and the new shape, so it holds the paths as
    // they stood before the command.
    if (save_undo) save_frisket_only_undo(c, kRectSelectionToken);
    // do_selection_none returns early when nothing is active, so the marquee is hidden here as
    // well for a canvas whose flag is still set.
    if (c->edit_area) set_marquee_state(c, false);
    // This drops only the active flag and the display. The old mask and paths stay in place for
    // shape_to_selection to work with when the style is 1 or 2.
    do_selection_none(c);
    // The rectangle token carries no feather: a feathered path is recorded whole.
    shape_to_selection(c, s, style, false, feather != 0, feather);
    external_set_pencil(2);
    // A feathered rectangle is soft beyond its edges: not the plain rectangle.
    if (style == 0 && feather == 0) {
        c->selection_rect = r;
        c->selection_state = 1;
    } else {
        c->selection_state = 0;
    }
    if (feather == 0) rec_rect_selection(r, style, is_selection_antialiased() ? 1 : 0);
    menu_update();
    return true;
}

bool make_new_rect_selection(canvas* c, const Rect& r, bool save_undo) {
    return c && make_rect_selection(c, r, 0, save_undo);
}

void make_new_oval_selection(canvas* c, const Rect& r) {
    shape* s = c ? make_shape(c, &r, kShapeOval, 4, -1) : nullptr;
    if (!s) return;
    do_selection_none(c);
    // The final true is the argument that make_rect_selection passes for a feathered rectangle,
    // which is recorded as a whole path; a rectangle token could not describe an oval.
    shape_to_selection(c, s, 0, false, true);
}

void do_selection_all(bool drop_first) {
    canvas* c = canvas::main_buffer;
    // With no document open for editing only the Cut, Copy and Paste state is refreshed.
    if (!c || !c->edit_area) {
        cut_copy_paste();
        return;
    }
    if (drop_first && svc().drop_all) svc().drop_all();
    cruiser* f = c->floating_picture;
    // A selected text float takes the command for itself when the text tool is current and
    // text_select_all answers true; the document's own selection is then left alone. If any of
    // these tests fails, the whole canvas is selected as usual.
    if (f && f->kind == kCruiserText && f->selected && svc().current_tool &&
        svc().current_tool() == kTextTool && svc().text_select_all && svc().text_select_all(c))
        return;
    if (is_selection(c, nullptr)) do_selection_none(c);
    // A Rect is ordered top, left, bottom, right, so a canvas 640 wide and 480 high gives {0, 0,
    // 480, 640}.
    make_rect_selection(c, Rect{0, 0, c->height, c->width}, 0, true);
    corner_info();
    refresh_screen_rect(c);
    cut_copy_paste();
}

void new_frame_select_all() {
    canvas* c = canvas::main_buffer;
    if (!c || !c->edit_area) return;
    set_marquee_state(c, false);
    do_selection_none(c);
    if (!select_rect_shape(c, Rect{0, 0, c->height, c->width}, 0)) return;
    // The marquee was hidden above, so set_marquee_state sees a change from hidden to shown here
    // and goes on to refresh the outline instead of returning early.
    set_marquee_state(c, true);
    // The first entry of the mask list, if there is one, is made current. The cast needs the queue
    // link to stand at the very start of mask_entry.
    if (initialised(c->mask_list) && !emptyqueue(&c->mask_list))
        select_mask(c, reinterpret_cast<mask_entry*>(c->mask_list.next));
    // Written after shape_to_selection and select_mask, so these values replace whatever those
    // calls left in the two fields.
    c->selection_rect = {0, 0, c->height, c->width};
    c->selection_state = 1;
    corner_info();
    refresh_screen_rect(c);
}

void do_select_all() {
    if (canvas* c = canvas::main_buffer; c && svc().select_all_layers) svc().select_all_layers(c);
}

void do_selection_reselect(canvas* c) {
    if (!c) return;
    // The backup is the one do_selection_remove made. After a mere do_selection_none there may be
    // none, and the mask and flags still on the canvas are used as they are.
    if (c->frisket_backup_record) {
        underpainting();
        c->frisket_backup_record->restore();
    }
    // Nothing is reselected or recorded while the draw mode is on, or when the flags show neither
    // a traced marquee nor a mask without paths.
    if (c->selection_flags[kSelDrawModeOn]) return;
    if (!c->selection_flags[kSelMarqueeTraced] && !c->selection_flags[kSelMaskWithoutPaths]) return;
    // A non-zero state marks a plain rectangle, whose bounds are those of the mask just restored.
    if (c->selection_state) c->selection_rect = c->mask_rect;
    // The restored mask is traced afresh; a path selection is rendered from its paths.
    if (c == canvas::main_buffer) {
        // The old edges are invalidated before trace_marquee refills the same list, since
        // afterwards they could no longer be found on screen.
        invalidate_marquee(&c->mask_rect, &c->marquee_edges);
        trace_marquee(c->pd, c->mask_rect, &c->marquee_edges);
    }
    external_set_pencil(2);
    rec_reselect();
    menu_update();
}

void do_selection_remove(canvas* c) {
    if (!c) return;
    // A selection that is already hidden is not removed: no backup is made and no token is
    // written.
    if (!is_selection(c, nullptr)) {
        cut_copy_paste();
        return;
    }
    underpainting();
    // Only one backup is kept, so the earlier one is freed before its pointer is overwritten.
    delete c->frisket_backup_record;
    // The backup is built while the flags, mask and paths are still whole, because everything
    // below destroys them. If the allocation fails the pointer is null, and a later reselect finds
    // both mask flags at 0 and does nothing.
    c->frisket_backup_record = new (std::nothrow) frisket_backup(c, false);
    external_set_pencil(0);
    c->selection_flags[kSelSelectionActive] = 0;
    c->selection_flags[kSelMarqueeTraced] = 0;
    c->selection_flags[kSelMaskWithoutPaths] = 0;
    c->selection_state = 0;
    corner_info();
    if (c->edit_area) set_marquee_state(c, false);
    clear_friskets(c, &c->mask_rect, false);
    c->mask_rect = {0, 0, 0, 0};
    // The hotspots go with the paths they belong to.
    hide_frisket_hotspots(c);
    delete_all_friskets(c);
    rec_remove_selection();
    cut_copy_paste();
    menu_update();
}

void do_selection_none(canvas* c) {
    // Returning here also keeps a needless "sel_none" out of the recording.
    if (!is_selection(c, nullptr)) return;
    c->selection_flags[kSelSelectionActive] = 0;
    if (c->edit_area) {
        set_marquee_state(c, false);
        // set_marquee_state takes the hotspots away only if the marquee was showing, so they are
        // hidden separately for the case where it was not.
        set_frisket_hotspot_display(c, false);
    }
    external_set_pencil(0);
    menu_update();
    corner_info();
    rec_deselect(true);
}

void clear_selection(canvas* c) {
    // The marks are cleared first, but the returned rectangle is the mask's old extent, which
    // clear_friskets then uses to clear the bytes.
    const Rect bytes = clear_selection_marks(c);
    if (c) clear_friskets(c, &bytes, false);
}

Rect clear_selection_marks(canvas* c) {
    if (!c) return Rect{0, 0, 0, 0};
    if (c->window && (c->selection_flags[kSelMaskWithoutPaths] || c->selection_flags[kSelMarqueeTraced])) {
        Rect r{0, 0, 0, 0};
        c->_screen_bounding_rect(&c->mask_rect, &r);
        // A negative inset enlarges the rectangle, here by one pixel on each side: {10, 10, 50,
        // 50} becomes {9, 9, 51, 51}, so an outline drawn on the border is redrawn too.
        InsetRect(&r, -1, -1);
        InvalWindowRect(c->window, &r);
    }
    const Rect bytes = c->mask_rect;
    c->selection_flags[kSelMarqueeTraced] = 0;
    c->selection_flags[kSelMaskWithoutPaths] = 0;
    c->selection_state = 0;
    c->mask_rect = {0, 0, 0, 0};
    delete_all_friskets(c);
    menu_update();
    return bytes;
}

void set_marquee_state(canvas* c, bool show) {
    if (!c) return;
    // The earlier state is read before the flag is overwritten. Asking for the state already in
    // force updates the menu category and does nothing more.
    const bool was = c->selection_flags[kSelMarqueeShown];
    c->selection_flags[kSelMarqueeShown] = show ? 1 : 0;
    if (svc().update_menu_category) svc().update_menu_category(kMarqueeCategory, show ? 1 : 0);
    if (show) {
        if (was) return;
        // The edge list is set up on first showing. For the current document the outline is then
        // marked for tracing, as a new list holds no edges yet.
        if (!initialised(c->marquee_edges)) {
            initqueue(&c->marquee_edges);
            if (c == canvas::main_buffer) dirty_selection(nullptr);
        }
        // The path adjuster's hotspots are shown with the selection's outline.
        if (c->selection_flags[kSelSelectionActive] && svc().current_tool &&
            svc().current_tool() == kPathAdjusterTool)
            set_frisket_hotspot_display(c, true);
        inval_marquee_bits();
        return;
    }
    if (!was) return;
    set_frisket_hotspot_display(c, false);
    if (!c->window) return;
    Rect r{0, 0, 0, 0};
    c->_screen_bounding_rect(&c->mask_rect, &r);
    // The area is widened by six pixels on each side, so {100, 100, 200, 200} is redrawn as {94,
    // 94, 206, 206}.
    InsetRect(&r, -6, -6);
    InvalWindowRect(c->window, &r);
}

void do_set_marquee_state(canvas* c, bool show) {
    set_marquee_state(c, show);
    rec_marquee_state(show);
}

bool do_selection_to_path(canvas* c) {
    // Only a pixel mask can be traced. A canvas that already has paths is refused, so the traced
    // group never joins existing ones.
    if (!c || has_paths(c) || !c->selection_flags[kSelMaskWithoutPaths]) return false;
    save_frisket_only_undo(c, kTransformSelectionToken);
    frisket* group = generate_frisket_from_mask(c, &c->mask_rect);
    if (!group) return false;
    // A group with no members means the trace gave no outline. It is freed here because no list
    // owns it, and the command is still recorded and answers true.
    if (emptyqueue(&group->holes)) {
        freefrisket(group);
    } else {
        group->opacity = kFrisketNoOpacity;
        group->flags = UInt16(group->flags | kFrisketSelected | kFrisketRendered);
        // From here the canvas's list holds the group, so it must not be freed as in the branch
        // above. It is linked in before select_all_friskets and change_friskets, which work on the
        // canvas's paths.
        insqueue(c->friskets.previous, &group->link);
        select_all_friskets(c, nullptr);
        change_friskets(c);
        if (svc().set_tool) svc().set_tool(kPathAdjusterTool);
        hide_frisket_hotspots(c);
    }
    rec_transform_selection();
    return true;
}

bool do_selection_to_shape(canvas* c) {
    if (!c || !(has_paths(c) || c->selection_flags[kSelMaskWithoutPaths])) return false;
    return convert_friskets_to_shapes(c);
}

void rec_rect_selection(const Rect& r, short style, short antialias) {
    // A null channel sends the token to the recording, whereas proc_rect_selection passes its own
    // channel to write the same layout elsewhere.
    const token_writer w{nullptr};
    // The length counts an 8-byte header, 8 bytes of rectangle and 2 each for the flag and the
    // style: 20. The anti-alias flag is written before the style, and read_rect_token relies on
    // that order.
    w.header(kRectSelectionToken, kRectFull);
    w.s16(r.top);
    w.s16(r.left);
    w.s16(r.bottom);
    w.s16(r.right);
    w.s16(antialias);
    w.s16(style);
}
void rec_reselect() { rec_token(kReselectToken); }
void rec_remove_selection() { rec_token(kRemoveSelectionToken); }
// The flag is 1 for hiding, the reverse of the argument, which is why proc_marquee_state negates
// it again on playback.
void rec_marquee_state(bool show) { rec_token_and_flags(kMarqueeStateToken, show ? 0 : 1); }
void rec_deselect(bool none) { rec_token_and_flags(kDeselectToken, none ? 1 : 0); }
void rec_transform_selection() { rec_token(kTransformSelectionToken); }

namespace {

struct rect_token {
    Rect r{0, 0, 0, 0};
    // These defaults stand in for fields that a shorter token or a script line leaves out:
    // anti-aliased, and replacing the selection.
    short antialias = 1, style = 0;
};

// A token of 16, 18 or 20 bytes with its style 0 to 2 and its anti-alias flag 0 or 1; any
// other is refused and nothing is read past it.
bool read_rect_token(session_channel* c, token_header* h, rect_token& t) {
    if (!h || (h->length != kRectOnly && h->length != kRectStyle && h->length != kRectFull))
        return token_has_data(nullptr, 0);
    // session_get_bytes answers non-zero on failure, so get turns that round and is true when the
    // short was read.
    auto get = [&](short& v) { return !session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts); };
    if (!get(t.r.top) || !get(t.r.left) || !get(t.r.bottom) || !get(t.r.right)) return false;
    // An 18-byte token has no flag, so its style follows the rectangle directly. In a 20-byte
    // token the flag comes first and must be read to reach the style.
    if (h->length == kRectFull && !get(t.antialias)) return false;
    if (h->length >= kRectStyle && !get(t.style)) return false;
    return t.style >= 0 && t.style <= 2 && (t.antialias == 0 || t.antialias == 1);
}

}  // namespace

bool proc_rect_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    rect_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("rectangle_selection", proc_rect_selection);
            register_token(kRectSelectionToken, proc_rect_selection, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "top", &t.r.top, -32767, 32767) ||
                !kw_short(text, "left", &t.r.left, -32767, 32767) ||
                !kw_short(text, "bottom", &t.r.bottom, -32767, 32767) ||
                !kw_short(text, "right", &t.r.right, -32767, 32767))
                return false;
            if (kw_optional(text, "style") && !kw_short_in(text, nullptr, &t.style, 0, 2)) return false;
            if (kw_optional(text, "antialias") && !kw_short_in(text, nullptr, &t.antialias, 0, 1))
                return false;
            // The whole line is checked before the first byte is written, so a faulty line leaves
            // no partial token in the channel.
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            // Text always yields the full form. "rectangle_selection top 0 left 0 bottom 100 right
            // 50" is written as 0, 0, 100, 50, 1, 0.
            w.header(kRectSelectionToken, kRectFull);
            for (short v : {t.r.top, t.r.left, t.r.bottom, t.r.right, t.antialias, t.style}) w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_rect_token(c, h, t)) return false;
            char line[160];
            int n = std::snprintf(line, sizeof line, "rectangle_selection top %d left %d bottom %d right %d",
                                  t.r.top, t.r.left, t.r.bottom, t.r.right);
            // Only fields the token really had are printed, each appended at offset n. The longest
            // line is under 100 characters, well within the buffer.
            if (h->length >= kRectStyle) n += std::snprintf(line + n, sizeof line - size_t(n), " style %d", t.style);
            if (h->length == kRectFull)
                std::snprintf(line + n, sizeof line - size_t(n), " antialias %d", t.antialias);
            script_output(line);
            script_output("\n");
            return true;
        }
        case kScriptPlay: {
            if (!read_rect_token(c, h, t)) return false;
            canvas* doc = canvas::main_buffer;
            if (!doc || !doc->edit_area) return true;
            Rect r = t.r;
            // During playback the text argument carries the playback state instead of script text,
            // and it may be null.
            playback_state* state = reinterpret_cast<playback_state*>(text);
            if (state && state->mapping_active) xform_Rect(state, &r);
            // Clipping follows the mapping, as scaling can push the rectangle off the canvas. On a
            // canvas 640 wide and 480 high, {-10, 20, 500, 700} becomes {0, 20, 480, 640}.
            r = {std::max<short>(r.top, 0), std::max<short>(r.left, 0), std::min(r.bottom, doc->height),
                 std::min(r.right, doc->width)};
            // The setting is changed before the selection is made, because make_rect_selection
            // consults it when it records the rectangle.
            toggle_selection_antialias(t.antialias != 0);
            make_rect_selection(doc, r, t.style, true);
            corner_info();
            refresh_screen_rect(doc);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            for (short i = 0; i < 4; ++i) {
                // Each element is given the channel offset of its field, and the read with a null
                // buffer then steps over those 2 bytes. Labels 82 to 85 serve the four sides in
                // token order.
                add_sl_short(short(kTopLabel + i), get_session_offset(c), 1, 0);
                session_get_bytes(c, nullptr, 2, kElementBytes);
            }
            if (h->length == kRectFull) {
                add_sl_short(kAntiAliasLabel, get_session_offset(c), 0, 1);
                session_get_bytes(c, nullptr, 2, kElementBytes);
            }
            if (h->length >= kRectStyle) {
                add_sl_radio_buttons(kStyleLabel, get_session_offset(c), 3);
                session_get_bytes(c, nullptr, 2, kElementBytes);
            }
            return true;
        }
        default:
            return true;
    }
}

bool proc_reselect(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kReselectToken, "reselect",
                        [] { do_selection_reselect(canvas::main_buffer); }, proc_reselect);
}

bool proc_remove_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kRemoveSelectionToken, "remove_selection",
                        [] { do_selection_remove(canvas::main_buffer); }, proc_remove_selection);
}

bool proc_transform_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(
        mode, c, h, text, kTransformSelectionToken, "transform_selection",
        [] {
            if (canvas* doc = canvas::main_buffer; doc && doc->edit_area) do_selection_to_path(doc);
        },
        proc_transform_selection);
}

bool proc_marquee_state(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    return paired_command(
        mode, c, h, text, alt, kMarqueeStateToken, "show_marquee", "hide_marquee",
        [](bool hide) {
            if (canvas* doc = canvas::main_buffer; doc && doc->edit_area) do_set_marquee_state(doc, !hide);
        },
        proc_marquee_state);
}

bool proc_deselect(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    return paired_command(
        mode, c, h, text, alt, kDeselectToken, "deselect", "sel_none",
        [](bool none) {
            canvas* doc = canvas::main_buffer;
            if (!doc) return;
            // Scripts older than version 6 used one token for both jobs, so playing it turns off
            // the selection and the floater. From version 6 on, flag 1 affects only the selection
            // and flag 0 only the floater. With no playback running, the newer rule applies.
            const bool old_script = global_pbs && global_pbs->script_version < kSelNoneVersion;
            if (none || old_script) do_selection_none(doc);
            if ((!none || old_script) && svc().deselect_floater) svc().deselect_floater(doc, true);
        },
        proc_deselect);
}

void install_selection_scripts() {
    static const script_handler handlers[] = {proc_rect_selection,   proc_marquee_state,
                                              proc_deselect,         proc_transform_selection,
                                              proc_remove_selection, proc_reselect,
                                              proc_float};
    // The count must match the array: a larger number would read past its end and a smaller one
    // would leave out the last handlers.
    add_script_handlers(handlers, 7);
}
