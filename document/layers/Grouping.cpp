#include "document/layers/Grouping.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"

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
    std::vector<cruiser*> groups;
    for (queue* q = doc->children.next; q != &doc->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->selected && c->kind == kCruiserGroup) groups.push_back(c);
    }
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

namespace {

// One row of a layer laid over the collapsed row: its coverage (its own mask when used, else
// whole) times its opacity; where the destination is still fully clear the source is copied
// with that coverage instead of being combined with nothing.
void collapse_row(layer* l, UInt32* src, UInt32* dst, UInt32* combined, short count, short column,
                  short row) {
    const bool own = l->layer_flags[kLayerOwnMaskUsed] != 0;
    const bool inverted = l->layer_flags[kLayerOwnMaskInverted] != 0;
    const bool copy_onto_clear = l->composite_method != 9;
    std::copy(dst, dst + count, combined);
    float_combine_setup(l, true);
    IRIP::SetCombineCoordinates(column, row);
    IRIP::GetFloatCombineProc()(combined, src, count);
    for (short i = 0; i < count; ++i) {
        const UInt32 t = src[i] >> 24, u = dst[i] >> 24;
        const UInt32 a = own ? (inverted ? t : 255 - t) : 255;
        const UInt32 cover = (a * l->opacity + 0x8000) >> 16;
        if (cover == 0) continue;
        if (u < 255 || !copy_onto_clear) dst[i] = combined[i];
        else dst[i] = (src[i] & 0xFFFFFF) | (255 - cover) << 24;
    }
}

struct collapse_rows {
    std::vector<UInt32> src, dst, combined;
};

// Lays every shown image-like member of g, bottom first, over dest's colour plane.
void collapse_into(cruiser_group* g, layer* dest, collapse_rows& rows) {
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (cruiser_group* inner = as_group(c)) {
            if (!inner->IsHidden()) collapse_into(inner, dest, rows);
            continue;
        }
        layer* l = dynamic_cast<layer*>(c);
        if (!l || c->IsHidden() || !l->pd.valid() || empty_rect(c->bounds)) continue;
        const short width = short(c->bounds.right - c->bounds.left);
        const short column = short(c->bounds.left - dest->origin_h);
        for (short row = c->bounds.top; row < c->bounds.bottom; ++row) {
            get_wet_combined(l, short(row - l->origin_v), short(c->bounds.left - l->origin_h), width,
                             rows.src.data());
            const short dest_row = short(row - dest->origin_v);
            RIP_pb_get(dest->pd, dest_row, column, width, rows.dst.data());
            collapse_row(l, rows.src.data(), rows.dst.data(), rows.combined.data(), width, column,
                         dest_row);
            RIP_pb_put(dest->pd, dest_row, column, width, rows.dst.data());
        }
    }
}

}  // namespace

layer* flatten_group(cruiser_group* g) {
    canvas* doc = canvas::main_buffer;
    if (!doc || !g) return nullptr;
    compute_group_rect(g);
    const Rect r = g->bounds;
    if (empty_rect(r)) return nullptr;
    layer* p = make_floating_picture(doc, &r, 0xFF000000);
    if (!p) {
        alert(kMemoryAlert);
        return nullptr;
    }
    p->origin_h = short(r.left - p->data_left);
    p->origin_v = short(r.top - p->data_top);
    p->bounds = r;
    p->layer_flags[kLayerOwnMaskUsed] = 1;
    p->layer_flags[kLayerOwnMaskInverted] = 0;
    p->opacity = 0xFFFF;
    p->feather = 0;
    p->mask_rect = r;
    collapse_rows rows;
    try {
        for (auto* v : {&rows.src, &rows.dst, &rows.combined}) v->resize(size_t(r.right - r.left));
    } catch (const std::bad_alloc&) {
        dispose_cruiser(p);
        alert(kMemoryAlert);
        return nullptr;
    }
    collapse_into(g, p, rows);
    return p;
}

layer* collapse_group(cruiser* item) {
    canvas* doc = canvas::main_buffer;
    cruiser_group* g = as_group(item);
    if (!doc || !g || !g->link.next || find_tightest_enclosing_group(doc, g) == nullptr) return nullptr;
    layer* p = flatten_group(g);
    if (!p) return nullptr;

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
