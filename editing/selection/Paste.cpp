/*
 * Brings the scrap into the program's pictures, either as a new floating layer of the main
 * document or as a whole new document, and carries both commands through scripts. The paste works
 * out a target rectangle, duplicates the scrap there, links the copy into the layer list beside
 * any earlier floater, and then makes it the floating picture with an undo entry. The new-document
 * path instead copies the scrap's planes row by row into a fresh canvas, blending its colour over
 * the paper, and takes over its paths. Script tokens hold either a bare header or a header
 * followed by left and top, and the writers and readers below must agree on that layout.
 */
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/layers/Duplicate.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Clipboard.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/text/CText.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const DocumentServices& dsvc() { return document_services(); }
const ClipboardServices& csvc() { return clipboard_services(); }

constexpr short kLayerAdjuster = 2;
constexpr short kUntitledItem = 6, kNewImageProgressItem = 66;
// The whole length of a positioned token, header included: read_paste compares the same field with
// sizeof(token_header) for a bare paste. The last four bytes are two shorts, left and then top.
constexpr SInt32 kPositionedPasteLength = 12;
constexpr short kLeftLabel = 83, kTopLabel = 82;
// Bounds the positions typed in script text or edited in the element list to -32000..32000, inside
// the range of the shorts that carry them.
constexpr short kLargestPastePosition = 32000;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

// Holds broadcasting suspended for a scope and puts back the state found on entry, so that each
// early return in paste() restores it.
struct Suspended {
    Suspended() : previous(temp_suspend_broadcasting()) {}
    ~Suspended() { temp_resume_broadcasting(previous); }
    bool previous;
};

std::string index_string(short list, short item) {
    // A Pascal string with its length in byte 0. The zero fill makes the result empty when the
    // service is absent.
    unsigned char text[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The rectangle the pasted object takes.
Rect paste_target(canvas* d, const Rect& b, bool at_position, short left, short top) {
    // An explicit position wins over the in-register setting, which in turn wins over centring.
    // The size comes from b in each case.
    const short w = short(b.right - b.left), h = short(b.bottom - b.top);
    if (at_position) return {top, left, short(top + h), short(left + w)};
    if (csvc().paste_in_register && csvc().paste_in_register()) return b;
    // Half the document's size in 16.16 fixed point: a width of 800 shifted left by 15 equals 400
    // shifted left by 16. This document centre stands unless view_centre replaces it.
    Fixed c[2] = {Fixed(d->width) << 15, Fixed(d->height) << 15};
    if (csvc().view_centre) csvc().view_centre(d, c);
    // Adding 0x8000 before the shift rounds to the nearest pixel, so 400.5 becomes 401.
    const long ch = (long(c[0]) + 0x8000) >> 16, cv = (long(c[1]) + 0x8000) >> 16;
    // Right and bottom are built from left and top, so an odd size survives the halving: with w
    // 101 and a centre of 400, left is 350 and right 451.
    const short l = short(ch - w / 2), t = short(cv - h / 2);
    return {t, l, short(t + h), short(l + w)};
}

}  // namespace

// Returns true once something was pasted, or when a text edit took the command. The early exits
// refresh the menus themselves, because the common ending is reached only after a layer was
// pasted.
bool paste(bool at_position, short left, short top) {
    canvas* d = canvas::main_buffer;
    if (!d || !d->edit_area) return false;
    // Text being edited gets the first chance at the clipboard. When it takes the paste, no layer
    // is made and rec_paste is not called from here.
    if (edits_text(d) && text_clipboard_edit(d, TextClipboardEdit::kPaste)) {
        menu_update();
        if (csvc().update_cut_copy_paste_state) csvc().update_cut_copy_paste_state();
        return true;
    }
    // Declared outside the block because the recording after it needs the position taken.
    Rect p{0, 0, 0, 0};
    cruiser* n = nullptr;
    {
        // The block ends before rec_paste, so broadcasting is back in its earlier state by the
        // time the command is recorded.
        const Suspended held;
        cruiser* scrap = scrap_cruiser;
        // Vector art is used only when there is no scrap object. read_mac_scrap leaves
        // scrap_cruiser null when it takes in vector art, which is what leads here.
        if (!scrap && !scrap_vector_art.empty() && csvc().paste_vector_art) {
            const bool pasted = csvc().paste_vector_art(scrap_vector_art.data(), scrap_vector_art.size());
            menu_update();
            return pasted;
        }
        if (!scrap) {
            menu_update();
            return false;
        }
        if (dsvc().set_cursor) dsvc().set_cursor(4);
        p = paste_target(d, scrap->bounds, at_position, left, top);
        auto* sl = dynamic_cast<layer*>(scrap);
        // The tests run left to right, so GetType is reached only through a valid dd, and impasto
        // is switched on only after create_impasto_db has succeeded for the document.
        if (sl && scrap->kind != kCruiserText && sl->composite_depth != 0 && sl->dd.valid() &&
            sl->dd->GetType() == 2 && dsvc().create_impasto_db && dsvc().create_impasto_db(d))
            d->impasto_on = 1;
        n = duplicate_cruiser(scrap, &p);
        if (dsvc().set_cursor) dsvc().set_cursor(-1);
        if (!n) {
            menu_update();
            return false;
        }
        auto* np = dynamic_cast<picture*>(n);
        if (sl && sl->digital_wet && np && dsvc().make_digital_wet) dsvc().make_digital_wet(np);
        // The copy is in no list yet; AppendChild or insqueue below gives it its links.
        n->link = {nullptr, nullptr};
        n->selected = 1;
        name_this_layer(n, d);
        // Without a floater the copy simply joins the document. With one, it goes right after the
        // old floater in that floater's own list, which may belong to a group.
        if (!is_floating(d)) {
            d->AppendChild(n);
        } else {
            cruiser* f = d->floating_picture;
            cruiser_group* g = find_tightest_enclosing_group(d, f);
            auto* gl = dynamic_cast<layer*>(g);
            // A floating picture inside a picture layer other than the document itself is dropped
            // onto that layer, and the new object takes the floating selection's name in place of
            // the one given above.
            if (f->kind == kCruiserPicture && gl && g != d && g->kind == kCruiserPicture) {
                n->name = TKVStringUTF8(index_string(400, kFloatingSelectionNameItem));
                // The copy is linked in before the drop, because f's link is what marks the place
                // and f must still be in the list to serve.
                insqueue(&f->link, &n->link);
                drop_floater_on_layer(d, f, false);
                deselect_floater(d, false);
            } else {
                deselect_floater(d, false);
                insqueue(&f->link, &n->link);
            }
        }
        set_floating_picture(d, n);
        // Moves the copy by whatever distance remains between its bounds and the target. If the
        // target's left is 350 and the copy's is 340, it moves 10 to the right; a copy already in
        // place gets a delta of zero.
        add_delta_group(n, short(p.left - n->bounds.left), short(p.top - n->bounds.top));
        // The entry keeps the new layer as its neighbour, so it is set up after the layer has been
        // linked in. When no undo can be started the paste still stands, and done_with_undo is not
        // called.
        if (init_other_undo(d, kUndoLayerAdded, kPasteToken, false)) {
            if (undo_stack_entry* e = newest_entry(&d->undo_queue)) e->saved_neighbour = n;
            done_with_undo();
        }
        d->changed = true;
        inval_floating_selection(d, n);
        do_selection_none(d);
        if (selection_services().set_tool) selection_services().set_tool(kLayerAdjuster);
        mask_list_reset();
        if (csvc().flo_reset) csvc().flo_reset(true);
    }
    menu_update();
    // Records where the object landed, even for a paste that was centred. A replay therefore uses
    // that position and does not depend on the view at that time.
    rec_paste(p.left, p.top);
    if (csvc().update_cut_copy_paste_state) csvc().update_cut_copy_paste_state();
    return true;
}

// Accepts a scrap layer of the picture, watercolor or liquid ink kind with a valid pd; anything
// else returns false without an alert. Later failures go through fail(), which resets the cursor
// and shows one.
bool paste_into_new_picture() {
    auto* scrap = dynamic_cast<layer*>(scrap_cruiser);
    if (!scrap || !scrap->pd.valid() ||
        (scrap->kind != kCruiserPicture && scrap->kind != kCruiserWatercolor &&
         scrap->kind != kCruiserLiquidInk))
        return false;
    if (dsvc().set_cursor) dsvc().set_cursor(4);
    const short h = short(scrap->bounds.bottom - scrap->bounds.top);
    const short w = short(scrap->bounds.right - scrap->bounds.left);
    // Column and row in the scrap's planes where its bounds begin. With bounds.left 120 and
    // origin_h 100, reading starts at column 20. The same offsets serve for pd, fd and dd.
    const short col0 = short(scrap->bounds.left - scrap->origin_h);
    const short row0 = short(scrap->bounds.top - scrap->origin_v);
    const short number = csvc().next_untitled_index ? csvc().next_untitled_index() : 1;
    // Large enough for the longest Pascal string, 255 characters, with the dash, a short's six
    // characters and the terminator.
    char name[300];
    std::snprintf(name, sizeof name, "%s-%d", index_string(1, kUntitledItem).c_str(), number);
    const TKVStringUTF8 file = csvc().user_folder_file ? csvc().user_folder_file(TKVStringUTF8(std::string(name)))
                                                       : TKVStringUTF8(std::string(name));
    // An empty scrap rectangle skips make_picture and ends in the same alert as a failed one.
    canvas* m = h > 0 && w > 0 ? make_picture(h, w, file, 0, true) : nullptr;
    auto fail = [&] {
        if (dsvc().set_cursor) dsvc().set_cursor(-1);
        if (dsvc().stop_alert) dsvc().stop_alert(kNewImageAlert);
        return false;
    };
    if (!m) return fail();
    // Both row buffers are allocated before any pixel is copied, so that running out of memory has
    // just the new picture to dispose of.
    std::vector<UInt32> a, b;
    try {
        a.resize(size_t(w));
        b.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        dispose_picture(m);
        return fail();
    }
    const UInt32 paper = csvc().new_picture_paper_color ? csvc().new_picture_paper_color() : 0x00FFFFFF;
    const bool depth = scrap->dd.valid() && scrap->kind == kCruiserPicture;
    // Counts rows over one or two passes for the progress bar. With 300 rows and a second pass the
    // total is 600: the first pass ends at 0.5 and the second starts at 301/600.
    const long total = long(h) * (depth ? 2 : 1);
    if (dsvc().wk_start) {
        const std::string title = index_string(1, kNewImageProgressItem);
        unsigned char pascal[256] = {UInt8(std::min<size_t>(title.size(), 255))};
        std::copy_n(title.begin(), pascal[0], pascal + 1);
        dsvc().wk_start(pascal);
    }
    if (scrap->kind == kCruiserWatercolor) scrap->composite_method = 1;
    // Draw mode is turned off on the scrap just for the setup call, so that it has no part in how
    // the rows are combined, and is then put back.
    const UInt8 draw_mode = scrap->selection_flags[kSelDrawModeOn];
    scrap->selection_flags[kSelDrawModeOn] = 0;
    float_combine_setup(scrap, false);
    scrap->selection_flags[kSelDrawModeOn] = draw_mode;
    const FloatCombineProc proc = IRIP::GetFloatCombineProc();
    for (short r = 0; r < h; ++r) {
        RIP_pb_get(scrap->pd, short(row0 + r), col0, w, a.data());
        // Each row starts as bare paper with a zero top byte, and the scrap is combined over it.
        // With no combine procedure the colour stays plain paper. The top byte is then taken from
        // the scrap: 0x80 in a gives 0x80 in b whatever the colour became.
        std::fill(b.begin(), b.end(), paper & 0x00FFFFFFu);
        IRIP::SetCombineCoordinates(col0, row0 + r);
        if (proc) proc(b.data(), a.data(), w);
        // The scrap's transparency becomes the new document's selection.
        for (short x = 0; x < w; ++x)
            b[size_t(x)] = (b[size_t(x)] & 0x00FFFFFFu) | (a[size_t(x)] & 0xFF000000u);
        RIP_pb_put(m->pd, r, 0, w, b.data());
        if (dsvc().wk_fraction) dsvc().wk_fraction(float(r + 1) / float(total));
    }
    // m->fd is tested after make_digital_wet has run on the new picture, since that call comes
    // first in the chain. The rows are then copied as they are, without combining.
    if (scrap->kind == kCruiserPicture && scrap->digital_wet && scrap->fd.valid() &&
        dsvc().make_digital_wet && dsvc().make_digital_wet(m) && m->fd.valid()) {
        for (short r = 0; r < h; ++r) {
            RIP_pb_get(scrap->fd, short(row0 + r), col0, w, a.data());
            RIP_pb_put(m->fd, r, 0, w, a.data());
        }
        dsvc().make_digital_wet(m);  // its wet rectangle found from the copied paint
    }
    // A straight copy as well. impasto_on is set after the rows are in, and stays untouched when
    // the new picture gets no valid dd.
    if (depth && dsvc().create_impasto_db && dsvc().create_impasto_db(m) && m->dd.valid()) {
        for (short r = 0; r < h; ++r) {
            RIP_pb_get(scrap->dd, short(row0 + r), col0, w, a.data());
            RIP_pb_put(m->dd, r, 0, w, a.data());
            if (dsvc().wk_fraction) dsvc().wk_fraction(float(h + r + 1) / float(total));
        }
        m->impasto_on = 1;
    }
    if (dsvc().wk_done) dsvc().wk_done();
    m->resolution = scrap->resolution;
    m->resolution_unit = scrap->resolution_unit;
    if (csvc().make_edit_window) csvc().make_edit_window(m);
    m->selection_flags[kSelMarqueeTraced] = 0;
    m->selection_flags[kSelDrawModeOn] = m->selection_flags[kSelDrawModeInside] = 0;
    m->selection_flags[kSelMaskWithoutPaths] = scrap->selection_flags[kSelMaskWithoutPaths];
    m->mask_rect = {0, 0, h, w};
    m->selection_flags[kSelSelectionActive] = 0;
    m->selection_flags[kSelMarqueeShown] = 0;
    // The queue head needs valid links before it can be freed or filled.
    if (!m->friskets.next) initqueue(&m->friskets);
    free_frisket_queue(&m->friskets);
    // Copied paths are rendered into the new document. Without paths, a selection that came with
    // the pixels just has its marquee refreshed, and only if the new document is the main one.
    const bool paths = scrap->friskets.next && !emptyqueue(&scrap->friskets);
    if (!paths && m->selection_flags[kSelMaskWithoutPaths]) {
        if (canvas::main_buffer == m) dirty_selection(&m->mask_rect);
    } else if (paths) {
        copy_frisket_queue(&m->friskets, &scrap->friskets);
        Rect all = m->mask_rect;
        render_frisket_queue(m, &m->friskets, &all);
    }
    // The same colour that was blended under the pixels above, so blank areas match the document's
    // paper.
    m->paper_color = paper;
    m->changed = true;
    if (dsvc().set_cursor) dsvc().set_cursor(-1);
    menu_update();
    rec_paste_into_picture();
    return true;
}

// ---- script commands

void rec_paste(short left, short top) {
    // Left goes before top. read_paste and the list-elements case take them in that order.
    const token_writer w{nullptr};
    w.header(kPasteToken, kPositionedPasteLength);
    w.s16(left);
    w.s16(top);
}

void rec_paste_into_picture() { rec_token(kPasteIntoPictureToken); }

namespace {

// A header-only paste, or one with its position.
bool read_paste(session_channel* c, token_header* h, bool& positioned, short& left, short& top) {
    positioned = false;
    if (!h) return false;
    // A header alone is a valid paste without a position; the caller's left and top are then not
    // used to place it.
    if (h->length == SInt32(sizeof(token_header))) return true;
    if (h->length != kPositionedPasteLength) return token_has_data(nullptr, 0);
    // session_get_bytes returns nonzero on failure. positioned turns true only once both shorts
    // have arrived, so a token cut short is not taken for a complete position.
    if (session_get_bytes(c, reinterpret_cast<char*>(&left), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&top), 2, kElementShorts))
        return false;
    positioned = true;
    return true;
}

}  // namespace

// One handler for the command in all script modes. The text argument is the words to parse in one
// mode, while in playback mapping_of gets the playback mapping from it.
bool proc_paste(short mode, session_channel* c, token_header* h, char** text, bool) {
    bool positioned = false;
    short left = 0, top = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("paste", proc_paste);
            register_token(kPasteToken, proc_paste, 0x0022);
            return true;
        case kScriptTextToToken: {
            // What follows a bare "paste" is not examined; it goes to the parsing channel like
            // every other parsed token.
            if (!text || !kw_optional(text, "left")) {
                rec_token_direct(c, kPasteToken);
                return true;
            }
            // The word "left" was already consumed by kw_optional, so no keyword is passed for the
            // first number. "paste left 10 top 20" is accepted; a missing "top", a number out of
            // range or extra words fail before anything is written.
            if (!kw_short_in(text, nullptr, &left, -kLargestPastePosition, kLargestPastePosition) ||
                !kw_short_in(text, "top", &top, -kLargestPastePosition, kLargestPastePosition) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kPasteToken, kPositionedPasteLength);
            w.s16(left);
            w.s16(top);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_paste(c, h, positioned, left, top)) return false;
            // The longest line, with both values at -32768, takes 29 characters and a terminator.
            char line[80];
            if (positioned)
                std::snprintf(line, sizeof line, "paste left %d top %d\n", left, top);
            else
                std::snprintf(line, sizeof line, "paste\n");
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_paste(c, h, positioned, left, top)) return false;
            // A bare paste has no position to map. For the other kind the playback mapping is
            // applied to left and top together, as a Point, whose first member is the vertical
            // one.
            if (const playback_state* m = positioned ? mapping_of(text) : nullptr) {
                Point at{top, left};
                xform_pnt(m, &at);
                left = at.h;
                top = at.v;
            }
            // The result is not passed on: the step counts as handled even when there was nothing
            // to paste.
            paste(positioned, left, top);
            return true;
        case kScriptListElements:
            if (!h || h->length != kPositionedPasteLength) return true;
            // The offset is taken before its short is read, so each list entry points at its own
            // value in the token. Both reads drop the data and just move on.
            add_sl_short(kLeftLabel, get_session_offset(c), -kLargestPastePosition, kLargestPastePosition);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            add_sl_short(kTopLabel, get_session_offset(c), -kLargestPastePosition, kLargestPastePosition);
            session_get_bytes(c, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

// Registration is done here because this command also sets token flags; the other modes go to the
// shared handler for commands that are a keyword alone.
bool proc_paste_into_picture(short mode, session_channel* c, token_header* h, char** text, bool) {
    if (mode == kScriptRegister) {
        register_keyword("paste_into_new_picture", proc_paste_into_picture);
        register_token(kPasteIntoPictureToken, proc_paste_into_picture, 0x0020);
        register_token_flags(kPasteIntoPictureToken, 1);
        return true;
    }
    (void)h;
    return keyword_script_command(mode, c, text, "paste_into_new_picture", kPasteIntoPictureToken,
                                  [] { paste_into_new_picture(); }, proc_paste_into_picture, 0x0020);
}
