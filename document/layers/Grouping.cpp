#include "document/layers/Grouping.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "platform/qd/QDRects.h"

namespace {

constexpr short kUngroupedKind = 12;
constexpr short kGroupedKind = 13;
constexpr short kMemoryAlert = 11;

bool empty_rect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

cruiser_group* as_group(cruiser* c) { return c && c->kind == kCruiserGroup ? static_cast<cruiser_group*>(c) : nullptr; }

void invalidate(canvas* doc, cruiser* c) {
    if (doc && c) doc->Invalidate(c->bounds);
}

undo_stack_entry* newest(canvas* doc) { return newest_entry(&doc->undo_queue); }

// Notes a layer's place before it moves. Undoing a grouping walks the notes first to last,
// undoing an ungrouping last to first: either way the moves go back in the reverse order they
// were made, so grouping puts each note first and ungrouping each one last.
bool note_move(undo_stack_entry* e, cruiser* c, bool first) {
    if (!e) return true;
    auto* n = new (std::nothrow) move_note;
    if (!n) return false;
    n->layer = c;
    n->anchor = c->link.previous;
    insqueue(first ? &e->layer_moves : e->layer_moves.previous, &n->link);
    return true;
}

// The selected items top first, open groups entered, a selected item taken whole.
void collect_selected(cruiser_group* g, std::vector<cruiser*>& out) {
    for (queue* q = g->children.previous; q != &g->children; q = q->previous) {
        cruiser* c = cruiser::FromLink(q);
        if (c->selected) {
            out.push_back(c);
        } else if (cruiser_group* inner = as_group(c); inner && inner->group_open) {
            collect_selected(inner, out);
        }
    }
}

void alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

}  // namespace

void compute_group_rect(cruiser* c) {
    cruiser_group* g = dynamic_cast<cruiser_group*>(c);
    if (!g || g->is_document || emptyqueue(&g->children)) return;
    bool any = false;
    Rect r{0, 0, 0, 0};
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* m = cruiser::FromLink(q);
        if (dynamic_cast<cruiser_group*>(m) && static_cast<cruiser_group*>(m)->HasChildren())
            compute_group_rect(m);
        if (empty_rect(m->bounds)) continue;
        r = any ? Rect{std::min(r.top, m->bounds.top), std::min(r.left, m->bounds.left),
                       std::max(r.bottom, m->bounds.bottom), std::max(r.right, m->bounds.right)}
                : m->bounds;
        any = true;
    }
    if (!any || g->kind != kCruiserGroup) return;
    g->bounds = r;
    g->origin_h = r.left;
    g->origin_v = r.top;
}

namespace {

// The objects collapse_proc lays for c: a shape's fill and stroke, a text's body and shadow,
// one for any other layer, a group's shown members'.
SInt32 objects_laid(cruiser* c) {
    switch (c->kind) {
        case kCruiserGroup: {
            auto* g = static_cast<cruiser_group*>(c);
            SInt32 n = 0;
            for (queue* q = g->children.next; q && q != &g->children; q = q->next)
                if (!cruiser::FromLink(q)->IsHidden()) n += objects_laid(cruiser::FromLink(q));
            return n;
        }
        case kCruiserShape: {
            const auto* s = static_cast<const shape*>(c);
            if (s->count < 2) return 0;
            return ((s->flags & kShapeFilled) ? 1 : 0) +
                   ((s->flags & kShapeStroked) && s->stroke_width > 0 ? 1 : 0);
        }
        case kCruiserText: {
            const auto* t = static_cast<const text_cruiser*>(c);
            if (!t->text) return 0;
            TextLook look;
            if (composite_services().text_look) composite_services().text_look(t->text, &look);
            return (look.opacity > 0 ? 1 : 0) +
                   (look.shadow_method != 0 && look.shadow_opacity > 0 ? 1 : 0);
        }
        default:
            return 1;
    }
}

}  // namespace

SInt32 collapsed_group_rect(cruiser* g) {
    if (!g) return 0;
    compute_group_rect(g);
    return g->kind == kCruiserGroup ? objects_laid(g) : 0;
}

bool lies_within(cruiser* target, cruiser* item) {
    if (!target || !item) return false;
    if (target == item) return true;
    cruiser_group* g = dynamic_cast<cruiser_group*>(item);
    if (!g) return false;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next)
        if (lies_within(target, cruiser::FromLink(q))) return true;
    return false;
}

bool group_items(bool no_undo) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return false;
    std::vector<cruiser*> selected;
    collect_selected(doc, selected);
    if (selected.empty()) return false;

    unsigned char base[256] = {0};
    if (document_services().get_index_string)
        document_services().get_index_string(base, 1, kGroupNameItem);
    TKVStringUTF8 name;
    set_cruiser_name_to_highest_number(
        doc, TKVStringUTF8(std::string(reinterpret_cast<const char*>(base + 1), base[0])), name);
    cruiser_group* group = make_empty_cruiser_group(nullptr, name);
    if (!group) return false;
    group->group_open = 0;
    group->selected = 1;

    undo_stack_entry* e = nullptr;
    if (!no_undo && init_other_undo(doc, kGroupedKind, kGroupUndoLabel, false)) e = newest(doc);
    else if (no_undo && !emptyqueue(&doc->undo_queue)) e = newest(doc);
    if (e && !e->layer_moves.next) initqueue(&e->layer_moves);

    // The group goes where the topmost selected item stood, in that item's list.
    cruiser* top = selected.front();
    queue* place = top->link.previous;
    for (cruiser* c : selected) {
        invalidate(doc, c);
        note_move(e, c, true);
        if (place == &c->link) place = c->link.previous;
        remqueue(&c->link);
        insqueue(&group->children, &c->link);
        c->selected = 0;
    }
    insqueue(place, &group->link);
    if (e) {
        e->saved_layer = group;
        e->saved_rect = doc->selection_rect;
        e->name_flag_a = e->name_flag_b = 1;
    }
    compute_group_rect(group);
    doc->mask_used = 0;
    doc->mask_inverted = 0;
    set_floating_picture(doc, group);
    invalidate(doc, group);
    doc->changed = true;
    redo_flo_list();
    return true;
}

void ungroup_one_item(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    cruiser_group* g = as_group(item);
    if (!doc || !g || !g->link.next) return;
    invalidate(doc, g);
    queue* below = g->link.previous;
    undo_stack_entry* e = init_other_undo(doc, kUngroupedKind, kGroupUndoLabel, false) ? newest(doc) : nullptr;
    if (e) {
        e->saved_layer = g;
        e->saved_neighbour = cruiser::FromLink(below);
        e->saved_rect = doc->selection_rect;
        e->name_flag_a = 0;
        e->name_flag_b = 1;
    }
    remqueue(&g->link);
    g->link = {nullptr, nullptr};
    queue* after = below;
    while (!emptyqueue(&g->children)) {
        cruiser* m = cruiser::FromLink(g->children.next);
        if (!note_move(e, m, false)) {
            alert(kMemoryAlert);
            break;
        }
        remqueue(&m->link);
        insqueue(after, &m->link);
        after = &m->link;
        compute_group_rect(m);
        set_floating_picture(doc, m);
        invalidate(doc, m);
    }
    // Without an undo record nothing holds the emptied group.
    if (!e && emptyqueue(&g->children)) {
        if (doc->floating_picture == g) set_floating_picture(doc, nullptr);
        dispose_cruiser(g);
    }
    doc->changed = true;
}

void ungroup_items() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture) return;
    // Every selected group, at any depth: one inside an open group (or a layer holding layers)
    // is ungrouped in its own list. As the selection's walks do, a closed group is not entered,
    // nor a selected group's own members looked at.
    std::vector<cruiser*> groups;
    std::function<void(cruiser_group*)> gather = [&](cruiser_group* list) {
        for (queue* q = list->children.next; q != &list->children; q = q->next) {
            cruiser* c = cruiser::FromLink(q);
            if (c->selected && c->kind == kCruiserGroup)
                groups.push_back(c);
            else if (c->kind == kCruiserGroup ? c->group_open != 0 : is_cruiser_container(c))
                gather(as_group(c));
        }
    };
    gather(doc);
    for (cruiser* g : groups) ungroup_one_item(g);
    redo_flo_list();
}

bool group_needs_commit(cruiser* item) {
    if (!item) return false;
    if (cruiser_group* g = as_group(item)) {
        for (queue* q = g->children.next; q != &g->children; q = q->next)
            if (group_needs_commit(cruiser::FromLink(q))) return true;
        return false;
    }
    if (item->kind != kCruiserPicture) return true;
    const layer* l = dynamic_cast<const layer*>(item);
    return l && l->ref_kind > 0;
}

SInt32 collapse_object = 0;
SInt32 collapse_n_objects = -1;

void collapse_scan(const UInt32* src, UInt32* dst, short count, bool own_mask_used,
                   bool own_mask_inverted, UInt16 opacity, bool use_method, bool copy_onto_clear) {
    // The method's result for the whole row is taken where the rule below asks for it. One
    // buffer serves every row: collapsing runs on the main thread only.
    static std::vector<UInt32> combined;
    if (use_method) {
        combined.assign(dst, dst + count);
        IRIP::GetFloatCombineProc()(combined.data(), const_cast<UInt32*>(src), count);
    }
    for (short i = 0; i < count; ++i) {
        const UInt32 s = src[i], d = dst[i], t = s >> 24, u = d >> 24;
        const UInt32 a = own_mask_used ? (own_mask_inverted ? t : 255 - t) : 255;
        const UInt32 l = (a * opacity + 0x8000) >> 16;
        if (l == 0) continue;
        const UInt32 candidate = (s & 0xFFFFFF) | (255 - l) << 24;
        if (use_method) {
            dst[i] = u < 255 || !copy_onto_clear ? combined[size_t(i)] : candidate;
            continue;
        }
        if (l >= 255 || u >= 255) {
            dst[i] = candidate;
            continue;
        }
        // Alpha blending over a partly covered destination.
        UInt32 w, top;
        if (u == 0) {
            w = 257 * l;
            top = 0;
        } else {
            const UInt32 c = l + (((255 - l) * (255 - u) * 257) >> 16);
            w = (65536 * l) / c;
            top = 255 - c;
        }
        UInt32 out = top << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const SInt32 sc = SInt32((s >> shift) & 0xFF), dc = SInt32((d >> shift) & 0xFF);
            const SInt32 v = dc + (((sc - dc) * SInt32(w) + 0x3FFF) >> 16);
            out |= UInt32(std::clamp(v, 0, 255)) << shift;
        }
        dst[i] = out;
    }
}

namespace {

void count_collapsed(bool show_progress) {
    ++collapse_object;
    if (collapse_n_objects >= 1 && show_progress && document_services().wk_fraction)
        document_services().wk_fraction(float(collapse_object) / float(collapse_n_objects));
}

bool row_buffers(std::vector<UInt32>& a, std::vector<UInt32>& b, short width) {
    try {
        a.resize(size_t(width));
        b.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// A temporary raster of a shape or text laid over dest by plain coverage, then freed; the
// owner's layer mask covers it when given.
// The object's rectangle, within the given part when there is one; false when nothing is left.
bool laid_part(const Rect& bounds, const Rect* within, Rect& out) {
    out = bounds;
    if (within && !SectRect(&bounds, within, &out)) return false;
    return out.right > out.left && out.bottom > out.top;
}

void lay_raster(layer* r, picture* dest, cruiser* mask_owner, bool show_progress,
                const Rect* within) {
    if (!r) return;
    Rect b;
    const bool any = laid_part(r->bounds, within, b);
    const short width = short(b.right - b.left);
    std::vector<UInt32> src, dst;
    if (any && r->pd.valid() && row_buffers(src, dst, width)) {
        const short column = short(b.left - dest->origin_h);
        for (short row = b.top; row < b.bottom; ++row) {
            RIP_pb_get(r->pd, short(row - r->origin_v), short(b.left - r->origin_h), width,
                       src.data());
            if (mask_owner) apply_layer_mask_row(mask_owner, row, b.left, width, src.data());
            const short dest_row = short(row - dest->origin_v);
            RIP_pb_get(dest->pd, dest_row, column, width, dst.data());
            IRIP::SetCombineCoordinates(column, dest_row);
            collapse_scan(src.data(), dst.data(), width, r->layer_flags[kLayerOwnMaskUsed] != 0,
                          r->layer_flags[kLayerOwnMaskInverted] != 0, r->opacity, false, true);
            RIP_pb_put(dest->pd, dest_row, column, width, dst.data());
        }
    }
    count_collapsed(show_progress);
    dispose_picture_scrap(r);
}

// An image-like layer laid over dest by its own combine settings, its depth added to dest's;
// with apply_mask its enabled layer mask covers it.
void lay_layer(layer* l, picture* dest, bool apply_mask, bool show_progress,
               const Rect* within) {
    Rect b;
    if (!laid_part(l->bounds, within, b)) return;
    const short width = short(b.right - b.left);
    std::vector<UInt32> src, dst, depth;
    if (width <= 0 || !l->pd.valid() || !row_buffers(src, dst, width)) return;
    const bool depth_added = l->dd.valid() && dest->dd.valid() && l->kind != kCruiserWatercolor &&
                             l->kind != kCruiserLiquidInk;
    if (depth_added) {
        try {
            depth.resize(size_t(width));
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    float_combine_setup(l, true);
    const short column = short(b.left - dest->origin_h);
    for (short row = b.top; row < b.bottom; ++row) {
        get_wet_combined(l, short(row - l->origin_v), short(b.left - l->origin_h), width, src.data());
        if (apply_mask) apply_layer_mask_row(l, row, b.left, width, src.data());
        const short dest_row = short(row - dest->origin_v);
        RIP_pb_get(dest->pd, dest_row, column, width, dst.data());
        IRIP::SetCombineCoordinates(column, dest_row);
        collapse_scan(src.data(), dst.data(), width, l->layer_flags[kLayerOwnMaskUsed] != 0,
                      l->layer_flags[kLayerOwnMaskInverted] != 0, l->opacity, true,
                      l->composite_method != 9);
        RIP_pb_put(dest->pd, dest_row, column, width, dst.data());
        if (depth_added) {
            RIP_pb_get(l->dd, short(row - l->origin_v), short(b.left - l->origin_h), width,
                       dst.data());
            RIP_pb_get(dest->dd, dest_row, column, width, depth.data());
            Zoziruva::depth_composite_add(depth.data(), dst.data(), src.data(), 0x78000, width);
            RIP_pb_put(dest->dd, dest_row, column, width, depth.data());
        }
    }
    count_collapsed(show_progress);
}

}  // namespace

bool apply_layer_mask_row(cruiser* owner, short row, short left, short n, UInt32* pixels) {
    const CompositeServices& cs = composite_services();
    if (!owner || n <= 0 || !cs.layer_mask_row) return false;
    static std::vector<UInt8> values;
    try {
        if (values.size() < size_t(n)) values.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!cs.layer_mask_row(owner, row, left, n, values.data())) return false;
    for (short i = 0; i < n; ++i) {
        // The top byte is transparency, 255 clear. As the display composites it, a revealing
        // value of 255 still lets 1/256 through.
        const UInt32 t = pixels[i] >> 24;
        if (t == 255) continue;
        const UInt32 nt = 255 - (UInt32(values[size_t(i)]) * (255 - t)) / 256;
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | (nt << 24);
    }
    return true;
}

void collapse_proc(cruiser* item, picture* dest, bool apply_masks, bool show_progress,
                   const Rect* within) {
    if (!item || !dest || !dest->pd.valid()) return;
    canvas* doc = canvas::main_buffer;
    const CompositeServices& cs = composite_services();
    switch (item->kind) {
        case kCruiserGroup: {
            auto* g = static_cast<cruiser_group*>(item);
            for (queue* q = g->children.next; q != &g->children; q = q->next)
                if (!cruiser::FromLink(q)->IsHidden())
                    collapse_proc(cruiser::FromLink(q), dest, apply_masks, true, within);
            compute_group_rect(g);
            if (doc && doc->floating_picture == g) invalidate(doc, g);
            return;
        }
        case kCruiserShape: {
            auto* s = static_cast<shape*>(item);
            const bool filled = s->flags & kShapeFilled;
            const bool stroked = (s->flags & kShapeStroked) && s->stroke_width > 0;
            if (s->count < 2 || (!filled && !stroked)) return;
            // A collapse (it counts its objects) redraws the shape with its handles' reach; the
            // cached renderings of groups draw it without touching the screen or the caches.
            if (collapse_n_objects >= 1 && cs.inval_shape_with_wings)
                cs.inval_shape_with_wings(s);
            else
                invalidate(doc, s);
            layer *fill = nullptr, *stroke = nullptr;
            if (!cs.rasterize_shape_into_floaters || !cs.rasterize_shape_into_floaters(s, &fill, &stroke)) {
                for (layer* l : {fill, stroke}) dispose_picture_scrap(l);
                alert(kMemoryAlert);
                return;
            }
            cruiser* owner = apply_masks ? s : nullptr;
            lay_raster(fill, dest, owner, show_progress, within);
            lay_raster(stroke, dest, owner, show_progress, within);
            return;
        }
        case kCruiserText: {
            auto* t = static_cast<text_cruiser*>(item);
            // Neither a body nor a shadow to show: nothing is drawn.
            if (!t->text || !cs.rasterize_text_into_layers || objects_laid(t) == 0) return;
            invalidate(doc, t);
            // The text's rasters come at once and whole: room is made for them first.
            if (!RIP_memory_prep(UInt64(RIP_GetDesiredFreeMem()))) {
                alert(kMemoryAlert);
                return;
            }
            layer *body = nullptr, *shadow = nullptr;
            bool shadow_below = true;
            if (!cs.rasterize_text_into_layers(t->text, &body, &shadow, &shadow_below)) {
                for (layer* l : {body, shadow}) dispose_picture_scrap(l);
                alert(kMemoryAlert);
                return;
            }
            cruiser* owner = apply_masks ? t : nullptr;
            lay_raster(shadow_below ? shadow : body, dest, owner, show_progress, within);
            lay_raster(shadow_below ? body : shadow, dest, owner, show_progress, within);
            return;
        }
        default:
            if (layer* l = dynamic_cast<layer*>(item))
                lay_layer(l, dest, apply_masks, show_progress, within);
            return;
    }
}

namespace {

bool holds_watercolour(const cruiser_group* g) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        const cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserWatercolor) return true;
        if (c->kind == kCruiserGroup && holds_watercolour(static_cast<const cruiser_group*>(c))) return true;
    }
    return false;
}

// The clear picture a group is collapsed into, over the group's rectangle, with a depth plane
// when the document has one so that the members' impasto is carried over. Null when memory
// runs out.
layer* collapse_picture(canvas* doc, cruiser_group* g) {
    const Rect r = g->bounds;
    if (empty_rect(r)) return nullptr;
    layer* p = make_floating_picture(doc, &r, 0xFF000000);
    if (!p) return nullptr;
    p->origin_h = short(r.left - p->data_left);
    p->origin_v = short(r.top - p->data_top);
    p->bounds = r;
    p->layer_flags[kLayerOwnMaskUsed] = 1;
    p->layer_flags[kLayerOwnMaskInverted] = 0;
    p->opacity = 0xFFFF;
    p->feather = 0;
    p->mask_rect = r;
    if (doc->dd.valid() && document_services().create_impasto_db) {
        if (!document_services().create_impasto_db(p)) {
            dispose_picture_scrap(p);
            return nullptr;
        }
        p->composite_depth = Zoziruva::kDepthAdd;
    }
    return p;
}

}  // namespace

layer* flatten_group(cruiser_group* g) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !g) return nullptr;
    collapsed_group_rect(g);
    // The newest record may still be filling (a caller's own step): the memory the picture
    // asks for must not be taken from it.
    undo_stack_entry* e = emptyqueue(&doc->undo_queue) ? nullptr : newest(doc);
    const UInt8 was_protected = e ? e->is_protected : 0;
    if (e) e->is_protected = 1;
    layer* p = collapse_picture(doc, g);
    if (e) e->is_protected = was_protected;
    if (!p) return nullptr;
    collapse_object = 0;
    collapse_n_objects = -1;
    // Each member's layer mask is burnt in: the one layer looks as the group did.
    collapse_proc(g, p, true, false);
    return p;
}


bool collapsable_group(cruiser* item) {
    const canvas* doc = canvas::main_buffer;
    if (!doc || !doc->floating_picture) return false;
    const cruiser_group* g = as_group(item ? item : doc->floating_picture);
    return g && !holds_watercolour(g);
}

layer* collapse_group(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    cruiser_group* g = as_group(item);
    if (!doc || !g || !g->link.next || find_tightest_enclosing_group(doc, g) == nullptr) return nullptr;
    // A watercolour layer's paint dries on its own layer: played back or converted, such a
    // group stays a group. (Whether something is current is the menus' test: a text's body and
    // shadow are collapsed while nothing may be.)
    if (holds_watercolour(g)) return nullptr;
    const SInt32 objects = collapsed_group_rect(g);
    if (empty_rect(g->bounds)) return nullptr;
    layer* p = collapse_picture(doc, g);
    if (!p) {
        alert(kMemoryAlert);
        return nullptr;
    }
    collapse_n_objects = objects;
    collapse_object = 0;
    const DocumentServices& ds = document_services();
    unsigned char title[256] = {0};
    if (ds.get_index_string) ds.get_index_string(title, 1, kCollapseProgressItem);
    if (ds.wk_start) ds.wk_start(title);
    // The collapse is one step: it is not cancelled halfway.
    const bool held = ds.set_block_abort ? ds.set_block_abort(true) : false;
    collapse_proc(g, p, true, true);
    if (ds.set_block_abort) ds.set_block_abort(held);
    if (ds.wk_done) ds.wk_done();

    // The collapsed layer takes the group's place; the record keeps the group for undo.
    undo_stack_entry* e =
        init_other_undo(doc, kUndoLayerReplaced, kCollapseUndoLabel, false) ? newest(doc) : nullptr;
    insqueue(g->link.previous, &p->link);
    remqueue(&g->link);
    g->link = {nullptr, nullptr};
    if (e) {
        e->saved_layer = g;
        e->saved_neighbour = p;
    }
    p->selected = g->selected;
    p->name = g->name;
    p->nest_level = g->nest_level;
    p->group_open = g->group_open;
    if (p->name.Length() == 0) name_this_layer(p, doc);
    const bool was_current = doc->floating_picture == g;
    if (was_current) doc->floating_picture = nullptr;
    if (p->selected && was_current) set_floating_picture(doc, p);
    if (!e) dispose_cruiser(g);
    doc->changed = true;
    invalidate(doc, p);
    redo_flo_list();
    return p;
}

namespace {

// The part of p's rectangle its planes hold.
Rect held_part(const picture* p) {
    const Rect plane{p->origin_v, p->origin_h, short(p->origin_v + p->height),
                     short(p->origin_h + p->width)};
    Rect r{0, 0, 0, 0};
    if (!SectRect(&p->bounds, &plane, &r)) return Rect{0, 0, 0, 0};
    return r;
}

}  // namespace

layer* merge_alpha_channels(canvas* doc, const std::vector<picture*>& layers) {
    if (!doc || layers.empty()) return nullptr;
    // Over every layer's rectangle: what a layer holds outside the first one's is kept too.
    Rect all{0, 0, 0, 0};
    for (const picture* p : layers) {
        const Rect r = held_part(p);
        if (empty_rect(r)) continue;
        if (empty_rect(all)) all = r;
        else UnionRect(&all, &r, &all);
    }
    if (empty_rect(all)) return nullptr;
    layer* m = make_clear_layer(doc, all);
    if (!m) return nullptr;
    std::vector<UInt32> src, dst;
    bool first = true;
    for (picture* p : layers) {
        const Rect r = held_part(p);
        const short width = short(r.right - r.left);
        if (empty_rect(r) || !p->pd.valid() || !row_buffers(src, dst, width)) continue;
        const auto* l = dynamic_cast<const layer*>(p);
        const bool used = !l || l->layer_flags[kLayerOwnMaskUsed] != 0;
        const bool inverted = l && l->layer_flags[kLayerOwnMaskInverted] != 0;
        const UInt16 opacity = l ? l->opacity : UInt16(0xFFFF);
        const short column = short(r.left - m->origin_h);
        for (short row = r.top; row < r.bottom; ++row) {
            get_wet_combined(p, short(row - p->origin_v), short(r.left - p->origin_h), width, src.data());
            const short at = short(row - m->origin_v);
            // The first layer's pixels as they are; each further one laid over them by its own
            // coverage, so that two half-covering layers cover three quarters.
            if (!first) {
                RIP_pb_get(m->pd, at, column, width, dst.data());
                collapse_scan(src.data(), dst.data(), width, used, inverted, opacity, false, true);
            }
            RIP_pb_put(m->pd, at, column, width, first ? src.data() : dst.data());
        }
        first = false;
    }
    return m;
}
