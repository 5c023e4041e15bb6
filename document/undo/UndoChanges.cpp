/*
 * Records single changes to layers, text, shapes, plugins and document state as swaps, and plays
 * them back. The add functions hang a swap on the newest undo entry, so an entry must be open
 * first, together with the copy or list position that undoing needs. perform_swaps runs an entry's
 * swaps backwards for undo and forwards for redo. Where a swap holds an old state, that state is
 * exchanged with the live one, so a single record serves both directions. Copies held by a swap
 * are freed with it by dispose_undo_swap.
 */
#include "document/undo/UndoChanges.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoServices.h"
#include "platform/core/MacMemory.h"

namespace {

undo_stack_entry* newest_of(canvas* doc) {
    return doc && doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
}

// Adds a swap at the tail of the newest entry, which keeps the swaps in the order of recording. On
// 0 nothing was queued and out is untouched, so the caller still owns whatever it meant to hand
// over.
short append_swap(canvas* doc, short type, cruiser* layer, undo_swap** out) {
    // A null doc stands for the main buffer's document.
    undo_stack_entry* e = newest_of(doc ? doc : canvas::main_buffer);
    if (!e || !e->swaps.next || !layer) return 0;
    auto* s = new (std::nothrow) undo_swap;
    if (!s) return 0;
    s->type = type;
    s->layer = layer;
    insqueue(e->swaps.previous, &s->link);
    *out = s;
    return 1;
}

void translate(cruiser* layer, short dh, short dv) {
    // An installed service does the whole move; the lines below it run only without one, and shift
    // the origin and the bounds together.
    if (undo_services().translate_floater) {
        undo_services().translate_floater(layer, dh, dv);
        return;
    }
    layer->origin_h = short(layer->origin_h + dh);
    layer->origin_v = short(layer->origin_v + dv);
    Rect& b = layer->bounds;
    b = {short(b.top + dv), short(b.left + dh), short(b.bottom + dv), short(b.right + dh)};
}

// Takes from the front and adds at the back, so the members keep their order.
void move_members(queue* from, queue* to) {
    while (!emptyqueue(from)) {
        queue* q = from->next;
        remqueue(q);
        insqueue(to->previous, q);
    }
}

// Running this twice gives back both shapes as they were, which is what lets undo and redo share
// it. Flags outside the mask stay with their own shape.
void exchange_shape_data(shape* a, shape* b) {
    std::swap(a->points, b->points);
    std::swap(a->count, b->count);
    constexpr UInt32 kOutlineFlags = kShapeOpen;
    const UInt32 fa = a->flags & kOutlineFlags, fb = b->flags & kOutlineFlags;
    a->flags = (a->flags & ~kOutlineFlags) | fb;
    b->flags = (b->flags & ~kOutlineFlags) | fa;
    // The members go round through a third queue, because their links point at the address of the
    // queue head they hang on; swapping the two heads by value would leave those links pointing at
    // the wrong shape.
    queue held;
    initqueue(&held);
    move_members(&a->members, &held);
    move_members(&b->members, &a->members);
    move_members(&held, &b->members);
    std::swap(a->fixed_bounds, b->fixed_bounds);
    std::swap(a->bounds, b->bounds);
    std::swap(a->origin_h, b->origin_h);
    std::swap(a->origin_v, b->origin_v);
}

// The counterpart of exchange_shape_data for the look of a shape: points, members and bounds stay
// where they are, and the flags outside the mask are kept on each side.
void exchange_shape_attributes(shape* a, shape* b) {
    constexpr UInt32 kAttributeFlags = kShapeFilled | kShapeStroked | kShapeEvenOdd | 0xFFF00000u;
    const UInt32 fa = a->flags & kAttributeFlags, fb = b->flags & kAttributeFlags;
    a->flags = (a->flags & ~kAttributeFlags) | fb;
    b->flags = (b->flags & ~kAttributeFlags) | fa;
    std::swap(a->fill_color, b->fill_color);
    std::swap(a->stroke_color, b->stroke_color);
    std::swap(a->stroke_width, b->stroke_width);
    std::swap(a->miter_limit, b->miter_limit);
    std::swap(a->join_cap, b->join_cap);
    std::swap(a->flatness, b->flatness);
    std::swap(a->fill_opacity, b->fill_opacity);
    std::swap(a->stroke_opacity, b->stroke_opacity);
    std::swap(a->name, b->name);
}

// A holder of a shape's state: a copy of its outline, or of its attributes.
shape* shape_state_of(shape* s, bool data) {
    auto* h = new (std::nothrow) shape;
    if (!h) return nullptr;
    if (!data) {
        h->AssignAttributes(*s);
        return h;
    }
    if (s->points) {
        const Size size = GetHandleSize(s->points);
        h->points = NewHandle(size);
        if (!h->points) {
            delete h;
            return nullptr;
        }
        std::copy(*s->points, *s->points + size, *h->points);
    }
    // A shape without points gets a count of 0, so the count never promises data that the holder
    // lacks.
    h->count = h->points ? s->count : 0;
    h->flags = s->flags;
    h->fixed_bounds = s->fixed_bounds;
    h->bounds = s->bounds;
    h->origin_h = s->origin_h;
    h->origin_v = s->origin_v;
    for (queue* q = s->members.next; q != &s->members; q = q->next) {
        shape* m = static_cast<shape*>(cruiser::FromLink(q));
        // Members are copied by recursion, so a shape nested at any depth is held as well; one
        // failed copy gives up the whole holder.
        shape* c = shape_state_of(m, true);
        if (!c) {
            h->Dispose();
            return nullptr;
        }
        // A member is kept whole: its outline and its attributes.
        c->AssignAttributes(*m);
        insqueue(h->members.previous, &c->link);
    }
    return h;
}

}  // namespace

// Carries out one swap and leaves it ready for the opposite direction. Just the translation, text
// edit and plugin state cases look at redo; the others either exchange contents, recompute, or
// flip their own type.
void perform_swap(undo_swap* s, bool redo) {
    cruiser* l = s->layer;
    switch (s->type) {
        case kSwapInserted:
            // The neighbour must be read before the layer leaves the list, since it marks the
            // place to return to. The flipped type also tells dispose_undo_swap that the record
            // now holds the layer.
            s->anchor = l->link.previous;
            remqueue(&l->link);
            s->type = kSwapDeleted;
            break;
        case kSwapDeleted:
            // The anchor has to be in the list again by now, which holds because the swaps of an
            // entry are played in strict order.
            insqueue(s->anchor, &l->link);
            s->anchor = nullptr;
            s->type = kSwapInserted;
            break;
        case kSwapMoved: {
            // Say C was moved in A B C to give A C B, with B as the recorded anchor. Undo notes A,
            // puts C behind B and keeps A as the new anchor, so redo puts C behind A again.
            queue* before = l->link.previous;
            remqueue(&l->link);
            insqueue(s->anchor, &l->link);
            s->anchor = before;
            break;
        }
        case kSwapTranslated:
            // With a recorded dh of 5, undo moves the layer by -5 and redo by 5; the record itself
            // does not change.
            translate(l, short(redo ? s->dh : -s->dh), short(redo ? s->dv : -s->dv));
            break;
        case kSwapReferenceTransform:
            if (l->kind == kCruiserPicture || l->kind == kCruiserWatercolor ||
                l->kind == kCruiserLiquidInk || l->kind == kCruiserPlugin) {
                auto* ly = dynamic_cast<layer*>(l);
                if (!ly) break;
                std::swap_ranges(s->ref_transform, s->ref_transform + 12, ly->ref_transform.v);
                // The drawing byte is reduced to 0 or 1 before it goes into the record, as
                // add_ref_trans_swap does.
                const UInt8 drawing = ly->ref_extra_bytes[0] ? 1 : 0;
                ly->ref_extra_bytes[0] = s->ref_drawing;
                s->ref_drawing = drawing;
                std::swap_ranges(s->ref_extra, s->ref_extra + 2, ly->ref_extra_words);
                // Called last, so the listener finds the transform, the drawing byte and the extra
                // words all in place.
                if (undo_services().reference_changed) undo_services().reference_changed(ly);
            }
            break;
        case kSwapGroupBounds:
            // No rectangle is stored: the bounds are computed from the group as it stands at this
            // point. Undo gets here after the swaps recorded later, redo after those recorded
            // earlier.
            compute_group_rect(l);
            break;
        case kSwapShapeData:
            if (s->shape_state && l->kind == kCruiserShape)
                exchange_shape_data(static_cast<shape*>(l), s->shape_state);
            l->SetCacheDirty(true);
            break;
        case kSwapShapeAttributes:
            if (s->shape_state && l->kind == kCruiserShape)
                exchange_shape_attributes(static_cast<shape*>(l), s->shape_state);
            l->SetCacheDirty(true);
            break;
        case kSwapTextInserted:
        case kSwapTextDeleted:
            // An insertion is taken out by undo and put back by redo; a deletion the other way.
            if (s->text && undo_services().text_edit)
                undo_services().text_edit(l, (s->type == kSwapTextInserted) == redo, s->text_start,
                                          s->text);
            break;
        case kSwapTextParameters:
        case kSwapTextCurveParameters:
            if (s->text_state && undo_services().swap_text_state)
                undo_services().swap_text_state(l, s->type, s->text_state);
            break;
        case kSwapPluginState: {
            auto* plugin = l->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(l) : nullptr;
            if (!plugin) break;
            // Without this flag the handle stays in the record and is merely passed to the plugin
            // service below.
            if (s->exchanges_pack) std::swap(plugin->plugin_data, s->plugin_data);
            if (undo_services().plugin_undo)
                undo_services().plugin_undo(plugin, s->plugin_data, s->plugin_rect, s->plugin_flag, redo);
            break;
        }
        case kSwapPluginPixels:
            if (s->picture && s->has_color) {
                // The two planes change places as databases, without copying a pixel.
                picture_database kept = s->picture->pd;
                s->picture->pd = s->color;
                s->color = kept;
                l->SetCacheDirty(true);
            }
            break;
        case kSwapDocumentState:
            // The document itself was recorded as the layer, so it is cast back here.
            if (auto* doc = dynamic_cast<canvas*>(l); doc && s->doc_state && s->state_ops)
                s->state_ops->exchange(doc, s->doc_state);
            break;
        default:
            break;
    }
}

namespace {

// The text is copied before the swap is queued, so a failed allocation cannot leave a record
// without its text. The copy includes the terminator.
short add_text_swap(short type, cruiser* layer, short start, short end, const char* text) {
    if (!text) return 0;
    const size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (!copy) return 0;
    std::memcpy(copy, text, n);
    undo_swap* s = nullptr;
    if (!append_swap(nullptr, type, layer, &s)) {
        delete[] copy;
        return 0;
    }
    s->text_start = start;
    s->text_end = end;
    s->text = copy;
    return 1;
}

}  // namespace

// An insertion stores -1 as its end; playback uses the start and the text alone.
short add_undo_text_insert(cruiser* layer, short position, const char* text) {
    return add_text_swap(kSwapTextInserted, layer, position, -1, text);
}

short add_undo_text_delete(cruiser* layer, short start, short end, const char* text) {
    return add_text_swap(kSwapTextDeleted, layer, start, end, text);
}

namespace {

// The state is saved first and handed back to the service if no swap can be queued. Both save and
// free are given the swap type, which tells parameters from curve parameters.
short add_text_state(short type, cruiser* layer) {
    if (!layer || !undo_services().save_text_state) return 0;
    void* state = undo_services().save_text_state(layer, type);
    if (!state) return 0;
    undo_swap* s = nullptr;
    if (!append_swap(nullptr, type, layer, &s)) {
        if (undo_services().free_text_state) undo_services().free_text_state(type, state);
        return 0;
    }
    s->text_state = state;
    return 1;
}

}  // namespace

// Takes over data whatever the outcome: it is disposed here on failure, and with the swap on
// success.
short add_undo_plugin_floater(cruiser_plugin* layer, Handle data, const Rect& rect, UInt8 flag,
                              bool exchanges_pack) {
    undo_swap* s = nullptr;
    if (!layer || !append_swap(layer->plugin_canvas, kSwapPluginState, layer, &s)) {
        if (data) DisposeHandle(data);
        return 0;
    }
    s->plugin_data = data;
    s->plugin_rect = rect;
    s->plugin_flag = flag;
    s->exchanges_pack = exchanges_pack ? 1 : 0;
    return 1;
}

// Keeps a full copy of the picture's colour pixels, so it must be called before they are changed.
// The copy goes row by row through a buffer, and is disposed again if the buffer or the swap
// cannot be had.
short add_undo_plugin_floater_picture(cruiser_plugin* layer, picture* pic) {
    if (!layer || !pic || !pic->pd.valid()) return 0;
    picture_database copy;
    picture_database::new_database(copy, pic, pic->width, pic->height, pic->pd);
    if (!copy.valid()) return 0;
    std::vector<UInt32> row;
    try {
        // At least one element is asked for, so the row pointer is valid even for a width of 0.
        row.resize(size_t(std::max<short>(pic->width, 1)));
    } catch (const std::bad_alloc&) {
        copy.dispose();
        return 0;
    }
    for (short y = 0; y < pic->height; ++y) {
        RIP_pb_get(pic->pd, y, 0, pic->width, row.data());
        RIP_pb_put(copy, y, 0, pic->width, row.data());
    }
    undo_swap* s = nullptr;
    if (!append_swap(layer->plugin_canvas, kSwapPluginPixels, layer, &s)) {
        copy.dispose();
        return 0;
    }
    s->picture = pic;
    s->color = copy;
    s->has_color = 1;
    return 1;
}

short add_undo_text_parameters(cruiser* layer) { return add_text_state(kSwapTextParameters, layer); }

short add_undo_text_curve_parameters(cruiser* layer) {
    return add_text_state(kSwapTextCurveParameters, layer);
}

// Records an insertion without touching the list: linking the layer in is left to the caller,
// unlike add_undo_delete, which does its own unlinking.
short add_undo_insert(cruiser* layer, picture* picture, canvas* doc) {
    undo_swap* s = nullptr;
    if (!append_swap(doc, kSwapInserted, layer, &s)) return 0;
    s->picture = picture;
    return 1;
}

// Takes the layer out of its list and gives it to the record. A layer in no list is refused, and
// on 0 the layer stays linked and remains the caller's.
short add_undo_delete(cruiser* layer, picture* picture) {
    undo_swap* s = nullptr;
    if (!layer || !layer->link.next || !append_swap(nullptr, kSwapDeleted, layer, &s)) return 0;
    s->picture = picture;
    s->anchor = layer->link.previous;
    remqueue(&layer->link);
    return 1;
}

// Puts the replacement directly before old and records the insertion first. Old's anchor is then
// the replacement, so undo puts old back behind it before taking the replacement out, and redo
// finds both anchors in the list. The result tells whether old was the floating picture.
bool replace_layer_for_undo(canvas* doc, cruiser* old, cruiser* replacement) {
    insqueue(old->link.previous, &replacement->link);
    add_undo_insert(replacement, doc, doc);
    const bool was_current = doc->floating_picture == old;
    if (!add_undo_delete(old, nullptr)) {
        // Without a record nothing would hold old, so it is freed here, and the document must stop
        // pointing at it first. When the record is made, floating_picture still points at old and
        // the caller has to act on the result.
        if (was_current) set_floating_picture(doc, replacement);
        remqueue(&old->link);
        old->link = {nullptr, nullptr};
        dispose_cruiser(old);
    }
    return was_current;
}

// Notes the layer's present neighbour, so it must be called before the layer is moved in the list.
short add_undo_move(cruiser* layer) {
    undo_swap* s = nullptr;
    if (!layer || !layer->link.next || !append_swap(nullptr, kSwapMoved, layer, &s)) return 0;
    s->anchor = layer->link.previous;
    return 1;
}

// Stores the offset alone; moving the layer is up to the caller.
short add_undo_trans(cruiser* layer, short dh, short dv) {
    undo_swap* s = nullptr;
    if (!append_swap(nullptr, kSwapTranslated, layer, &s)) return 0;
    s->dh = dh;
    s->dv = dv;
    return 1;
}

// Copies the values as they are now, so it must be called before the transform is changed; a later
// call would make undo exchange the new values with themselves.
short add_ref_trans_swap(cruiser* c) {
    auto* ly = dynamic_cast<layer*>(c);
    undo_swap* s = nullptr;
    if (!ly || !append_swap(nullptr, kSwapReferenceTransform, c, &s)) return 0;
    std::copy(ly->ref_transform.v, ly->ref_transform.v + 12, s->ref_transform);
    s->ref_drawing = ly->ref_extra_bytes[0] ? 1 : 0;
    std::copy(ly->ref_extra_words, ly->ref_extra_words + 2, s->ref_extra);
    return 1;
}

short add_undo_group_bounds(cruiser_group* group) {
    undo_swap* s = nullptr;
    // Type and layer are all that playback needs, so the new swap is not filled in further.
    return append_swap(nullptr, kSwapGroupBounds, group, &s);
}

// Copies the outline and members before the caller changes them. The copy is disposed if it cannot
// be queued, and otherwise belongs to the swap. add_shape_attr_swap does the same for the
// attributes.
short add_shape_data_swap(shape* sh) {
    if (!sh) return 0;
    shape* state = shape_state_of(sh, true);
    undo_swap* s = nullptr;
    if (!state || !append_swap(nullptr, kSwapShapeData, sh, &s)) {
        if (state) state->Dispose();
        return 0;
    }
    s->shape_state = state;
    return 1;
}

short add_shape_attr_swap(shape* sh) {
    if (!sh) return 0;
    shape* state = shape_state_of(sh, false);
    undo_swap* s = nullptr;
    if (!state || !append_swap(nullptr, kSwapShapeAttributes, sh, &s)) {
        if (state) state->Dispose();
        return 0;
    }
    s->shape_state = state;
    return 1;
}

// Given both a state and its ops, this takes over the state even when it fails, and frees it
// through the ops.
short add_undo_document_state(canvas* doc, void* state, const undo_state_ops* ops) {
    if (!state || !ops) return 0;
    undo_swap* s = nullptr;
    // The document serves as its own layer here, which is what perform_swap casts back.
    if (!doc || !append_swap(doc, kSwapDocumentState, doc, &s)) {
        ops->free(state);
        return 0;
    }
    s->doc_state = state;
    s->state_ops = ops;
    return 1;
}

picture_data_swap* new_picture_data_swap() {
    auto* s = new (std::nothrow) picture_data_swap{};
    if (!s) return nullptr;
    // Each queue head must point at itself to count as empty; the zeroed heads alone would not.
    for (queue* q : {&s->annotations, &s->friskets, &s->mosaic_tiles, &s->mosaic_attributes})
        initqueue(q);
    return s;
}

// Frees a picture's saved planes and lists. Unless the record is marked resized, the planes the
// picture has now decide which saved ones are disposed, so the picture must still exist at this
// point.
void dispose_picture_data_swaps(picture_data_swap* s) {
    if (!s) return;
    const DocumentServices& d = document_services();
    RIP_dispose_database(s->color);
    if (s->resized) {
        // A resampled picture's record holds whichever planes it had, whatever it has now.
        for (picture_database* plane : {&s->water, &s->depth, &s->wet, &s->marker})
            if (plane->valid()) RIP_dispose_database(*plane);
    } else if (picture* p = s->picture) {
        if (p->wd.valid()) RIP_dispose_database(s->water);
        if (p->dd.valid()) RIP_dispose_database(s->depth);
        if (p->fd.valid()) RIP_dispose_database(s->wet);
        auto* plugin = p->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(p) : nullptr;
        if (plugin && (plugin->plugin_flags & kPluginFromPicture)) RIP_dispose_database(s->plugin_color);
    }
    auto free_list = [](queue* list, void (*free_one)(queue*)) {
        // A head that was never initialised has a null next and is passed over. Each record is
        // unlinked before it is freed, as its link goes with it.
        while (list->next && !emptyqueue(list)) {
            queue* q = list->next;
            remqueue(q);
            if (free_one) free_one(q);
        }
    };
    free_list(&s->annotations, d.free_annotation);
    free_list(&s->mosaic_tiles, d.free_mosaic_record);
    free_list(&s->mosaic_attributes, d.free_mosaic_record);
    if (s->friskets.next && d.free_frisket_queue) d.free_frisket_queue(&s->friskets);
    if (s->digital_wet && d.destroy_digital_wet) d.destroy_digital_wet(s->digital_wet);
    delete s;
}

// Frees what the swap holds, according to its type at this moment. An undone insertion has become
// a deletion and takes its layer along, while an undone deletion has become an insertion, whose
// layer is back in the document and must be left alone.
void dispose_undo_swap(undo_stack_entry*, undo_swap* s) {
    if (!s) return;
    if (s->type == kSwapDeleted && s->layer && s->layer != s->picture) {
        // The deleted state holds the layer.
        auto* plugin =
            s->layer->kind == kCruiserPlugin ? dynamic_cast<cruiser_plugin*>(s->layer) : nullptr;
        // The plugin lets go of the record's picture first, so disposing of the layer cannot reach
        // it through this pointer.
        if (plugin && plugin->plugin_picture == s->picture) plugin->plugin_picture = nullptr;
        dispose_cruiser(s->layer);
    }
    if (s->shape_state) s->shape_state->Dispose();
    delete[] s->text;
    if (s->text_state && undo_services().free_text_state)
        undo_services().free_text_state(s->type, s->text_state);
    if (s->doc_state && s->state_ops) s->state_ops->free(s->doc_state);
    if (s->type == kSwapPluginState && s->plugin_data) DisposeHandle(s->plugin_data);
    if (s->type == kSwapPluginPixels) {
        if (s->has_color) RIP_dispose_database(s->color);
        if (s->has_depth) RIP_dispose_database(s->depth);
        if (s->has_wet) RIP_dispose_database(s->wet);
    }
    delete s;
}

// Plays the swaps of one entry. The casts from queue to swap rely on the link being the first
// member of undo_swap.
void perform_swaps(undo_stack_entry* e, bool redo) {
    if (!e->swaps.next || emptyqueue(&e->swaps)) return;
    if (redo) {
        for (queue* q = e->swaps.next; q != &e->swaps; q = q->next)
            perform_swap(reinterpret_cast<undo_swap*>(q), true);
    } else {
        // Undo starts with the latest change, so each swap meets the list as it was just after
        // that change was made.
        for (queue* q = e->swaps.previous; q != &e->swaps; q = q->previous)
            perform_swap(reinterpret_cast<undo_swap*>(q), false);
    }
}
