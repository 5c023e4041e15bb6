/*
 * Runs undo records by trading what a record keeps for what the document holds now, so that the
 * same record run again goes the other way. undo takes the newest record, hands it to
 * undo_redo_inner and moves it to the redo queue, while redo brings it back; records sharing a
 * group go together. undo_redo_inner chooses the work by the record's kind, and kinds that come in
 * pairs turn into their partner after each run. The plane exchanges collect the changed area in
 * undo_redraw, which after_record then uses to redraw. revert_to_undo_checkpoint runs records the
 * same way but destroys them, leaving nothing to redo.
 */
#include "document/undo/UndoPerform.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "scripts/text/ScriptText.h"

// The area after_record redraws, in document coordinates. undo and redo set it to the whole
// document before each record, and perform_pixels empties it first when the tiles themselves can
// tell what changed. Work that says nothing about its area therefore redraws everything.
Rect undo_redraw = {0, 0, 0, 0};
// Cleared when undo or redo starts and not between the records of a group, so once one record has
// changed the original of the current dynamic layer, the later ones also have it rendered again.
bool do_pf_rerender = false;

namespace {

// Both tables hold hooks that may be null, so a call through them tests the hook first and leaves
// that step out when it is not set. New calls have to do the same.
const DocumentServices& svc() { return document_services(); }
const UndoServices& usvc() { return undo_services(); }

// Turned inside out so that widening it by a first rectangle gives just that rectangle: with a
// tile from 0 to 240, the smaller of 32767 and 0 is 0 and the larger of -32767 and 240 is 240. A
// start of all zeros would drag the top left corner into each redraw.
constexpr Rect kEmptyRedraw = {32767, 32767, -32767, -32767};
constexpr short kCloneSourceCategory = 471;
constexpr short kOpacityCategory = 193;
constexpr short kMethodCategory = 186;
constexpr short kDepthCategory = 185;
constexpr short kResolutionCategory = 356;
constexpr short kFlipVertical = 45;
constexpr short kFlipHorizontal = 46;
constexpr short kRotateCanvas = 339;
constexpr short kRotateLayers = 44;
constexpr short kDistort = 43;
constexpr short kScaleSelection = 78;
constexpr short kPlace = 179;
constexpr short kNewWaterColorLayer = 307;
constexpr short kNewLiquidInkLayer = 308;

// A rectangle of no height or width counts as empty, and so does an inside-out one such as
// kEmptyRedraw.
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }
// The horizontal shift comes first in the arguments although the rectangle lists top before left.
// {10, 20, 30, 40} moved by dh 5 and dv -3 becomes {7, 25, 27, 45}.
void offset(Rect& r, short dh, short dv) {
    r = {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}
// A list head that was never set up has a null next, and an empty list points at its own head;
// both answer false.
bool has_items(const queue& q) { return q.next && q.next != &q; }

// The layer made by an operation takes the mask of the one it stands for. A placed picture
// and a new watercolour or liquid-ink layer stand for none: the layer current before keeps its
// own. The turns, the distort and the flips give the new layer a transformed mask of its own
// while the old layer keeps its mask as it was.
bool hands_mask_over(short token) {
    return token != kScaleSelection && token != kPlace && token != kNewWaterColorLayer &&
           token != kNewLiquidInkLayer && token != kRotateLayers && token != kDistort &&
           token != kRotateCanvas && token != kFlipHorizontal && token != kFlipVertical;
}

// Gives null for a null pointer as well as for a cruiser that is no group.
cruiser_group* as_group(cruiser* c) { return dynamic_cast<cruiser_group*>(c); }

// The search looks the cruiser up from the document downwards, so it has to be linked in the stack
// when this runs. For one directly in the document there is no enclosing group, and null is passed
// on.
void recompute_outer_group(canvas* doc, cruiser* c) {
    if (!c) return;
    compute_group_rect(undo_outermost_enclosing_group(doc, as_group(c)));
}

// The drawing mode follows the selection an undo brought back or took away: on through the
// selection's inside when it came back (a mode already on is kept), off when it went.
void follow_selection_with_mode(canvas* doc) {
    // set_path_mode is not told which document it is for, so only the main buffer's selection may
    // drive it.
    if (doc != canvas::main_buffer || !usvc().set_path_mode) return;
    if (!doc->selection_flags[kSelSelectionActive])
        usvc().set_path_mode(0);
    else if (!doc->selection_flags[kSelDrawModeOn])
        usvc().set_path_mode(2);
}

void layers_changed() {
    if (usvc().layers_changed) usvc().layers_changed();
}

// With no layer current the document itself becomes the active cruiser. The active cruiser is
// shared by the whole program, so a document that is not the main buffer changes only its own
// floating_picture.
void make_current(canvas* doc, cruiser* c) {
    doc->floating_picture = c;
    if (doc == canvas::main_buffer) set_active_cruiser(c ? c : doc);
}

// Exchanges tiles of each saved plane, widening undo_redraw.
void swap_planes(undo_stack_entry* e, picture* target, bool layer_path) {
    picture_database* channel =
        e->channel && usvc().user_mask_database ? usvc().user_mask_database(e->channel) : nullptr;
    // The record has one place, ud, for either colour tiles or a channel's tiles. When the channel
    // is used the function returns before the picture's planes, or the channel's bytes would land
    // in the colour plane. Outside the layer path a channel counts only if the record saved the
    // selection.
    const bool use_channel = channel && (layer_path || e->selection_saved);
    if (use_channel) {
        if (channel->valid() && e->ud.valid())
            (*channel)->SwapTileArrays(e->ud, !layer_path, undo_redraw);
        return;
    }
    // A plane is exchanged only when the record says it kept that plane and both sides exist.
    // undo_redraw grows from one plane to the next, so it ends up covering the changes of them
    // all.
    auto swap = [&](picture_database& plane, picture_database& copy, bool flag) {
        if (flag && plane.valid() && copy.valid()) plane->SwapTileArrays(copy, false, undo_redraw);
    };
    swap(target->pd, e->ud, true);
    swap(target->wd, e->uwd, e->has_uwd);
    swap(target->dd, e->udd, e->has_udd);
    swap(target->fd, e->ufd, e->has_ufd);
    swap(target->td, e->utd, e->has_utd);
}

// The way for a picture whose size differs from the saved one, where tiles cannot be matched one
// to one: whole databases change hands, and the sizes and data offsets must go with them. The
// redraw area is not narrowed here, so the one set before the record stands.
void exchange_handles(undo_stack_entry* e, picture* target, canvas* doc) {
    auto exchange = [&](picture_database& plane, picture_database& copy) {
        // The copy becomes a picture of its own: tiles it holds in part are made whole first.
        if (copy.valid()) copy->complete_partial_tiles();
        std::swap(plane, copy);
        // Each database is told its new owner after the exchange: the one now in use belongs to
        // the target, the one going into the record to the document.
        database_new_picture(plane, target);
        database_new_picture(copy, doc);
    };
    picture_database* channel =
        e->channel && usvc().user_mask_database ? usvc().user_mask_database(e->channel) : nullptr;
    if (channel)
        exchange(*channel, e->ud);
    else
        exchange(target->pd, e->ud);
    if (e->has_uwd) exchange(target->wd, e->uwd);
    if (e->has_udd) exchange(target->dd, e->udd);
    if (e->has_ufd) exchange(target->fd, e->ufd);
    if (e->has_utd) exchange(target->td, e->utd);
    std::swap(target->width, e->saved_width);
    std::swap(target->height, e->saved_height);
    std::swap(target->data_left, e->saved_data_left);
    std::swap(target->data_top, e->saved_data_top);
}

void perform_operations(undo_stack_entry* e, canvas* doc, bool change_kind);

// The selection rectangle comes back with its record, and its place on the screen with it.
void exchange_selection_rect(undo_stack_entry* e, canvas* doc) {
    // An empty saved rectangle means the record kept none, and the document's own stays. The
    // screen rectangle is derived from the document's, so it is worked out again after the
    // exchange, and only where there is an edit area.
    if (empty(e->saved_rect)) return;
    std::swap(e->saved_rect, doc->selection_rect);
    if (doc->edit_area) doc->_screen_bounding_rect(&doc->selection_rect, &doc->selection_screen_rect);
}

void refresh_path_list() {
    if (usvc().refresh_path_list) usvc().refresh_path_list();
}

// Brings back pixels and what belongs to them. Kinds 6, 7, 9 and 10 pass through here before their
// layers are linked or unlinked, since the later steps rely on the mask and rectangles exchanged
// here.
void perform_pixels(undo_stack_entry* e, canvas* doc) {
    picture* target = e->target_layer;
    exchange_selection_rect(e, doc);
    if (!empty(e->saved_mask_rect)) std::swap(e->saved_mask_rect, doc->mask_rect);
    // Every pixel record keeps the straight-line sequence's last point, a layer's as well.
    if (SInt32* r = usvc().rubberlast ? usvc().rubberlast() : nullptr) {
        std::swap(r[0], e->saved_rubberlast[0]);
        std::swap(r[1], e->saved_rubberlast[1]);
    }
    // A layer record not marked in place carries the layer's origin and bounds along with its
    // tiles. Other records exchange tiles alone and leave the picture where it is.
    if (e->is_layer_record && !e->in_place) {
        if (target->width == e->saved_width && target->height == e->saved_height) {
            undo_redraw = kEmptyRedraw;
            swap_planes(e, target, true);
            // The tiles report their area in the layer's own coordinates. It is moved into the
            // document's here, before the origin is exchanged below.
            offset(undo_redraw, target->origin_h, target->origin_v);
        } else {
            exchange_handles(e, target, doc);
        }
        std::swap(target->origin_h, e->saved_origin_h);
        std::swap(target->origin_v, e->saved_origin_v);
        std::swap(target->bounds, e->saved_bounds);
        recompute_outer_group(doc, target);
    } else {
        undo_redraw = kEmptyRedraw;
        swap_planes(e, target, false);
        // The mask bytes came back with the tiles just above, which is why undo_friskets is asked
        // to trace them and not to render the paths. It must not run before swap_planes, or it
        // would trace the mask of the other state.
        if (e->selection_saved && !e->channel && !e->is_layer_record) {
            if (e->saved_friskets.next) undo_friskets(e, true, false);
            // With no paths left after the exchange, the selection is marked as one held by the
            // mask alone, so that perform_whole_pictures later traces it where rendering paths
            // would wipe it out.
            if (!has_items(doc->friskets)) {
                doc->selection_flags[kSelMarqueeTraced] = 0;
                doc->selection_flags[kSelMaskWithoutPaths] = 1;
            }
            const UInt8 shown = doc->selection_flags[kSelSelectionActive];
            doc->selection_flags[kSelSelectionActive] = e->saved_short_c ? 1 : 0;
            e->saved_short_c = shown;
            const UInt8 state = doc->selection_state;
            doc->selection_state = UInt8(e->saved_short_b);
            e->saved_short_b = state;
            follow_selection_with_mode(doc);
            if (usvc().selection_restored) usvc().selection_restored(doc);
        }
        if (target != doc) offset(undo_redraw, target->origin_h, target->origin_v);
    }
    // A flip's pixel record can also carry swaps for other objects. They run with change_kind
    // false because the record has to stay kind 1; turned into an operations record it would no
    // longer exchange its pixels.
    if (e->kind == 1 && (e->name_token == kFlipVertical || e->name_token == kFlipHorizontal) &&
        has_items(e->swaps))
        perform_operations(e, doc, false);
    // The wet plane is back as it was: whether any of it is wet is read from it again, not
    // kept from before (the column and below-floater paths skip wet paint that is all dry).
    if (e->has_ufd && target && target->digital_wet && target->fd.valid() && svc().make_digital_wet)
        svc().make_digital_wet(target);
}

// Takes an added layer out of the stack. saved_neighbour arrives holding the layer itself and
// leaves holding the one before it, while saved_layer keeps the layer for layer_removed_undo to
// put back.
void layer_added_undo(undo_stack_entry* e, canvas* doc) {
    cruiser* l = e->saved_neighbour;
    if (!l || !l->link.next) return;
    // Looked up while the layer is still linked, because the search walks the child lists and
    // could not find it after remqueue.
    cruiser_group* outer = undo_outermost_enclosing_group(doc, as_group(l));
    // For the first layer in a list the previous link is the list head, so FromLink then gives no
    // real cruiser. The pointer may only be turned back with LinkOf, as layer_removed_undo does,
    // and not followed.
    e->saved_neighbour = cruiser::FromLink(l->link.previous);
    e->saved_mask_used = doc->mask_used;
    e->saved_mask_inverted = doc->mask_inverted;
    remqueue(&l->link);
    // Null links mark a layer as outside any list. Tests of link.next elsewhere depend on this,
    // since remqueue alone is not relied on to clear them.
    l->link = {nullptr, nullptr};
    e->saved_layer = l;
    compute_group_rect(outer);
    make_current(doc, outer);
    layers_changed();
}

// The layer a selection was lifted into is gone again: the selection, back in the mask, limits
// painting through its inside, and a rectangular one takes the mask's bounds. A drawing mode
// already on is kept.
void restore_cut_selection(canvas* doc) {
    // Has to follow perform_pixels, which exchanges mask_rect: the selection rectangle set below
    // is copied from it.
    if (doc != canvas::main_buffer || doc->selection_flags[kSelDrawModeOn]) return;
    if (!doc->selection_flags[kSelMarqueeTraced] && !doc->selection_flags[kSelMaskWithoutPaths])
        return;
    if (doc->selection_state) doc->selection_rect = doc->mask_rect;
    if (usvc().set_path_mode) usvc().set_path_mode(2);
}

// The mirror of layer_added_undo. With A, L, B the removal kept A as the neighbour and left A, B;
// inserting L after A gives A, L, B again. saved_neighbour then names L once more, ready for the
// next removal.
void layer_removed_undo(undo_stack_entry* e, canvas* doc) {
    cruiser* l = e->saved_layer;
    if (!l || !e->saved_neighbour) return;
    make_current(doc, l);
    doc->mask_used = e->saved_mask_used;
    doc->mask_inverted = e->saved_mask_inverted;
    insqueue(cruiser::LinkOf(e->saved_neighbour), &l->link);
    e->saved_neighbour = l;
    e->saved_layer = nullptr;
    recompute_outer_group(doc, doc->floating_picture);
    layers_changed();
}

// Runs the object swaps first, then trades the current layer with the one the record names, and
// last the selection paths. change_kind is false for records that exchange pixels or whole
// pictures as well, so that they keep their kind.
void perform_operations(undo_stack_entry* e, canvas* doc, bool change_kind) {
    const bool redo = e->kind == kUndoOperationsRedo;
    perform_swaps(e, redo);
    // A record called with change_kind false never becomes kUndoOperationsRedo, so redo is false
    // in both directions. Turning the list over after each run is what makes the next one take the
    // swaps in the opposite order for these tokens.
    if (!redo && (e->name_token == kRotateCanvas || e->name_token == kFlipVertical ||
                  e->name_token == kFlipHorizontal))
        invertqueue(&e->swaps);
    cruiser* previous = e->saved_neighbour;
    e->saved_neighbour = doc->floating_picture;
    // An exchange undoes itself: on the next run the two layers have changed roles and the same
    // swap hands the masks back. It comes before the link test below, so a layer that has left the
    // stack still takes part.
    if (previous && e->saved_neighbour && hands_mask_over(e->name_token))
        std::swap(previous->mask, e->saved_neighbour->mask);
    if (previous && !previous->link.next) previous = nullptr;  // no longer in the stack
    // Undoing an operation leaves no layer selected but the one it makes current; a text
    // layer being edited keeps its selection.
    bool deselected = false;
    // Only a true operations record deselects. Its redo, and the pixel or whole-picture records
    // that pass through here, leave the selected layers alone.
    if (e->kind == kUndoOperations && usvc().deselect_all_layers) {
        const canvas* current = canvas::main_buffer;
        const cruiser* active = current ? current->floating_picture : nullptr;
        if (!active || active->kind != kCruiserText) {
            usvc().deselect_all_layers();
            deselected = true;
        }
    }
    make_current(doc, previous);
    if (deselected && previous) previous->selected = 1;  // what the commands that follow act on
    compute_group_rect(previous);
    if (change_kind) e->kind = redo ? kUndoOperations : kUndoOperationsRedo;
    layers_changed();
    // Here undo_friskets also takes the document's present selection flags into the record, since
    // nothing else in this path exchanges them.
    if (e->saved_friskets.next) undo_friskets(e, e->selection_saved, true);
}

// Exchanges two lists whose heads live in records: their neighbours point at the new places.
void exchange_queues(queue& a, queue& b) {
    // A head never set up has no neighbours to re-point, so nothing at all is exchanged, not even
    // the list on the other side. Callers that want the exchange must call initqueue first.
    if (!a.next || !b.next) return;
    std::swap(a, b);
    for (queue* list : {&a, &b}) {
        // After the swap an empty list's next still holds the address of its old head. With a
        // empty and b holding X, b.next is now &a, so b is made empty anew, while X's links, which
        // still name b, are turned to a.
        if (list->next == &a || list->next == &b) {
            initqueue(list);
        } else {
            list->next->previous = list;
            list->previous->next = list;
        }
    }
}

// Exchanges entire planes, sizes and positions, one entry per picture, channel or layer mask. The
// document's old size is kept at the start so that canvas_resized is called at the end only if it
// really changed.
void perform_whole_pictures(undo_stack_entry* e, canvas* doc) {
    const short width = doc->width, height = doc->height;
    for (queue* q = e->picture_swaps.next; q && q != &e->picture_swaps; q = q->next) {
        // The cast works only while the link is the first member of picture_data_swap. The same
        // holds for the undo_swap, move_note and user_mask casts further down.
        auto* s = reinterpret_cast<picture_data_swap*>(q);
        // A margin kept as 10 becomes -10 at the undo and 10 again at the redo, so the sign has to
        // change exactly once per run and before canvas_size_translate reads it.
        s->translate_h = short(-s->translate_h);
        s->translate_v = short(-s->translate_v);
        // An entry stands for one thing only, tested in this order: a resized layer mask, a
        // channel, or a picture. The first that applies is exchanged and the others are not looked
        // at.
        if (s->resized_mask) {
            if (usvc().exchange_layer_mask) usvc().exchange_layer_mask(s);
        } else if (s->channel) {
            if (picture_database* db =
                    usvc().user_mask_database ? usvc().user_mask_database(s->channel) : nullptr)
                std::swap(*db, s->color);
        } else if (picture* p = s->picture) {
            std::swap(p->height, s->height);
            std::swap(p->width, s->width);
            std::swap(p->bounds, s->bounds);
            std::swap(p->origin_h, s->origin_h);
            std::swap(p->origin_v, s->origin_v);
            std::swap(p->pd, s->color);
            std::swap(p->dd, s->depth);
            std::swap(p->digital_wet, s->digital_wet);
            std::swap(p->fd, s->wet);
            std::swap(p->wd, s->water);
            // A dynamic layer made from a picture keeps that original's colour too; a record
            // that holds none leaves the original as it is.
            auto* plugin = p->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(p) : nullptr;
            if (plugin && (plugin->plugin_flags & kPluginFromPicture) && plugin->plugin_picture &&
                s->plugin_color.valid())
                std::swap(plugin->plugin_picture->pd, s->plugin_color);
            // Resampling touches more than the basic planes: marker tiles, data offsets, paths and
            // annotations also belong to the size. Entries not marked as resized leave these as
            // they are.
            if (s->resized) {
                std::swap(p->td, s->marker);
                std::swap(p->data_left, s->data_left);
                std::swap(p->data_top, s->data_top);
                exchange_queues(p->friskets, s->friskets);
                p->annotations.swap(s->annotations_kept);
                // The document's mosaic at the other size, when the resize kept it.
                if (p->is_document && s->mosaic_tiles.next && s->mosaic_attributes.next) {
                    auto* c = static_cast<canvas*>(p);
                    // exchange_queues does nothing with a head that was never set up, so a
                    // document without mosaic lists gets empty ones first; otherwise the record's
                    // tiles would not reach it.
                    if (!c->mosaic_tiles.next) initqueue(&c->mosaic_tiles);
                    if (!c->mosaic_attributes.next) initqueue(&c->mosaic_attributes);
                    exchange_queues(c->mosaic_tiles, s->mosaic_tiles);
                    exchange_queues(c->mosaic_attributes, s->mosaic_attributes);
                    c->xd.release();  // made again at the size the tiles now have
                }
                if (!p->is_document) p->SetCacheDirty(true);
            }
            // A size change moved the contents by its left and top margins; the sign, flipped
            // above at each exchange, says which way.
            if (s->whole && (s->translate_h || s->translate_v) && usvc().canvas_size_translate)
                usvc().canvas_size_translate(doc, s->translate_h, s->translate_v);
        }
        if (s->whole && has_items(s->friskets)) exchange_queues(doc->friskets, s->friskets);
    }
    // A selection held as a mask without paths came back in the mask itself: it is traced
    // again. Rendering the paths (there are none) would have cleared it.
    if (doc == canvas::main_buffer) {
        if (doc->selection_flags[kSelMaskWithoutPaths]) {
            if (usvc().selection_restored) usvc().selection_restored(doc);
        } else if (usvc().render_friskets) {
            usvc().render_friskets(doc);
        }
    }
    // Told only now, when planes, bounds and selection already belong to the new size.
    if ((doc->width != width || doc->height != height) && usvc().canvas_resized) usvc().canvas_resized(doc);
    if (svc().update_void_dispatcher) svc().update_void_dispatcher(kResolutionCategory, true);
}

// After a resampling's exchange the document's selection rectangle is the one of its size
// now, and a layer's is its bounds.
void resampled_selection_rects(undo_stack_entry* e, canvas* doc) {
    // Runs after perform_whole_pictures, because a layer's rectangle is copied from the bounds
    // which that function has just exchanged.
    for (queue* q = e->picture_swaps.next; q && q != &e->picture_swaps; q = q->next) {
        auto* s = reinterpret_cast<picture_data_swap*>(q);
        if (!s->resized || !s->picture) continue;
        if (s->picture == doc)
            std::swap(doc->selection_rect, s->selection_rect);
        else
            s->picture->selection_rect = s->picture->bounds;
    }
}

// Settings small enough to sit in the record's plain fields. The fields are reused from kind to
// kind, so what saved_short_a or saved_width means depends on e->kind. For the layer kinds
// saved_neighbour is the layer concerned; kinds 23 and 28 use only the document.
void perform_settings(undo_stack_entry* e, canvas* doc) {
    auto* l = dynamic_cast<layer*>(e->saved_neighbour);
    switch (e->kind) {
        case 16: {
            cruiser* c = e->saved_neighbour;
            if (!c) return;
            // The two size fields hold a move here, not a size. A layer that was moved by 12 is
            // moved by -12 at the undo, the field then becomes -12, and the redo moves it by 12
            // again.
            if (usvc().translate_floater)
                usvc().translate_floater(c, short(-e->saved_width), short(-e->saved_height));
            e->saved_width = short(-e->saved_width);
            e->saved_height = short(-e->saved_height);
            std::swap(c->name, e->saved_name);
            if (!(e->saved_note == TKVStringUTF8())) std::swap(c->note, e->saved_note);
            if (l && l->is_floating) {
                const UInt8 used = l->layer_flags[kLayerOwnMaskUsed] ? 1 : 0;
                const UInt8 inverted = l->layer_flags[kLayerOwnMaskInverted] ? 1 : 0;
                l->layer_flags[kLayerOwnMaskUsed] = e->saved_mask_used;
                l->layer_flags[kLayerOwnMaskInverted] = e->saved_mask_inverted;
                e->saved_mask_used = used;
                e->saved_mask_inverted = inverted;
            }
            compute_group_rect(c);
            recompute_outer_group(doc, c);
            layers_changed();
            return;
        }
        case 17:
            if (!l) return;
            // The flag trades places with the first byte in memory of the short, which on a
            // little-endian machine is its low byte. A flag of 1 and a kept 0 become 0 and 1. The
            // line after brings the short back to plain 0 or 1.
            std::swap(l->layer_flags[kLayerOwnMaskUsed],
                      reinterpret_cast<UInt8&>(e->saved_short_a));
            e->saved_short_a = e->saved_short_a ? 1 : 0;
            std::swap(l->layer_flags[kLayerOwnMaskInverted],
                      reinterpret_cast<UInt8&>(e->saved_short_b));
            e->saved_short_b = e->saved_short_b ? 1 : 0;
            if (svc().update_void_dispatcher) svc().update_void_dispatcher(kOpacityCategory, true);
            // The layer shows through its own mask differently now.
            l->SetCacheDirty(true);
            doc->Invalidate();
            layers_changed();
            return;
        case 18:
            if (!l) return;
            {
                // Opacity is unsigned but the field is signed. The casts keep the same 16 bits, so
                // 65535 lies in the record as -1 and comes back as 65535.
                const UInt16 o = l->opacity;
                l->opacity = UInt16(e->saved_short_a);
                e->saved_short_a = SInt16(o);
            }
            layers_changed();
            return;
        case 19:
            if (!l) return;
            std::swap(l->feather, e->saved_long);
            // The mask was rendered from the paths at the feather undone: render it again.
            if (usvc().refeather_paths) usvc().refeather_paths(l);
            l->SetCacheDirty(true);
            doc->Invalidate();
            layers_changed();
            return;
        case 20:
            if (!l) return;
            // Each dispatch follows the exchange of its own setting, so whoever it reaches finds
            // the new value already in the layer.
            std::swap(l->composite_method, e->saved_short_a);
            if (svc().update_void_dispatcher) svc().update_void_dispatcher(kMethodCategory, true);
            std::swap(l->composite_depth, e->saved_short_b);
            if (svc().update_void_dispatcher) svc().update_void_dispatcher(kDepthCategory, true);
            return;
        case 23: {
            // The document holds a float and the record a double. A value coming from the document
            // goes through the record without change, as a double can hold any float exactly.
            const double r = doc->resolution;
            doc->resolution = float(e->saved_resolution);
            e->saved_resolution = r;
            if (usvc().resolution_restored) usvc().resolution_restored(doc);
            if (svc().update_void_dispatcher)
                svc().update_void_dispatcher(kResolutionCategory, true);
            return;
        }
        case 28:
            // The record keeps the colour as 32 raw bits in saved_long. undo_redo_inner calls
            // mosaic_undo for the same record afterwards, so that step already sees the exchanged
            // colour.
            std::swap(doc->paper_color, reinterpret_cast<UInt32&>(e->saved_long));
            return;
        default:
            return;
    }
}

// Each shape attribute exchange, first to last: each exchanges, so the order is the same both
// ways.
void perform_shape_attributes(undo_stack_entry* e) {
    // A list that was never set up has a null next, and the loop below ends only on returning to
    // the head.
    if (!e->swaps.next) return;
    for (queue* q = e->swaps.next; q != &e->swaps; q = q->next) {
        auto* s = reinterpret_cast<undo_swap*>(q);
        if (s->type == kSwapShapeAttributes) perform_swap(s, false);
    }
}

// Kinds 36 and 37 move a mask between layer and record, 38 and 39 undo and redo its application to
// the pixels, and kUndoLayerMaskPixels exchanges both mask and pixels and so keeps its kind.
// saved_layer names the layer throughout.
void perform_layer_mask(undo_stack_entry* e, canvas* doc) {
    cruiser* c = e->saved_layer;
    if (!c) return;
    switch (e->kind) {
        case 36:
            // Exactly one side holds the mask at a time. Clearing the layer's pointer here and the
            // record's in kind 37 keeps it from being owned twice.
            e->saved_layer_mask = c->mask;
            c->mask = nullptr;
            e->kind = 37;
            break;
        case 37:
            c->mask = e->saved_layer_mask;
            e->saved_layer_mask = nullptr;
            e->kind = 36;
            break;
        case 38:  // the mask that was applied is made again from the transparency
            if (!c->mask && usvc().layer_mask_from_transparency)
                usvc().layer_mask_from_transparency(doc, c);
            // What the record kept was applied already: a mask made now stands for it. Without
            // one the record keeps it.
            if (c->mask && c->mask != e->saved_layer_mask) {
                if (e->saved_layer_mask && usvc().destroy_layer_mask)
                    usvc().destroy_layer_mask(e->saved_layer_mask);
                e->saved_layer_mask = nullptr;
            }
            // The kind changes even when no mask could be made, as undoing and redoing must go on
            // alternating; kind 39 then finds no mask and applies nothing.
            e->kind = 39;
            break;
        case 39:
            if (c->mask) {
                if (e->saved_layer_mask && e->saved_layer_mask != c->mask &&
                    usvc().destroy_layer_mask)
                    usvc().destroy_layer_mask(e->saved_layer_mask);
                // The mask the record kept before is destroyed first unless it is this very one.
                // apply_layer_mask is given only the layer, so c->mask may be cleared only after
                // it has run; the record holds the mask from here on.
                e->saved_layer_mask = c->mask;
                if (usvc().apply_layer_mask) usvc().apply_layer_mask(c);
                c->mask = nullptr;
            }
            e->kind = 38;
            break;
        case kUndoLayerMaskPixels: {
            std::swap(c->mask, e->saved_layer_mask);
            auto* p = dynamic_cast<picture*>(c);
            // A record without its own copy exchanges no pixels, nor one without memory for
            // the rows; the mask and the redraw still change.
            if (p && p->pd.valid() && e->mask_layer_pixels.valid()) {
                // The area is counted in whole tiles of 240 pixels, and the smaller count of the
                // two databases is used, so neither is read or written beyond its tiles. With 3
                // and 2 tiles across, the rows are 480 pixels long.
                const int w =
                    std::min(p->pd->RGetXTiles(), e->mask_layer_pixels->RGetXTiles()) * 240;
                const int h =
                    std::min(p->pd->RGetYTiles(), e->mask_layer_pixels->RGetYTiles()) * 240;
                std::unique_ptr<UInt32[]> a(new (std::nothrow) UInt32[size_t(w)]);
                std::unique_ptr<UInt32[]> b(new (std::nothrow) UInt32[size_t(w)]);
                // Both rows are read before either is written, as a direct copy would lose one
                // side. A failed allocation of either buffer ends the loop before its first pass,
                // so pixels are not exchanged halfway.
                for (int y = 0; a && b && y < h; ++y) {
                    RIP_pb_get(p->pd, short(y), 0, short(w), a.get());
                    RIP_pb_get(e->mask_layer_pixels, short(y), 0, short(w), b.get());
                    RIP_pb_put(p->pd, short(y), 0, short(w), b.get());
                    RIP_pb_put(e->mask_layer_pixels, short(y), 0, short(w), a.get());
                }
            }
            Rect r = c->bounds;
            inval_picture_rect(doc, &r);
            doc->changed = true;
            break;
        }
        default:
            break;
    }
    layers_changed();
}

// The layers a record moved or removed, walked in either direction.
template <typename Visit>
void walk_moves(undo_stack_entry* e, bool forward, Visit visit) {
    // A null next means the record has no moves. The direction matters to callers: anchors noted
    // one after another have to be used in the reverse order. The next note is fetched before the
    // visit, so a visit may take its own note out.
    if (!e->layer_moves.next) return;
    queue* head = &e->layer_moves;
    for (queue* q = forward ? head->next : head->previous; q != head;) {
        queue* next = forward ? q->next : q->previous;
        visit(reinterpret_cast<move_note*>(q));
        q = next;
    }
}

// Can be called on a layer that is in no list. A layer waiting in removed_layers is linked too,
// and this takes it from there just as well.
void unlink_layer(cruiser* c) {
    if (c->link.next) remqueue(&c->link);
    c->link = {nullptr, nullptr};
}

// The layer is appended at the end of the record's list of removed layers. Its link is not null
// while it waits there, so a test of link.next alone does not tell it from a layer in the stack.
void hold_removed(undo_stack_entry* e, cruiser* c) {
    unlink_layer(c);
    insqueue(e->removed_layers.previous, &c->link);
}

void copy_own_mask_settings(canvas* doc, cruiser* c) {
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !l->is_floating) return;
    doc->mask_used = l->layer_flags[kLayerOwnMaskUsed];
    doc->mask_inverted = l->layer_flags[kLayerOwnMaskInverted];
}

// Kinds 9 and 10: layers that are in the stack, and the same layers dropped from it.
void perform_dropped_layers(undo_stack_entry* e, canvas* doc) {
    make_current(doc, nullptr);
    if (e->kind == 9) {
        walk_moves(e, false, [&](move_note* n) {
            // Going from last to first, each layer notes its neighbour while that one is still in
            // place. In A, B, C with notes for B and C, C notes B and then B notes A. Putting back
            // goes first to last, B after A and C after B, so each anchor is in the stack again
            // when needed.
            n->anchor = n->layer->link.previous;
            hold_removed(e, n->layer);
        });
        e->kind = 10;
    } else {
        walk_moves(e, true, [&](move_note* n) {
            unlink_layer(n->layer);
            if (n->anchor) insqueue(n->anchor, &n->layer->link);
            n->layer->selected = 0;
            n->anchor = nullptr;
        });
        make_current(doc, e->saved_neighbour);
        if (e->saved_neighbour) copy_own_mask_settings(doc, e->saved_neighbour);
        e->kind = 9;
    }
    layers_changed();
}

// Kinds 11 to 15: layers that took each other's place, groups made and taken apart.
void perform_regrouping(undo_stack_entry* e, canvas* doc) {
    switch (e->kind) {
        case 11:
            // Each note is its own inverse, so the kind stays 11. The incoming layer is inserted
            // while the outgoing one still marks the place, and the two then change roles in the
            // note. A note whose outgoing layer is in no list is passed over.
            walk_moves(e, true, [&](move_note* n) {
                cruiser* b = n->anchor ? cruiser::FromLink(n->anchor) : nullptr;
                if (!b || !b->link.next) return;
                unlink_layer(n->layer);
                insqueue(b->link.previous, &n->layer->link);
                hold_removed(e, b);
                if (doc->floating_picture == b) make_current(doc, n->layer);
                n->anchor = &n->layer->link;
                n->layer = b;
            });
            if (e->target_layer) {
                compute_group_rect(e->target_layer);
                make_current(doc, e->target_layer);
                copy_own_mask_settings(doc, e->target_layer);
            }
            break;
        case 12:  // members back into the group, and the group back into the stack
            make_current(doc, nullptr);
            // Must run opposite to the walk in kind 13. Say B and C left the group first to last
            // and both noted the group's head as anchor: putting C back and then B gives B, C,
            // while the other order would give C, B.
            walk_moves(e, false, [&](move_note* n) {
                queue* before = n->layer->link.previous;
                unlink_layer(n->layer);
                insqueue(n->anchor, &n->layer->link);
                n->layer->selected = 0;
                n->anchor = before;
            });
            // The group goes back only after its members are inside, just after the neighbour that
            // kind 13 noted.
            if (e->saved_layer && e->saved_neighbour) {
                unlink_layer(e->saved_layer);
                insqueue(cruiser::LinkOf(e->saved_neighbour), &e->saved_layer->link);
                compute_group_rect(e->saved_layer);
            }
            e->kind = 13;
            break;
        case 13:  // the group out of the stack, its members back where they were
            make_current(doc, nullptr);
            // The group leaves first, so the neighbour noted is the one it had before any member
            // returned to the stack. Kind 12 puts it back last for the same reason.
            if (e->saved_layer && e->saved_layer->link.next) {
                e->saved_neighbour = cruiser::FromLink(e->saved_layer->link.previous);
                unlink_layer(e->saved_layer);
            }
            walk_moves(e, true, [&](move_note* n) {
                queue* before = n->layer->link.previous;
                unlink_layer(n->layer);
                insqueue(n->anchor, &n->layer->link);
                n->layer->selected = 1;
                n->anchor = before;
            });
            e->kind = 12;
            break;
        case 14:
        case 15: {
            // Kind 14 puts the layer of the note's anchor in its group's place, and kind 15 does
            // the reverse. The note itself does not change; only the kind says which of the two is
            // in the stack.
            const bool unwrap = e->kind == 14;
            walk_moves(e, true, [&](move_note* n) {
                cruiser* group = n->layer;
                cruiser* a = n->anchor ? cruiser::FromLink(n->anchor) : nullptr;
                auto* g = as_group(group);
                if (!a || !g) return;
                cruiser* place = unwrap ? group : a;
                cruiser* leaving = unwrap ? group : a;
                cruiser* coming = unwrap ? a : group;
                if (!place->link.next) return;
                // Read before anything is unlinked, as it is the only trace of the position once
                // the leaving layer is out.
                queue* before = place->link.previous;
                unlink_layer(coming);
                unlink_layer(leaving);
                insqueue(before, &coming->link);
                if (unwrap)
                    insqueue(e->removed_layers.previous, &group->link);
                else
                    g->AppendChild(a);
            });
            // The record and the document trade their current layer. target_layer can hold only a
            // picture, so a current layer of another sort is kept as null.
            cruiser* previous = doc->floating_picture;
            make_current(doc, e->target_layer);
            e->target_layer = dynamic_cast<picture*>(previous);
            e->kind = unwrap ? 15 : 14;
            break;
        }
        default:
            break;
    }
    layers_changed();
}

// mask_anchor has two meanings. For kind 33 it is the channel itself, still in its list; for kind
// 34 it is the entry the channel stood behind, and removed_user_mask holds the channel meanwhile.
void perform_channel(undo_stack_entry* e, canvas*) {
    if (e->kind == 33) {
        auto* m = static_cast<queue*>(e->mask_anchor);
        if (!m || !m->next) return;
        e->mask_anchor = m->previous;
        remqueue(m);
        m->next = m->previous = nullptr;
        e->removed_user_mask = reinterpret_cast<user_mask*>(m);
        e->kind = 34;
    } else {
        auto* m = reinterpret_cast<queue*>(e->removed_user_mask);
        if (!m || !e->mask_anchor) return;
        insqueue(static_cast<queue*>(e->mask_anchor), m);
        e->mask_anchor = m;
        e->removed_user_mask = nullptr;
        e->kind = 33;
    }
    layers_changed();
}

// Redraw and book-keeping after one record.
void after_record(undo_stack_entry* e) {
    canvas* doc = e->target_picture;
    picture* l = e->target_layer;
    if (!doc) return;
    cruiser* current = doc->floating_picture;
    auto* plugin =
        current && current->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(current) : nullptr;
    // The current dynamic layer's original changed: the layer computes its pixels from it again
    // (for the rest of the command's records too).
    if (l != doc && l != current && plugin && l == plugin->plugin_picture) do_pf_rerender = true;
    if (do_pf_rerender && plugin) {
        if (!empty(undo_redraw)) {
            // The plugin is given the area in its own coordinates, on a copy, since inval_back
            // still needs undo_redraw in the document's. An area from 100 to 150 across with an
            // origin_h of 30 becomes 70 to 120.
            Rect r = undo_redraw;
            offset(r, short(-plugin->origin_h), short(-plugin->origin_v));
            if (usvc().plugin_render) usvc().plugin_render(plugin, &r);
            if (svc().inval_back) svc().inval_back(doc, plugin, &undo_redraw, true, true);
        }
    } else if (l == doc) {
        // An empty area on the document itself needs no redraw, while a layer, or a record without
        // a target, goes through inval_back whatever the area is.
        if (!empty(undo_redraw)) doc->Invalidate(undo_redraw);
    } else if (svc().inval_back) {
        svc().inval_back(doc, l, &undo_redraw, true, true);
    }
    if (l && l != doc) {
        if (auto* ly = dynamic_cast<layer*>(l)) recompute_mask_bounds(ly, false);
    }
    doc->changed = true;
    if (usvc().inval_marquee_bits) usvc().inval_marquee_bits();
    if (usvc().menu_update) usvc().menu_update();
}

// Also runs for discarded records, which skip after_record, because the document has changed under
// the clone source either way.
void after_each(canvas* doc) {
    if (doc->edit_area) {
        doc->clone_source_invalid = 1;
        if (svc().update_void_dispatcher) svc().update_void_dispatcher(kCloneSourceCategory, true);
    }
}

void finish(canvas*) {
    update_undo_redo_state();
    // The grid palettes follow whatever the records gave back.
    if (canvas::grid_controls_changed) canvas::grid_controls_changed();
    if (usvc().update_cut_copy_paste_state) usvc().update_cut_copy_paste_state();
}

// Searches depth first, from the last child to the first. Only the level directly under the
// document sets outermost on the way back: for a target inside G2 inside G1 it is found at depth
// 3, depth 2 passes it on, and depth 1 reports G1.
void floater_traverse(cruiser_group* group, short depth, cruiser_group* target, bool& found,
                      cruiser_group*& outermost) {
    for (queue* q = group->children.previous; q != &group->children; q = q->previous) {
        cruiser* c = cruiser::FromLink(q);
        if (c == target) {
            found = true;
            return;
        }
        cruiser_group* g = as_group(c);
        if (g && (c->kind == kCruiserGroup || (c->kind == kCruiserPicture && g->HasChildren()))) {
            floater_traverse(g, short(depth + 1), target, found, outermost);
            if (found) {
                if (depth == 1) outermost = g;
                return;
            }
        }
    }
}

}  // namespace

// Null when either argument is null, when the target is not in the document, and when it lies
// directly in the document, where no group encloses it.
cruiser_group* undo_outermost_enclosing_group(cruiser_group* doc, cruiser_group* l) {
    if (!doc || !l) return nullptr;
    bool found = false;
    cruiser_group* outermost = nullptr;
    floater_traverse(doc, 1, l, found, outermost);
    return outermost;
}

// Exchanges the target's selection paths with the record's and brings the mask and flags in line.
// trace says the mask bytes are already right and only need tracing; take_flags stores the
// document's present flags in the record, otherwise the caller sees to them.
void undo_friskets(undo_stack_entry* e, bool trace, bool take_flags) {
    picture* p = e->target_layer;
    canvas* doc = e->target_picture;
    if (!p || !doc) return;
    // Read before take_flags overwrites the same two fields; the values are needed again at the
    // end.
    const SInt16 state = e->saved_short_b, shown = e->saved_short_c;
    if (take_flags) {
        e->saved_short_b = doc->selection_state;
        e->saved_short_c = doc->selection_flags[kSelSelectionActive];
    }
    if (!e->saved_friskets.next) initqueue(&e->saved_friskets);
    if (!p->friskets.next) initqueue(&p->friskets);
    // Exchanging two list heads: every neighbour is re-pointed at its new head.
    queue mine = e->saved_friskets, theirs = p->friskets;
    auto adopt = [](queue& head, queue from, queue* old_head) {
        if (from.next == old_head) {
            initqueue(&head);
            return;
        }
        head = from;
        head.next->previous = &head;
        head.previous->next = &head;
    };
    adopt(p->friskets, mine, &e->saved_friskets);
    adopt(e->saved_friskets, theirs, &p->friskets);
    if (!has_items(p->friskets)) {
        // The mask held only the paths' rendering: it goes with them, or an effect would still
        // find the selection the flag says is gone. A record that traces instead brought its
        // own mask bytes back.
        if (!trace && usvc().render_friskets) {
            usvc().render_friskets(doc);
            p->selection_flags[kSelMaskWithoutPaths] = 0;
            if (usvc().selection_restored) usvc().selection_restored(doc);
        }
        // Without paths the selection goes off here whatever the record kept. perform_pixels sets
        // the flags itself afterwards for a selection held only in the mask.
        doc->selection_flags[kSelSelectionActive] = 0;
        doc->selection_state = 0;
        follow_selection_with_mode(doc);
        return;
    }
    if (trace || (e->is_layer_record && !e->in_place)) {
        // The mask came back with the pixels (a feather or painting of it included): it is
        // traced as it is, where rendering the paths again would overwrite it.
        if (usvc().retrace_selection) usvc().retrace_selection(p, doc);
        p->selection_flags[kSelMarqueeTraced] = 1;
    } else if (usvc().render_picture_paths) {
        usvc().render_picture_paths(p);  // the picture's own paths, a layer's as well
    }
    p->selection_flags[kSelMaskWithoutPaths] = 0;
    refresh_path_list();
    doc->selection_flags[kSelSelectionActive] = shown ? 1 : 0;
    doc->selection_state = UInt8(state);
    follow_selection_with_mode(doc);
}

// Performs one record in whichever direction its state calls for and touches neither queue; the
// caller moves or disposes of it. Because the kind may change here, the test of e->kind after
// perform_pixels has to be an if and else chain: two separate tests would undo and redo kind 6 at
// once.
void undo_redo_inner(undo_stack_entry* e) {
    canvas* doc = e->target_picture;
    if (!doc) return;
    if (svc().set_cursor) svc().set_cursor(4);
    // Any step may change any object of the document, so no thumbnail of it stays.
    if (svc().empty_thumbnails) svc().empty_thumbnails(doc);
    switch (e->kind) {
        case 1:
        case 6:
        case 7:
        case 9:
        case 10:
        case 27:
            perform_pixels(e, doc);
            if (e->kind == 6) {
                // The layer goes first and the selection it was lifted from follows, using the
                // mask that perform_pixels has already brought back.
                layer_added_undo(e, doc);
                restore_cut_selection(doc);
                e->kind = 7;
            } else if (e->kind == 7) {
                layer_removed_undo(e, doc);
                e->kind = 6;
            } else if (e->kind == 9 || e->kind == 10) {
                perform_dropped_layers(e, doc);
            }
            break;
        case 2:
            // No pixels were saved for this kind, so the mask is rendered again from the paths,
            // and the flags are exchanged inside the call.
            undo_friskets(e, false, true);
            exchange_selection_rect(e, doc);
            refresh_path_list();
            break;
        case 3:
            layer_added_undo(e, doc);
            e->kind = 4;
            break;
        case 4:
            layer_removed_undo(e, doc);
            e->kind = 3;
            break;
        case 5: {
            cruiser* l = e->saved_layer;
            if (!l || !l->link.next || !e->saved_neighbour) break;
            // The present neighbour is noted before the layer moves and replaces the one in the
            // record, so the kind stays 5. With A, B, L and A kept, the undo gives A, L, B and
            // keeps B for the redo.
            cruiser* before = cruiser::FromLink(l->link.previous);
            remqueue(&l->link);
            insqueue(cruiser::LinkOf(e->saved_neighbour), &l->link);
            e->saved_neighbour = before;
            recompute_outer_group(doc, l);
            layers_changed();
            break;
        }
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            perform_regrouping(e, doc);
            break;
        case 8: {
            cruiser* old = e->saved_neighbour;
            cruiser* replacement = e->saved_layer;
            if (!old || !replacement || !old->link.next) break;
            // Taken before the old layer is unlinked, since this is where its replacement goes.
            // Exchanging the two pointers afterwards lets the same code put the old one back.
            queue* before = old->link.previous;
            remqueue(&old->link);
            old->link = {nullptr, nullptr};
            insqueue(before, &replacement->link);
            recompute_outer_group(doc, replacement);
            if (doc->floating_picture == old) make_current(doc, replacement);
            std::swap(e->saved_layer, e->saved_neighbour);
            layers_changed();
            break;
        }
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 23:
        case 28:
            perform_settings(e, doc);
            if (e->kind == 28 && usvc().mosaic_undo) usvc().mosaic_undo(e, doc);
            break;
        case 24:
        case 25:
        case 26:
            if (usvc().mosaic_undo) usvc().mosaic_undo(e, doc);
            break;
        case 22: {  // a resize: the planes, the shapes' outlines and the resolution
            perform_whole_pictures(e, doc);
            resampled_selection_rects(e, doc);
            perform_swaps(e, false);
            // A group's bounds follow its members at the size they now have.
            for (queue* q = doc->children.next; q && q != &doc->children; q = q->next)
                compute_group_rect(cruiser::FromLink(q));
            const double r = doc->resolution;
            doc->resolution = float(e->saved_resolution);
            e->saved_resolution = r;
            if (usvc().resolution_restored) usvc().resolution_restored(doc);
            doc->Invalidate();
            layers_changed();
            break;
        }
        case 21:
        case 41:
        case 42:
            perform_whole_pictures(e, doc);
            // The planes are exchanged before the object swaps, and the kind is kept so that the
            // redo comes through here again.
            if (has_items(e->swaps)) perform_operations(e, doc, false);
            if (e->grids_saved) {
                std::swap(doc->golden_grid, e->saved_golden);
                std::swap(doc->layout_grid, e->saved_layout);
            }
            break;
        case 30:
        case 31:
            perform_operations(e, doc, true);
            break;
        case 33:
        case 34:
            perform_channel(e, doc);
            break;
        case 35:
            if (usvc().swap_mask_attributes) usvc().swap_mask_attributes(e);
            layers_changed();
            break;
        case 32:  // a shape's fill, stroke and name, exchanged with what the record keeps
            perform_shape_attributes(e);
            layers_changed();
            break;
        case 36:
        case 37:
        case 38:
        case 39:
        case kUndoLayerMaskPixels:
            perform_layer_mask(e, doc);
            break;
        default:
            break;  // 29 and the kinds whose subsystems are not there do nothing
    }
}

// Undoes the newest record and, if its group is not 0, the ones behind it with the same group.
// With groups 5, 5, 0 from the newest on, one call undoes two records; a record of group 0 goes
// alone.
void undo(bool discard) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (usvc().accept_state_change && !usvc().accept_state_change()) return;
    if (usvc().reset_underpainting) usvc().reset_underpainting();
    // Comes before the newest record is looked up, so that the lookup sees the queue as this call
    // leaves it.
    done_with_undo();
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    if (!e) return;
    const SInt16 group = e->group;
    do_pf_rerender = false;
    while (e) {
        if (usvc().text_undo_hook) usvc().text_undo_hook(e, false);
        undo_redraw = {0, 0, doc->height, doc->width};
        undo_redo_inner(e);
        remqueue(&e->link);
        // A discarded record is destroyed, cannot be redone and is not written to a script. The
        // others go to the front of the redo queue, so a group undone from newest to oldest is
        // redone from oldest to newest.
        if (discard) {
            dispose_undo_stack_entry(e);
        } else {
            after_record(e);
            rec_undo();
            insqueue(&doc->redo_queue, &e->link);
            if (usvc().undo_paste_enables) usvc().undo_paste_enables();
        }
        after_each(doc);
        e = newest_entry(&doc->undo_queue);
        if (!e || group == 0 || e->group != group) break;
    }
    finish(doc);
}

// Unlike undo, the record goes back into the undo queue before it is performed, and state changes
// are asked about only once there is something to redo. Groups run together by the same rule.
void redo() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    undo_stack_entry* e = newest_entry(&doc->redo_queue);
    if (!e) return;
    if (usvc().accept_state_change && !usvc().accept_state_change()) return;
    const SInt16 group = e->group;
    do_pf_rerender = false;
    while (e) {
        remqueue(&e->link);
        insqueue(&doc->undo_queue, &e->link);
        if (usvc().text_undo_hook) usvc().text_undo_hook(e, true);
        undo_redraw = {0, 0, doc->height, doc->width};
        undo_redo_inner(e);
        after_record(e);
        if (usvc().undo_paste_enables) usvc().undo_paste_enables();
        rec_redo();
        after_each(doc);
        e = newest_entry(&doc->redo_queue);
        if (!e || group == 0 || e->group != group) break;
    }
    finish(doc);
}

// marker is either the document, which undoes every record, or a record in the queue, which itself
// stays: with R4, R3, R2, R1 and R2 as marker, R4 and R3 are undone. Groups play no part. The
// answer is whether anything was undone.
bool revert_to_undo_checkpoint(void* marker) {
    canvas* doc = canvas::main_buffer;
    if (!marker || !doc) return false;
    bool undone = false;
    auto undo_newest = [&]() {
        undo_stack_entry* e = newest_entry(&doc->undo_queue);
        undo_redo_inner(e);
        remqueue(&e->link);
        dispose_undo_stack_entry(e);
        undone = true;
    };
    if (marker == doc) {
        while (newest_entry(&doc->undo_queue)) undo_newest();
    } else {
        bool found = false;
        // The marker is only compared as an address and never followed. One that is no longer in
        // the queue undoes nothing; without this check the loop below would run past the last
        // record.
        for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next)
            if (q == marker) found = true;
        if (found)
            while (newest_entry(&doc->undo_queue) != marker) undo_newest();
    }
    // after_record is not called for these records, so the whole document is redrawn once at the
    // end.
    if (undone) {
        if (svc().inval_back) svc().inval_back(doc, nullptr, nullptr, true, false);
        doc->Invalidate();
    }
    return undone;
}

void rec_undo() { rec_token(kUndoToken); }
void rec_redo() { rec_token(kRedoToken); }

namespace {
// Serves both commands in each of the script modes. It answers false only when assure_eol fails on
// the text; playing with nothing to undo or redo still answers true.
bool proc_undo_redo(bool is_undo, short mode, session_channel* channel, char** text) {
    const short token = is_undo ? kUndoToken : kRedoToken;
    switch (mode) {
        case kScriptRegister:
            register_keyword(is_undo ? "undo" : "redo", is_undo ? proc_undo : proc_redo);
            register_token(token, is_undo ? proc_undo : proc_redo, is_undo ? 66 : 2);
            return true;
        case kScriptTextToToken:
            if (!assure_eol(text)) return false;
            rec_token_direct(channel, token);
            return true;
        case kScriptTokenToText:
            script_output(is_undo ? "undo\n" : "redo\n");
            return true;
        case kScriptPlay:
            if (is_undo)
                undo(false);
            else if (canvas::main_buffer && newest_entry(&canvas::main_buffer->redo_queue))
                redo();
            return true;
        default:
            return true;
    }
}
}  // namespace

bool proc_undo(short mode, session_channel* channel, token_header*, char** text, bool) {
    return proc_undo_redo(true, mode, channel, text);
}

bool proc_redo(short mode, session_channel* channel, token_header*, char** text, bool) {
    return proc_undo_redo(false, mode, channel, text);
}
