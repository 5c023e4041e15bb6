/*
 * Turns channels and layer masks into selections and back, and creates, copies, inverts, clears
 * and deletes them, from menu commands and script tokens. Selection lives in the top byte of a
 * picture's pixels, 0 selected and 255 not, while a channel's bytes run either way by its
 * view_masked flag. A command typically checks its entry, opens an undo record, changes rows or
 * tiles, closes the record with done_with_undo, writes a script token and refreshes list and
 * menus. The proc_ handlers read such tokens and call the same commands. Shared state is
 * canvas::main_buffer and the global aborted flag.
 */
#include "editing/selection/MaskCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/MaskedFill.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

// Undo kinds of the channel and layer-mask records.
constexpr short kUndoChannelAdded = 33, kUndoChannelRemoved = 34, kUndoLayerMaskAdded = 36,
                kUndoLayerMaskRemoved = 37;
constexpr short kMaskListCategory = 222, kLayerListCategory = 192;
// Script-list labels.
constexpr short kKindLabel = 428, kIndexLabel = 429, kOperationLabel = 430, kColorLabel = 65,
                kOpacityLabel = 62, kVisibilityLabel = 434, kViewMaskedLabel = 505, kNameLabel = 124;

// This can be null, and the commands test it before they use it.
canvas* current() { return canvas::main_buffer; }
// Null also when the floating picture is a cruiser that is not a layer, so one test rejects both
// cases. Commands that serve other cruisers too, such as new_layer_mask, read floating_picture
// directly instead.
layer* current_layer(canvas* c) { return c ? dynamic_cast<layer*>(c->floating_picture) : nullptr; }
// Rect fields run top, left, bottom, right, so height comes before width: a document 640 wide and
// 480 high gives {0, 0, 480, 640}.
Rect whole(const canvas* c) { return {0, 0, c->height, c->width}; }

// The menus follow, the Edit menu naming the newest step.
void menus() {
    if (selection_services().menu_update) selection_services().menu_update();
    if (selection_services().undo_paste_enables) selection_services().undo_paste_enables();
}
void refresh_list() {
    if (document_services().update_void_dispatcher)
        document_services().update_void_dispatcher(kMaskListCategory, false);
}
// The commands here call this as their last step, after their final use of a mask_entry, as it
// begins by resetting the list those entries come from.
void after_change(canvas* c) {
    mask_list_reset();
    // The layer list's rows show the layer masks' thumbnails.
    if (document_services().update_void_dispatcher)
        document_services().update_void_dispatcher(kLayerListCategory, false);
    c->changed = true;
    menus();
}
// Right after a successful init_other_undo this is the record just opened, and callers fill in its
// fields through it. Another record opened in between would be found instead.
undo_stack_entry* newest(canvas* c) { return newest_entry(&c->undo_queue); }

constexpr short kOutOfMemoryAlert = 11, kNoUndoAlert = 249;
void alert(short number) {
    if (document_services().stop_alert) document_services().stop_alert(number);
}

// The three results are not a plain yes or no. Saving, duplicating, inverting and clearing a
// channel stop only at kUndoAborted and go on without a record at kUndoNotOpened, while clearing a
// layer mask and save_mask_values_for_undo insist on kUndoSaved.
enum undo_opened { kUndoNotOpened, kUndoSaved, kUndoAborted };

// A record of the entry's values before they change: a layer's own channel is saved in its
// layer's plane, a document channel or layer mask over the document. An aborted save leaves
// no record.
undo_opened open_mask_undo(canvas* c, mask_entry* e, short token) {
    if (e->kind == kMaskLayerChannel) {
        auto* l = dynamic_cast<layer*>(e->layer);
        if (!l || !init_floating_undo(c, l, true, token, e)) return kUndoNotOpened;
        Rect r{0, 0, l->height, l->width};
        save_pixels_for_undo(c, l, &r, true);
    } else {
        if (!init_undo(c, true, token, e)) return kUndoNotOpened;
        Rect r = whole(c);
        background_undo_save(c, &r, true);
    }
    // A cancelled save shows only in the global aborted flag. It is cleared here so that the next
    // command does not take the cancel for its own. The record is closed first, then unlinked,
    // then disposed; disposing it while still linked would leave the undo queue pointing at freed
    // memory.
    if (!aborted) return kUndoSaved;
    aborted = false;
    done_with_undo();
    if (undo_stack_entry* u = newest(c)) {
        remqueue(&u->link);
        dispose_undo_redo_stack_entry(u);
    }
    return kUndoAborted;
}

// The record that takes a new document channel away again; without it (alert 249) the channel
// and its entry go at once.
bool channel_added_undo(canvas* c, mask_entry* e, user_mask* m, short token) {
    if (e && init_other_undo(c, kUndoChannelAdded, token, false)) {
        // The anchor is the new channel's own link, unlike in do_delete_this_mask, where it is the
        // link before the removed channel.
        newest(c)->mask_anchor = &m->link;
        return true;
    }
    if (e) {
        alert(kNoUndoAlert);
        // Two calls are needed because the list entry and the channel are separate objects. The
        // entry goes first, as it points at the channel.
        delete_mask(c, e);
    }
    delete_user_mask(c, m);
    mask_list_reset();
    return false;
}

// Where a plane's values lie: document point (x, y) is value (x - left, y - top) of a plane of
// width by height values; outside it reads outside.
struct plane_place {
    user_mask* mask = nullptr;
    // Left and top may be negative and the plane may reach past the document, as when a layer
    // hangs over an edge; the span functions below clip for that.
    short left = 0, top = 0, width = 0, height = 0;
    UInt8 outside = 0;
};

// Picks the plane's position by the entry's kind and returns false when there are no values to
// reach, so callers can test it before they open an undo record or alter anything. A canvas
// channel keeps the default left and top of 0, since it matches the document pixel for pixel.
bool place_of(canvas* c, mask_entry* e, plane_place& out) {
    if (!e || !e->mask || !e->mask->pixels.valid()) return false;
    out.mask = e->mask;
    if (e->kind == kMaskCanvasChannel) {
        out.width = c->width;
        out.height = c->height;
        return true;
    }
    if (e->kind == kMaskLayerChannel) {
        // The entry's layer is a general cruiser; only a picture has the origin and size needed
        // here.
        auto* p = dynamic_cast<picture*>(e->layer);
        if (!p) return false;
        out.left = p->origin_h;
        out.top = p->origin_v;
        out.width = p->width;
        out.height = p->height;
        return true;
    }
    if (e->kind == kMaskLayerMask) {
        // The cast holds because the kind says the mask is a layer_mask. Its rectangle is in
        // document coordinates and need not match the layer's bounds, and only this kind brings an
        // outside value of its own.
        auto* m = static_cast<layer_mask*>(e->mask);
        const Rect f = m->GetFullRect();
        out.left = f.left;
        out.top = f.top;
        out.width = short(f.right - f.left);
        out.height = short(f.bottom - f.top);
        out.outside = m->outside_value;
        return true;
    }
    return false;
}

// Document row y, columns [x0, x0 + n), of the plane into values[0, n): outside values where
// the plane is not. The part the plane covers is [*from, *to) of the span.
void read_plane_span(const plane_place& p, short y, short x0, short n, UInt8* values, short* from,
                     short* to) {
    // The whole span is filled first, so that values the plane does not cover are defined. With
    // left 30, width 100, x0 0 and n 80, from becomes 30 and to becomes 80: values 0 to 29 keep
    // the outside value, and 30 to 79 come from plane columns 0 to 49. With left -20 and width 50,
    // from is 0, to is 30 and reading starts at plane column 20.
    std::fill(values, values + n, p.outside);
    *from = short(std::max(0, p.left - x0));
    *to = short(std::min<int>(n, p.left + p.width - x0));
    // The row is worked out as an int, as a document row less a negative top could pass the range
    // of a short. A row or span that misses the plane sets to equal to from, so callers can
    // recognise an empty part by from >= to.
    const int row = y - p.top;
    if (row < 0 || row >= p.height || *from >= *to) {
        *to = *from;
        return;
    }
    RIP_pb_get_mask_packed(p.mask->pixels, short(row), short(x0 + *from - p.left), short(*to - *from),
                           values + *from, false);
}

// The counterpart of read_plane_span: values is indexed by span position, not by plane column, so
// the same buffer can be read, changed and written back. Only the row is clipped here. The caller
// must pass a from and to that already lie on the plane, such as those read_plane_span returned.
void write_plane_span(const plane_place& p, short y, short x0, const UInt8* values, short from, short to) {
    const int row = y - p.top;
    if (row < 0 || row >= p.height || from >= to) return;
    RIP_pb_put_mask_packed(p.mask->pixels, short(row), short(x0 + from - p.left), short(to - from),
                           values + from);
}

void read_plane_row(const plane_place& p, short y, short width, UInt8* values, short* from, short* to) {
    read_plane_span(p, y, 0, width, values, from, to);
}

void write_plane_row(const plane_place& p, short y, const UInt8* values, short from, short to) {
    write_plane_span(p, y, 0, values, from, to);
}

// Sizes both row buffers to the same width, with at least one element so that data() points at
// storage even for a width of 0. Running out of memory is reported here, so callers just return on
// false and show no alert of their own.
bool rows(std::vector<UInt32>& words, std::vector<UInt8>& bytes, short width) {
    try {
        words.resize(size_t(std::max<short>(width, 1)));
        bytes.resize(size_t(std::max<short>(width, 1)));
    } catch (const std::bad_alloc&) {
        alert(kOutOfMemoryAlert);
        return false;
    }
    return true;
}

// The selection was loaded as pixels: no paths, active, drawn inside.
void selection_loaded(canvas* c) {
    // dirty_selection and external_set_pencil are not told which canvas is meant, so main_buffer
    // points at c around them and is put back afterwards. An early return added in between would
    // leave the wrong document current.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = c;
    dirty_selection(nullptr);
    c->selection_flags[kSelMaskWithoutPaths] = 1;
    c->selection_flags[kSelSelectionActive] = 1;
    c->mask_rect = whole(c);
    external_set_pencil(2);
    canvas::main_buffer = saved;
}

// Before a load: the selection saved, and emptied for replace or its paths dropped.
void prepare_selection(canvas* c, short operation, short token) {
    Rect r = whole(c);
    save_selection_undo(c, &r, token);
    if (c->edit_area) set_marquee_state(c, false);
    c->selection_state = 0;
    // Replace starts from an empty selection. The other operations need the old selection bytes as
    // one side of their rule, so they drop only the friskets, which would no longer describe the
    // result.
    if (operation == kMaskReplace) {
        clear_selection(c);
    } else if (c->friskets.next && !emptyqueue(&c->friskets)) {
        delete_all_friskets(c);
    }
}

// The per-pixel rules, s the selection byte, c the channel value; V: c is the masked amount.
// Each walk takes the row form of its rule once, so that the rows' loops hold no choice.
template <short Op, bool V>
inline int load_one(int s, int c) {
    const int val = V ? 255 - c : c;  // the channel's selected amount
    if constexpr (Op == kMaskReplace) return 255 - val;
    if constexpr (Op == kMaskAdd) return val < s ? s - val : 0;
    if constexpr (Op == kMaskSubtract) return std::min(s + val, 255);
    return 255 - (val * (255 - s) + 127) / 255;
}

template <short Op, bool V>
inline int save_one(int s, int c) {
    const int a = 255 - s;
    if constexpr (!V) {
        if constexpr (Op == kMaskReplace) return a;
        if constexpr (Op == kMaskAdd) return std::max(c, a);
        if constexpr (Op == kMaskSubtract) return std::max(c - a, 0);
        return (a * c + 127) / 255;
    } else {
        if constexpr (Op == kMaskReplace) return s;
        if constexpr (Op == kMaskAdd) return a < c ? c - a : 0;
        if constexpr (Op == kMaskSubtract) return std::min(c + a, 255);
        return 255 - ((255 - c) * a + 127) / 255;
    }
}

template <short Op, bool V>
void load_row(UInt32* pixels, const UInt8* values, int n) {
    for (int i = 0; i < n; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | UInt32(load_one<Op, V>(int(pixels[i] >> 24), values[i])) << 24;
}

template <short Op, bool V>
void save_row(const UInt32* pixels, UInt8* values, int n) {
    for (int i = 0; i < n; ++i) values[i] = UInt8(save_one<Op, V>(int(pixels[i] >> 24), values[i]));
}

template <template <short, bool> class Pick>
auto pick_rule(short operation, bool v) -> decltype(Pick<kMaskReplace, false>::proc) {
    switch (operation) {
        case kMaskReplace: return v ? Pick<kMaskReplace, true>::proc : Pick<kMaskReplace, false>::proc;
        case kMaskAdd: return v ? Pick<kMaskAdd, true>::proc : Pick<kMaskAdd, false>::proc;
        case kMaskSubtract: return v ? Pick<kMaskSubtract, true>::proc : Pick<kMaskSubtract, false>::proc;
        case kMaskIntersect: return v ? Pick<kMaskIntersect, true>::proc : Pick<kMaskIntersect, false>::proc;
        default: return nullptr;
    }
}

template <short Op, bool V>
struct load_pick {
    static constexpr load_row_proc proc = load_row<Op, V>;
};
template <short Op, bool V>
struct save_pick {
    static constexpr save_row_proc proc = save_row<Op, V>;
};

// A picture and a channel of its size combined tile by tile over r (the picture's own pixels):
// the selection bytes take the channel's values (load), or the channel takes the selection's
// (save). A channel tile holds four picture tiles side by side; it stays locked while the
// picture's tile is loaded, so that loading the one cannot page the other out. A tile that
// cannot be had ends the walk, the tiles done keeping their new values: false then.
bool tile_walk(const picture_database& pixels, const picture_database& channel, const Rect& r, bool load,
               short operation, bool v) {
    const load_row_proc load_rule = load_row_for(operation, v);
    const save_row_proc save_rule = save_row_for(operation, v);
    if (!load_rule || !save_rule || !pixels.valid() || !channel.valid()) return false;
    constexpr int kChannelTileSpan = kMaskTileWidth / kTileSize;  // picture tiles a channel tile holds
    for (int tr = std::max(0, int(r.top)) / kTileSize; tr * kTileSize < r.bottom; ++tr) {
        // The part of this tile inside r, counted from the tile's own first row; the column bounds
        // below work alike. In the first row top is r.top within the tile, in later rows it is 0.
        const int top = std::max<int>(r.top, tr * kTileSize) - tr * kTileSize;
        const int bottom = std::min<int>(r.bottom, (tr + 1) * kTileSize) - tr * kTileSize;
        for (int tc = std::max(0, int(r.left)) / kTileSize; tc * kTileSize < r.right; ++tc) {
            const int left = std::max<int>(r.left, tc * kTileSize) - tc * kTileSize;
            const int width = std::min<int>(r.right, (tc + 1) * kTileSize) - tc * kTileSize - left;
            // The channel tile index is the picture tile column divided by the span: with four to
            // a tile, column 5 lies in channel tile 1. The fourth argument is true for the tile
            // this walk is going to write, and so is the opposite of the one passed for the
            // picture tile below.
            ITile* values = RIP_load_tile(channel, short(tc / kChannelTileSpan), short(tr), !load, false);
            if (!values || !values->GetData()) return false;
            // A lock someone else holds stays theirs.
            const bool locked_here = !values->GetFlag(ITile::kLocked);
            if (locked_here) values->Lock();
            ITile* tile = RIP_load_tile(pixels, short(tc), short(tr), load, false);
            if (!tile || !tile->GetData()) {
                // This way out must release the lock as well, or the channel tile would stay
                // locked after the walk has ended.
                if (locked_here) values->Unlock();
                return false;
            }
            // The cast to bytes comes before the offset, as GetData counts in 32-bit units while
            // channel values are single bytes. Picture column 5 is the second part of its channel
            // tile, since 5 % 4 is 1, so its values start one kTileSize in.
            UInt8* value_rows = reinterpret_cast<UInt8*>(values->GetData()) + (tc % kChannelTileSpan) * kTileSize + left;
            UInt32* pixel_rows = tile->GetData() + left;
            for (int y = top; y < bottom; ++y) {
                // The two tiles have different row strides, the picture's kTileSize pixels and the
                // channel's kMaskTileWidth bytes, so each pointer steps by its own.
                UInt32* px = pixel_rows + y * kTileSize;
                UInt8* vals = value_rows + y * kMaskTileWidth;
                if (load) load_rule(px, vals, width);
                else save_rule(px, vals, width);
            }
            if (locked_here) values->Unlock();
        }
    }
    return true;
}

// The document's selection bytes combined with a layer mask's values (its own rectangle, read
// at each document place), by the load table.
void load_plane(canvas* c, const plane_place& p, bool v, short operation) {
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    const load_row_proc combine = load_row_for(operation, v);
    if (!combine || !rows(row, values, c->width)) return;
    for (short y = 0; y < c->height; ++y) {
        short from = 0, to = 0;
        read_plane_row(p, y, c->width, values.data(), &from, &to);
        RIP_pb_get(c->pd, y, 0, c->width, row.data());
        // The whole row is combined, not just from to to, since the outside value counts as mask
        // too. With an outside value of 0, v false and replace, pixels beside the mask become 255,
        // not selected.
        combine(row.data(), values.data(), c->width);
        RIP_pb_put(c->pd, y, 0, c->width, row.data());
    }
}

// A layer's transparency (its own area) and one of its channels, either way.
void layer_channel_walk(picture* l, user_mask* m, short operation, bool load) {
    if (!l || !m) return;
    // Here the combined bytes are the layer's own transparency, not the document's selection. The
    // rectangle is the layer's size from 0, as both planes share the layer's own coordinates.
    tile_walk(l->pd, m->pixels, Rect{0, 0, l->height, l->width}, load, operation, m->view_masked);
}

// An entry with a negative script index cannot be named in a script, so nothing is written. The
// length 14 is 8 for the header and 2 for each of three values, which is what read_shorts demands
// on playback. The recorders build token_writer with nullptr, where the script handlers pass it
// their channel.
void rec_load_selection(mask_entry* e, short operation) {
    const short index = get_mask_script_index(e);
    if (index < 0) return;
    const token_writer w{nullptr};
    w.header(kLoadSelectionToken, 14);
    w.s16(e->kind);
    w.s16(index);
    w.s16(operation);
}

void rec_short_token(short token, short value) {
    const token_writer w{nullptr};
    w.header(token, 10);
    w.s16(value);
}

void rec_bare(short token) { token_writer{nullptr}.header(token, 8); }

void rec_kind_index(short token, mask_entry* e) {
    const short index = get_mask_script_index(e);
    if (!e || index < 0) return;
    const token_writer w{nullptr};
    w.header(token, 12);
    w.s16(e->kind);
    w.s16(index);
}

// Writes a length byte and then the text, without a closing zero. The limit counts bytes, and out
// must have room for most + 1 of them.
void pascal(const TKVStringUTF8& text, unsigned char* out, size_t most) {
    const std::string s = std::string(text);
    const size_t n = std::min(s.size(), most);
    out[0] = UInt8(n);
    std::memcpy(out + 1, s.data(), n);
}

void rec_save_selection(bool made_new, mask_entry* e, short operation, bool named) {
    // Index 0 stands for a channel made by the command: proc_save_selection reads 0 as the order
    // to make a new one. The real index is therefore not written for a new channel.
    const short index = made_new ? 0 : get_mask_script_index(e);
    if (!e || index < 0) return;
    unsigned char name[256];
    pascal(e->name, name, 255);
    // The count byte plus the characters, padded to an even size: 4 characters need 5 bytes and
    // take (4 + 2) & ~1 = 6, and 5 characters fill 6 exactly. read_name checks the same sum, so
    // the two must change together.
    const SInt32 name_bytes = named ? SInt32((name[0] + 2) & ~1) : 0;
    const token_writer w{nullptr};
    w.header(kSaveSelectionToken, 16 + name_bytes);
    w.s16(e->kind);
    w.s16(index);
    w.s16(operation);
    w.s16(named ? 1 : 0);
    if (named) w.pstring(name);
}


}  // namespace

load_row_proc load_row_for(short operation, bool v) { return pick_rule<load_pick>(operation, v); }
save_row_proc save_row_for(short operation, bool v) { return pick_rule<save_pick>(operation, v); }

// Runs the row function over a single pixel, so one value goes through the very rule a full walk
// uses. An unknown operation leaves s as it was.
UInt8 load_combine(UInt8 s, UInt8 c, bool v, short operation) {
    UInt32 w = UInt32(s) << 24;
    if (load_row_proc f = load_row_for(operation, v)) f(&w, &c, 1);
    return UInt8(w >> 24);
}

// Here the channel value c is the one that changes, and it comes back untouched for an unknown
// operation.
UInt8 save_combine(UInt8 s, UInt8 c, bool v, short operation) {
    const UInt32 w = UInt32(s) << 24;
    if (save_row_proc f = save_row_for(operation, v)) f(&w, &c, 1);
    return c;
}

// ---- load and save

void load_mask_to_selection(canvas* c, mask_entry* e, short operation) {
    if (!c || !e || operation < kMaskReplace || operation > kMaskIntersect) return;
    if (e->kind == kMaskCanvasChannel || e->kind == kMaskLayerMask) {
        plane_place p;
        // Tested before prepare_selection, which may empty the selection; an entry without values
        // must leave it alone.
        if (!place_of(c, e, p)) return;
        prepare_selection(c, operation, kLoadSelectionToken);
        // A canvas channel has the document's size and can be combined tile against tile. A layer
        // mask cannot, and goes by rows through load_plane.
        if (e->kind == kMaskCanvasChannel) tile_walk(c->pd, p.mask->pixels, whole(c), true, operation, e->mask->view_masked);
        else load_plane(c, p, e->mask->view_masked, operation);
        done_with_undo();
        selection_loaded(c);
        // The first list entry becomes the selected one. The token is still written for e, the
        // entry the values came from.
        mask_entry* first = get_nth_mask(c, 0);
        select_mask(c, first);
        rec_load_selection(e, operation);
        c->Invalidate();
    } else if (e->kind == kMaskLayerChannel) {
        layer* l = current_layer(c);
        if (!l || (l->kind != kCruiserPicture && l->kind != kCruiserWatercolor) || e->layer != l ||
            !e->mask)
            return;
        layer_channel_walk(l, e->mask, operation, true);
        c->Invalidate();
        rec_load_selection(e, operation);
    }
}

// Selects by what the layer shows: its opaque pixels count as selected. The layer's top bytes are
// laid out as a document row in masked sense and put through the load rules, so the operations
// combine exactly as for a channel.
bool load_layer_to_selection(canvas* c, cruiser* object, short operation) {
    auto* l = dynamic_cast<picture*>(object);
    if (!c || !l || !l->pd.valid() || operation < kMaskReplace || operation > kMaskIntersect) return false;
    const Rect b = l->bounds;
    // Strict comparisons, so a layer that only touches the document's edge counts as outside it,
    // and the selection and undo queue stay as they are.
    if (!(b.left < c->width && b.right > 0 && b.top < c->height && b.bottom > 0)) return false;
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, c->width)) return false;
    prepare_selection(c, operation, kLoadSelectionToken);
    // The layer's transparency as a masked-sense plane over the document: 255 (clear) outside.
    std::vector<UInt32> sel;
    // The undo step is open by now, so a failure here has to close it before returning.
    try {
        sel.resize(size_t(c->width));
    } catch (const std::bad_alloc&) {
        done_with_undo();
        return false;
    }
    // The layer's columns that lie on the document. With origin_h -10 and width 50 on a wide
    // document, from is 0 and to is 40, and reading starts at layer column 10. The row buffer is
    // as wide as the document, which is enough, as to - from cannot pass that.
    const short from = std::max<short>(0, l->origin_h);
    const short to = short(std::min<int>(c->width, l->origin_h + l->width));
    for (short y = 0; y < c->height; ++y) {
        // Refilled for each row, since the last row's values would otherwise remain beside the
        // layer. In masked sense 255 is a selected amount of 0: replace and intersect deselect
        // such pixels, add and subtract leave them as they were.
        std::fill(values.begin(), values.end(), UInt8(255));
        const int ly = y - l->origin_v;
        if (ly >= 0 && ly < l->height && from < to) {
            RIP_pb_get(l->pd, short(ly), short(from - l->origin_h), short(to - from), row.data());
            for (short x = from; x < to; ++x) values[size_t(x)] = UInt8(row[size_t(x - from)] >> 24);
        }
        RIP_pb_get(c->pd, y, 0, c->width, sel.data());
        load_row_for(operation, true)(sel.data(), values.data(), c->width);
        RIP_pb_put(c->pd, y, 0, c->width, sel.data());
    }
    done_with_undo();
    selection_loaded(c);
    rec_short_token(kLoadFromLayerToken, operation);
    c->Invalidate();
    menus();
    return true;
}

void layer_mask_to_selection() {
    canvas* c = current();
    layer* l = current_layer(c);
    if (!l || !l->mask) return;
    // The list ends where get_nth_mask returns null. The first layer-mask entry found is loaded as
    // a replacement, and without one nothing happens.
    for (short n = 0; mask_entry* e = get_nth_mask(c, n); ++n)
        if (e->kind == kMaskLayerMask) {
            load_mask_to_selection(c, e, kMaskReplace);
            return;
        }
}

// A null e asks for a new channel, and only then is name used. The document must be the current
// one. Each kind has its own way to the values: a layer's channel takes that layer's transparency,
// a canvas channel the document's selection by tiles, a layer mask the selection by rows.
void save_mask_from_selection(canvas* c, mask_entry* e, short operation, const unsigned char* name) {
    if (!c || c != current() || operation < kMaskReplace || operation > kMaskIntersect) return;
    const bool made_new = e == nullptr;
    if (e) {
        if (e->kind < kMaskCanvasChannel || e->kind > kMaskLayerMask) return;
        if (open_mask_undo(c, e, kSaveSelectionToken) == kUndoAborted) return;
    } else {
        user_mask* m = new_user_mask(c, c, name && name[0] ? name : nullptr);
        if (!m) return;
        // The entry takes its name from the channel after it is made, as new_user_mask was given
        // no name when the caller had none, and entry and channel should agree.
        unsigned char own[256];
        pascal(m->name, own, kMaskNameLength);
        e = new_mask(c, c, kMaskCanvasChannel, own, m);
        if (!e || !channel_added_undo(c, e, m, kNewMaskToken)) return;
    }
    if (e->kind == kMaskLayerChannel) {
        auto* l = dynamic_cast<picture*>(e->layer);
        if (l && e->mask) layer_channel_walk(l, e->mask, operation, false);
    } else {
        plane_place p;
        std::vector<UInt32> row;
        std::vector<UInt8> values;
        if (place_of(c, e, p) && e->kind == kMaskCanvasChannel) {
            tile_walk(c->pd, p.mask->pixels, whole(c), false, operation, p.mask->view_masked);
        } else if (place_of(c, e, p) && rows(row, values, c->width)) {
            const save_row_proc combine = save_row_for(operation, p.mask->view_masked);
            for (short y = 0; y < c->height; ++y) {
                short from = 0, to = 0;
                read_plane_row(p, y, c->width, values.data(), &from, &to);
                // Only the part the mask covers can be changed, as the outside value is one byte
                // for everything else. Rows that miss the mask are skipped, and the selection is
                // read from column from so that both buffers line up.
                if (from >= to) continue;
                RIP_pb_get(c->pd, short(y), from, short(to - from), row.data());
                combine(row.data(), values.data() + from, to - from);
                write_plane_row(p, y, values.data(), from, to);
            }
        }
    }
    if (mask_is_visible(e)) c->Invalidate();
    refresh_list();
    rec_save_selection(made_new, e, operation, name && name[0]);
    done_with_undo();
    // Reset only after the recorder has read e, which is its last use here.
    if (made_new) mask_list_reset();
    c->changed = true;
    menus();
}

// Makes a channel that holds the selected amounts, without a list entry or an undo step. Replace
// ignores what the new channel held. If the walk stops early the half-filled channel is deleted,
// so a caller gets a complete channel or none.
bool create_alpha_from_selection(canvas* c) {
    if (!c || !c->pd.valid()) return false;
    user_mask* m = new_user_mask(c, c, nullptr);
    if (!m) return false;
    if (tile_walk(c->pd, m->pixels, whole(c), false, kMaskReplace, m->view_masked)) return true;
    delete_user_mask(c, m);
    return false;
}

// ---- channels

void do_new_mask() {
    canvas* c = current();
    if (!c) return;
    user_mask* m = new_user_mask(c, c, nullptr);
    if (!m) return;
    unsigned char own[256];
    pascal(m->name, own, kMaskNameLength);
    mask_entry* e = new_mask(c, c, kMaskCanvasChannel, own, m);
    if (!e || !channel_added_undo(c, e, m, kNewMaskToken)) return;
    done_with_undo();
    rec_kind_index(kNewMaskToken, e);
    c->Invalidate();
    // The new entry must end up selected: proc_new_mask checks after playback that the selected
    // entry has the kind and index the token names.
    select_mask(c, e);
    set_mask_visibility(c, e, true);
    after_change(c);
}

void do_delete_mask() {
    canvas* c = current();
    if (c) do_delete_this_mask(c->selected_mask);
}

void do_delete_this_mask(mask_entry* e) {
    canvas* c = current();
    if (!c || !e) return;
    if (e->kind == kMaskLayerMask) {
        // A layer mask belongs to its cruiser instead of a queue of channels, so it has its own
        // way of deletion and undo record.
        layer_mask_delete();
        return;
    }
    if (e->kind != kMaskCanvasChannel && e->kind != kMaskLayerChannel) return;
    user_mask* m = e->mask;
    // The picture whose queue holds the channel: the layer, or the document itself, which is a
    // picture too. It is stored in the record along with the channel.
    auto* owner = e->kind == kMaskLayerChannel ? dynamic_cast<picture*>(e->layer) : static_cast<picture*>(c);
    if (!m || !owner) return;
    // The record keeps the channel; without one it stays.
    queue* before = m->link.previous;
    if (!init_other_undo(c, kUndoChannelRemoved, kDeleteMaskToken, false)) {
        alert(kNoUndoAlert);
        return;
    }
    // Recorded while the entry is still in the list, because its script index is looked up there;
    // after delete_mask there would be nothing to look up.
    rec_kind_index(kDeleteMaskToken, e);
    undo_stack_entry* u = newest(c);
    u->target_layer = owner;
    remqueue(&m->link);
    // The channel now belongs to the undo record alone, and cleared links keep it from pointing
    // into a queue it has left.
    m->link.next = m->link.previous = nullptr;
    u->removed_user_mask = m;
    u->mask_anchor = before;
    done_with_undo();
    // This drops the list entry; the channel itself lives on in the record.
    delete_mask(c, e);
    c->Invalidate();
    update_canvas_view_mask();
    after_change(c);
}

// The source is always the selected entry. With make_new the destination argument is ignored and a
// canvas channel is made for the copy; without it the destination must be another channel or layer
// mask. All checks and the row buffers come before the undo record, so a refusal leaves no step
// behind.
void do_duplicate_mask(bool make_new, mask_entry* destination) {
    canvas* c = current();
    mask_entry* source = c ? c->selected_mask : nullptr;
    if (!source || source->kind < kMaskCanvasChannel || source->kind > kMaskLayerMask) return;
    if (!make_new && (!destination || destination == source || destination->kind < kMaskCanvasChannel ||
                      destination->kind > kMaskLayerMask))
        return;
    plane_place from;
    if (!place_of(c, source, from)) return;
    // A layer's mask or channel is copied over its layer's part of the document.
    Rect area = whole(c);
    const bool layered = source->kind != kMaskCanvasChannel;
    if (layered) {
        const Rect b = source->layer ? source->layer->bounds : Rect{0, 0, 0, 0};
        if (!(b.left < c->width && b.right > 0 && b.top < c->height && b.bottom > 0)) return;
        // The layer's bounds cut to the document. Bounds of left -20 and right 80 on a document 60
        // wide give the columns 0 to 59.
        area = Rect{std::max<short>(b.top, 0), std::max<short>(b.left, 0), std::min(b.bottom, c->height),
                    std::min(b.right, c->width)};
    }
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, c->width)) return;
    if (make_new) {
        user_mask* m = new_user_mask(c, c, nullptr);
        if (!m) return;
        unsigned char own[256];
        pascal(m->name, own, kMaskNameLength);
        destination = new_mask(c, c, kMaskCanvasChannel, own, m);
        if (!destination || !channel_added_undo(c, destination, m, kCopyMaskToken)) return;
    } else if (open_mask_undo(c, destination, kCopyMaskToken) == kUndoAborted) {
        return;
    }
    plane_place to;
    if (place_of(c, destination, to)) {
        if (layered) {
            // The layer's part overwrites only area, so the rest of the destination is first set
            // to 255; otherwise its old values would show around the copied piece. A copy from a
            // canvas channel covers the whole document and needs no such fill.
            std::vector<UInt8> white(size_t(std::max<short>(to.width, 1)), 255);
            for (short r = 0; r < to.height; ++r) RIP_pb_put_mask_packed(to.mask->pixels, r, 0, to.width, white.data());
        }
        const short n = short(area.right - area.left);
        for (short y = area.top; y < area.bottom; ++y) {
            short a = 0, b = 0;
            // Where the source has no values its outside value stands.
            read_plane_span(from, y, area.left, n, values.data(), &a, &b);
            // The range comes from the destination, not from a and b, so the source's outside
            // values are written as well. With area.left 30, n 50 and a destination at left 40
            // with width 20, the range is 10 to 30, the span positions of columns 40 to 59.
            write_plane_span(to, y, area.left, values.data(), short(std::max(0, to.left - area.left)),
                             short(std::min<int>(n, to.left + to.width - area.left)));
        }
        // The values are copied as they stand, so view_masked has to go with them: the same bytes
        // read in the other sense would mean the opposite selection.
        to.mask->view_masked = from.mask->view_masked;
        to.mask->visible = from.mask->visible;
        to.mask->opacity = from.mask->opacity;
        to.mask->color = from.mask->color;
    }
    rec_copy_mask(source, make_new, destination);
    done_with_undo();
    c->Invalidate();
    after_change(c);
}

// Gives the current layer the selected mask as its transparency. The value becomes the pixel's top
// byte unchanged, so 255 makes a pixel clear and 0 makes it opaque, and the colour bytes stay.
void do_copy_to_floater_mask() {
    canvas* c = current();
    mask_entry* e = c ? c->selected_mask : nullptr;
    layer* l = current_layer(c);
    if (!e || !l || !l->pd.valid() || (l->kind != kCruiserPicture && l->kind != kCruiserWatercolor)) return;
    plane_place p;
    if (!place_of(c, e, p)) return;
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, l->width)) return;
    // A flag left over from an earlier cancel must not be read as a cancel of this step.
    aborted = false;
    Rect area{0, 0, l->height, l->width};
    save_floating_for_undo_inner(c, &area, false, kCopyMaskToFloaterToken);
    // Each pixel takes the value at its own place in the mask; off the mask it keeps its own.
    for (short y = 0; y < l->height; ++y) {
        short from = 0, to = 0;
        // A layer channel is matched by its own rows and columns: adding p.top and p.left cancels
        // what read_plane_span takes off again. The other kinds are matched by where the layer
        // lies on the document. For a layer at origin_h -10 over a canvas channel, from is 10, the
        // first layer column on the document.
        if (e->kind == kMaskLayerChannel)
            read_plane_span(p, short(y + p.top), p.left, l->width, values.data(), &from, &to);
        else
            read_plane_span(p, short(y + l->origin_v), l->origin_h, l->width, values.data(), &from, &to);
        // A layer mask has a value everywhere, as its outside value is already in the buffer, so
        // the whole row is taken even where the mask does not reach.
        if (e->kind == kMaskLayerMask) from = 0, to = l->width;
        if (from >= to) continue;
        RIP_pb_get(l->pd, y, 0, l->width, row.data());
        for (short x = from; x < to; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | UInt32(values[size_t(x)]) << 24;
        RIP_pb_put(l->pd, y, 0, l->width, row.data());
    }
    done_with_undo();
    rec_bare(kCopyMaskToFloaterToken);
    inval_floating_selection(c, l);
    c->changed = true;
    menus();
}

// ---- layer masks

void new_layer_mask() {
    canvas* c = current();
    // Any layer the menu offers it for: image, shape, wet-media and text layers alike.
    cruiser* l = c ? c->floating_picture : nullptr;
    if (!l || l->mask) return;
    // The mask starts at 255 throughout, the value that stands for showing the layer;
    // copy_transparency_to_layer_mask stores the same 255 for an opaque pixel.
    if (!initialize_layer_mask(l, l->bounds, whole(c), 255)) return;
    if (!init_other_undo(c, kUndoLayerMaskAdded, kNewLayerMaskToken, false)) {
        alert(kNoUndoAlert);
        // Without a record the mask could not be taken back, so it is removed again and the layer
        // is as before.
        dispose_layer_mask(l);
        return;
    }
    undo_stack_entry* u = newest(c);
    u->saved_layer = l;
    // A null saved mask says the layer had none before the step. layer_mask_delete fills the same
    // field with the mask it takes away.
    u->saved_layer_mask = nullptr;
    done_with_undo();
    rec_bare(kNewLayerMaskToken);
    c->Invalidate(l->bounds);
    update_canvas_view_mask();
    after_change(c);
}

// Writes each source pixel's opacity into the destination's mask: a top byte of 100 gives 155,
// clear 255 gives 0 and opaque 0 gives 255. With move the transparency is taken out of the pixels
// as it goes into the mask. Source and destination may be the same cruiser, and a mask it already
// has is then reused rather than made anew.
void copy_transparency_to_layer_mask(cruiser* source, cruiser* destination, const Rect& rect, bool move) {
    auto* s = dynamic_cast<picture*>(source);
    if (!s || !destination || !s->pd.valid()) return;
    // Another destination's old mask is dropped so that the new one gets its rectangle from the
    // source's bounds.
    if (destination != source && destination->mask) dispose_layer_mask(destination);
    if (!destination->mask && !initialize_layer_mask(destination, s->bounds, rect, 0)) return;
    layer_mask* m = destination->mask;
    const Rect f = m->GetFullRect();
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, s->width)) return;
    for (short y = 0; y < s->height; ++y) {
        RIP_pb_get(s->pd, y, 0, s->width, row.data());
        bool changed = false;
        for (short x = 0; x < s->width; ++x) {
            UInt32& w = row[size_t(x)];
            const UInt8 t = UInt8(w >> 24);
            values[size_t(x)] = UInt8(255 - t);
            // Only partly clear pixels are made opaque: one at 100 becomes 0, its strength now
            // being held by the mask value 155. A fully clear pixel stays at 255, so whatever
            // colour it carries does not come into view. An opaque pixel needs no change, and a
            // row without partly clear pixels is not written back.
            if (move && t < 255 && t != 0) {
                w &= 0x00FFFFFFu;
                changed = true;
            }
        }
        if (changed) RIP_pb_put(s->pd, y, 0, s->width, row.data());
        // The mask's rectangle is in document coordinates, so the layer row is first moved by
        // origin_v and then counted from the mask's top. Rows that fall outside the mask are
        // passed over.
        const int my = y + s->origin_v - f.top;
        if (my < 0 || my >= f.bottom - f.top) continue;
        // The layer columns the mask covers. With origin_h -10 and f.left 0, from is 10 and the
        // write starts at mask column 10 - 10 - 0 = 0.
        const int from = std::max(0, f.left - s->origin_h);
        const int to = std::min<int>(s->width, f.right - s->origin_h);
        if (from < to)
            RIP_pb_put_mask_packed(m->pixels, short(my), short(from + s->origin_h - f.left), short(to - from),
                                   values.data() + from);
    }
}

void new_layer_mask_from_trans(cruiser* object) {
    canvas* c = current();
    if (!c) return;
    // Null means the current layer, which is how the script command calls it.
    if (!object) object = current_layer(c);
    auto* l = dynamic_cast<layer*>(object);
    // A layer that has a mask keeps it: no record could bring back both.
    if (!l || l->kind != kCruiserPicture || l->mask) return;
    // The record must be opened before the copy, which changes both the layer's pixels and its
    // mask.
    if (!init_layer_mask_undo(c, l, kLayerMaskFromTransToken)) {
        alert(kNoUndoAlert);
        return;
    }
    rec_bare(kLayerMaskFromTransToken);
    copy_transparency_to_layer_mask(l, l, whole(c), true);
    done_with_undo();
    c->Invalidate(l->bounds);
    update_canvas_view_mask();
    after_change(c);
}

// Multiplies the layer's opacity by the mask and writes the result into the pixels. The mask
// itself is neither freed nor detached; layer_mask_apply does that afterwards. It also serves the
// undo code through install_mask_undo_services, so it opens no record and writes no token.
void apply_layer_mask(cruiser* object) {
    auto* l = dynamic_cast<picture*>(object);
    if (!l || !l->mask || !l->pd.valid()) return;
    // Filled by hand, as place_of needs a list entry and there is only the cruiser here.
    plane_place p;
    p.mask = l->mask;
    const Rect f = l->mask->GetFullRect();
    p.left = f.left;
    p.top = f.top;
    p.width = short(f.right - f.left);
    p.height = short(f.bottom - f.top);
    p.outside = l->mask->outside_value;
    if (!p.mask->pixels.valid()) return;
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, l->width)) return;
    for (short y = 0; y < l->height; ++y) {
        RIP_pb_get(l->pd, y, 0, l->width, row.data());
        // Layer pixels beyond the mask's rectangle take its outside value. The fill is repeated
        // for each row because the mask's values overwrite part of the buffer.
        std::fill(values.begin(), values.end(), p.outside);
        const int my = y + l->origin_v - p.top;
        if (my >= 0 && my < p.height) {
            const int from = std::max(0, p.left - l->origin_h);
            const int to = std::min<int>(l->width, p.left + p.width - l->origin_h);
            if (from < to)
                RIP_pb_get_mask_packed(p.mask->pixels, short(my), short(from + l->origin_h - p.left),
                                       short(to - from), values.data() + from, false);
        }
        for (short x = 0; x < l->width; ++x) {
            UInt32& w = row[size_t(x)];
            const int t = int(w >> 24);
            // A clear pixel stays clear under any mask: its opacity is 0, and the formula below
            // would give 255 again.
            if (t == 255) continue;
            // The opacity is scaled by the mask value with a shift in place of a division by 255.
            // For a top byte of 55 and a mask value of 128, the opacity 200 becomes 128 * 200 >> 8
            // = 100, and the new top byte is 155.
            const int t2 = 255 - ((values[size_t(x)] * (255 - t)) >> 8);
            w = (w & 0x00FFFFFFu) | UInt32(t2) << 24;
        }
        RIP_pb_put(l->pd, y, 0, l->width, row.data());
    }
}

void layer_mask_apply() {
    canvas* c = current();
    cruiser* f = c ? c->floating_picture : nullptr;
    if (!f || !f->mask) return;
    // A layer drawn from its own record, or a reference layer, becomes an image layer first.
    const auto* image = dynamic_cast<layer*>(f);
    if (f->kind != kCruiserPicture || (image && image->ref_kind != 0)) {
        const SelectionServices& s = selection_services();
        if (!s.commit_current_layer || !s.commit_current_layer(c)) return;
    }
    // Read from the canvas again instead of reusing f, as the commit may have put another object
    // in its place. The checks are repeated for the same reason: only a plain image layer with a
    // mask goes further.
    layer* l = current_layer(c);
    if (!l || !l->mask || l->kind != kCruiserPicture || l->ref_kind != 0) return;
    if (!init_layer_mask_undo(c, l, kApplyLayerMaskToken)) {
        alert(kNoUndoAlert);
        return;
    }
    rec_bare(kApplyLayerMaskToken);
    apply_layer_mask(l);
    // The record keeps the mask.
    l->mask = nullptr;
    done_with_undo();
    c->Invalidate(l->bounds);
    update_canvas_view_mask();
    after_change(c);
}

void layer_mask_delete() {
    canvas* c = current();
    cruiser* l = c ? c->floating_picture : nullptr;
    if (!l || !l->mask) return;
    // The record keeps the mask; without one it stays.
    if (!init_other_undo(c, kUndoLayerMaskRemoved, kDeleteLayerMaskToken, false)) {
        alert(kNoUndoAlert);
        return;
    }
    undo_stack_entry* u = newest(c);
    u->saved_layer = l;
    u->saved_layer_mask = l->mask;
    // Ownership passes to the record on the line above, so the cruiser only lets go of its
    // pointer.
    l->mask = nullptr;
    done_with_undo();
    rec_bare(kDeleteLayerMaskToken);
    c->Invalidate();
    update_canvas_view_mask();
    after_change(c);
}

// Switches the mask on or off by its flag alone; its values and outside value stay, so switching
// back shows the layer as before.
void layer_mask_enable() {
    canvas* c = current();
    cruiser* l = c ? c->floating_picture : nullptr;
    if (!l || !l->mask) return;
    l->mask->enabled = l->mask->enabled ? 0 : 1;
    c->Invalidate(l->bounds);
    update_canvas_view_mask();
    after_change(c);
}

// ---- invert and clear

void invert_the_mask(bool played_back) {
    canvas* c = current();
    if (c) invert_this_mask(c->selected_mask, played_back);
}

void clear_the_mask(bool played_back) {
    canvas* c = current();
    if (c) clear_this_mask(c->selected_mask, played_back);
}

namespace {

constexpr short kInvertProgressItem = 393;

// An invert's progress over its rows, shown while it lasts.
class invert_rows {
public:
    // The count is at least 1, so the fraction in go_on never divides by zero. The destructor ends
    // the display, which ties it to the enclosing block and covers early exits too.
    explicit invert_rows(long all) : all_(std::max(all, 1L)) {
        const auto& s = document_services();
        unsigned char title[256] = {0};
        if (s.get_index_string) s.get_index_string(title, 1, kInvertProgressItem);
        if (s.wk_start) s.wk_start(title);
    }
    ~invert_rows() {
        if (document_services().wk_done) document_services().wk_done();
    }
    invert_rows(const invert_rows&) = delete;
    invert_rows& operator=(const invert_rows&) = delete;
    // One more row done; a cancel sets the abort flag.
    void go_on() {
        const auto& s = document_services();
        // For the 50th of 200 rows the fraction is 0.25. A true answer is the cancel, and it only
        // sets the flag: the row loops test aborted before each new row and stop there.
        if (s.wk_fraction && s.wk_fraction(float(++done_) / float(all_))) aborted = true;
    }

private:
    long all_, done_ = 0;
};

// A cancelled invert takes back the rows it changed and leaves no step behind.
bool invert_cancelled() {
    // Must run while the step is still open: both callers test it before done_with_undo. The flag
    // is cleared only after undo has run, so that the next command starts without it.
    if (!aborted) return false;
    undo(true);
    aborted = false;
    return true;
}

// The top byte of every pixel of p turned into its complement, a row at a time through row;
// false when the user cancelled and the rows came back.
bool invert_top_bytes(picture& p, std::vector<UInt32>& row) {
    {
        // The block ends the progress display before invert_cancelled may start its undo.
        invert_rows progress(p.height);
        for (short y = 0; y < p.height && !aborted; ++y) {
            RIP_pb_get(p.pd, y, 0, p.width, row.data());
            // The exclusive-or turns the top byte t into 255 - t and leaves the colour bytes: 64
            // becomes 191. Doing it twice restores the pixel.
            for (UInt32& w : row) w ^= 0xFF000000u;
            RIP_pb_put(p.pd, y, 0, p.width, row.data());
            progress.go_on();
        }
    }
    return !invert_cancelled();
}

}  // namespace

// Three cases by kind: stored channel or layer-mask values, the document's selection, or the
// current layer's transparency. Only the first takes account of a selection. A cancel returns
// before the token is written, so a script never records an invert that was taken back.
void invert_this_mask(mask_entry* e, bool) {
    canvas* c = current();
    if (!c || !e) return;
    bool rect_only = true;
    const bool limited = is_selection(c, &rect_only);
    std::vector<UInt32> row;
    std::vector<UInt8> values;
    if (!rows(row, values, c->width)) return;
    // Cleared before the record is opened, as open_mask_undo and the row loops both take a set
    // flag for a cancel of this command.
    aborted = false;
    if (e->kind >= kMaskCanvasChannel && e->kind <= kMaskLayerMask) {
        plane_place p;
        if (!place_of(c, e, p)) return;
        std::vector<UInt8> v;
        std::vector<UInt32> selection;
        // These buffers are as wide as the plane, which may differ from the document, and they are
        // made before the undo record so that a failure leaves no step open.
        try {
            v.resize(size_t(std::max<short>(p.width, 1)));
            selection.resize(size_t(std::max<short>(p.width, 1)));
        } catch (const std::bad_alloc&) {
            alert(kOutOfMemoryAlert);
            return;
        }
        if (open_mask_undo(c, e, kInvertMaskToken) == kUndoAborted) return;
        // The plane's own rows; with a selection a value changes as far as the document pixel
        // it lies on is selected, and not at all off the document.
        const short from = short(std::max(0, -p.left)), to = short(std::min<int>(p.width, c->width - p.left));
        {
            invert_rows progress(p.height);
            for (short r = 0; r < p.height && !aborted; ++r) {
                RIP_pb_get_mask_packed(p.mask->pixels, r, 0, p.width, v.data(), false);
                const int y = r + p.top;
                if (!limited) {
                    for (UInt8& b : v) b ^= 0xFF;
                } else {
                    const bool on_document = y >= 0 && y < c->height && from < to;
                    if (on_document) RIP_pb_get(c->pd, short(y), short(p.left + from), short(to - from), selection.data());
                    for (short x = 0; x < p.width; ++x) {
                        // The selected amount of the document pixel under this value. The
                        // selection buffer starts at plane column from, hence the subtraction.
                        const int a = on_document && x >= from && x < to ? 255 - int(selection[size_t(x - from)] >> 24) : 0;
                        const int old = v[size_t(x)];
                        // Blends the old value with its complement by the selected amount,
                        // rounded. An old value of 200 gives 55 when fully selected, stays 200
                        // when a is 0, and gives (200 * 204 + 55 * 51 + 127) / 255 = 171 when a is
                        // 51.
                        v[size_t(x)] = UInt8((old * (255 - a) + (255 - old) * a + 127) / 255);
                    }
                }
                RIP_pb_put_mask_packed(p.mask->pixels, r, 0, p.width, v.data());
                progress.go_on();
            }
        }
        if (invert_cancelled()) return;
        done_with_undo();
        c->Invalidate();
    } else if (e->kind == kMaskCanvas) {
        Rect r = whole(c);
        save_selection_undo(c, &r, kInvertMaskToken);
        if (!invert_top_bytes(*c, row)) return;
        done_with_undo();
        // The inverted bytes no longer match any path, so the selection is marked as one made of
        // pixels.
        selection_loaded(c);
        c->Invalidate();
    } else if (e->kind == kMaskFloaterTransparency) {
        layer* l = current_layer(c);
        if (!l || !l->pd.valid()) return;
        Rect r{0, 0, l->height, l->width};
        save_floating_for_undo_inner(c, &r, false, kInvertMaskToken);
        std::vector<UInt32> lr(size_t(std::max<short>(l->width, 1)));
        if (!invert_top_bytes(*l, lr)) return;
        done_with_undo();
        inval_floating_selection(c, l);
    } else {
        return;
    }
    rec_bare(kInvertMaskToken);
    c->changed = true;
    menus();
}

// True only when the values really are saved, and then the record is still open for the caller to
// close. No record and a cancelled save both give false.
bool save_mask_values_for_undo(canvas* c, mask_entry* e, short token) {
    return c && e && open_mask_undo(c, e, token) == kUndoSaved;
}

// Each kind opens the undo record that fits it and then clears. Kinds not named here return before
// anything is changed or recorded.
void clear_this_mask(mask_entry* e, bool) {
    canvas* c = current();
    if (!c || !e) return;
    aborted = false;
    Rect r = whole(c);
    switch (e->kind) {
        case kMaskFloaterTransparency: {
            layer* l = current_layer(c);
            // A reference layer's pixels are made from its own levels: nothing to clear there.
            if (!l || l->kind != kCruiserPicture || l->ref_kind != 0) return;
            Rect lr{0, 0, l->height, l->width};
            save_floating_for_undo_inner(c, &lr, false, kClearMaskToken);
            clear_floating_selection_mask(c, nullptr);
            break;
        }
        case kMaskLayerMask: {
            layer* l = current_layer(c);
            // The entry must stand for the current layer's own mask, as the rectangle cleared
            // below is taken from that layer.
            if (!l || !l->mask || e->mask != l->mask) return;
            if (open_mask_undo(c, e, kClearMaskToken) != kUndoSaved) return;
            Rect lr{0, 0, l->height, l->width};
            clear_mask_rect(e, lr);
            break;
        }
        case kMaskCanvasChannel:
        case kMaskLayerChannel: {
            if (open_mask_undo(c, e, kClearMaskToken) == kUndoAborted) return;
            plane_place p;
            if (place_of(c, e, p)) clear_mask_rect(e, Rect{0, 0, p.height, p.width});
            break;
        }
        case kMaskCanvas:
            save_selection_undo(c, &r, kClearMaskToken);
            if (aborted) {
                aborted = false;
                done_with_undo();
                return;
            }
            clear_selection(c);
            break;
        default:
            return;
    }
    // A cancel during the clearing ends here: the flag is reset and the record closed, and no
    // token is written.
    if (aborted) {
        aborted = false;
        done_with_undo();
        return;
    }
    done_with_undo();
    // For the document's selection the bytes are cleared inside the undo step, and the selection
    // is dropped as a whole only after the step is closed.
    if (e->kind == kMaskCanvas) do_selection_none(c);
    if (e->kind == kMaskFloaterTransparency) mask_list_reset();
    c->Invalidate();
    c->changed = true;
    rec_bare(kClearMaskToken);
    external_set_pencil(0);
    menus();
}

// ---- channel and layer-mask settings

namespace {

constexpr short kUndoMaskSettings = 35;

// The plane's height and width in values.
void plane_size(canvas* c, mask_entry* e, short* height, short* width) {
    plane_place p;
    *height = *width = 0;
    // Without a place both stay 0, so callers always get defined numbers.
    if (place_of(c, e, p)) *height = p.height, *width = p.width;
}

void set_name(user_mask* m, const unsigned char* name) {
    // The name is a length byte and its characters. The text passes through a zero-ended string on
    // its way, so a zero byte inside it would end the name there.
    m->name = TKVStringUTF8(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
}

}  // namespace

// Saves the settings but no pixel values. A change of view_masked inverts a channel's values, and
// inverting them again restores them, so the plane's size is all the record needs for that. The
// record stays open for the caller.
bool open_mask_attributes_undo(canvas* c, mask_entry* e) {
    if (!c || !e || !e->mask || e->kind < kMaskCanvasChannel) return false;
    if (!init_other_undo(c, kUndoMaskSettings, kMaskAttributesToken, false)) return false;
    undo_stack_entry* u = newest(c);
    user_mask* m = e->mask;
    u->mask_ref = m;
    // The kind is kept because swap_mask_attributes sees only the channel and must know whether it
    // is a layer mask before it casts or inverts.
    u->saved_short_a = e->kind;
    u->saved_mask_mode = m->view_masked;
    u->saved_mask_value = SInt16(m->opacity);
    u->saved_mask_color = m->color;
    pascal(m->name, u->saved_mask_name, kMaskNameLength);
    if (e->kind == kMaskLayerMask) u->saved_mask_enabled = static_cast<layer_mask*>(m)->enabled;
    plane_size(c, e, &u->saved_height, &u->saved_width);
    return true;
}

// Exchanges the channel's settings with those in the record. After an undo the record holds the
// newer settings, so running the same function again is the redo.
void swap_mask_attributes(undo_stack_entry* u) {
    auto* m = static_cast<user_mask*>(u ? u->mask_ref : nullptr);
    if (!m) return;
    std::swap(m->color, u->saved_mask_color);
    // The record's field is signed, so the bits are carried through a cast: 40000 is held as
    // -25536 and comes back as 40000.
    const UInt16 opacity = m->opacity;
    m->opacity = UInt16(u->saved_mask_value);
    u->saved_mask_value = SInt16(opacity);
    // A layer mask's values are not inverted with its mode: only a channel's are.
    const bool layer_mask_entry = u->saved_short_a == kMaskLayerMask;
    if (layer_mask_entry) std::swap(static_cast<layer_mask*>(m)->enabled, u->saved_mask_enabled);
    // Both flags must be compared before they are swapped on the line after this; afterwards the
    // test would look at the wrong sides, though a difference would still be a difference. The
    // values follow the mode so that the channel keeps meaning the same selection.
    if (!layer_mask_entry && (u->saved_mask_mode != 0) != (m->view_masked != 0) && m->pixels.valid())
        RIP_invert_mask_database(m->pixels, u->saved_height, u->saved_width);
    std::swap(m->view_masked, u->saved_mask_mode);
    // The current name is copied out before set_name overwrites it, and only then goes into the
    // record.
    unsigned char name[kMaskNameLength + 1];
    pascal(m->name, name, kMaskNameLength);
    set_name(m, u->saved_mask_name);
    std::memcpy(u->saved_mask_name, name, size_t(name[0]) + 1);
}

// For a channel, name, colour, opacity and sense can change; for a layer mask only colour and
// opacity do, and name and view_masked are ignored. A null name keeps the old one. The undo record
// is opened, filled and closed in here.
void change_mask_attributes(canvas* c, mask_entry* e, const unsigned char* name, UInt32 color, UInt16 opacity,
                            bool view_masked) {
    if (!c || !e || !e->mask || e->kind < kMaskCanvasChannel) return;
    user_mask* m = e->mask;
    const bool channel = e->kind != kMaskLayerMask;
    const bool renamed = channel && name && std::string(m->name) != std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    // Nothing that changes makes no step (a played eye click carries the settings too).
    if (m->color == color && m->opacity == opacity && !renamed && (!channel || view_masked == (m->view_masked != 0)))
        return;
    open_mask_attributes_undo(c, e);
    if (channel) {
        if (view_masked != (m->view_masked != 0)) {
            short height = 0, width = 0;
            plane_size(c, e, &height, &width);
            // Values and flag change together so that the selected amount stays the same: a value
            // of 100 with view_masked off means 100, and becomes 155 with the flag on, which
            // load_one reads as 255 - 155 = 100. Changing one without the other would turn the
            // channel inside out.
            if (m->pixels.valid()) RIP_invert_mask_database(m->pixels, height, width);
            m->view_masked = view_masked ? 1 : 0;
        }
        if (name) {
            set_name(m, name);
            // The list entry carries a name of its own, which has to follow the channel's.
            e->name = m->name;
        }
    }
    m->color = color;
    m->opacity = opacity;
    done_with_undo();
    c->changed = true;
}

void install_mask_undo_services() {
    // Starts from the services already installed, so that the entries not set here are handed back
    // unchanged.
    UndoServices u = undo_services();
    u.swap_mask_attributes = swap_mask_attributes;
    u.layer_mask_from_transparency = [](canvas* doc, cruiser* l) {
        if (doc && l) copy_transparency_to_layer_mask(l, l, whole(doc), true);
    };
    u.apply_layer_mask = apply_layer_mask;
    install_undo_services(&u);
}

// ---- the channel list's clicks and records

void handle_item_click(mask_entry* e, bool on_eye) {
    canvas* c = current();
    if (!c || !e) return;
    if (on_eye) {
        set_mask_visibility(c, e, !mask_is_visible(e));
        rec_mask_attributes(e);
        return;
    }
    if (e->selected) return;
    if (!mask_is_visible(e)) {
        // Picking the document or one of its channels hides the other document channels, so they
        // do not pile up on screen. A channel then also hides the first list entry, while a
        // layer's channel or mask is shown without hiding anything.
        if (e->kind == kMaskCanvas || e->kind == kMaskCanvasChannel)
            for (short n = 0; mask_entry* o = get_nth_mask(c, n); ++n)
                if (o->kind == kMaskCanvasChannel && mask_is_visible(o)) set_mask_visibility(c, o, false);
        if (e->kind == kMaskCanvasChannel) {
            set_mask_visibility(c, e, true);
            if (mask_entry* first = get_nth_mask(c, 0)) set_mask_visibility(c, first, false);
        } else if (e->kind == kMaskLayerChannel || e->kind == kMaskLayerMask) {
            set_mask_visibility(c, e, true);
        }
    }
    select_mask(c, e);
    rec_select_mask(c, e);
}

void rec_select_mask(canvas*, mask_entry* e) { rec_kind_index(kSelectMaskToken, e); }

// A copy into a new channel is written with destination index 0, which proc_copy_mask reads as the
// order to make one. If either entry has no script index, nothing is written.
void rec_copy_mask(mask_entry* source, bool made_new, mask_entry* destination) {
    const short from = get_mask_script_index(source);
    const short to = made_new ? 0 : get_mask_script_index(destination);
    if (!source || !destination || from < 0 || to < 0) return;
    const token_writer w{nullptr};
    w.header(kCopyMaskToken, 16);
    w.s16(source->kind);
    w.s16(from);
    w.s16(destination->kind);
    w.s16(to);
}

void rec_mask_attributes(mask_entry* e) {
    const short index = get_mask_script_index(e);
    if (!e || index < 0) return;
    // Stand for kinds that lack a setting. A view_masked of -1 tells playback to keep the sense
    // the channel has.
    UInt32 color = 0xFFFF0000u;
    SInt16 opacity = 0, view_masked = -1, enabled = 1;
    if ((e->kind == kMaskCanvasChannel || e->kind == kMaskLayerMask) && e->mask) {
        color = e->mask->color;
        opacity = SInt16(e->mask->opacity);
        if (e->kind == kMaskCanvasChannel) view_masked = e->mask->view_masked;
        if (e->kind == kMaskLayerMask) enabled = static_cast<layer_mask*>(e->mask)->enabled;
    }
    unsigned char name[256];
    pascal(e->name, name, kMaskNameLength);
    const token_writer w{nullptr};
    // 24 is the header's 8, two shorts, a long and four shorts: 8 + 4 + 4 + 8. The padded name
    // follows, so even an empty name brings the token to 26, the least proc_mask_attributes
    // accepts.
    w.header(kMaskAttributesToken, 24 + ((name[0] + 2) & ~1));
    w.s16(e->kind);
    w.s16(index);
    w.s32(SInt32(color));
    w.s16(opacity);
    w.s16(mask_is_visible(e) ? 1 : 0);
    w.s16(view_masked);
    w.s16(enabled);
    w.pstring(name);
}

// ---- script commands

namespace {

// Returns true so that a handler can end with its result.
bool out(const char* line) {
    script_output(line);
    return true;
}

// Reads count shorts of a token whose length must be 8 + 2 count.
bool read_shorts(session_channel* c, token_header* h, SInt16* v, int count) {
    if (!h || h->length != 8 + 2 * count) return token_has_data(nullptr, 0);
    return !session_get_bytes(c, reinterpret_cast<char*>(v), short(2 * count), kElementShorts);
}

bool in(SInt16 v, int low, int high) { return v >= low && v <= high; }

using player = void (*)();

// The commands without parameters.
bool bare(short mode, session_channel* c, token_header* h, char** text, short token, const char* keyword,
          script_handler self, player play) {
    const bool ok = h && h->length == 8;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !assure_eol(text)) return false;
            token_writer{c}.header(token, 8);
            return true;
        case kScriptTokenToText:
            if (!ok) return token_has_data(nullptr, 0);
            return out((std::string(keyword) + "\n").c_str());
        case kScriptPlay:
            if (!ok) return token_has_data(nullptr, 0);
            play();
            return true;
        case kScriptListElements:
            return h != nullptr;
        default:
            return true;
    }
}

// Kind and index tokens ("new_mask", "delete_mask", "select_mask").
bool kind_index(short mode, session_channel* c, token_header* h, char** text, short token, const char* keyword,
                script_handler self, short low_kind, short high_kind, void (*play)(mask_entry*, SInt16, SInt16, bool*)) {
    SInt16 v[2] = {0, 0};
    auto read = [&] { return read_shorts(c, h, v, 2) && in(v[0], low_kind, high_kind) && in(v[1], 0, 32); };
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "mask_type", &v[0], low_kind, high_kind) ||
                !kw_short(text, "index", &v[1], 0, 32) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(token, 12);
            w.s16(v[0]);
            w.s16(v[1]);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[80];
            std::snprintf(line, sizeof line, "%s mask_type %d index %d\n", keyword, v[0], v[1]);
            return out(line);
        }
        case kScriptPlay: {
            if (!read()) return false;
            // play may get a null entry, and success is assumed unless it clears ok. Playing a
            // select or delete for an entry that does not exist therefore does nothing and still
            // lets the script go on.
            bool ok = true;
            play(get_scripted_mask(v[0], v[1]), v[0], v[1], &ok);
            return ok;
        }
        case kScriptListElements:
            if (!h) return false;
            // The offsets point at the two shorts in the token's body, 0 for the kind and 2 for
            // the index, and are taken before the body's 4 bytes are passed over.
            add_sl_short(kKindLabel, get_session_offset(c), low_kind, high_kind);
            add_sl_short(kIndexLabel, get_session_offset(c) + 2, 0, 32);
            return !session_get_bytes(c, nullptr, 4, kElementBytes);
        default:
            return true;
    }
}

}  // namespace

bool proc_clear_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kClearMaskToken, "clear_the_mask", proc_clear_mask, [] { clear_the_mask(true); });
}
bool proc_invert_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kInvertMaskToken, "invert_the_mask", proc_invert_mask, [] { invert_the_mask(true); });
}
bool proc_new_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kNewLayerMaskToken, "new_layer_mask", proc_new_layer_mask, [] { new_layer_mask(); });
}
bool proc_delete_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kDeleteLayerMaskToken, "delete_layer_mask", proc_delete_layer_mask,
                [] { layer_mask_delete(); });
}
bool proc_apply_layer_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kApplyLayerMaskToken, "apply_layer_mask", proc_apply_layer_mask,
                [] { layer_mask_apply(); });
}
bool proc_new_layer_mask_from_trans(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kLayerMaskFromTransToken, "new_layer_mask_from_trans",
                proc_new_layer_mask_from_trans, [] { new_layer_mask_from_trans(nullptr); });
}

bool proc_copy_mask_to_floater(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare(mode, c, h, text, kCopyMaskToFloaterToken, "copy_mask_to_floater", proc_copy_mask_to_floater,
                [] { do_copy_to_floater_mask(); });
}

// Kinds 1 to 4, so that a layer mask recorded in a text script stays one.
bool proc_copy_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[4] = {0, 0, 0, 0};
    auto read = [&] {
        return read_shorts(c, h, v, 4) && in(v[0], 1, 4) && in(v[1], 0, 32) && in(v[2], 1, 4) && in(v[3], 0, 32);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("copy_mask", proc_copy_mask);
            register_token(kCopyMaskToken, proc_copy_mask, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "src_mask_type", &v[0], 1, 4) || !kw_short(text, "index", &v[1], 0, 32) ||
                !kw_short(text, "dest_mask_type", &v[2], 1, 4) || !kw_short(text, "index", &v[3], 0, 32) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kCopyMaskToken, 16);
            for (SInt16 s : v) w.s16(s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[112];
            std::snprintf(line, sizeof line, "copy_mask src_mask_type %d index %d dest_mask_type %d index %d\n", v[0],
                          v[1], v[2], v[3]);
            return out(line);
        }
        case kScriptPlay: {
            if (!read()) return false;
            canvas* doc = current();
            mask_entry* source = get_scripted_mask(v[0], v[1]);
            if (!doc || !source) return false;
            // do_duplicate_mask copies from the selected entry, so the source must be selected
            // first. A destination index of 0 then asks for a new channel, whatever destination
            // kind the token carries.
            if (!source->selected) select_mask(doc, source);
            if (v[3] == 0) {
                do_duplicate_mask(true, nullptr);
                return true;
            }
            mask_entry* destination = get_scripted_mask(v[2], v[3]);
            if (!destination) return false;
            do_duplicate_mask(false, destination);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(kKindLabel, get_session_offset(c), 1, 4);
            add_sl_short(kIndexLabel, get_session_offset(c) + 2, 0, 32);
            add_sl_short(kKindLabel, get_session_offset(c) + 4, 1, 4);
            add_sl_short(kIndexLabel, get_session_offset(c) + 6, 0, 32);
            return !session_get_bytes(c, nullptr, 8, kElementBytes);
        default:
            return true;
    }
}

bool proc_new_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return kind_index(mode, c, h, text, kNewMaskToken, "new_mask", proc_new_mask, 2, 3,
                      [](mask_entry*, SInt16 kind, SInt16 index, bool* ok) {
                          // do_new_mask decides by itself where the channel goes, so the result is
                          // compared with the recorded kind and index. If they differ the play
                          // fails, as later tokens would address the wrong channel.
                          do_new_mask();
                          canvas* doc = current();
                          mask_entry* s = doc ? doc->selected_mask : nullptr;
                          *ok = s && s->kind == kind && get_mask_script_index(s) == index;
                      });
}

bool proc_delete_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return kind_index(mode, c, h, text, kDeleteMaskToken, "delete_mask", proc_delete_mask, 2, 3,
                      [](mask_entry* e, SInt16, SInt16, bool*) {
                          canvas* doc = current();
                          if (!e || !doc) return;
                          // do_delete_mask works on the selected entry, so the addressed one has
                          // to be selected first.
                          if (!e->selected) select_mask(doc, e);
                          do_delete_mask();
                      });
}

// Text reads kinds 0 to 4, so that a layer mask recorded in a text script stays one.
bool proc_select_mask(short mode, session_channel* c, token_header* h, char** text, bool) {
    return kind_index(mode, c, h, text, kSelectMaskToken, "select_mask", proc_select_mask, 0, 4,
                      [](mask_entry* e, SInt16, SInt16, bool*) {
                          canvas* doc = current();
                          if (!e || !doc) return;
                          // Goes through the same path as a click, so showing and hiding of the
                          // other channels play back too. refresh_list follows because a click
                          // handler does not redraw the list itself.
                          handle_item_click(e, false);
                          refresh_list();
                      });
}

bool proc_load_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[3] = {0, 0, 0};
    // Kinds 2 to 4 and operations 0 to 3 are the ranges the text form accepts as well; the length
    // must be 8 + 3 * 2 = 14.
    auto read = [&] { return read_shorts(c, h, v, 3) && in(v[0], 2, 4) && in(v[1], 0, 32) && in(v[2], 0, 3); };
    switch (mode) {
        case kScriptRegister:
            register_keyword("load_selection", proc_load_selection);
            register_token(kLoadSelectionToken, proc_load_selection, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "mask_type", &v[0], 2, 4) || !kw_short(text, "index", &v[1], 0, 32) ||
                !kw_short(text, "op", &v[2], 0, 3) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kLoadSelectionToken, 14);
            for (SInt16 s : v) w.s16(s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[96];
            std::snprintf(line, sizeof line, "load_selection mask_type %d index %d op %d\n", v[0], v[1], v[2]);
            return out(line);
        }
        case kScriptPlay: {
            if (!read()) return false;
            mask_entry* e = get_scripted_mask(v[0], v[1]);
            if (!e) return false;
            load_mask_to_selection(current(), e, v[2]);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(kKindLabel, get_session_offset(c), 2, 4);
            add_sl_short(kIndexLabel, get_session_offset(c) + 2, 0, 32);
            add_sl_radio_buttons(kOperationLabel, get_session_offset(c) + 4, 4);
            return !session_get_bytes(c, nullptr, 6, kElementBytes);
        default:
            return true;
    }
}

bool proc_load_selection_from_layer(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 op = 0;
    auto read = [&] { return read_shorts(c, h, &op, 1) && in(op, 0, 3); };
    switch (mode) {
        case kScriptRegister:
            register_keyword("load_selection_from_layer", proc_load_selection_from_layer);
            register_token(kLoadFromLayerToken, proc_load_selection_from_layer, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !kw_short(text, "op", &op, 0, 3) || !assure_eol(text)) return false;
            token_writer{c}.header(kLoadFromLayerToken, 10);
            token_writer{c}.s16(op);
            return true;
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[48];
            std::snprintf(line, sizeof line, "load_selection_from_layer op %d\n", op);
            return out(line);
        }
        case kScriptPlay: {
            if (!read()) return false;
            canvas* doc = current();
            // The current floating picture is the layer meant, as the token holds only the
            // operation. A missing or unsuitable layer is turned down by load_layer_to_selection,
            // and its result does not fail the script.
            if (doc) load_layer_to_selection(doc, doc->floating_picture, op);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            add_sl_radio_buttons(kOperationLabel, get_session_offset(c), 4);
            return !session_get_bytes(c, nullptr, 2, kElementBytes);
        default:
            return true;
    }
}

namespace {

// A length-prefixed name of a token, at most 63 characters, padded to an even size: the bytes
// the token has left must hold it exactly.
bool read_name(session_channel* c, SInt32 left, unsigned char* name) {
    // 64 bytes hold the count and the longest name, as (63 + 2) & ~1 is 64. The limit is checked
    // before reading, because the local buffer is just that large.
    if (left < 2 || left > 64 || (left & 1)) return token_has_data(nullptr, 0);
    unsigned char bytes[64];
    if (session_get_bytes(c, reinterpret_cast<char*>(bytes), short(left), kElementBytes)) return false;
    // The size the count implies must equal what the token has left: a count of 5 needs 6 bytes,
    // so 8 left over means a damaged token.
    if (bytes[0] > kMaskNameLength || ((bytes[0] + 2) & ~1) != left) return token_has_data(nullptr, 0);
    std::memcpy(name, bytes, size_t(bytes[0]) + 1);
    return true;
}

// Puts a backslash before quotes and backslashes, so that a quote inside the name does not end the
// quoted text: a"b becomes a\"b.
std::string quoted(const unsigned char* name) {
    std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
    std::string q;
    for (char ch : s) {
        if (ch == '"' || ch == '\\') q += '\\';
        q += ch;
    }
    return q;
}

}  // namespace

bool proc_save_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 v[4] = {0, 0, 0, 0};
    unsigned char name[256] = {0};
    // The fixed part is 16 bytes, header and four shorts. The fourth short says whether a name
    // follows: with 0 the token must end there, with 1 the rest must be exactly one padded name.
    auto read = [&] {
        if (!h || h->length < 16 || h->length > 16 + 64) return token_has_data(nullptr, 0);
        if (session_get_bytes(c, reinterpret_cast<char*>(v), 8, kElementShorts)) return false;
        if (!in(v[0], 2, 4) || !in(v[1], 0, 32) || !in(v[2], 0, 3) || !in(v[3], 0, 1)) return false;
        if (v[3] == 0) return h->length == 16 || token_has_data(nullptr, 0);
        return read_name(c, h->length - 16, name);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("save_selection", proc_save_selection);
            register_token(kSaveSelectionToken, proc_save_selection, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short(text, "mask_type", &v[0], 2, 4) || !kw_short(text, "index", &v[1], 0, 32) ||
                !kw_short(text, "op", &v[2], 0, 3) || !kw_short(text, "record_name_code", &v[3], 0, 1))
                return false;
            if (v[3] && (!input_qstring(text, name) || name[0] > kMaskNameLength)) return false;
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kSaveSelectionToken, 16 + (v[3] ? ((name[0] + 2) & ~1) : 0));
            for (SInt16 s : v) w.s16(s);
            if (v[3]) w.pstring(name);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[200];
            std::snprintf(line, sizeof line, "save_selection mask_type %d index %d op %d record_name_code %d", v[0],
                          v[1], v[2], v[3]);
            std::string s = line;
            if (v[3]) s += " \"" + quoted(name) + "\"";
            return out((s + "\n").c_str());
        }
        case kScriptPlay: {
            if (!read()) return false;
            canvas* doc = current();
            if (!doc) return true;
            mask_entry* e = get_scripted_mask(v[0], v[1]);
            // Index 0 is dealt with before e is tested, as it asks for a new channel and needs no
            // entry. The name matters only in that case; saving into an existing channel passes
            // none.
            if (v[1] == 0) {
                save_mask_from_selection(doc, nullptr, v[2], v[3] ? name : nullptr);
                return true;
            }
            if (!e) return false;
            save_mask_from_selection(doc, e, v[2], nullptr);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(kKindLabel, get_session_offset(c), 2, 4);
            add_sl_short(kIndexLabel, get_session_offset(c) + 2, 0, 32);
            add_sl_radio_buttons(kOperationLabel, get_session_offset(c) + 4, 4);
            return !session_get_bytes(c, nullptr, short(h->length - 8 < 0 ? 0 : h->length - 8), kElementBytes);
        default:
            return true;
    }
}

bool proc_mask_attributes(short mode, session_channel* c, token_header* h, char** text, bool) {
    struct {
        SInt16 kind, index;
        SInt32 color;
        SInt16 opacity, visibility, view_masked, enabled;
    } t{};
    unsigned char name[256] = {0};
    auto read = [&] {
        // 26 is the 24 fixed bytes and the smallest name of 2, and 88 the same with the largest of
        // 64. The body is read in three goes because session_get_bytes is told the element size,
        // and the colour is a long between shorts.
        if (!h || h->length < 26 || h->length > 24 + 64) return token_has_data(nullptr, 0);
        SInt16 a[2];
        SInt16 b[4];
        if (session_get_bytes(c, reinterpret_cast<char*>(a), 4, kElementShorts) ||
            session_get_bytes(c, reinterpret_cast<char*>(&t.color), 4, kElementLongs) ||
            session_get_bytes(c, reinterpret_cast<char*>(b), 8, kElementShorts))
            return false;
        t.kind = a[0];
        t.index = a[1];
        t.opacity = b[0];
        t.visibility = b[1];
        t.view_masked = b[2];
        t.enabled = b[3];
        if (!in(t.kind, 0, 4) || !in(t.index, 0, 32) || !in(t.visibility, 0, 1) || !in(t.view_masked, -1, 1) ||
            !in(t.enabled, 0, 1))
            return false;
        return read_name(c, h->length - 24, name);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("mask_attributes", proc_mask_attributes);
            register_token(kMaskAttributesToken, proc_mask_attributes, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short red = 0, green = 0, blue = 0;
            if (!text || !input_qstring(text, name) || name[0] > kMaskNameLength ||
                !kw_short(text, "mask_type", &t.kind, 0, 4) || !kw_short(text, "index", &t.index, 0, 32) ||
                !kw_short(text, "red", &red, 0, 255) || !kw_short(text, "green", &green, 0, 255) ||
                !kw_short(text, "blue", &blue, 0, 255) || !kw_short(text, "opacity", &t.opacity, -32768, 32767) ||
                !kw_short(text, "visibility", &t.visibility, 0, 1) ||
                !kw_short(text, "viewMasked", &t.view_masked, -1, 1) || !kw_short(text, "enabled", &t.enabled, 0, 1) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kMaskAttributesToken, 24 + ((name[0] + 2) & ~1));
            w.s16(t.kind);
            w.s16(t.index);
            // The text gives the colour as three numbers, packed here with red highest: 255, 128,
            // 0 becomes 0x00FF8000. The top byte is 0 and is filled in at playback.
            w.s32(SInt32(UInt32(red) << 16 | UInt32(green) << 8 | UInt32(blue)));
            w.s16(t.opacity);
            w.s16(t.visibility);
            w.s16(t.view_masked);
            w.s16(t.enabled);
            w.pstring(name);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[400];
            std::snprintf(line, sizeof line,
                          "mask_attributes \"%s\" mask_type %d index %d red %d green %d blue %d opacity %d "
                          "visibility %d viewMasked %d enabled %d\n",
                          quoted(name).c_str(), t.kind, t.index, int((t.color >> 16) & 0xFF),
                          int((t.color >> 8) & 0xFF), int(t.color & 0xFF), t.opacity, t.visibility, t.view_masked,
                          t.enabled);
            return out(line);
        }
        case kScriptPlay: {
            if (!read()) return false;
            canvas* doc = current();
            mask_entry* e = get_scripted_mask(t.kind, t.index);
            if (!doc || !e || !doc->edit_area) return true;
            // The eye click toggles, so it is made only when the entry's visibility differs from
            // the token's; otherwise playing the token would reverse it.
            if (mask_is_visible(e) != (t.visibility != 0)) handle_item_click(e, true);
            // The top byte is forced to 255 whichever way the token was made, so that
            // change_mask_attributes does not see a difference that is only in that byte and open
            // a step for it.
            const UInt32 color = 0xFF000000u | (UInt32(t.color) & 0x00FFFFFFu);
            // A layer's channel takes only its name; a layer mask its colour, opacity and
            // whether it is on.
            if (e->kind == kMaskCanvasChannel && e->mask) {
                // A token value of -1 means no sense was recorded, so the channel keeps its own
                // and its values are not inverted.
                const bool view = t.view_masked >= 0 ? t.view_masked != 0 : e->mask->view_masked != 0;
                change_mask_attributes(doc, e, name, color, UInt16(t.opacity), view);
            } else if (e->kind == kMaskLayerChannel && e->mask) {
                user_mask* m = e->mask;
                // The layer channel's present colour, opacity and sense are passed back in, so
                // only the name can differ.
                change_mask_attributes(doc, e, name, m->color, m->opacity, m->view_masked != 0);
            } else if (e->kind == kMaskLayerMask && e->mask) {
                change_mask_attributes(doc, e, nullptr, color, UInt16(t.opacity), false);
                static_cast<layer_mask*>(e->mask)->enabled = t.enabled ? 1 : 0;
            }
            // Set here for every kind, as change_mask_attributes renames channels only and returns
            // early when nothing differs.
            e->name = TKVStringUTF8(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
            rec_mask_attributes(e);
            doc->Invalidate();
            if (e->kind != kMaskLayerMask) refresh_list();
            doc->changed = true;
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(kKindLabel, get_session_offset(c), 0, 4);
            add_sl_short(kIndexLabel, get_session_offset(c) + 2, 0, 32);
            // Offsets count from the start of the body: after two shorts the colour is at 4, and
            // after its 4 bytes the opacity is at 8. The name begins at 16, which is byte 24 of
            // the token.
            add_sl_long(kColorLabel, get_session_offset(c) + 4, 0, 0xFFFFFF);
            add_sl_short(kOpacityLabel, get_session_offset(c) + 8, -32768, 32767);
            add_sl_short(kVisibilityLabel, get_session_offset(c) + 10, 0, 1);
            add_sl_short(kViewMaskedLabel, get_session_offset(c) + 12, -1, 1);
            add_sl_pascal_string(kNameLabel, get_session_offset(c) + 16, kMaskNameLength);
            return !session_get_bytes(c, nullptr, short(h->length - 8 < 0 ? 0 : h->length - 8), kElementBytes);
        default:
            return true;
    }
}

void install_mask_command_scripts() {
    // A handler takes part in scripts only if it stands in this table; the count is worked out
    // from the array, so adding a line is enough.
    static const script_handler handlers[] = {
        proc_clear_mask,       proc_invert_mask,        proc_new_mask,          proc_delete_mask,
        proc_load_selection,   proc_save_selection,     proc_select_mask,       proc_mask_attributes,
        proc_new_layer_mask,   proc_delete_layer_mask,  proc_apply_layer_mask,  proc_new_layer_mask_from_trans,
        proc_load_selection_from_layer, proc_copy_mask,         proc_copy_mask_to_floater};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}
