/*
 * Softens a selection, a floating layer's transparency, or a channel or layer mask, and turns the
 * same action into script tokens and back. Each target follows one order: save for undo, blur,
 * check `aborted`, close the undo record, then mark the document changed. Dialog and script meet
 * in feather_this_mask through the shared feather_amount, which the dialog writes directly and
 * playback fills from the token. The kind of the mask entry picks the second target, after the
 * selection if that was asked for.
 */
#include "editing/fill/FeatherMask.h"

#include <cmath>
#include <cstdio>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/Feather.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// 16.16 fixed point, so 0x30000 is a radius of 3 pixels.
Fixed feather_amount = 0x30000;
bool (*get_feather_mask)(Fixed* radius, bool selection) = nullptr;

namespace {

constexpr SInt32 kFeatherTokenLength = 12;
constexpr short kFeatherLabel = 104;

void invalidate(canvas* c, const Rect* r) {
    if (r)
        c->Invalidate(*r);
    else
        c->Invalidate();
}

// Shifts columns by dh and rows by dv: with dv = -4, a top of 10 becomes 6.
Rect offset(const Rect& r, short dh, short dv) {
    return {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

}  // namespace

void feather_user_mask(canvas* c, Rect* r, Fixed radius) {
    mask_entry* e = c ? c->selected_mask : nullptr;
    if (!e || !r || !e->mask || !e->mask->pixels.valid()) return;
    // The plane's own size, and where document point (0, 0) lies in it.
    short height = c->height, width = c->width, dh = 0, dv = 0;
    // A layer's channel has the layer's size, and its first pixel lies at the layer's origin: with
    // origin_h = 20, document column 50 is column 30 of the plane.
    if (e->kind == kMaskLayerChannel) {
        auto* p = dynamic_cast<picture*>(e->layer);
        if (!p) return;
        height = p->height;
        width = p->width;
        dh = short(-p->origin_h);
        dv = short(-p->origin_v);
    } else if (e->kind == kMaskLayerMask) {
        // A layer mask has a rectangle of its own that need not start at 0: with full.left = -5,
        // dh is 5 and document column 0 is column 5 of the plane.
        const Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        height = short(full.bottom - full.top);
        width = short(full.right - full.left);
        dh = short(-full.left);
        dv = short(-full.top);
    } else if (e->kind != kMaskCanvasChannel) {
        return;
    }
    Rect local = offset(*r, dh, dv);
    // Clipping can leave nothing, or turn the rectangle inside out when r lies wholly outside the
    // plane; the test below then returns with r unchanged.
    local = {std::max<short>(local.top, 0), std::max<short>(local.left, 0),
             std::min(local.bottom, height), std::min(local.right, width)};
    if (local.bottom <= local.top || local.right <= local.left) return;
    // r is rewritten only on success, and goes back to document coordinates by the opposite shift.
    if (feather_plane(e->mask->pixels, height, width, &local, radius, true))
        *r = offset(local, short(-dh), short(-dv));
}

void feather_mask(bool played_back, bool selection) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    feather_this_mask(c->selected_mask, played_back, selection);
}

void feather_this_mask(mask_entry* entry, bool played_back, bool selection) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    // Playback skips the dialog and uses the feather_amount already set. Without an installed
    // dialog an interactive call does nothing.
    if (!played_back && (!get_feather_mask || !get_feather_mask(&feather_amount, selection))) return;
    // The selection and a channel feathered together are one step to undo.
    CMetaUndo group(c, kFeatherToken);
    // Cleared first, because a value left over from earlier would be taken below for a cancel of
    // this blur.
    aborted = false;
    // `open` means the selection's undo record still waits for done_with_undo; the branches below
    // close it before they save a record of their own. `feathered` decides whether a token is
    // recorded at the end.
    bool feathered = false, open = false;
    if (selection) {
        Rect r = c->mask_rect;
        // The save must come before the friskets are deleted and the mask is blurred, or undo
        // would keep the altered state.
        save_selection_undo(c, &r, kFeatherToken);
        open = true;
        delete_all_friskets(c);
        feather_frisket_rendering(&r, feather_amount, c, false, false);
        // A cancel here ends the whole command: the mask entry is not touched and no token is
        // recorded.
        if (aborted) {
            aborted = false;
            return;
        }
        c->selection_state = 0;
        invalidate(c, nullptr);
        dirty_selection(&r);
        c->changed = true;
        feathered = true;
    }
    // Without an entry the kind is one that the branches below do not handle, so only the
    // selection's record is closed.
    const short kind = entry ? entry->kind : kMaskCanvas;
    if (kind == kMaskFloaterTransparency) {
        auto* l = dynamic_cast<layer*>(c->floating_picture);
        if (!l) {
            if (open) done_with_undo();
            if (feathered) rec_feather_mask(selection);
            return;
        }
        if (open) done_with_undo();
        // The layer's bounds are in document coordinates, the blur works in the layer's own: a
        // left of 120 with origin_h = 100 becomes 20.
        Rect r = offset(l->bounds, short(-l->origin_h), short(-l->origin_v));
        save_floating_for_undo_inner(c, &r, false, kFeatherToken);
        save_frisket_undo(c);
        fri_derender_all_friskets(l);
        feather_frisket_rendering(&r, feather_amount, l, false, true);
        if (aborted) {
            aborted = false;
            return;
        }
        done_with_undo();
        invalidate(c, &l->bounds);
        c->changed = true;
        l->selection_flags[kSelMaskWithoutPaths] = 1;
        l->mask_rect = r;
        feathered = true;
    } else if (kind == kMaskCanvasChannel || kind == kMaskLayerChannel || kind == kMaskLayerMask) {
        if (open) done_with_undo();
        // Starts as the whole document; feather_user_mask maps it into the mask's plane and clips
        // it there.
        Rect r{0, 0, c->height, c->width};
        // A layer's own channel is kept by the layer's record, the others by the document's.
        if (kind == kMaskLayerChannel && entry->layer && entry->layer == c->floating_picture)
            save_floating_for_undo_inner(c, nullptr, true, kFeatherToken);
        else
            save_for_undo_inner(c, &r, true, kFeatherToken);
        // The save can be cancelled too, so this is tested before the blur changes a pixel.
        if (aborted) {
            aborted = false;
            return;
        }
        feather_user_mask(c, &r, feather_amount);
        if (aborted) {
            aborted = false;
            return;
        }
        done_with_undo();
        c->changed = true;
        invalidate(c, nullptr);
        feathered = true;
    } else if (open) {
        done_with_undo();
    }
    // One token covers both steps: played with flag bit 0 clear, it feathers the selection and
    // then the selected mask again.
    if (feathered) rec_feather_mask(selection);
}

void install_channel_undo_services() {
    // Starts from the services already installed, so that only the two set here are replaced.
    UndoServices s = undo_services();
    s.selected_channel = [](canvas* doc, mask_entry* entry, short* type, Rect* full,
                            cruiser** owner) -> user_mask* {
        mask_entry* e = entry ? entry : (doc ? doc->selected_mask : nullptr);
        // A null entry falls back on the document's selected mask. The output pointers are
        // optional, and `full` is written for a layer mask alone, so callers must preset it for
        // other kinds.
        if (!e || !e->mask || e->kind < kMaskCanvasChannel) return nullptr;
        if (type) *type = e->kind;
        if (owner) *owner = e->layer;
        if (full && e->kind == kMaskLayerMask) *full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        return e->mask;
    };
    s.user_mask_database = [](user_mask* m) { return m ? &m->pixels : nullptr; };
    install_undo_services(&s);
}

// ---- script commands

void rec_feather_mask(bool selection) {
    const token_writer w{nullptr};
    const token_header h{kFeatherToken, SInt16(selection ? 0 : 1), kFeatherTokenLength};
    w.put(&h, sizeof h, kElementHeader);
    w.s32(feather_amount);
}

namespace {

// session_get_bytes answers nonzero on failure. A radius outside 0 to 127 pixels (127 * 65536 =
// 8323072) is refused rather than clamped.
bool read_feather(session_channel* c, token_header* h, SInt32& radius) {
    if (!h || h->length != kFeatherTokenLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&radius), 4, kElementLongs)) return false;
    return radius >= 0 && radius <= SInt32(kLargestScriptFeather * 65536.0);
}

}  // namespace

bool proc_feather_mask(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    SInt32 radius = 0;
    switch (mode) {
        case kScriptRegister:
            // Both keywords share this handler and one token; flag bit 0, set for "feather_mask",
            // tells them apart in the stream.
            register_keyword_alternate("feather_selection", proc_feather_mask, false);
            register_keyword_alternate("feather_mask", proc_feather_mask, true);
            register_token(kFeatherToken, proc_feather_mask, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double value = 0;
            if (!text || !kw_real_in(text, "feather", &value, 0, kLargestScriptFeather) || !assure_eol(text))
                return false;
            const token_writer w{c};
            const token_header th{kFeatherToken, SInt16(alt ? 1 : 0), kFeatherTokenLength};
            w.put(&th, sizeof th, kElementHeader);
            // Rounds to the nearest 16.16 step: 0.1 gives 6553.6, stored as 6554.
            w.s32(SInt32(value * 65536.0 + 0.5));
            return true;
        }
        case kScriptTokenToText: {
            if (!read_feather(c, h, radius)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "%s feather %s\n",
                          (h->flags & 1) ? "feather_mask" : "feather_selection",
                          fixed_text(SInt32(radius)).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_feather(c, h, radius)) return false;
            // Set before the call, since feather_this_mask takes its radius from here; the value
            // stays for the next use of the dialog.
            feather_amount = radius;
            feather_mask(true, (h->flags & 1) == 0);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before session_get_bytes moves past the radius, so the slider
            // refers to the radius itself. Its step of 6553 is about a tenth of a pixel.
            add_sl_slider_fixed(kFeatherLabel, get_session_offset(c), 0, long(kLargestScriptFeather * 65536),
                                65536 / 10, 2);
            session_get_bytes(c, nullptr, 4, kElementLongs);
            return true;
        default:
            return true;
    }
}
