/*
 * Lifts the selected area of the canvas or of an image layer into a new floating layer, merges a
 * floater back into the image layer that holds it, and handles the script command for the lift.
 * The lift copies pixels first, then wet paint and depth, opens the undo record, and clears the
 * source last, so a failure before that leaves the source pixels as they were. Lifting from a
 * layer first merges a floater nested there through the drop routine, which can change which layer
 * is the source. Playback prepares the document's selection and then runs the same lift, with
 * script broadcasting held until the command itself is recorded.
 */
#include "editing/selection/FloatSelection.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/HostInfoStorage.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/MaskedFill.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const DocumentServices& dsvc() { return document_services(); }

// The top byte of a layer pixel is transparency, 0 for opaque and 255 for clear, so this is a
// fully clear black pixel.
constexpr UInt32 kClear = 0xFF000000u;
// The payload is two flag bytes and four 2-byte shorts, 10 bytes in all, and the length counts 8
// more. Writers and reader share this number, so a new field means changing it together with
// rec_float, read_float_token and the text conversion.
constexpr SInt32 kFloatTokenLength = 18;
// The element list adds 0 to 3 to kTopLabel, so labels 82 to 85 stand for top, left, bottom and
// right in that order.
constexpr short kRectangularLabel = 298, kOptionLabel = 299, kTopLabel = 82;
constexpr short kFloatingTools[] = {2, 4, 5, 6};  // layer adjuster, rectangle, oval, lasso
constexpr short kRectangleTool = 4;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

// Script broadcasting is held for the whole of an operation and given back on every way out.
struct Suspended {
    Suspended() : previous(temp_suspend_broadcasting()) {}
    ~Suspended() { temp_resume_broadcasting(previous); }
    bool previous;
};

// The horizontal shift comes first in the arguments although Rect starts with top. Sums are cut to
// 16 bits, so shifted edges must stay within the range of a short.
Rect offset_rect(const Rect& r, int dh, int dv) {
    return {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

// Inverted rectangles count as empty too, which is what clipping gives when two areas do not meet:
// left 120 clipped against right 100, for instance.
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The floater goes and the document has no current layer: nothing of the source changed.
// No room for the floater or its undo record: the change cannot be finished.
constexpr short kUnfinishedChangeAlert = 249;
void unfinished_change_alert() {
    if (dsvc().stop_alert) dsvc().stop_alert(kUnfinishedChangeAlert);
}

// Undoes a half-made float. The layer is unlinked before it is disposed of, so its neighbours in
// the source's child list do not keep pointers to it; a null link.next means it was not in a list.
void abandon(canvas* c, layer* f) {
    if (f->link.next) remqueue(&f->link);
    f->link = {nullptr, nullptr};
    set_floating_picture(c, nullptr);
    dispose_picture_scrap(f);
    menu_update();
}

// The low 16 bits of a depth pixel moved towards k by the mask byte m (255 gives k's pixel).
UInt32 faded_depth(UInt32 g, UInt32 constant, UInt8 m) {
    // Full mask needs its own case: 255 * 257 / 4 is 16383, just short of the 16384 that stands
    // for the whole distance.
    if (m == 255) return constant;
    const SInt32 k = SInt32(constant & 0xFFFF), h = SInt32(g & 0xFFFF);
    // With h 1000, k 2000 and m 128 the weight is 8224, and 8224 * 1000 >> 14 is 501, giving 1501.
    // The weight stays below 16384 and the difference below 65536, so the product fits in 32 bits.
    const SInt32 v = h + ((SInt32(m * 257 / 4) * (k - h)) >> 14);
    return (g & 0xFFFF0000u) | (UInt32(v) & 0xFFFF);
}

// Flattens the path tree: a group is not copied itself, but its rendered members are, at any
// depth. Copies are inserted before the list head, that is at the tail, which keeps their order,
// and they start out unselected. A path that cannot be copied is skipped and the rest go on.
void copy_walk(queue* from, queue* to) {
    if (!from || !from->next) return;
    for (queue* q = from->next; q != from; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group) {
            copy_walk(&f->holes, to);
            continue;
        }
        if (!(f->flags & kFrisketRendered)) continue;
        frisket* copy = copyfrisket(f);
        if (!copy) continue;
        copy->flags = UInt16(copy->flags & ~kFrisketSelected);
        insqueue(to->previous, &copy->link);
    }
}

// The floater's own outline in rectangle mode: one rendered rectangle path over its bounds.
void force_floating_frisket(layer* f) {
    if (!f->friskets.next) initqueue(&f->friskets);
    free_frisket_queue(&f->friskets);
    // Canvas bounds less the origin give the floater's own plane, where its paths live. The
    // corners below run round the rectangle from top left in 16.16 coordinates, so 100 becomes
    // 6553600.
    const Rect r = offset_rect(f->bounds, -f->origin_h, -f->origin_v);
    const BPoint corners[4] = {{Fixed(r.left) << 16, Fixed(r.top) << 16},
                               {Fixed(r.right) << 16, Fixed(r.top) << 16},
                               {Fixed(r.right) << 16, Fixed(r.bottom) << 16},
                               {Fixed(r.left) << 16, Fixed(r.bottom) << 16}};
    frisket* path = make_polygon_frisket(corners, 4);
    if (!path) return;
    path->flags = UInt16(path->flags | kFrisketRendered);
    insqueue(f->friskets.previous, &path->link);
}

}  // namespace

void force_floating_tool() {
    const SelectionServices& s = selection_services();
    // Without a way to ask for the tool, -1 matches nothing in the list and the rectangle tool is
    // set.
    const short tool = s.current_tool ? s.current_tool() : -1;
    if (std::find(std::begin(kFloatingTools), std::end(kFloatingTools), tool) !=
        std::end(kFloatingTools))
        return;
    if (s.set_tool) s.set_tool(kRectangleTool);
}

void make_item_name(cruiser* floater) {
    if (!floater) return;
    // The string comes back with its length in the first byte and its text after it. The name is
    // worked out against canvas::main_buffer, so that has to be the floater's document.
    unsigned char text[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(text, 1, kImageLayerNameItem);
    const TKVStringUTF8 base(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    set_cruiser_name_to_highest_number(canvas::main_buffer, base, floater->name);
}

// Appends to whatever the target already holds, so a caller that wants just the copies empties it
// first, as float_selection does. A target that was never set up is initialised here, since the
// walk needs a valid list head.
void copy_rendered_friskets(queue* from, queue* to) {
    if (!to) return;
    if (!to->next) initqueue(to);
    copy_walk(from, to);
}

// Returns true once the new layer is the current floater, and false when the source is unsuitable,
// the selection misses it, or there is no memory or undo record. With copy the source pixels stay;
// otherwise they are cleared after the floater has been filled.
bool float_selection(canvas* c, cruiser* source, bool rect_selection, bool copy, bool switch_tool,
                     bool with_undo) {
    if (!c || !source) return false;
    const Suspended held;
    // A layer with children has its last child merged into it. Otherwise the source itself is
    // merged into the image layer holding it, and that layer, now the current floater, becomes the
    // source. A layer lying directly on the canvas cannot be merged and stays the source.
    if (source != c) {
        auto* g = dynamic_cast<cruiser_group*>(source);
        if (g && g->HasChildren())
            drop_floater_on_layer(c, cruiser::FromLink(g->children.previous), false);
        else if (drop_floater_on_layer(c, source, false) && c->floating_picture)
            source = c->floating_picture;
        deselect_floater(c, false);
    }
    auto* from = dynamic_cast<picture*>(source);
    // Only the canvas and image layers are floated from.
    if (!from || !from->pd.valid() || (from != c && from->kind != kCruiserPicture)) {
        menu_update();
        return false;
    }
    // Draw mode forces the mask route even for a rectangular selection.
    const bool rect_mode = rect_selection && !c->selection_flags[kSelDrawModeOn];
    Rect r = rect_mode ? c->selection_rect : c->mask_rect;
    if (!rect_mode && switch_tool) force_floating_tool();
    const short sh = from == c ? 0 : from->origin_h, sv = from == c ? 0 : from->origin_v;
    // Selection edges are in canvas coordinates and pixels in the source's. For a layer with
    // origin 30, a selection from 20 to 100 becomes -10 to 70, is clipped to 0 to 70, and goes
    // back to canvas coordinates below as 30 to 100.
    Rect local = offset_rect(r, -sh, -sv);
    local = {std::max<short>(local.top, 0), std::max<short>(local.left, 0),
             std::min(local.bottom, from->height), std::min(local.right, from->width)};
    if (empty(local)) {
        menu_update();
        return false;
    }
    r = offset_rect(local, sh, sv);

    layer* f = make_floating_picture(c, &r, kClear);
    if (!f) {
        unfinished_change_alert();
        menu_update();
        return false;
    }
    // From here the floater is linked into its source, so every early return must go through
    // abandon.
    static_cast<cruiser_group*>(from)->AppendChild(f);
    f->bounds = r;
    // Plane coordinate plus origin gives canvas coordinate. If the data starts at column 4 and
    // r.left is 100, the origin is 96 and column 4 shows at 100.
    f->origin_h = short(r.left - f->data_left);
    f->origin_v = short(r.top - f->data_top);
    const short n = short(r.right - r.left), rows = short(r.bottom - r.top);
    std::vector<UInt32> row, mask;
    try {
        row.resize(size_t(n));
        mask.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        out_of_memory_alert();
        abandon(c, f);
        return false;
    }
    for (short i = 0; i < rows; ++i) {
        RIP_pb_get(from->pd, short(local.top + i), local.left, n, row.data());
        if (rect_mode) {
            for (UInt32& px : row) px &= 0x00FFFFFFu;
        } else {
            // The mask is read in canvas coordinates while the pixels came from the source's
            // plane; both rows cover the same n columns.
            canvas_mask_row(c, c, short(r.top + i), r.left, n, mask.data());
            for (short x = 0; x < n; ++x) {
                // The larger transparency wins, so the floater is no more opaque than either the
                // source or the selection: 0x40 against 0x80 gives 0x80.
                const UInt32 t = std::max(row[size_t(x)] >> 24, mask[size_t(x)] >> 24);
                row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | (t << 24);
            }
        }
        RIP_pb_put(f->pd, short(f->data_top + i), f->data_left, n, row.data());
    }
    // The test of f->fd has to come last, because the call before it is what gives the floater its
    // wet plane. Wet paint is copied unmasked.
    if (from->digital_wet && from->fd.valid() && dsvc().make_digital_wet &&
        dsvc().make_digital_wet(f) && f->fd.valid()) {
        for (short i = 0; i < rows; ++i) {
            RIP_pb_get(from->fd, short(local.top + i), local.left, n, row.data());
            RIP_pb_put(f->fd, short(f->data_top + i), f->data_left, n, row.data());
        }
        dsvc().make_digital_wet(f);  // its wet rectangle found from the copied paint
    }
    if (from->dd.valid() && dsvc().create_impasto_db && dsvc().create_impasto_db(f) &&
        f->dd.valid()) {
        // Outside the selection the floater's depth goes to the source's constant value, so relief
        // there is not carried along; partly selected pixels get a value in between.
        const UInt32 constant = from->dd->GetConstValue();
        for (short i = 0; i < rows; ++i) {
            RIP_pb_get(from->dd, short(local.top + i), local.left, n, row.data());
            if (!rect_mode) {
                canvas_mask_row(c, c, short(r.top + i), r.left, n, mask.data());
                for (short x = 0; x < n; ++x)
                    row[size_t(x)] = faded_depth(row[size_t(x)], constant, UInt8(mask[size_t(x)] >> 24));
            }
            RIP_pb_put(f->dd, short(f->data_top + i), f->data_left, n, row.data());
        }
    }
    auto* source_layer = from == c ? nullptr : dynamic_cast<layer*>(from);
    if (!copy) {
        if (with_undo) {
            const bool opened = source_layer
                                    ? init_floating_undo(c, source_layer, false, kFloatToken, nullptr)
                                    : init_other_undo(c, kUndoPixelsLayerAdded, kFloatToken, true);
            // The source has not been cleared yet, so discarding the floater is enough to back
            // out.
            if (!opened) {
                unfinished_change_alert();
                abandon(c, f);
                return false;
            }
            undo_stack_entry* e = newest_entry(&c->undo_queue);
            // The canvas record keeps its depth too, which the masked cut fades.
            if (e && !source_layer && c->dd.valid() && !e->has_udd) {
                e->is_protected = 1;
                picture_database::new_database(e->udd, c, c->width, c->height, c->dd);
                e->is_protected = 0;
                // The flag follows the outcome: without memory for the depth copy the record goes
                // on with has_udd at 0.
                e->has_udd = e->udd.valid() ? 1 : 0;
            }
            // Must come before the fill below, which overwrites these pixels.
            save_pixels_for_undo(c, from, &local, false);
            if (e) {
                e->kind = kUndoPixelsLayerAdded;
                // Ties the record to the layer that was added, which the saved pixels alone would
                // not identify.
                e->saved_neighbour = f;
            }
        }
        // A cut leaves a clear hole in a layer but paper colour on the canvas.
        if (source_layer)
            rect_mode ? fill_picture_rect(from, &local, kClear, true, true)
                      : fill_picture_rect_mask(from, local, kClear, true, true);
        else
            rect_mode ? fill_picture_rect(from, &local, c->paper_color, false, true)
                      : fill_picture_rect_mask(from, local, c->paper_color, false, true);
        c->changed = true;
    } else if (with_undo) {
        // A copy leaves the source pixels alone, so the record holds just the added layer.
        if (!init_other_undo(c, kUndoLayerAdded, kFloatToken, false)) {
            unfinished_change_alert();
            abandon(c, f);
            return false;
        }
        if (undo_stack_entry* e = newest_entry(&c->undo_queue)) e->saved_neighbour = f;
    }
    c->mask_used = 1;
    c->mask_inverted = 0;
    f->layer_flags[kLayerOwnMaskUsed] = 1;
    f->layer_flags[kLayerOwnMaskInverted] = 0;
    f->selection_flags[kSelDrawModeOn] = f->selection_flags[kSelDrawModeInside] = 0;
    f->opacity = 0xFFFF;
    // A floater from a layer takes over that layer's method and depth setting; one from the canvas
    // starts with method 0, and with depth 1 if the canvas has a depth plane.
    f->composite_method = source_layer ? source_layer->composite_method : 0;
    f->composite_depth = source_layer ? source_layer->composite_depth : (c->dd.valid() ? 1 : 0);
    f->selection_flags[kSelMaskWithoutPaths] = rect_mode ? 0 : c->selection_flags[kSelMaskWithoutPaths];
    if (source_layer) {
        unsigned char text[256] = {0};
        if (dsvc().get_index_string) dsvc().get_index_string(text, 400, kFloatingSelectionNameItem);
        f->name = TKVStringUTF8(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    } else {
        make_item_name(f);
    }
    if (!rect_mode) {
        free_frisket_queue(&f->friskets);
        copy_rendered_friskets(&c->friskets, &f->friskets);
        // The canvas's paths are in canvas coordinates, so the copies are moved by minus the
        // origin, in 16.16 units, into the floater's plane.
        long offset[2] = {-(long(f->origin_h) << 16), -(long(f->origin_v) << 16)};
        translate_frisket_queue(&f->friskets, offset);
        external_set_pencil(0);
    } else {
        force_floating_frisket(f);
        // The floated rectangle in the floater's own plane.
        f->mask_rect = {f->data_top, f->data_left, short(f->data_top + rows),
                        short(f->data_left + n)};
    }
    set_floating_picture(c, f);
    recompute_mask_bounds(f, false);
    // A cut has cleared part of the source, so its mask bounds may have changed as well.
    if (source_layer) recompute_mask_bounds(source_layer, false);
    // Given back early, because rec_float below would otherwise fall inside the hold and the
    // command would go unrecorded. The destructor later hands back the same earlier state again.
    temp_resume_broadcasting(held.previous);
    if (with_undo) done_with_undo();
    rec_float(rect_selection, copy);
    mask_list_reset();
    redo_flo_list();
    menu_update();
    return true;
}

// Composites a floater into the image layer that directly encloses it; a null floater means the
// current one. It returns false when the holder is the canvas or a plain group. With keep the
// floater stays in the stack and just its pixels are merged; otherwise it moves into the undo
// record.
bool drop_floater_on_layer(canvas* c, cruiser* floater, bool keep) {
    if (!c) return false;
    if (!floater) floater = c->floating_picture;
    auto* f = dynamic_cast<layer*>(floater);
    if (!f || f->kind != kCruiserPicture || !f->pd.valid()) return false;
    cruiser_group* holder = find_tightest_enclosing_group(c, f);
    auto* l = dynamic_cast<layer*>(holder);
    if (!l || holder == c || l->kind != kCruiserPicture || !l->pd.valid()) return false;
    inval_floating_selection(c, f);
    // With drop-with-mask on, the floater's coverage becomes the selection: the selection it
    // replaces is kept for undo with the layer's pixels, one step.
    const bool keep_mask = selection_services().drop_store_mask && selection_services().drop_store_mask();
    std::optional<CMetaUndo> step;
    if (keep_mask) {
        step.emplace(c, kDropOnLayerLabel);
        Rect whole{0, 0, c->height, c->width};
        save_selection_undo(c, &whole, kDropOnLayerLabel);
    }
    if (!init_floating_undo(c, l, false, kDropOnLayerLabel, nullptr)) {
        out_of_memory_alert();
        return false;
    }
    undo_stack_entry* e = newest_entry(&c->undo_queue);
    if (!keep && e) e->kind = 10;
    // The row loop can only lower the canvas's mask bytes, so the old selection has to go first or
    // it would be joined to the floater's shape.
    if (keep_mask) clear_selection(c);
    // The floater's bounds in the layer's plane, clipped to it.
    Rect t = offset_rect(f->bounds, -l->origin_h, -l->origin_v);
    t = {std::max<short>(t.top, 0), std::max<short>(t.left, 0), std::min(t.bottom, l->height),
         std::min(t.right, l->width)};
    if (!empty(t)) {
        save_pixels_for_undo(c, l, &t, false);
        // The same area in the floater's plane: with layer origin 10 and floater origin 50, layer
        // column 45 is canvas column 55 and floater column 5.
        const Rect s = offset_rect(t, l->origin_h - f->origin_h, l->origin_v - f->origin_v);
        const short n = short(t.right - t.left);
        std::vector<UInt32> m, nrow, fd, ld;
        try {
            m.resize(size_t(n));
            nrow.resize(size_t(n));
        } catch (const std::bad_alloc&) {
            // What was saved goes back and the record with it.
            undo(true);
            return false;
        }
        const UInt32 p = f->opacity;
        // Dye layers add their densities to the layer's; others move its colour towards theirs.
        const short* absorption = HostInfoStorage::absorption_table;
        const unsigned char* density = HostInfoStorage::density_table;
        // Without both tables a dye floater is blended like the others.
        const bool dye = f->composite_method == 1 && absorption && density;
        // Depth is merged when canvas, floater and layer all have a depth plane.
        const bool depth = c->dd.valid() && f->dd.valid() && l->dd.valid();
        if (depth) {
            fd.resize(size_t(n));
            ld.resize(size_t(n));
            Zoziruva::depth_combine_setup(f->composite_depth);
        }
        for (short y = 0; y < short(t.bottom - t.top); ++y) {
            RIP_pb_get(f->pd, short(s.top + y), s.left, n, m.data());
            RIP_pb_get(l->pd, short(t.top + y), t.left, n, nrow.data());
            for (short i = 0; i < n; ++i) {
                const UInt32 fp = m[size_t(i)];
                const int ft = int(fp >> 24);
                // Opacity times coverage on a scale where 32768 is the whole way. Full opacity
                // with transparency 128 gives 16256, which takes a channel from 100 towards 200 to
                // 149. A clear floater pixel gives 0 and is skipped.
                const long a = (long(p) * (255 - ft) + 256) / 512;
                if (a == 0) continue;
                UInt32& lp = nrow[size_t(i)];
                // A fully clear layer pixel has no colour to blend with, so the floater's pixel
                // replaces it.
                if ((lp >> 24) == 255) {
                    lp = fp;
                    continue;
                }
                short tt, r, g, b, t2, fr, fg, fb;
                // The same product on a scale of 0 to 255: full opacity gives 255 for an opaque
                // pixel and 127 for transparency 128.
                if (!trans_mask_load(lp, int((long(p) * (255 - ft) + 256) / 65536), tt, r, g, b))
                    continue;
                trans_mask_decode(fp, t2, fr, fg, fb);
                auto move = [&](short x, short to) {
                    if (!dye) return short(x + ((to - x) * a) / 32768);
                    // The floater's absorption, scaled by coverage and rounded, is added to the
                    // layer's, and the sum is looked up as a channel value. The clamp keeps the
                    // index inside the density table.
                    const long d = absorption[x & 0xFF] + (long(absorption[to & 0xFF]) * a + 16384) / 32768;
                    return short(density[std::clamp<long>(d, 0, Zoziruva::kDensityTableLength - 1)]);
                };
                trans_mask_store(&lp, tt, move(r, fr), move(g, fg), move(b, fb));
            }
            RIP_pb_put(l->pd, short(t.top + y), t.left, n, nrow.data());
            if (keep_mask) {
                // The canvas's mask under the floater, where the floater is more opaque.
                const short cy = short(t.top + y + l->origin_v);
                // The layer may stick out of the canvas, so the columns are clipped to it, as the
                // row is by the test below.
                const short from = std::max<short>(short(t.left + l->origin_h), 0);
                const short to = std::min<short>(short(t.right + l->origin_h), c->width);
                if (cy >= 0 && cy < c->height && from < to) {
                    std::vector<UInt32>& under = nrow;  // L's row is written: its buffer is free
                    RIP_pb_get(c->pd, cy, from, short(to - from), under.data());
                    for (short x = from; x < to; ++x) {
                        // Canvas column x is turned back into an index into the floater's row; m
                        // must therefore still hold the floater's unchanged pixels, which the
                        // depth step needs as well.
                        const UInt32 ft = m[size_t(x - l->origin_h - t.left)] & 0xFF000000u;
                        UInt32& v = under[size_t(x - from)];
                        if ((v & 0xFF000000u) > ft) v = (v & 0x00FFFFFFu) | ft;
                    }
                    RIP_pb_put(c->pd, cy, from, short(to - from), under.data());
                }
            }
            if (depth) {
                RIP_pb_get(f->dd, short(s.top + y), s.left, n, fd.data());
                RIP_pb_get(l->dd, short(t.top + y), t.left, n, ld.data());
                Zoziruva::call_depth_combine_proc(ld.data(), fd.data(), m.data(), 0x78000, n);
                // The combined depth is capped at 16 bits and the top byte kept, so 0x00012345
                // becomes 0x0000FFFF.
                for (UInt32& v : ld)
                    v = (v & 0xFF000000u) | std::min<UInt32>(v & 0x00FFFFFFu, 65535);
                RIP_pb_put(l->dd, short(t.top + y), t.left, n, ld.data());
            }
        }
    }
    if (!keep && e) {
        // The note takes the floater's previous neighbour before the unlinking below changes it.
        // The floater is not freed: the undo record's removed_layers list holds it from then on.
        auto* note = new (std::nothrow) move_note{{nullptr, nullptr}, f, f->link.previous};
        if (note) {
            if (!e->layer_moves.next) initqueue(&e->layer_moves);
            if (!e->removed_layers.next) initqueue(&e->removed_layers);
            insqueue(e->layer_moves.previous, &note->link);
            remqueue(&f->link);
            insqueue(e->removed_layers.previous, &f->link);
            e->saved_neighbour = f;
            // float_selection relies on this: after a merge it takes the current floater as its
            // new source.
            set_floating_picture(c, l);
            mask_list_reset();
            redo_flo_list();
        }
    }
    done_with_undo();
    // The joined step ends after the layer's own record is closed, so both records fall inside it.
    step.reset();
    recompute_mask_bounds(l, false);
    if (!keep) inval_floating_selection(c, l);
    if (keep_mask) {
        // The calls below are not handed c, so main_buffer points at it while they run and is then
        // restored.
        canvas* saved = canvas::main_buffer;
        canvas::main_buffer = c;
        c->selection_flags[kSelMaskWithoutPaths] = 1;
        dirty_selection(nullptr);
        frisket_draw_select(2);
        canvas::main_buffer = saved;
    }
    menu_update();
    return true;
}

// ---- the script command

void rec_float(bool rectangular, bool option) {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    const token_writer w{nullptr};
    w.header(kFloatToken, kFloatTokenLength);
    // The order is fixed by read_float_token: rectangular, option, then top, left, bottom and
    // right.
    const UInt8 flags[2] = {UInt8(rectangular ? 1 : 0), UInt8(option ? 1 : 0)};
    w.put(flags, 2, kElementBytes);
    // The selection rectangle is written even for a masked float; playback falls back on it when
    // the document has neither a selection nor paths.
    for (short v : {c->selection_rect.top, c->selection_rect.left, c->selection_rect.bottom,
                    c->selection_rect.right})
        w.s16(v);
}

namespace {

struct float_token {
    UInt8 rectangular = 0, option = 0;
    Rect r{0, 0, 0, 0};
};

// Exactly 18 bytes, both flags 0 or 1 and a rectangle of shorts in the script range.
bool read_float_token(session_channel* c, token_header* h, float_token& t) {
    if (!h || h->length != kFloatTokenLength) return token_has_data(nullptr, 0);
    UInt8 flags[2] = {0, 0};
    // A nonzero result means the bytes could not be read. The fields may be partly filled when
    // false is returned, so callers must not use them then.
    if (session_get_bytes(c, reinterpret_cast<char*>(flags), 2, kElementBytes)) return false;
    for (short* v : {&t.r.top, &t.r.left, &t.r.bottom, &t.r.right})
        if (session_get_bytes(c, reinterpret_cast<char*>(v), 2, kElementShorts)) return false;
    t.rectangular = flags[0];
    t.option = flags[1];
    if (t.rectangular > 1 || t.option > 1) return false;
    // A short cannot exceed 32767, so -32768 is the one value to refuse; this matches the range
    // the text form accepts.
    for (short v : {t.r.top, t.r.left, t.r.bottom, t.r.right})
        if (v < -32767) return false;
    return true;
}

}  // namespace

bool proc_float(short mode, session_channel* c, token_header* h, char** text, bool) {
    float_token t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("float_selection", proc_float);
            register_token(kFloatToken, proc_float, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long values[4] = {0, 0, 0, 0};
            const char* const names[4] = {"top", "left", "bottom", "right"};
            // All four sides are required, and their range lets them be narrowed to short without
            // loss. The two flags may be left out and then count as 0.
            for (int i = 0; i < 4; ++i)
                if (!text || !kw_long(text, names[i], &values[i], -32767, 32767)) return false;
            t.r = {short(values[0]), short(values[1]), short(values[2]), short(values[3])};
            t.rectangular = kw_optional(text, "rectangular") ? 1 : 0;
            t.option = kw_optional(text, "option") ? 1 : 0;
            // Nothing is written to the channel until the whole line has been accepted, so a bad
            // line leaves no partial token.
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kFloatToken, kFloatTokenLength);
            const UInt8 flags[2] = {t.rectangular, t.option};
            w.put(flags, 2, kElementBytes);
            for (short v : {t.r.top, t.r.left, t.r.bottom, t.r.right}) w.s16(v);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_float_token(c, h, t)) return false;
            // The longest line, with four sides of -32767 and both flags, is 85 characters, so it
            // fits.
            char line[160];
            std::snprintf(line, sizeof line, "float_selection top %d left %d bottom %d right %d%s%s\n",
                          t.r.top, t.r.left, t.r.bottom, t.r.right,
                          t.rectangular ? " rectangular" : "", t.option ? " option" : "");
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_float_token(c, h, t)) return false;
            canvas* doc = canvas::main_buffer;
            if (!doc) return true;
            // In this mode the text argument carries the playback mapping, if there is one, and
            // the recorded rectangle is moved through it.
            if (const playback_state* m = mapping_of(text)) xform_Rect(m, &t.r);
            // An existing selection wins over the recorded rectangle. Failing that, the document's
            // own paths are made active, and the rectangle is used when there are none.
            if (!is_selection(doc, nullptr)) {
                if (doc->friskets.next && !emptyqueue(&doc->friskets)) {
                    doc->selection_flags[kSelSelectionActive] = 1;
                    doc->selection_flags[kSelMarqueeShown] = 1;
                } else {
                    doc->selection_rect = t.r;
                }
            }
            cruiser* f = doc->floating_picture;
            // The source is picked before the floater is deselected on the next line. Anything but
            // an image layer means floating from the canvas.
            cruiser* source = f && f->kind == kCruiserPicture ? f : static_cast<cruiser*>(doc);
            deselect_floater(doc, false);
            // The document's current selection_state chooses between rectangle and mask here,
            // while the token supplies just the option flag.
            if (float_selection(doc, source, doc->selection_state != 0, t.option != 0, true, true)) {
                if (dsvc().do_selection_none) dsvc().do_selection_none(doc);
                if (selection_services().flo_accomodate) selection_services().flo_accomodate(doc);
            } else {
                // float_selection refreshes these lists when it succeeds; after a failure it has
                // to be done here, since the floater was deselected above.
                mask_list_reset();
                redo_flo_list();
            }
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            // Each control is given the offset of its value, so it is added before the bytes are
            // skipped by a read into null. The flags lie at 0 and 1 from the start of the payload,
            // the sides at 2, 4, 6 and 8.
            add_sl_check_box(kRectangularLabel, get_session_offset(c));
            session_get_bytes(c, nullptr, 1, kElementBytes);
            add_sl_check_box(kOptionLabel, get_session_offset(c));
            session_get_bytes(c, nullptr, 1, kElementBytes);
            for (short i = 0; i < 4; ++i) {
                add_sl_short(short(kTopLabel + i), get_session_offset(c), -32767, 32767);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            return true;
        }
        default:
            // Modes without a case here count as handled.
            return true;
    }
}
