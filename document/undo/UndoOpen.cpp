/*
 * Opens undo records for a document and fills them with what an operation is about to change:
 * pixel tiles, masks, paths, selection state or whole planes. An opener allocates the record and
 * the empty copies, and a save function then moves tiles into them, so the opener has to succeed
 * first and both have to run before the pixels change. The two halves are joined only by the
 * queue: the save functions look up the newest record of the document instead of being handed one.
 * Colour tiles can also be left owing in the record and settled later by the hand-over functions.
 * Failed tile saves do not stop the operation; they are counted in undo_errors_in_operation.
 */
#include "document/undo/UndoOpen.h"

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/MetaUndo.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoServices.h"
#include "platform/core/Ticks.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

// Each service is a pointer that may be null, so the code here tests it before the call and goes
// on without that part of the record when it is missing.
const UndoServices& usvc() { return undo_services(); }

// Values that selected_channel writes to its type argument. init_undo accepts the first two;
// init_floating_undo accepts the layer mask, and the layer entry only when its owner is the
// target.
constexpr short kLayerMaskEntry = 4;
constexpr short kChannelEntry = 2;
constexpr short kLayerEntry = 3;

// A null next means the queue was never initialised, which is different from an empty queue, so it
// is tested before newest_entry looks at the list.
undo_stack_entry* newest(canvas* doc) {
    return doc && doc->undo_queue.next ? newest_entry(&doc->undo_queue) : nullptr;
}

// Ends the newest record before another opens, unless both belong to the step being filled
// and save different pictures: a transform saves the layer and the document as one step, and
// closing the layer's record then would give back its tiles shared with the paging file
// before the step changed them. One picture's tiles are shared with one record at a time.
void close_before_opening(canvas* doc, const picture* target) {
    const undo_stack_entry* e = newest(doc);
    // Group 0 means that no step is being filled, and the previous record is then closed whatever
    // it saved. The number is cut to 16 bits for the comparison because open_record stores it cut
    // the same way.
    const long group = doc ? doc->getMetaUndoGroup() : 0;
    if (e && group != 0 && e->group == SInt16(group) && e->target_layer != target) return;
    done_with_undo();
}

// The steps every opener shares; null while the document's undo is off.
undo_stack_entry* open_record(canvas* doc, short kind, short token, bool close = true) {
    // A caller that passes close as false has already closed the previous record against its own
    // target. Closing also happens when undo turns out to be off just below.
    if (close) close_before_opening(doc, doc);
    if (!doc || doc->undo_off) return nullptr;
    // A new step makes the undone ones unreachable, so the redo records go before the new one is
    // allocated. They stay gone even if the opener fails later.
    dispose_undo_queue(&doc->redo_queue);
    const SInt16 group = SInt16(doc->getMetaUndoGroup());
    undo_stack_entry* joined = newest(doc);
    // The newest record is passed along only when it belongs to the same nonzero group; otherwise
    // the new record starts a step of its own.
    undo_stack_entry* e =
        alloc_undo_stack_entry(group != 0 && joined && joined->group == group ? joined : nullptr);
    e->group = group;
    e->kind = kind;
    e->name_token = token;
    e->tick = TickCount();
    // Linked directly behind the queue head, which is where newest finds it; the openers and save
    // functions rely on that as soon as this returns.
    insqueue(&doc->undo_queue, &e->link);
    // All change lists must be valid empty rings before anything is appended, since
    // append_picture_swap follows the previous pointer without testing it.
    for (queue* q :
         {&e->removed_layers, &e->layer_moves, &e->picture_swaps, &e->mosaic_tiles,
          &e->mosaic_attribute_swaps, &e->shape_data_swaps, &e->swaps, &e->shape_attr_swaps})
        initqueue(q);
    return e;
}

void copy_like(picture_database& copy, canvas* doc, short w, short h, picture_database& like) {
    picture_database::new_database(copy, doc, w, h, like);
}

// The pixel copies of a record for target's planes, of w x h (w counted in 32-bit words).
void make_copies(undo_stack_entry* e, canvas* doc, picture* target, short w, short h, bool mask) {
    // The flag stays raised while databases are being allocated for a record and is lowered
    // straight after; the other functions here that allocate for a record bracket it the same way.
    e->is_protected = 1;
    copy_like(e->ud, doc, w, h, target->pd);
    e->has_uwd = e->has_udd = e->has_ufd = e->has_utd = 0;
    // A mask record uses ud alone, for the mask's values. The other planes are left flagged as
    // absent, and save_pixels_for_undo reads these flags to decide what to save.
    if (!mask) {
        auto copy = [&](picture_database& plane, picture_database& c, UInt8& flag) {
            if (!plane.valid()) return;
            flag = 1;
            copy_like(c, doc, w, h, plane);
        };
        copy(target->wd, e->uwd, e->has_uwd);
        copy(target->dd, e->udd, e->has_udd);
        copy(target->fd, e->ufd, e->has_ufd);
        if (!e->channel) copy(target->td, e->utd, e->has_utd);
    }
    e->is_protected = 0;
}

void keep_rubberlast(undo_stack_entry* e) {
    // When the service is missing or returns null, the saved pair is left as it was allocated.
    if (SInt32* r = usvc().rubberlast ? usvc().rubberlast() : nullptr) {
        e->saved_rubberlast[0] = r[0];
        e->saved_rubberlast[1] = r[1];
    }
}

void keep_selection_state(undo_stack_entry* e, canvas* doc) {
    e->selection_saved = 1;
    e->saved_mask_rect = doc->mask_rect;
    e->saved_short_c = doc->selection_flags[kSelSelectionActive];
    e->saved_short_b = doc->selection_state;
}


// The link test comes first because a list that was never initialised has null pointers and is not
// a ring that emptyqueue could examine.
bool has_paths(picture* p) { return p->friskets.next && !emptyqueue(&p->friskets); }

void keep_mask_origin(undo_stack_entry* e, const Rect& full) {
    e->channel_is_layer_mask = 1;
    e->channel_top = full.top;
    e->channel_left = full.left;
}

}  // namespace

// Adds an exchange record holding the document's present size, origin and bounds; the caller fills
// in the planes. It must run before the operation changes that geometry. Null means no memory, and
// the user has already been told.
picture_data_swap* append_picture_swap(undo_stack_entry* e, canvas* doc, bool whole) {
    picture_data_swap* s = new_picture_data_swap();
    if (!s) {
        out_of_memory_alert();
        return nullptr;
    }
    // Inserting after the last element keeps the swaps in the order in which they were made.
    insqueue(e->picture_swaps.previous, &s->link);
    s->whole = whole;
    s->picture = doc;
    s->height = doc->height;
    s->width = doc->width;
    s->bounds = doc->bounds;
    s->origin_h = doc->origin_h;
    s->origin_v = doc->origin_v;
    return s;
}

// Opens a pixel record for the document itself. Only empty copies exist afterwards, so
// save_pixels_for_undo has to follow before any painting.
bool init_undo(canvas* doc, bool mask, short token, mask_entry* entry) {
    undo_stack_entry* e = open_record(doc, kUndoPixels, token);
    if (!e) return false;
    short w = doc->width, h = doc->height;
    if (mask && usvc().selected_channel) {
        short type = 0;
        Rect full{0, 0, 0, 0};
        user_mask* m = usvc().selected_channel(doc, entry, &type, &full, nullptr);
        if (m && (type == kLayerMaskEntry || type == kChannelEntry)) {
            e->channel = m;
            // Mask values take one byte each and are packed four to a 32-bit word, rounded up:
            // 1001 pixels need (1001 + 3) / 4 = 251 words.
            w = short((w + 3) / 4);
            if (type == kLayerMaskEntry) {
                // Measured from the mask's corner to the farther of its own and the document's
                // far edges: a mask whose layer hangs off the canvas keeps its outer tiles too.
                const int right = std::max<int>(doc->width, full.right);
                const int bottom = std::max<int>(doc->height, full.bottom);
                // With a document 800 wide and a mask reaching from -100 to 500, right is 800 and
                // the copy gets (800 + 100 + 3) / 4 = 225 words.
                w = short((right - full.left + 3) / 4);
                h = short(bottom - full.top);
                keep_mask_origin(e, full);
            }
        }
    }
    make_copies(e, doc, doc, w, h, mask);
    // Decides how alias_db treats the tiles of this record, and also rules out leaving the colour
    // for later in save_pixels_for_undo.
    e->tiles_aliased = RIP_GetTempFileOpen();
    e->target_picture = doc;
    // The target's address identifies the record afterwards: close_before_opening and
    // waiting_for_colour both compare against it.
    e->target_layer = doc;
    e->saved_bounds = doc->bounds;
    e->selection_saved = mask;
    keep_rubberlast(e);
    e->is_layer_record = e->in_place = 0;
    e->saved_layer = e->saved_neighbour = nullptr;
    e->name_handle = nullptr;
    update_undo_redo_state();
    return true;
}

// Opens a pixel record for one layer and keeps the layer's size, offsets and bounds beside the
// copies. As with init_undo, no tile has been saved when it returns.
bool init_floating_undo(canvas* doc, layer* target, bool mask, short token, mask_entry* entry) {
    // Closed here with the layer as target, and open_record is told not to repeat it. Its own call
    // compares with the document and would end a document record that belongs to the same step.
    close_before_opening(doc, target);
    if (!doc || doc->undo_off || !target) return false;
    target->layer_flags[kLayerFresh] = 0;
    undo_stack_entry* e = open_record(doc, kUndoPixels, token, false);
    if (!e) return false;
    short w = target->width;
    const short h = target->height;
    if (mask && usvc().selected_channel) {
        short type = 0;
        Rect full{0, 0, 0, 0};
        cruiser* owner = nullptr;
        user_mask* m = usvc().selected_channel(doc, entry, &type, &full, &owner);
        // A channel of another layer is not what painting this layer changes.
        if (m && (type == kLayerMaskEntry || (type == kLayerEntry && owner == target))) {
            e->channel = m;
            w = short((w + 3) / 4);
            if (type == kLayerMaskEntry) keep_mask_origin(e, full);
        }
    }
    make_copies(e, doc, target, w, h, mask);
    e->tiles_aliased = RIP_GetTempFileOpen();
    e->target_picture = doc;
    e->target_layer = target;
    e->saved_height = target->height;
    e->saved_width = target->width;
    e->saved_data_left = target->data_left;
    e->saved_data_top = target->data_top;
    e->saved_origin_h = target->origin_h;
    e->saved_origin_v = target->origin_v;
    e->saved_bounds = target->bounds;
    e->selection_saved = mask;
    keep_rubberlast(e);
    e->is_layer_record = 1;
    e->in_place = 0;
    update_undo_redo_state();
    return true;
}

// Opens a record of the given kind, with a colour copy only when undo_frame_has_ud says that the
// kind has one. The fields that other kinds use are cleared, so callers set theirs after it
// returns.
bool init_other_undo(canvas* doc, short kind, short token, bool wet) {
    undo_stack_entry* e = open_record(doc, kind, token);
    if (!e) return false;
    if (undo_frame_has_ud(e)) {
        e->is_protected = 1;
        copy_like(e->ud, doc, doc->width, doc->height, doc->pd);
        e->is_protected = 0;
    }
    e->tiles_aliased = RIP_GetTempFileOpen();
    e->has_udd = e->has_utd = 0;
    e->target_picture = doc;
    e->target_layer = doc;
    e->saved_bounds = doc->bounds;
    e->is_layer_record = e->in_place = 0;
    e->saved_mask_used = doc->mask_used;
    e->saved_mask_inverted = doc->mask_inverted;
    e->selection_saved = 0;
    e->saved_layer = e->saved_neighbour = nullptr;
    e->name_handle = nullptr;
    e->saved_layer_mask = nullptr;
    e->mask_owner = nullptr;
    if (usvc().text_undo_hook) usvc().text_undo_hook(e, false);
    e->has_ufd = 0;
    // The grids are stored only for whole-canvas records; the flag tells whether the two saved
    // grids hold anything.
    e->grids_saved = kind == kUndoWholeCanvas;
    if (e->grids_saved) {
        e->saved_golden = doc->golden_grid;
        e->saved_layout = doc->layout_grid;
    }
    // The wet copy needs the caller's request, a digital_wet object and a valid fd plane; has_ufd
    // stays 0 otherwise.
    if (wet && doc->digital_wet && doc->fd.valid()) {
        e->is_protected = 1;
        e->has_ufd = 1;
        copy_like(e->ufd, doc, doc->width, doc->height, doc->fd);
        e->is_protected = 0;
    }
    update_undo_redo_state();
    return true;
}

bool init_operations_undo(short token, canvas* doc) {
    if (!doc) doc = canvas::main_buffer;
    if (!init_other_undo(doc, kUndoOperations, token, false)) return false;
    // The record just opened is at the front of the queue, so newest cannot be null here. The
    // field remembers which layer was current.
    newest(doc)->saved_neighbour = doc->floating_picture;
    return true;
}

// Records a layer's mask pointer together with a full copy of its colour plane. Unlike the pixel
// openers it copies the pixels itself, so no save call follows.
bool init_layer_mask_undo(canvas* doc, picture* target, short token) {
    if (!doc || !target) return false;
    if (!init_other_undo(doc, kUndoLayerMaskPixels, token, false)) return false;
    undo_stack_entry* e = newest(doc);
    e->saved_layer = target;
    e->saved_layer_mask = target->mask;
    // The copy covers whole tiles of 240 pixels instead of the picture's exact size: three tiles
    // across give 720 pixels even if the picture is 500 wide.
    const int w = target->pd.valid() ? target->pd->RGetXTiles() * 240 : 0;
    const int h = target->pd.valid() ? target->pd->RGetYTiles() * 240 : 0;
    std::vector<UInt32> row;
    // Rows and widths are passed as short, so 136 tiles (32640 pixels) still fit and 137 (32880)
    // make the opener fail.
    bool made = w > 0 && h > 0 && w <= 32767 && h <= 32767;
    if (made) {
        try {
            row.resize(size_t(w));
        } catch (const std::bad_alloc&) {
            made = false;
        }
    }
    if (made) {
        e->is_protected = 1;
        picture_database::new_database(e->mask_layer_pixels, doc, short(w), short(h), target->pd);
        e->is_protected = 0;
        made = e->mask_layer_pixels.valid();
    }
    if (!made) {
        // Without its copy the record could only exchange pixels with nothing: it goes, and the
        // layer keeps its mask.
        e->saved_layer = nullptr;
        // Both pointers are cleared before disposal so that the discarded record no longer refers
        // to the live layer or its mask.
        e->saved_layer_mask = nullptr;
        // Unlinked before it is freed, or the undo queue would keep a pointer to released memory.
        remqueue(&e->link);
        dispose_undo_redo_stack_entry(e);
        return false;
    }
    for (int y = 0; y < h; ++y) {
        RIP_pb_get(target->pd, short(y), 0, short(w), row.data());
        RIP_pb_put(e->mask_layer_pixels, short(y), 0, short(w), row.data());
    }
    return true;
}

void save_for_undo(canvas* doc, Rect* r, short token) { save_for_undo_inner(doc, r, false, token); }

void save_for_undo_inner(canvas* doc, Rect* r, bool mask, short token) {
    if (init_undo(doc, mask, token, nullptr)) background_undo_save(doc, r, mask);
}

void background_undo_save(canvas* doc, Rect* r, bool mask) {
    save_pixels_for_undo(doc, doc, r, mask);
}

void save_floating_for_undo(canvas* doc, Rect* r, short token) {
    save_floating_for_undo_inner(doc, r, false, token);
}

// Saves the current layer, and does nothing unless it is one of the three pixel kinds. The
// rectangle is measured in the layer's own pixels; null means the whole layer.
void save_floating_for_undo_inner(canvas* doc, Rect* r, bool mask, short token) {
    if (!doc || !doc->floating_picture) return;
    cruiser* c = doc->floating_picture;
    if (c->kind != kCruiserPicture && c->kind != kCruiserWatercolor && c->kind != kCruiserLiquidInk)
        return;
    auto* l = dynamic_cast<layer*>(c);
    if (!l) return;
    Rect whole{0, 0, l->height, l->width};
    if (!init_floating_undo(doc, l, mask, token, nullptr)) return;
    save_pixels_for_undo(doc, l, r ? r : &whole, mask);
}

// Takes the layer from the caller instead of the document's current one, and saves its planes, not
// a mask.
void save_floating_for_undo(canvas* doc, cruiser* target, Rect* r, short token) {
    if (!doc || !target) return;
    if (target->kind != kCruiserPicture && target->kind != kCruiserWatercolor &&
        target->kind != kCruiserLiquidInk)
        return;
    auto* l = dynamic_cast<layer*>(target);
    if (!l) return;
    Rect whole{0, 0, l->height, l->width};
    if (!init_floating_undo(doc, l, false, token, nullptr)) return;
    save_pixels_for_undo(doc, l, r ? r : &whole, false);
}

namespace {
// Worker count handed to alias_db; it changes only for the lifetime of an UndoSaveTeam.
int gSaveWorkers = 1;
// True while at least one UndoColourHandOver exists; save_pixels_for_undo may then leave the
// colour tiles owing.
bool gColourHandedOver = false;

// Finds the newest record only if it still owes colour tiles for this very target and both
// databases are valid. Null therefore means there is nothing to settle, and the functions below
// treat it so.
undo_stack_entry* waiting_for_colour(canvas* doc, const picture* target) {
    undo_stack_entry* e = doc && !doc->undo_off ? newest(doc) : nullptr;
    return e && e->colour_unsaved && target && e->target_layer == target && e->ud.valid() &&
                   target->pd.valid()
               ? e
               : nullptr;
}
}  // namespace

// The earlier value is put back at the end, so these objects can be nested. Ending one does not
// save tiles still owing; one of the functions below has to do that before the colour changes.
UndoColourHandOver::UndoColourHandOver() : kept_(gColourHandedOver) { gColourHandedOver = true; }
UndoColourHandOver::~UndoColourHandOver() { gColourHandedOver = kept_; }

bool colour_unsaved_for_undo(canvas* doc, const picture* target) {
    return waiting_for_colour(doc, target) != nullptr;
}

// Settles the owed colour by passing the old tiles to the record and the fresh database to the
// target. On failure the record keeps waiting, so the caller can still fall back on
// save_colour_for_undo.
bool hand_over_colour_for_undo(canvas* doc, picture* target, picture_database& fresh) {
    undo_stack_entry* e = waiting_for_colour(doc, target);
    if (!e || !fresh.valid()) return false;
    // This Rect holds tile numbers, not pixels, and its bottom and right are the last tiles
    // included.
    const Rect& t = e->unsaved_tiles;
    if (!target->pd->hand_over_for_undo(e->ud, fresh, t.top, t.left, t.bottom, t.right))
        return false;
    e->colour_unsaved = 0;
    return true;
}

void save_colour_for_undo(canvas* doc, picture* target) {
    undo_stack_entry* e = waiting_for_colour(doc, target);
    if (!e) return;
    // Cleared before the copy is tried, so a failure is counted once and not attempted again.
    e->colour_unsaved = 0;
    const Rect& t = e->unsaved_tiles;
    if (!undo_save_tile_loop(e, target->pd, e->ud, t.top, t.left, t.bottom, t.right))
        ++undo_errors_in_operation;
}

// Saves one owed tile, for callers that go through the picture tile by tile. True also covers a
// tile outside the owed range or a record that owes nothing. The record stays waiting until
// colour_tiles_saved_for_undo is called.
bool save_colour_tile_for_undo(canvas* doc, picture* target, int col, int row) {
    undo_stack_entry* e = waiting_for_colour(doc, target);
    if (!e) return true;
    const Rect& t = e->unsaved_tiles;
    if (row < t.top || row > t.bottom || col < t.left || col > t.right) return true;
    return target->pd->copy_tile_for_undo(e->ud, col, row);
}

// Only ends the waiting and copies nothing, so the owed tiles must have gone through
// save_colour_tile_for_undo first.
void colour_tiles_saved_for_undo(canvas* doc, picture* target) {
    if (undo_stack_entry* e = waiting_for_colour(doc, target)) e->colour_unsaved = 0;
}

// Values below one become one, and the previous count returns when the object ends.
UndoSaveTeam::UndoSaveTeam(int workers) : kept_(gSaveWorkers) {
    gSaveWorkers = std::max(1, workers);
}
UndoSaveTeam::~UndoSaveTeam() { gSaveWorkers = kept_; }

// The last row and column are included in the range. An invalid database on either side gives
// false, which the callers here add to the error count.
bool undo_save_tile_loop(undo_stack_entry* e, picture_database& source, picture_database& copy,
                         short first_row, short first_column, short last_row, short last_column) {
    if (!source.valid() || !copy.valid()) return false;
    return source->alias_db(e->tiles_aliased, copy, first_row, first_column, last_row, last_column,
                            gSaveWorkers);
}

// Clips the rectangle to the target, turns it into a range of tiles and saves that range for each
// plane the record has. An empty rectangle saves nothing and is not an error.
void save_pixels_for_undo(canvas* doc, picture* target, Rect* r, bool mask) {
    if (!doc || doc->undo_off || !target || !r) return;
    undo_stack_entry* e = newest(doc);
    if (!e) return;
    int top = std::max<int>(r->top, 0), left = std::max<int>(r->left, 0);
    int bottom = std::min<int>(r->bottom, target->height);
    int right = std::min<int>(r->right, target->width);
    if (mask && e->channel) {
        // The record's own mask decides, not the entry selected now.
        if (e->channel_is_layer_mask) {
            bottom -= e->channel_top;
            right -= e->channel_left;
        }
        if (bottom <= top || right <= left) return;
        picture_database* m =
            usvc().user_mask_database ? usvc().user_mask_database(e->channel) : nullptr;
        // A mask tile is 240 words wide and so covers 960 mask pixels, while its height is still
        // 240 rows. A right edge of 1000 gives 999 / 960 = 1, so columns 0 and 1 are saved.
        if (m && !undo_save_tile_loop(e, *m, e->ud, short(top / 240), short(left / 960),
                                      short((bottom - 1) / 240), short((right - 1) / 960)))
            ++undo_errors_in_operation;
        return;
    }
    if (bottom <= top || right <= left) return;
    const short r0 = short(top / 240), c0 = short(left / 240);
    // The far edges are exclusive, hence the minus one: a right edge of 480 ends in column 479 /
    // 240 = 1, and without it column 2 would be saved for nothing.
    const short r1 = short((bottom - 1) / 240), c1 = short((right - 1) / 240);
    auto save = [&](picture_database& plane, picture_database& copy) {
        if (!undo_save_tile_loop(e, plane, copy, r0, c0, r1, c1)) ++undo_errors_in_operation;
    };
    // Only the colour plane can wait, and only when the tiles are not aliased; the remaining
    // planes are saved at once below.
    if (gColourHandedOver && !e->tiles_aliased && target->pd.valid() && e->ud.valid()) {
        e->colour_unsaved = 1;
        e->unsaved_tiles = {r0, c0, r1, c1};
    } else {
        save(target->pd, e->ud);
    }
    if (e->has_uwd) save(target->wd, e->uwd);
    if (e->has_udd) save(target->dd, e->udd);
    if (e->has_ufd) save(target->fd, e->ufd);
    if (e->has_utd) save(target->td, e->utd);
}

// Returns 0 on success and 1 on failure. Without save it just loads the tile; with save it first
// needs a record in the main buffer's document, and a null copy selects that record's colour copy.
short touch_tile(IPictureDatabase* db, short column, short row, bool save, IPictureDatabase* copy) {
    if (!db) return 1;
    if (!save) {
        RIP_load_tile(db, column, row, true, false);
        return 0;
    }
    undo_stack_entry* e = newest(canvas::main_buffer);
    if (!e) {
        ++undo_errors_in_operation;
        return 1;
    }
    if (!copy) copy = e->ud;
    if (!copy || !copy->IsValid()) {
        ++undo_errors_in_operation;
        return 1;
    }
    db->TouchTile(copy, column, row);
    return 0;
}

// Saves just the blocks of a tile that part touches; without a part the whole tile goes through
// touch_tile. A record is looked up only when no copy is given.
short touch_tile_part(IPictureDatabase* db, short column, short row, IPictureDatabase* copy,
                      const Rect* part) {
    if (!db || !part) return touch_tile(db, column, row, true, copy);
    if (!copy) {
        undo_stack_entry* e = newest(canvas::main_buffer);
        copy = e ? e->ud.get() : nullptr;
    }
    if (!copy || !copy->IsValid()) {
        ++undo_errors_in_operation;
        return 1;
    }
    db->TouchTileBlocks(copy, column, row, *part);
    return 0;
}

void touch_wet_undo(IPictureDatabase* db, short column, short row) {
    canvas* doc = canvas::main_buffer;
    if (!doc || doc->undo_off) return;
    undo_stack_entry* e = newest(doc);
    touch_tile(db, column, row, true, e ? e->uwd.get() : nullptr);
}

void save_frisket_undo(canvas* doc) {
    if (!doc || doc->undo_off) return;
    undo_stack_entry* e = newest(doc);
    if (!e) {
        ++undo_errors_in_operation;
        return;
    }
    picture* source = doc;
    // A layer record takes the paths of the current layer. If that is no picture the cast gives
    // null, and no paths are stored.
    if (e->is_layer_record) source = dynamic_cast<picture*>(doc->floating_picture);
    // An earlier copy in the same record is released first, so a repeated call replaces the paths.
    if (e->saved_friskets.next && document_services().free_frisket_queue)
        document_services().free_frisket_queue(&e->saved_friskets);
    // Null links mean that no paths were recorded at all, while an initialised empty list below
    // records that the picture had none.
    e->saved_friskets = {nullptr, nullptr};
    if (source && (source->kind == kCruiserPicture || source->kind == kCruiserWatercolor)) {
        initqueue(&e->saved_friskets);
        if (usvc().copy_frisket_queue && source->friskets.next)
            usvc().copy_frisket_queue(&e->saved_friskets, &source->friskets);
    }
    e->saved_mask_rect = doc->mask_rect;
    e->saved_short_c = doc->selection_flags[kSelSelectionActive];
    e->saved_short_b = doc->selection_state;
}

void save_frisket_only_undo(canvas* doc, short token) {
    if (!doc) return;
    // A selection that exists as a mask without paths cannot be recorded through its paths, so the
    // whole document's pixels are recorded along with the selection state.
    if (doc->selection_flags[kSelMaskWithoutPaths] && !has_paths(doc)) {
        Rect whole{0, 0, doc->height, doc->width};
        save_for_undo_inner(doc, &whole, false, token);
        if (aborted) return;
        // The pixel record was opened with mask false, which set this field to 0, so it has to be
        // set after the save.
        if (undo_stack_entry* e = newest(doc)) e->selection_saved = 1;
        save_frisket_undo(doc);
        return;
    }
    if (!init_other_undo(doc, kUndoSelectionOnly, token, false)) return;
    save_frisket_undo(doc);
    if (doc->selection_state) newest(doc)->saved_rect = doc->selection_rect;
}

namespace {
// The selection part of a pixel record, after it was opened.
void keep_selection(canvas* doc) {
    undo_stack_entry* e = newest(doc);
    if (!e) return;
    keep_selection_state(e, doc);
    if (has_paths(doc)) {
        save_frisket_undo(doc);
        if (doc->selection_state) e->saved_rect = doc->selection_rect;
    }
}
}  // namespace

void save_selection_undo(canvas* doc, Rect* r, short token) {
    if (!doc) return;
    // Copied to a local because the save function takes a pointer to a rectangle it could change;
    // null stands for the document's bounds.
    Rect rect = r ? *r : doc->bounds;
    save_for_undo_inner(doc, &rect, false, token);
    if (aborted) return;
    keep_selection(doc);
}

void save_transform_undo(canvas* doc, Rect* r, short token) {
    // The group must exist before the first save and last until the return, so that the layer's
    // and the document's records get the same number and are one step.
    CMetaUndo group(doc, token);
    if (!doc) return;
    Rect rect = r ? *r : doc->bounds;
    // The layer goes first, which leaves the document's record as the newest, and keep_selection
    // then writes the selection into that one.
    if (doc->floating_picture) save_floating_for_undo_inner(doc, &rect, false, token);
    save_for_undo_inner(doc, &rect, false, token);
    if (aborted) return;
    keep_selection(doc);
}

// Gives each channel a fresh copy to work on and lets the newest record keep the original
// database. Running out of memory for a swap ends the loop, with the channels already done left
// recorded.
void save_user_masks_for_undo(canvas* doc) {
    if (!doc || !doc->masks.next || !usvc().user_mask_database) return;
    undo_stack_entry* e = newest(doc);
    if (!e) return;
    std::vector<UInt32> row(size_t(std::max<short>(doc->width, 1)));
    for (queue* q = doc->masks.next; q != &doc->masks; q = q->next) {
        auto* m = reinterpret_cast<user_mask*>(q);  // the channel's list link comes first
        picture_database* db = usvc().user_mask_database(m);
        if (!db || !db->valid()) continue;
        picture_data_swap* s = append_picture_swap(e, doc, false);
        if (!s) return;
        s->channel = m;
        e->is_protected = 1;
        picture_database::new_database(s->color, doc, doc->width, doc->height,
                                       (*db)->GetConstValue(), 0, false, 0, 0);
        e->is_protected = 0;
        // A channel whose copy could not be made goes on using its own database.
        if (!s->color.valid()) continue;
        for (short y = 0; y < doc->height; ++y) {
            RIP_pb_get_mask(*db, y, 0, doc->width, row.data(), 3, false);
            RIP_pb_put_mask(s->color, y, 0, doc->width, row.data(), 3, false);
        }
        // After the exchange the record owns the old values and the channel the identical copy, so
        // later changes to the channel do not reach the record.
        std::swap(*db, s->color);
    }
}

// Moves the document's planes into the newest record and puts copies in their place, mirrored on
// the way if possible. True means that colour and wet are already mirrored; false leaves the
// mirroring to the caller, and also covers an early failure.
bool save_flip_undo(canvas* doc, PlaneLay lay) {
    if (!doc || doc->width < 1 || doc->height < 1) return false;
    undo_stack_entry* e = newest(doc);
    if (!e) return false;
    picture_data_swap* s = append_picture_swap(e, doc, true);
    if (!s) return false;
    if (document_services().set_cursor) document_services().set_cursor(4);
    e->is_protected = 1;
    picture_database::new_database(s->color, doc, doc->width, doc->height,
                                   doc->paper_color | 0xFF000000u, doc->pd->GetType(), doc->pd.flag,
                                   0, 0);
    if (doc->dd.valid()) copy_like(s->depth, doc, doc->width, doc->height, doc->dd);
    if (doc->fd.valid()) copy_like(s->wet, doc, doc->width, doc->height, doc->fd);
    e->is_protected = 0;
    // Copies the plane in the given lay, then swaps, so that the untouched original ends up in the
    // record. If either side is invalid, the plane stays where it is.
    auto copy_swap = [&](picture_database& plane, picture_database& copy, PlaneLay laid,
                         UInt32 keep) {
        if (!plane.valid() || !copy.valid()) return false;
        RIP_copy_plane_laid(plane, copy, 0, 0, 0, 0, doc->height, doc->width, laid, nullptr, keep);
        std::swap(plane, copy);
        return true;
    };
    // Every copy is made, or none is mirrored: the flip then mirrors the planes in place.
    const bool laid = doc->pd.valid() && s->color.valid() && (!doc->fd.valid() || s->wet.valid());
    if (!laid) lay = PlaneLay::AsIs;
    copy_swap(doc->pd, s->color, lay, 0xFF000000u);
    // The depth plane is copied unmirrored whatever lay was asked for, which is why its copy has
    // no say in the test above.
    copy_swap(doc->dd, s->depth, PlaneLay::AsIs, 0);
    copy_swap(doc->fd, s->wet, lay, 0);
    // The wet plane the record keeps goes back with its state, or undo would leave the
    // document's wet paint without the object that spreads and dries it.
    if (doc->fd.valid() && doc->digital_wet && document_services().copy_digital_wet)
        s->digital_wet = document_services().copy_digital_wet(doc->digital_wet);
    if (has_paths(doc) && usvc().copy_frisket_queue)
        usvc().copy_frisket_queue(&s->friskets, &doc->friskets);
    save_user_masks_for_undo(doc);
    if (doc->td.valid()) RIP_dispose_database(doc->td);
    // The old bounds were stored by append_picture_swap at the start, so they can be replaced here
    // without being lost to undo.
    doc->bounds = {0, 0, doc->height, doc->width};
    return lay != PlaneLay::AsIs;
}
