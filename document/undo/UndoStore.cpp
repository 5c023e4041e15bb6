#include "document/undo/UndoStore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoServices.h"
#include "platform/core/MacMemory.h"
#include "platform/core/Ticks.h"

using Vexlo::Lumivar::Framework::DataSource;
namespace Names = Vexlo::Lumivar::Framework::DataSourceNames;

undo_stack_entry* undo_vector = nullptr;
queue undo_free_list = {nullptr, nullptr};
short max_undo_vector = 5;
undo_stack_entry* undo_plugin_limit = nullptr;
undo_stack_entry* redo_plugin_limit = nullptr;
long undo_errors_in_operation = 0;
DataSource<bool> g_UndoState(Names::kEnableUndoSource, false, false);
DataSource<bool> g_RedoState(Names::kEnableRedoSource, false, false);

namespace {

const DocumentServices& svc() { return document_services(); }

void null_head(queue& q) { q = {nullptr, nullptr}; }
bool has_links(const queue& q) { return q.next != nullptr; }

void empty_rect(Rect& r) { r.left = r.bottom = r.right = r.top; }

bool in_kind_set(short kind, UInt32 set) { return UInt16(kind) < 32 && (set >> kind) & 1; }

constexpr UInt32 kKindsWithUd =
    (1u << 1) | (1u << 6) | (1u << 7) | (1u << 9) | (1u << 10) | (1u << 27);
// Kind 12 holds a group taken out of the stack (ungrouped, or a grouping undone).
constexpr UInt32 kKindsOwningSavedLayer = (1u << 4) | (1u << 7) | (1u << 8) | (1u << 12);
constexpr short kKindMosaicRemoved = 25;
constexpr short kKindLayerMaskPixels = 40;

template <typename Free>
void free_nodes(queue& list, Free free_node) {
    if (!has_links(list)) return;
    while (!emptyqueue(&list)) {
        queue* q = list.next;
        remqueue(q);
        free_node(q);
    }
}

// The oldest record in use (older than this tick when pixels are wanted, as a record opened in
// this tick may still be saving them), or null.
undo_stack_entry* oldest_in_use(bool needs_pixels,
                                const std::vector<undo_stack_entry*>& spared = {}) {
    const UInt32 now = needs_pixels ? TickCount() : TickCount() + 1;
    undo_stack_entry* oldest = nullptr;
    undo_stack_entry* oldest_any = nullptr;  // ticks from before a wrap of the count
    for (int i = 0; i < kUndoRecordCount; ++i) {
        undo_stack_entry* e = &undo_vector[i];
        if (!e->in_use || std::find(spared.begin(), spared.end(), e) != spared.end()) continue;
        if (needs_pixels && (!e->target_layer || e->is_protected)) continue;
        if (!oldest_any || e->tick < oldest_any->tick) oldest_any = e;
        if (e->tick >= now) continue;
        if (!oldest || e->tick < oldest->tick) oldest = e;
    }
    return oldest || needs_pixels ? oldest : oldest_any;
}

// The pool's record whose link q is; null for a list head.
undo_stack_entry* record_at(queue* q) {
    if (!undo_vector || !q) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(q);
    const auto first = reinterpret_cast<std::uintptr_t>(&undo_vector[0].link);
    if (at < first) return nullptr;
    const std::uintptr_t index = (at - first) / sizeof(undo_stack_entry);
    if (index >= std::uintptr_t(kUndoRecordCount) || &undo_vector[index].link != q) return nullptr;
    return &undo_vector[index];
}

// Whether e is the newest record of its step in its list.
bool starts_step(undo_stack_entry* e) {
    if (e->group == 0) return true;
    const undo_stack_entry* newer = record_at(e->link.previous);
    return !newer || newer->group != e->group;
}

// The records of e's step: those beside it in its list with its meta-undo group. A step that
// holds its list's newest record may still be filling unless whole_newest, so only e is given
// for it.
std::vector<undo_stack_entry*> step_of(undo_stack_entry* e, bool whole_newest) {
    std::vector<undo_stack_entry*> out{e};
    if (e->group == 0 || !e->link.next) return out;
    for (bool newer : {true, false}) {
        queue* q = newer ? e->link.previous : e->link.next;
        for (undo_stack_entry* r = record_at(q); r; r = record_at(q)) {
            if (r->group != e->group) break;
            out.push_back(r);
            q = newer ? q->previous : q->next;
        }
        if (newer && !whole_newest && !record_at(q)) return {e};  // reached the list's head
    }
    return out;
}

void free_records(const std::vector<undo_stack_entry*>& records) {
    for (undo_stack_entry* e : records) {
        if (e->link.next) remqueue(&e->link);
        dispose_undo_redo_stack_entry(e);
    }
}

// Frees the oldest step that does not hold joining; false when there is none.
bool free_oldest_step(undo_stack_entry* joining) {
    const std::vector<undo_stack_entry*> spared =
        joining ? step_of(joining, true)
                : std::vector<undo_stack_entry*>{};
    undo_stack_entry* oldest = oldest_in_use(false, spared);
    if (!oldest) return false;
    free_records(step_of(oldest, true));
    return true;
}

}  // namespace

undo_stack_entry::undo_stack_entry() { clean(); }

undo_stack_entry::~undo_stack_entry() = default;

void undo_stack_entry::clean() {
    link = {nullptr, nullptr};
    tick = 0;
    is_layer_record = in_place = saved_mask_used = saved_mask_inverted = selection_saved = 0;
    in_pool = in_use = name_flag_a = name_flag_b = is_protected = 0;
    has_uwd = has_udd = has_ufd = has_utd = tiles_aliased = mask_only = colour_unsaved = 0;
    unsaved_tiles = {0, 0, 0, 0};
    kind = name_token = 0;
    name_handle = nullptr;
    target_picture = nullptr;
    target_layer = nullptr;
    saved_height = saved_width = saved_data_left = saved_data_top = 0;
    saved_origin_h = saved_origin_v = 0;
    ud.dispose();
    uwd.dispose();
    udd.dispose();
    ufd.dispose();
    utd.dispose();
    ud.release();
    uwd.release();
    udd.release();
    ufd.release();
    utd.release();
    channel = nullptr;
    channel_is_layer_mask = 0;
    channel_top = channel_left = 0;
    mask_anchor = nullptr;
    removed_user_mask = nullptr;
    saved_rubberlast[0] = saved_rubberlast[1] = 0;
    null_head(saved_friskets);
    saved_layer = saved_neighbour = nullptr;
    empty_rect(saved_bounds);
    empty_rect(saved_rect);
    empty_rect(saved_mask_rect);
    for (queue* q : {&removed_layers, &layer_moves, &picture_swaps, &swaps, &shape_data_swaps,
                     &shape_attr_swaps})
        null_head(*q);
    saved_name = TKVStringUTF8();
    saved_note = TKVStringUTF8();
    saved_short_a = saved_short_b = saved_short_c = 0;
    saved_long = 0;
    saved_resolution = 0;
    null_head(mosaic_tiles);
    null_head(mosaic_attribute_swaps);
    saved_mask_mode = 0;
    saved_mask_value = 0;
    saved_mask_color = 0;
    grids_saved = 0;
    saved_golden = GoldenGridParam{};
    saved_layout = LayoutGridParam{};
    std::memset(saved_mask_name, 0, sizeof saved_mask_name);
    mask_ref = nullptr;
    saved_mask_enabled = 0;
    saved_layer_mask = nullptr;
    mask_owner = nullptr;
    mask_layer_pixels.dispose();
    mask_layer_pixels.release();
    name_text[0] = 0;
    group = 0;
}

void init_undo_vector() {
    if (undo_vector) return;
    undo_vector = new undo_stack_entry[kUndoRecordCount];
    initqueue(&undo_free_list);
    // The level setting may not have been read: never fewer than one level.
    if (max_undo_vector < 1 || max_undo_vector > kUndoPoolSize)
        max_undo_vector = max_undo_vector < 1 ? 1 : kUndoPoolSize;
    for (int i = 0; i < kUndoRecordCount; ++i) {
        undo_vector[i].in_pool = 1;
        insqueue(undo_free_list.previous, &undo_vector[i].link);
    }
}

void dispose_undo_vector() {
    delete[] undo_vector;
    undo_vector = nullptr;
    null_head(undo_free_list);
    undo_plugin_limit = redo_plugin_limit = nullptr;
}

short undo_levels_from_setting(const void* data, long size) {
    // The record is one byte: one of another size is no record of levels.
    if (!data || size != 1) return kUndoPoolSize;
    const short levels = *static_cast<const UInt8*>(data);
    if (levels < 1) return kUndoPoolSize;
    return levels > kUndoPoolSize ? short(kUndoPoolSize) : levels;
}

void redo_max_undo_vector(short levels) {
    // Start-up sets the levels before any document is open: the pool's records (over a
    // megabyte) are made with the first record, and with none made no step is held.
    if (levels < 1 || levels > kUndoPoolSize || levels == max_undo_vector) return;
    max_undo_vector = levels;
    while (undo_steps_in_use() > max_undo_vector && free_oldest_step(nullptr)) {
    }
}

int undo_steps_in_use() {
    if (!undo_vector) return 0;
    int steps = 0;
    for (int i = 0; i < kUndoRecordCount; ++i)
        if (undo_vector[i].in_use && starts_step(&undo_vector[i])) ++steps;
    return steps;
}

undo_stack_entry* alloc_undo_stack_entry(undo_stack_entry* joining) {
    init_undo_vector();
    if (max_undo_vector < 1) max_undo_vector = 1;
    if (!joining || !joining->in_use) {
        joining = nullptr;
        while (undo_steps_in_use() >= max_undo_vector && free_oldest_step(nullptr)) {
        }
    }
    // A step of several records goes whole: a part of it could not undo on its own.
    if (emptyqueue(&undo_free_list) && !free_oldest_step(joining)) {
        // The joined step holds every record: its oldest one goes alone.
        if (undo_stack_entry* oldest = oldest_in_use(false)) free_records({oldest});
    }
    undo_stack_entry* e = undo_entry_of(undo_free_list.next);
    remqueue(&e->link);
    e->clean();
    e->in_pool = e->in_use = 1;
    return e;
}

void dispose_undo_redo_stack_entry(undo_stack_entry* e) {
    if (!e) return;
    if (e == undo_plugin_limit) undo_plugin_limit = nullptr;
    if (e == redo_plugin_limit) redo_plugin_limit = nullptr;
    e->is_layer_record = e->in_place = 0;
    if (e->target_picture) {
        if (undo_frame_has_ud(e)) RIP_dispose_database(e->ud);
        if (e->has_uwd) RIP_dispose_database(e->uwd);
        if (e->has_udd) RIP_dispose_database(e->udd);
        if (e->has_ufd) RIP_dispose_database(e->ufd);
        if (e->has_utd) RIP_dispose_database(e->utd);
    }
    if (undo_frame_has_allocated_saved_picture(e) && e->saved_layer) {
        dispose_cruiser(e->saved_layer);
        e->saved_layer = nullptr;
    }
    if (undo_frame_has_allocated_saved_user_mask(e) && e->removed_user_mask) {
        if (undo_services().dispose_user_mask)
            undo_services().dispose_user_mask(e->removed_user_mask);
        e->removed_user_mask = nullptr;
    }
    if (has_links(e->saved_friskets)) {
        if (svc().free_frisket_queue) svc().free_frisket_queue(&e->saved_friskets);
        null_head(e->saved_friskets);
    }
    free_nodes(e->layer_moves, [](queue* q) { delete reinterpret_cast<move_note*>(q); });
    free_nodes(e->removed_layers, [](queue* q) { dispose_cruiser(cruiser::FromLink(q)); });
    free_nodes(e->picture_swaps, [](queue* q) {
        dispose_picture_data_swaps(reinterpret_cast<picture_data_swap*>(q));
    });
    const bool mosaicRemoved = e->kind == kKindMosaicRemoved;
    free_nodes(e->mosaic_tiles, [mosaicRemoved](queue* q) {
        // A tile note: link, tile, anchor. Removed tiles go back to the tile allocator.
        auto** fields = reinterpret_cast<queue**>(q + 1);
        if (mosaicRemoved && fields[0] && svc().free_mosaic_record)
            svc().free_mosaic_record(fields[0]);
        DisposePtr(reinterpret_cast<Ptr>(q));
    });
    free_nodes(e->mosaic_attribute_swaps, [](queue* q) { DisposePtr(reinterpret_cast<Ptr>(q)); });
    free_nodes(e->swaps, [e](queue* q) { dispose_undo_swap(e, reinterpret_cast<undo_swap*>(q)); });
    free_nodes(e->shape_data_swaps, [](queue* q) { DisposePtr(reinterpret_cast<Ptr>(q)); });
    free_nodes(e->shape_attr_swaps, [](queue* q) { DisposePtr(reinterpret_cast<Ptr>(q)); });
    if (e->name_handle) DisposeHandle(e->name_handle);
    e->name_handle = nullptr;
    e->saved_rect = {0, 0, 0, 0};
    e->target_picture = nullptr;
    e->target_layer = nullptr;
    e->in_use = 0;
    insqueue(&undo_free_list, &e->link);
    // A mask-painting record may only point at the mask its layer still uses (until an undo
    // exchanges them); a mask no longer the layer's, and every other record's, is its own.
    const bool shared = e->kind == kKindLayerMaskPixels && e->saved_layer &&
                        e->saved_layer->mask == e->saved_layer_mask;
    if (e->saved_layer_mask && !shared) {
        if (undo_services().destroy_layer_mask)
            undo_services().destroy_layer_mask(e->saved_layer_mask);
        e->saved_layer_mask = nullptr;
    }
    if (e->kind == kKindLayerMaskPixels) RIP_dispose_database(e->mask_layer_pixels);
    update_undo_redo_state();
}

void dispose_undo_stack_entry(undo_stack_entry* entry) { dispose_undo_redo_stack_entry(entry); }
void dispose_redo_stack_entry(undo_stack_entry* entry) { dispose_undo_redo_stack_entry(entry); }

void dispose_undo_queue(queue* list) {
    if (!list || !has_links(*list)) return;
    while (undo_stack_entry* e = newest_entry(list)) {
        remqueue(&e->link);
        dispose_undo_redo_stack_entry(e);
    }
}

bool dispose_oldest_undo() {
    if (!undo_vector) return false;
    undo_stack_entry* oldest = oldest_in_use(true);
    if (!oldest) return false;
    free_records(step_of(oldest, false));
    return true;
}

void done_with_undo() {
    undo_errors_in_operation = 0;
    if (undo_services().apply_underpainting) undo_services().apply_underpainting();
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    undo_stack_entry* newest = newest_entry(&doc->undo_queue);
    if (!newest) return;
    auto cleanup = [](picture_database& db) {
        if (db.valid()) undo_errors_in_operation += db->cleanup_aliased_pdb();
    };
    // Every record of the step: a layer's record opened with the document's (a transform) shares
    // tiles too, and left shared its slots would be freed under the layer with the record.
    for (undo_stack_entry* e : step_of(newest, true)) {
        if (!e->tiles_aliased) continue;
        if (undo_frame_has_ud(e)) cleanup(e->ud);
        if (e->has_uwd) cleanup(e->uwd);
        if (e->has_udd) cleanup(e->udd);
        if (e->has_ufd) cleanup(e->ufd);
        if (e->has_utd) cleanup(e->utd);
        if (has_links(e->swaps)) {
            for (queue* q = e->swaps.next; q != &e->swaps; q = q->next) {
                auto* s = reinterpret_cast<undo_swap*>(q);
                if (s->type != kSwapPluginPixels) continue;
                if (s->has_color) cleanup(s->color);
                if (s->has_depth) cleanup(s->depth);
                if (s->has_wet) cleanup(s->wet);
            }
        }
        e->tiles_aliased = 0;
    }
}

bool undo_colours_fadable(const undo_stack_entry* e, const picture* doc) {
    if (!e || e->kind != kUndoPixels || e->mask_only || e->channel) return false;
    const picture* p = e->target_layer ? e->target_layer : doc;
    return !e->is_layer_record || (p && p->height == e->saved_height && p->width == e->saved_width);
}

bool check_last_undo(short kind, short token) {
    done_with_undo();
    canvas* doc = canvas::main_buffer;
    undo_stack_entry* e = doc ? newest_entry(&doc->undo_queue) : nullptr;
    return e && e->kind == kind && e->name_token == token;
}

void update_undo_redo_state() {
    canvas* doc = canvas::main_buffer;
    if (!doc || (doc->flags & kCruiserCloneSource)) return;
    g_RedoState = !emptyqueue(&doc->redo_queue);
    g_UndoState = !emptyqueue(&doc->undo_queue);
}

void* get_undo_checkpoint() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    return e ? static_cast<void*>(e) : static_cast<void*>(doc);
}

bool undo_frame_has_ud(const undo_stack_entry* e) { return in_kind_set(e->kind, kKindsWithUd); }
bool undo_frame_has_uwd(const undo_stack_entry* e) { return e->has_uwd; }
bool undo_frame_has_udd(const undo_stack_entry* e) { return e->has_udd; }
bool undo_frame_has_ufd(const undo_stack_entry* e) { return e->has_ufd; }
bool undo_frame_has_utd(const undo_stack_entry* e) { return e->has_utd; }
bool undo_frame_has_allocated_saved_picture(const undo_stack_entry* e) {
    return in_kind_set(e->kind, kKindsOwningSavedLayer);
}
bool undo_frame_has_allocated_saved_user_mask(const undo_stack_entry* e) { return e->kind == 34; }
