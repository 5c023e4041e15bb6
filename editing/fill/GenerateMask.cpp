/*
 * Turns a per-pixel property into mask values, row by row, and stores them as the document's
 * selection, in a mask plane or in a layer's top byte. The two commands choose the target, settle
 * the source and ask the dialog unless played back; gf_rect then does the pixels, calling gf_value
 * for each. The choice travels in the gf_ globals, and a cancel travels back in the shared aborted
 * flag, which the commands clear. A finished command is recorded for scripts, and
 * proc_generate_mask plays such records through the same two commands.
 */
#include "editing/fill/GenerateMask.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/PaintBucket.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

SInt16 gf_using = kGenerateLuminance;
bool gf_inverted = false;
// Set by each command before gf_rect runs: true when the area is not a plain rectangle, so that
// the old values must be put back pixel by pixel outside the selection.
bool gf_use_mask = false;

namespace {

GenerateServices g_services;
constexpr short kMemoryAlert = 11, kUndoAlert = 249, kProgressList = 1, kProgressItem = 228;
constexpr short kNewChannelUndo = 33, kNewChannelName = 269;
// Written into the header of each record; the readers compare it before they take the two shorts
// that follow, the source and the inverted flag.
constexpr SInt32 kGenerateLength = 12;
constexpr short kPropertyPopup = 127, kInvertedBox = 103;
constexpr int kBusyCursor = 4;

bool clone_exists() { return g_services.clone_exists && g_services.clone_exists(); }

// The bytes become int before the subtraction, as an unsigned difference would wrap: 10 against 30
// gives 20.
int abs_diff(UInt32 a, UInt32 b, int shift) { return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)); }

// The weights add up to 100, so the result stays within 0..255. The division rounds down: pure red
// gives 7650 / 100 = 76.
int luminance(UInt32 v) {
    return (30 * int((v >> 16) & 0xFF) + 59 * int((v >> 8) & 0xFF) + 11 * int(v & 0xFF)) / 100;
}

bool is_document(const picture* p) { return p == static_cast<picture*>(canvas::main_buffer); }

// The document's bounds and the target's, met, in document coordinates.
Rect target_bounds(canvas* doc, picture* p) {
    if (is_document(p)) return {0, 0, doc->height, doc->width};
    // A layer that lies wholly outside the document gives a rectangle with its edges crossed,
    // which empty() catches. With origin_v -20 and height 100 in a document 60 high, the rows are
    // 0..60.
    return {SInt16(std::max(0, int(p->origin_v))), SInt16(std::max(0, int(p->origin_h))),
            SInt16(std::min(int(doc->height), p->origin_v + p->height)),
            SInt16(std::min(int(doc->width), p->origin_h + p->width))};
}

// The vertical shift comes first. Adding a layer's origin leads from its own coordinates to the
// document's, and subtracting it leads back.
Rect moved(const Rect& r, int dv, int dh) {
    return {SInt16(r.top + dv), SInt16(r.left + dh), SInt16(r.bottom + dv), SInt16(r.right + dh)};
}

bool empty(const Rect& r) { return r.top >= r.bottom || r.left >= r.right; }

void menu_update() {
    if (g_services.menu_update) g_services.menu_update();
}

}  // namespace

void install_generate_services(const GenerateServices* services) {
    // The table is copied, so the caller's need not outlive the call.
    g_services = services ? *services : GenerateServices{};
}

// Changes gf_using itself, so the fallback is also what the dialog starts from, what gets recorded
// and what later commands find.
void gf_check_source() {
    if (gf_using < kGenerateGrain || gf_using > kGenerateColourDistance) gf_using = kGenerateLuminance;
    if (!clone_exists()) {
        if (gf_using == kGenerateCloneDifference || gf_using == kGenerateCloneSelection ||
            gf_using == kGenerateCloneLuminance)
            gf_using = kGenerateLuminance;
    } else if (gf_using == kGenerateCloneSelection &&
               !(g_services.clone_has_selection && g_services.clone_has_selection())) {
        gf_using = kGenerateLuminance;
    }
}

// Positions are the document's, whatever the target. Without a clone_pixel service the three clone
// sources give the luminance of the pixel itself, and grain without its service gives 0.
UInt8 gf_value(UInt32 P, short v, short h, UInt32 colour) {
    switch (gf_using) {
        case kGenerateGrain: return g_services.grain ? g_services.grain(v, h) : 0;
        case kGenerateCloneDifference: {
            if (!g_services.clone_pixel) return UInt8(luminance(P));
            const UInt32 c = g_services.clone_pixel(v, h);
            // The mean of the three channel differences: 0x102030 against 0x405060 differs by 48
            // in each, which gives 48.
            return UInt8((abs_diff(P, c, 16) + abs_diff(P, c, 8) + abs_diff(P, c, 0)) / 3);
        }
        case kGenerateCloneSelection:
            return g_services.clone_pixel ? UInt8(g_services.clone_pixel(v, h) >> 24) : UInt8(luminance(P));
        case kGenerateCloneLuminance:
            return UInt8(luminance(g_services.clone_pixel ? g_services.clone_pixel(v, h) : P));
        case kGenerateColourDistance:
            // The summed difference is multiplied by ten and capped, so a total of 25 gives 250
            // and anything from 26 up gives 255.
            return UInt8(std::min(255, 10 * (abs_diff(P, colour, 16) + abs_diff(P, colour, 8) + abs_diff(P, colour, 0))));
        default: return UInt8(luminance(P));
    }
}

// The caller must have saved the undo state first, because a cancel in here calls undo. The
// selected mask entry is read from the document, so the caller must also have selected the channel
// that is to be written.
void gf_rect(picture* p, const Rect& rect, bool selection_mode) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc || empty(rect) || !p->pd.valid()) return;
    const short n = SInt16(rect.right - rect.left);
    // P holds the target's row and later the result, Q the row as it was before or the document's
    // row, and values the computed property.
    std::vector<UInt32> P, Q, values;
    try {
        P.resize(size_t(n));
        Q.resize(size_t(n));
        values.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        if (g_services.stop_alert) g_services.stop_alert(kMemoryAlert);
        return;
    }
    mask_entry* e = doc->selected_mask;
    const short kind = e ? e->kind : kMaskCanvas;
    const bool mask_writing = !selection_mode && e && e->mask &&
                              (kind == kMaskCanvasChannel || kind == kMaskLayerChannel || kind == kMaskLayerMask);
    const bool transparency = kind == kMaskFloaterTransparency;
    // dv and dh lead from p's coordinates to the document's; both are 0 for the document itself.
    const int dv = is_document(p) ? 0 : p->origin_v, dh = is_document(p) ? 0 : p->origin_h;
    // Where document point (0, 0) lies in the channel's own plane.
    int mv = 0, mh = 0;
    if (mask_writing && kind == kMaskLayerChannel) {
        // A layer channel shares its layer's coordinates, so the origin is taken off again: with
        // origin_v 30, row 5 is document row 35 and channel row 5.
        mv = -dv, mh = -dh;
    } else if (mask_writing && kind == kMaskLayerMask) {
        const Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        mv = -full.top, mh = -full.left;
    }
    const DocumentServices& svc = document_services();
    if (svc.set_cursor) svc.set_cursor(kBusyCursor);
    unsigned char title[256] = {0};
    if (svc.get_index_string) svc.get_index_string(title, kProgressList, kProgressItem);
    if (svc.wk_start) svc.wk_start(title);
    const UInt32 colour = (g_services.current_colour ? g_services.current_colour() : 0) & 0xFFFFFF;
    const double rows = double(rect.bottom - rect.top);
    for (short y = rect.top; y < rect.bottom; ++y) {
        RIP_pb_get(p->pd, y, rect.left, n, P.data());
        const short docy = SInt16(y + dv), docx = SInt16(rect.left + dh);
        for (short i = 0; i < n; ++i) {
            const UInt8 v = gf_value(P[size_t(i)], docy, SInt16(docx + i), colour);
            values[size_t(i)] = gf_inverted ? 255u - v : v;
        }
        if (selection_mode && !is_document(p)) {
            // A layer's transparent parts stay unselected.
            RIP_pb_get(doc->pd, docy, docx, n, Q.data());
            for (short i = 0; i < n; ++i) {
                // A high top byte means masked here, so the larger of the two wins: a value of 40
                // over a layer byte of 200 stays 200. Only the document's selection byte changes;
                // the layer's pixels are just read.
                const UInt32 u = std::max(values[size_t(i)], P[size_t(i)] >> 24);
                Q[size_t(i)] = (Q[size_t(i)] & 0x00FFFFFFu) | (u << 24);
            }
            RIP_pb_put(doc->pd, docy, docx, n, Q.data());
        } else if (selection_mode) {
            // The colour bits are kept and the value replaces only the top byte, which holds the
            // selection.
            for (short i = 0; i < n; ++i) P[size_t(i)] = (P[size_t(i)] & 0x00FFFFFFu) | (values[size_t(i)] << 24);
            RIP_pb_put(p->pd, y, rect.left, n, P.data());
        } else {
            if (mask_writing) {
                // Mask values travel in the low byte. Q gets the channel's old values there under
                // the document's upper bytes, and P the same upper bytes with the new values, so
                // both rows differ only in the low byte.
                RIP_pb_get(doc->pd, docy, docx, n, Q.data());
                std::vector<UInt32> old(static_cast<size_t>(n));
                get_mask_span(e->mask, SInt16(docy + mv), SInt16(docx + mh), n, old.data(), 0);
                for (short i = 0; i < n; ++i)
                    Q[size_t(i)] = (Q[size_t(i)] & 0xFFFFFF00u) | (old[size_t(i)] & 0xFF);
                for (short i = 0; i < n; ++i) P[size_t(i)] = (Q[size_t(i)] & 0xFFFFFF00u) | values[size_t(i)];
            } else {
                // Q must be copied before the top byte is replaced, since it supplies the old
                // pixels for the restore below.
                Q = P;
                for (short i = 0; i < n; ++i)
                    P[size_t(i)] = (P[size_t(i)] & 0x00FFFFFFu) | (values[size_t(i)] << 24);
            }
            if (gf_use_mask) restore_frisket_mask(p, y, rect.left, n, P.data(), Q.data(), transparency);
            if (mask_writing)
                put_mask_span(e->mask, SInt16(docy + mv), SInt16(docx + mh), n, P.data(), 0);
            else
                RIP_pb_put(p->pd, y, rect.left, n, P.data());
        }
        // A true answer is the user's cancel. The rows written so far are undone here, and the
        // flag tells the caller to leave without recording the command.
        if (svc.wk_fraction && svc.wk_fraction(float(double(y - rect.top + 1) / rows))) {
            aborted = true;
            undo(true);
            break;
        }
    }
    if (svc.wk_done) svc.wk_done();
}

void do_generate_selection(short played_back) {
    // The new selection replaces the old one, so the old one must not confine it.
    gf_use_mask = false;
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    picture* target = doc;
    if (is_floating(doc)) {
        cruiser* f = doc->floating_picture;
        if (f->kind == kCruiserGroup) return;
        if (!is_ordinary_image_layer(f)) {
            if (!fill_commit_layer || !fill_commit_layer(doc, true)) return;
            // Committing may have put another layer in place, so the pointer is read again and its
            // kind checked once more.
            f = doc->floating_picture;
            if (!is_ordinary_image_layer(f)) return;
        }
        target = dynamic_cast<picture*>(f);
        if (!target) return;
    }
    // This comes before the dialog so that it opens on a source that can be used, and it covers
    // playback, which has no dialog.
    gf_check_source();
    if (!played_back && (!g_services.dialog || !g_services.dialog(true))) return;
    Rect R = target_bounds(doc, target);
    if (empty(R)) return;
    // The old selection has to be saved before clear_selection wipes it. R is in document
    // coordinates here, and only the call to gf_rect shifts it into the target's.
    save_selection_undo(doc, &R, kGenerateToken);
    if (is_document(target) && aborted) {
        aborted = false;
        return;
    }
    clear_selection(doc);
    const int dv = is_document(target) ? 0 : target->origin_v, dh = is_document(target) ? 0 : target->origin_h;
    gf_rect(target, moved(R, -dv, -dh), true);
    done_with_undo();
    // The rows are already undone; the flag is cleared so that the next command does not take
    // itself for cancelled.
    if (aborted) {
        aborted = false;
        return;
    }
    external_set_pencil(2);
    dirty_selection(&R);
    doc->changed = true;
    doc->Invalidate(R);
    // Recorded only after success and from the globals, so the script holds the source really
    // used, after any fallback and the dialog's choice.
    rec_generate_mask(true, gf_using, gf_inverted);
    menu_update();
}

void do_generate_mask(short played_back) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    mask_entry* e = doc->selected_mask;
    const short kind = e ? e->kind : kMaskCanvas;
    const bool channel = kind == kMaskCanvasChannel || kind == kMaskLayerChannel || kind == kMaskLayerMask;
    AreaTarget t;
    if (!area_command_target(doc, !played_back, t)) return;
    picture* target = t.target;
    Rect rect = t.rect;
    const bool rectangular = t.rectangular;
    // A rectangular area is confined by rect alone; any other shape needs gf_rect to restore the
    // old values where the selection does not reach.
    gf_use_mask = !rectangular;
    gf_check_source();
    if (!played_back && (!g_services.dialog || !g_services.dialog(false))) return;
    const Rect R2 = target_bounds(doc, target);
    const int dv = is_document(target) ? 0 : target->origin_v, dh = is_document(target) ? 0 : target->origin_h;
    // The rectangle kept to the document, in the target's coordinates.
    auto clip_to_document = [&](Rect r) {
        // Clipped in document coordinates and then shifted back: with origin_h -10, a left edge of
        // 0 is document column -10, becomes 0, and returns as 10.
        r = moved(r, dv, dh);
        r = {std::max<SInt16>(r.top, 0), std::max<SInt16>(r.left, 0), std::min(r.bottom, doc->height),
             std::min(r.right, doc->width)};
        return moved(r, -dv, -dh);
    };
    auto* l = dynamic_cast<layer*>(target);
    if (!is_document(target) && kind == kMaskFloaterTransparency && l) {
        // Clears a leftover flag, so that the test after gf_rect sees only a cancel of this
        // command.
        aborted = false;
        rect = clip_to_document(rect);
        if (empty(rect)) return;
        save_floating_for_undo_inner(doc, &rect, false, kGenerateToken);
        const undo_stack_entry* u = doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
        // The save reports nothing itself, so the newest entry's token shows whether it worked.
        // Without that entry the layer is left untouched, since the change could not be undone.
        if (!u || u->name_token != kGenerateToken) {
            if (g_services.stop_alert) g_services.stop_alert(kUndoAlert);
            return;
        }
        save_frisket_undo(doc);
        fri_derender_all_friskets(l);
        gf_rect(l, rect, false);
        done_with_undo();
        if (aborted) {
            aborted = false;
            return;
        }
        inval_floating_selection(doc, l);
        l->selection_flags[kSelMaskWithoutPaths] = 1;
        // gf_rect has rewritten the layer's top bytes, so the flag above marks a pixel mask and
        // the bounds become the layer's part inside the document, in document coordinates.
        l->mask_rect = R2;
    } else {
        user_mask* made = nullptr;
        mask_entry* made_entry = nullptr;
        // An existing channel is saved before it is written. Without one a new channel is made,
        // whose undo entry follows once it is filled.
        if (channel) {
            save_for_undo_inner(doc, &rect, true, kGenerateToken);
        } else {
            rect = clip_to_document(rect);
            if (empty(rect)) return;
            made = new_user_mask(doc, doc, nullptr);
            if (!made) return;
            unsigned char name[kMaskNameLength + 1];
            const std::string text = std::string(made->name);
            // A length-prefixed string: the first byte is the count, and longer names are cut to
            // kMaskNameLength.
            name[0] = UInt8(std::min<size_t>(text.size(), kMaskNameLength));
            std::memcpy(name + 1, text.data(), name[0]);
            made_entry = new_mask(doc, doc, kMaskCanvasChannel, name, made);
            if (!made_entry) {
                delete_user_mask(doc, made);
                return;
            }
            // gf_rect writes to the document's selected mask, so without this step the values
            // would not reach the new channel.
            select_mask(doc, made_entry);
            set_mask_visibility(doc, made_entry, true);
        }
        do_selection_none(doc);
        if (aborted) {
            aborted = false;
            return;
        }
        gf_rect(target, rect, false);
        done_with_undo();
        if (made) {
            // The entry stands for the new channel as a whole and points at it through
            // mask_anchor. If it cannot be opened, the list entry and then the channel are
            // deleted, so no channel stays that Undo could not remove.
            if (!init_other_undo(doc, kNewChannelUndo, kNewChannelName, false)) {
                if (g_services.stop_alert) g_services.stop_alert(kUndoAlert);
                delete_mask(doc, made_entry);
                delete_user_mask(doc, made);
                return;
            }
            if (undo_stack_entry* u = newest_entry(&doc->undo_queue)) u->mask_anchor = &made->link;
            done_with_undo();
            mask_list_reset();
        }
        if (aborted) {
            aborted = false;
            return;
        }
        if (is_document(target))
            doc->Invalidate();
        else
            inval_floating_selection(doc, target);
    }
    doc->changed = true;
    rec_generate_mask(false, gf_using, gf_inverted);
    menu_update();
}

// ---- script commands

void rec_generate_mask(bool selection_mode, SInt16 source, bool inverted) {
    const token_writer w{nullptr};
    // Bit 0 of the flags tells the two commands apart: 0 for generate_selection, 1 for
    // generate_mask. The text reader sets it the same way.
    const token_header h{kGenerateToken, SInt16(selection_mode ? 0 : 1), kGenerateLength};
    w.put(&h, sizeof h, kElementHeader);
    w.s16(source);
    w.s16(SInt16(inverted ? 1 : 0));
}

namespace {

bool read_generate(session_channel* c, const token_header* h, SInt16& source, SInt16& inverted) {
    if (!h || h->length != kGenerateLength) return token_has_data(nullptr, 0);
    // The shorts come in the order they were written, and a nonzero answer from session_get_bytes
    // means the read failed.
    if (session_get_bytes(c, reinterpret_cast<char*>(&source), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&inverted), 2, kElementShorts))
        return false;
    // A source outside 1..6 is refused here, so neither playback nor the text output works with
    // one.
    return source >= kGenerateGrain && source <= kGenerateColourDistance;
}

}  // namespace

bool proc_generate_mask(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    SInt16 source = 0, inverted = 0;
    switch (mode) {
        case kScriptRegister:
            // Both keywords share this handler; the last argument comes back as alt and decides
            // the flag bit of the token.
            register_keyword_alternate("generate_selection", proc_generate_mask, false);
            register_keyword_alternate("generate_mask", proc_generate_mask, true);
            register_token(kGenerateToken, proc_generate_mask, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short_in(text, nullptr, &source, kGenerateGrain, kGenerateColourDistance)) return false;
            inverted = kw_optional(text, "inverted") ? 1 : 0;
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            const token_header th{kGenerateToken, SInt16(alt ? 1 : 0), kGenerateLength};
            w.put(&th, sizeof th, kElementHeader);
            w.s16(source);
            w.s16(inverted);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_generate(c, h, source, inverted)) return false;
            char line[64];
            // The longest line, "generate_selection 6 inverted" with its newline, takes 30
            // characters and fits the buffer.
            std::snprintf(line, sizeof line, "%s %d%s\n", (h->flags & 1) ? "generate_mask" : "generate_selection",
                          int(source), inverted ? " inverted" : "");
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_generate(c, h, source, inverted)) return false;
            // Playback sets the same globals as the dialog, so the played settings stay in force
            // for the next command.
            gf_using = source;
            gf_inverted = inverted != 0;
            if (h->flags & 1)
                do_generate_mask(1);
            else
                do_generate_selection(1);
            return true;
        case kScriptListElements:
            if (!h || h->length != kGenerateLength) return token_has_data(nullptr, 0);
            // The offset has to be taken before the value is skipped. Reading two bytes into null
            // moves past the source, so that the next offset points at the inverted flag.
            add_sl_popup(kPropertyPopup, get_session_offset(c), 0);
            if (session_get_bytes(c, nullptr, 2, kElementShorts)) return false;
            add_sl_check_box(kInvertedBox, get_session_offset(c));
            return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
        default:
            return true;
    }
}

void install_generate_mask() {
    static const script_handler handlers[] = {proc_generate_mask};
    add_script_handlers(handlers, 1);
}
