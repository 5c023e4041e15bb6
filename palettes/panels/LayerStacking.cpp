/*
 * Reorders, groups, drops, hides and deletes layers of the current document, and lets scripts do
 * the same. Layers hang in linked lists that run from back to front, one for the document and one
 * for each group, so a move means relinking an item. A palette button runs the work and then
 * records a token; a script handler turns text into tokens and back, and on play repeats the work
 * and records it again. Moves open their undo record first, while the item still stands in its old
 * place. The state behind it all is canvas::main_buffer, its floating_picture and the
 * drop_store_mask flag. The two install functions at the end make the handlers and operations
 * reachable by name.
 */
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/LayersPanel.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerPaths.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/transform/Crop.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/LayerTraversal.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Changed through store_on_drop_changeproc, which also records the new value and updates the
// menu's check mark; setting it directly would skip both. Other code reads it through the
// "drop_store_mask" operation.
bool drop_store_mask = false;

namespace {

// Each number is shared by a command's recorder and its script handler, so changing one makes
// tokens already recorded unreadable. The two step tokens and the move token also serve as the
// undo label in open_move_record.
enum : short {
    kDropToken = 89,
    kOpenCloseGroupToken = 92,
    kGroupToken = 93,
    kFrontBackToken = 94,
    kForwardBackwardToken = 95,
    kDropAllToken = 100,
    kCollapseToken = 136,
    kFloaterMoveToken = 150,
    kListAttributesToken = 256,
};
constexpr short kDropWithMaskParameter = 66;
constexpr short kDropWithMaskCategory = 45;
constexpr short kDropWithMaskControls = 187;
constexpr short kFloaterListCategory = 192;
constexpr short kDropWithMaskLabel = 117;
constexpr short kMemoryAlert = 11, kNoPathToRestoreAlert = 359;
constexpr short kRestoreFrisketToken = 101;
// Bounds a path size read from script text before it is used as a length. Two paths of this size
// plus the 16 extra bytes give 200000016, which still fits the SInt32 length of a token.
constexpr SInt32 kMaxPathSize = 100000000;
constexpr short kLayerNeeds = kTokenNeedsDocument | kTokenNeedsLayer;

// Null when no document is open, so callers test it before use.
canvas* doc() { return canvas::main_buffer; }
cruiser* active() { return doc() ? doc()->floating_picture : nullptr; }
bool is_floating(canvas* d) { return d && d->floating_picture; }

// A null layer invalidates the whole document instead of one layer's area.
void redraw(cruiser* c) {
    if (canvas* d = doc()) {
        if (c) d->Invalidate(cruiser_inval_rect(c));
        else d->Invalidate();
    }
}

// The document is itself a cruiser_group, so a top-level layer and a group member can be moved by
// the same code, each within its own list.
cruiser_group* list_of(cruiser* item) {
    cruiser* holder = containing_group_of(item);
    return holder ? static_cast<cruiser_group*>(holder) : doc();
}

bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && a.top < b.bottom && b.left < a.right && b.top < a.bottom;
}

// Opens the move record and notes where the item stands.
void open_move_record(cruiser* item, short label, int direction) {
    // Must run before the item is unlinked, because the old place is kept as the link before it.
    // For the first item of a list that link is the list head, not another layer.
    canvas* d = doc();
    // Without a record the function just returns, and the callers go on with the move.
    if (!d || !init_other_undo(d, kUndoLayerMoved, label, false)) return;
    undo_stack_entry* e = newest_entry(&d->undo_queue);
    e->saved_layer = item;
    e->saved_neighbour = cruiser::FromLink(item->link.previous);
    // Direction is 1 for forward or front and 0 for backward or back. A free move passes -1 and
    // leaves both flags as they are.
    if (direction >= 0) {
        e->name_flag_a = UInt8(direction);
        e->name_flag_b = 1;
    }
}

// The item's own link must not be passed as the place to insert after: once removed it is no
// longer in the list. Callers replace it with the link before the item.
void place(cruiser* item, queue* after) {
    remqueue(&item->link);
    insqueue(after, &item->link);
    redraw(item);
    redo_flo_list();
}

// A step passes the nearest sibling that overlaps the item, not simply the next one, so that it
// makes a visible difference. In the list A B C D, where A overlaps just C, moving A forward gives
// B C A D; where D overlaps just B, moving D backward gives A D B C. With no overlap the item goes
// to the end of its list in that direction.
void move_step(cruiser* item, bool forward) {
    // A null link.next marks an item that is in no list, so there is nothing to walk or relink.
    if (!item || !item->link.next || !doc()) return;
    cruiser_group* g = list_of(item);
    queue* head = &g->children;
    cruiser* stop = nullptr;
    for (queue* q = forward ? item->link.next : item->link.previous; q != head;
         q = forward ? q->next : q->previous) {
        cruiser* other = cruiser::FromLink(q);
        if (overlap(item->bounds, other->bounds)) {
            stop = other;
            break;
        }
    }
    open_move_record(item, kForwardBackwardToken, forward ? 1 : 0);
    // Insertion is after a link in both directions. Going backward therefore takes the link before
    // the overlapped sibling, or the list head, which makes the item the first one.
    queue* after = forward ? (stop ? &stop->link : head->previous)
                           : (stop ? stop->link.previous : head);
    // Happens when the item is already frontmost and goes forward with nothing to pass:
    // head->previous is then the item itself. Using its predecessor puts it back where it was.
    if (after == &item->link) after = item->link.previous;
    place(item, after);
}

// Works within the item's own list, so a group member goes to the front or back of its group and
// does not leave it.
void move_end(cruiser* item, bool front) {
    if (!item || !item->link.next || !doc()) return;
    cruiser_group* g = list_of(item);
    open_move_record(item, kFrontBackToken, front ? 1 : 0);
    queue* after = front ? g->children.previous : &g->children;
    if (after == &item->link) after = item->link.previous;
    place(item, after);
}

void reset_palette() {
    flo_reset(true);
    menu_update();
}

// Writes the flag rather than toggling it, so repeated calls with the same value are harmless, and
// passes the same state to Layers so that the two agree. A group is not redrawn here;
// do_floater_list_attributes redraws it once after walking the members.
void set_hidden(cruiser* item, bool hidden) {
    if (hidden) item->flags |= kCruiserHidden;
    else item->flags &= ~UInt32(kCruiserHidden);
    Layers::getInstance()->SetVisible(*item, !hidden);
    if (item->kind != kCruiserGroup) redraw(item);
}

bool read_path_lines(std::string& out, long size) { return read_string_data(out, size); }

void write_path_lines(const std::string& path) { write_string_data(path); }

// A count is passed as a short, which ends at 32767, so long data goes out in pieces: 70000 bytes
// become 32000, 32000 and 6000. An empty string writes nothing.
void put_bytes(const token_writer& w, const std::string& s) {
    for (size_t at = 0; at < s.size(); at += 32000) {
        const size_t n = s.size() - at < 32000 ? s.size() - at : 32000;
        w.put(s.data() + at, short(n), kElementBytes);
    }
}

// The size must not be negative, since it is converted to size_t; both token readers make sure of
// that first. Pieces are read in the same 32000-byte steps in which put_bytes writes them.
bool get_bytes(session_channel* c, std::string& out, SInt32 n) {
    try {
        out.assign(size_t(n), '\0');
    } catch (const std::bad_alloc&) {
        if (document_services().stop_alert) document_services().stop_alert(kMemoryAlert);
        return false;
    }
    for (SInt32 at = 0; at < n; at += 32000) {
        const short count = short(n - at < 32000 ? n - at : 32000);
        // session_get_bytes gives a nonzero value on failure, so a true result here means the read
        // must stop.
        if (session_get_bytes(c, out.data() + at, count, kElementBytes)) return false;
    }
    return true;
}

// The two counted paths of a move token; their sizes must add up to its length.
bool read_move_token(session_channel* c, token_header* h, std::string& item, std::string& target) {
    SInt32 n = 0, m = 0;
    // The 16 bytes are the two 4-byte sizes and 8 more that the token's length counts besides its
    // data. A shorter token cannot hold both sizes.
    if (!h || h->length < 16) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&n), 4, kElementLongs) ||
        session_get_bytes(c, reinterpret_cast<char*>(&m), 4, kElementLongs))
        return false;
    // The first size is compared with the room left before it is subtracted, so hostile or damaged
    // numbers cannot overflow the sum. For a length of 30 there are 14 bytes of paths: sizes 5 and
    // 9 pass, 5 and 10 do not.
    if (n < 0 || m < 0 || n > h->length - 16 || m != h->length - 16 - n) return token_has_data(nullptr, 0);
    return get_bytes(c, item, n) && get_bytes(c, target, m);
}

// The fields stand in the order in which the token stores them, with the path's size between the
// two bytes and the path.
struct list_attributes {
    UInt8 open = 0, visible = 0;
    std::string path;
};

bool read_attributes_token(session_channel* c, token_header* h, list_attributes& a) {
    SInt32 n = 0;
    if (!h || h->length < 14) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(&a.open), 1, kElementBytes) ||
        session_get_bytes(c, reinterpret_cast<char*>(&a.visible), 1, kElementBytes) ||
        session_get_bytes(c, reinterpret_cast<char*>(&n), 4, kElementLongs))
        return false;
    // The 14 bytes are two flag bytes, a 4-byte size and the same 8 extra bytes as in a move
    // token. A length of 20 therefore requires a path of exactly 6 bytes.
    if (n != h->length - 14) return token_has_data(nullptr, 0);
    return get_bytes(c, a.path, n);
}

}  // namespace

// ---- drop -------------------------------------------------------------------------------------

void drop_btn_proc() {
    canvas* d = doc();
    if (!is_floating(d)) return;
    call_operation("drop", d, true);
    rec_drop();
}

// Does not record, so that the button and the script handler can each add the token themselves
// once. Nothing is dropped unless all layers are unlocked.
void do_drop_all() {
    canvas* d = doc();
    if (!d || !GetAllLayersUnlocked()) return;
    call_operation("drop_all", d, true);
    // The dropped layers' masks leave the channel list.
    mask_list_reset();
    reset_palette();
}

void drop_all_btn_proc() {
    if (!doc()) return;
    do_drop_all();
    rec_floatwin_dropall();
}

// The first parameter is unused. A palette control is not updated from here, so a caller that is
// not that control, such as script playback, has to update it separately.
void store_on_drop_changeproc(short, bool on) {
    drop_store_mask = on;
    rec_short_parameter_change(kDropWithMaskParameter, drop_store_mask ? 1 : 0);
    // A menu-update category: the menu's check mark, not a palette control.
    update_menu_category(kDropWithMaskCategory, drop_store_mask ? 1 : 0);
}

void toggle_drop_with_mask() { store_on_drop_changeproc(0, !drop_store_mask); }

// ---- grouping ---------------------------------------------------------------------------------

// Grouping and ungrouping make another layer the active one: the channel list follows it.
void group_btn_proc(bool no_undo) {
    // The grouping runs in either case. It is recorded only when it succeeded and was asked for
    // with undo.
    if (group_items(no_undo) && !no_undo) rec_float_group(true);
    mask_list_reset();
    reset_palette();
}

void ungroup_btn_proc() {
    ungroup_items();
    rec_float_group(false);
    mask_list_reset();
    reset_palette();
}

// A single selected group is collapsed as it stands. Any other selection is first made into a
// group, which is then collapsed, so the merged layer takes the name of the topmost selected one.
void collapse_btn_proc() {
    canvas* d = doc();
    if (!is_floating(d)) return;
    cruiser* current = d->floating_picture;
    short count = 0;
    floating_picture_selection(nullptr, &count, nullptr);
    if (count == 1 && current->kind == kCruiserGroup) {
        // A refusal in the commit dialog ends the command before anything has changed.
        if (!query_operation("commit_all_dialog", true, current)) return;
        collapse_group(current);
        rec_collapse();
        reset_palette();
        return;
    }
    // The walk covers the document's own list from back to front, so the last selected item found
    // is the topmost. Once one item needs a commit, the others are no longer asked.
    cruiser* topmost = nullptr;
    bool commit = false;
    for (queue* q = d->children.next; q != &d->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (!c->selected) continue;
        topmost = c;
        commit = commit || group_needs_commit(c);
    }
    if (commit && !query_operation("commit_all_dialog", true, current)) return;
    // The name is copied before grouping and collapsing, because the layer may not survive them.
    // From here on topmost is only compared with null, never followed.
    const TKVStringUTF8 name = topmost ? topmost->name : TKVStringUTF8();
    // Grouping and collapsing each keep their own record: undo takes the collapse back first.
    if (!group_items(false)) return;
    // Relies on group_items having made the new group the active layer.
    layer* merged = collapse_group(d->floating_picture);
    if (merged && merged->selected && topmost) merged->name = name;
    rec_collapse();
    reset_palette();
}

// ---- moves ------------------------------------------------------------------------------------

void forwards_one(cruiser* item) { move_step(item, true); }
// These moves open an undo record but write no script token; the button procs below add it.
void back_one(cruiser* item) { move_step(item, false); }
void bring_to_front(cruiser* item) { move_end(item, true); }
void send_to_back(cruiser* item) { move_end(item, false); }

void forwards_btn_proc() {
    // With no active layer there is neither a move nor a token. The other three buttons follow the
    // same pattern.
    if (!active()) return;
    forwards_one(active());
    rec_float_forward_backward(true);
}
void backwards_btn_proc() {
    if (!active()) return;
    back_one(active());
    rec_float_forward_backward(false);
}
void front_btn_proc() {
    if (!active()) return;
    bring_to_front(active());
    rec_float_front_back(true);
}
void back_btn_proc() {
    if (!active()) return;
    send_to_back(active());
    rec_float_front_back(false);
}

// Links the item directly after the target, that is just in front of it, in the target's own list.
// This is how a layer enters or leaves a group. False means nothing was changed.
bool do_floater_move(cruiser* item, cruiser* target) {
    canvas* d = doc();
    if (!d || !item || !target || !item->link.next || !target->link.next) return false;
    // A group is never linked into its own member list.
    if (lies_within(target, item)) return false;
    open_move_record(item, kFloaterMoveToken, -1);
    // Taken before the item is unlinked, since its enclosing groups follow from its place in the
    // list. The new one can be found only after it is linked again.
    cruiser* old_outer = outermost_enclosing_group(item);
    remqueue(&item->link);
    insqueue(&target->link, &item->link);
    cruiser* new_outer = outermost_enclosing_group(item);
    if (old_outer) compute_group_rect(old_outer);
    // A move inside one outermost group, even between its subgroups, needs that rectangle computed
    // once.
    if (new_outer && new_outer != old_outer) compute_group_rect(new_outer);
    Rect area = cruiser_inval_rect(old_outer ? old_outer : item);
    const Rect other = cruiser_inval_rect(new_outer ? new_outer : item);
    // The union of both areas is redrawn, so the old and the new place are covered by one call. As
    // top, left, bottom, right, {10, 10, 50, 50} and {30, 0, 80, 40} give {10, 0, 80, 50}.
    area = {std::min(area.top, other.top), std::min(area.left, other.left),
            std::max(area.bottom, other.bottom), std::max(area.right, other.right)};
    d->Invalidate(area);
    d->changed = true;
    redo_flo_list();
    menu_update();
    return true;
}

// ---- delete -----------------------------------------------------------------------------------

void delete_btn_proc(bool delete_layer_even_if_mask_selected) {
    canvas* d = doc();
    cruiser* a = active();
    // A locked layer is never deleted from here.
    if (!is_floating(d) || !a || (a->flags & kCruiserLocked)) return;
    // With its layer mask the chosen channel, the mask goes rather than the layer.
    if (!delete_layer_even_if_mask_selected && a->mask && layer_mask::IsLayerMaskSelected(a, d)) {
        layer_mask_delete();
        return;
    }
    delete_selected_floaters();
}

// ---- list attributes and visibility -----------------------------------------------------------

void set_invisible_proc(cruiser* item) {
    if (item) set_hidden(item, true);
}

// This and set_invisible_proc have the plain one-argument form that
// for_all_floaters_including_group needs for its callback.
void set_visible_proc(cruiser* item) {
    if (item) set_hidden(item, false);
}

// Changes the one item and does not itself walk a group's members, unlike
// do_floater_list_attributes.
void toggle_cruiser_visibility(cruiser* item) {
    if (!item || !doc()) return;
    if (item->IsHidden()) set_visible_proc(item);
    else set_invisible_proc(item);
    doc()->changed = true;
}

// Sets the two attributes to given values instead of toggling them. Each part runs only where the
// state differs, so repeating a call does no further work on the lists, though the document is
// still marked changed.
void do_floater_list_attributes(cruiser* item, bool open, bool visible) {
    canvas* d = doc();
    if (!d || !item) return;
    // The cast makes any nonzero group_open count as open, so the comparison is between two truth
    // values.
    if (item->kind == kCruiserGroup && bool(item->group_open) != open) {
        item->group_open = open ? 1 : 0;
        mask_list_reset();
        flo_reset(true);
    }
    // True when the wanted state and the present one differ: for a hidden item and visible true it
    // reads true != false. The toggle below is right only because of this test.
    if (visible != !item->IsHidden()) {
        item->flags ^= kCruiserHidden;
        if (item->kind == kCruiserGroup)
            for_all_floaters_including_group(static_cast<cruiser_group*>(item),
                                             visible ? set_visible_proc : set_invisible_proc);
        redraw(item);
        update_void_dispatcher(kFloaterListCategory, false);
        redo_flo_list();
    }
    d->changed = true;
    menu_update();
}

// ---- recorders --------------------------------------------------------------------------------

void rec_drop() { rec_token(kDropToken); }
void rec_floatwin_dropall() { rec_token(kDropAllToken); }
void rec_collapse() { rec_token(kCollapseToken); }
// In these four recorders 1 stands for group, open, forward and front. The script handlers receive
// the same sense in their bool, so the two must be changed together.
void rec_float_group(bool group) { rec_token_and_flags(kGroupToken, group ? 1 : 0); }
void rec_float_open_close_group(bool open) { rec_token_and_flags(kOpenCloseGroupToken, open ? 1 : 0); }
void rec_float_forward_backward(bool forward) {
    rec_token_and_flags(kForwardBackwardToken, forward ? 1 : 0);
}
void rec_float_front_back(bool front) { rec_token_and_flags(kFrontBackToken, front ? 1 : 0); }

// Both sizes come before both paths, so the reader can check them against the token's length
// before it reserves memory. Paths of 5 and 9 bytes give a length of 30.
void handle_rec_floater_move(session_channel* channel, const std::string& item,
                             const std::string& target) {
    const token_writer w{channel};
    w.header(kFloaterMoveToken, SInt32(item.size() + target.size() + 16));
    w.s32(SInt32(item.size()));
    w.s32(SInt32(target.size()));
    put_bytes(w, item);
    put_bytes(w, target);
}

void handle_rec_floater_list_attributes(session_channel* channel, const std::string& path,
                                        bool open, bool visible) {
    const token_writer w{channel};
    // Must match read_attributes_token: a path of 6 bytes gives a length of 20.
    w.header(kListAttributesToken, SInt32(path.size() + 14));
    const UInt8 bytes[2] = {UInt8(open ? 1 : 0), UInt8(visible ? 1 : 0)};
    w.put(bytes, 2, kElementBytes);
    w.s32(SInt32(path.size()));
    put_bytes(w, path);
}

// ---- script handlers --------------------------------------------------------------------------

bool proc_drop(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kDropToken, "drop_command", [] {
        if (canvas* d = doc()) call_operation("drop", d, true);
        rec_drop();
    }, proc_drop, kLayerNeeds);
}

// Uses do_drop_all and not the button's procedure, and adds the token itself; calling
// drop_all_btn_proc here as well would record it twice.
bool proc_floatwin_dropall(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kDropAllToken, "drop_all", [] {
        do_drop_all();
        rec_floatwin_dropall();
    }, proc_floatwin_dropall, kLayerNeeds);
}

bool proc_collapse(short mode, session_channel* c, token_header* h, char** text, bool) {
    // collapse_btn_proc already records when it has collapsed something, so it is passed directly,
    // without a wrapper that adds a token.
    return bare_command(mode, c, h, text, kCollapseToken, "collapse", collapse_btn_proc,
                        proc_collapse, kLayerNeeds);
}

// A selected path of the list, groups walked depth first, that is not a representative one.
bool has_selected_path(queue* paths) {
    // Covers a missing list and one whose links were never set up, neither of which can be walked.
    if (!paths || !paths->next) return false;
    for (queue* q = paths->next; q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        // Representatives do not count, because restore_frisket deletes them before it renders; a
        // list with no other selected path would leave nothing to make a mask from.
        if ((f->flags & kFrisketSelected) && !(f->flags & kFrisketRepresentative)) return true;
        if (f->group && has_selected_path(&f->holes)) return true;
    }
    return false;
}

// Rebuilds the layer's mask from its selected paths as one undo step. The check for a usable path
// comes before any undo call, so a refusal leaves no step behind.
bool restore_frisket(picture* p) {
    canvas* d = doc();
    if (!d || !p) return false;
    if (!has_selected_path(&p->friskets)) {
        if (document_services().stop_alert) document_services().stop_alert(kNoPathToRestoreAlert);
        return false;
    }
    aborted = false;
    // Moves the bounds into coordinates relative to the origin. Bounds of 120, 80, 220, 180 with
    // origin_v 100 and origin_h 50 give 20, 30, 120, 130.
    Rect r{short(p->bounds.top - p->origin_v), short(p->bounds.left - p->origin_h),
           short(p->bounds.bottom - p->origin_v), short(p->bounds.right - p->origin_h)};
    // Both saves must come before the paths and the mask are touched, or undo would bring back the
    // altered state. done_with_undo closes the step after the last change.
    save_floating_for_undo(d, &r, kRestoreFrisketToken);
    save_frisket_undo(d);
    // The mask is made afresh from the paths alone.
    delete_all_representatives(p);
    rerender_all_friskets(p);
    p->selection_flags[kSelMaskWithoutPaths] = 0;
    // The old mask is cleared before the paths are rendered, so that none of it remains in the
    // result.
    clear_selection_mask(p);
    Rect changed{0, 0, 0, 0};
    render_frisket_queue(p, &p->friskets, &changed);
    p->selection_flags[kSelMarqueeTraced] = 0;
    // The whole layer is redrawn; the rectangle passed to the rendering call is not used for this.
    redraw(p);
    done_with_undo();
    return true;
}

bool proc_floatwin_restore_frisket(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kRestoreFrisketToken, "floating_restore_frisket", [] {
        // Groups, shapes and text layers have no mask paths.
        cruiser* a = active();
        const bool raster = a && (a->kind == kCruiserPicture || a->kind == kCruiserPlugin ||
                                  a->kind == kCruiserWatercolor || a->kind == kCruiserLiquidInk);
        // restore_frisket accepts null, so a failed cast does nothing.
        if (raster) restore_frisket(dynamic_cast<picture*>(a));
        rec_token(kRestoreFrisketToken);
    }, proc_floatwin_restore_frisket, kLayerNeeds);
}

// Trim, as the Layers menu's Trim runs it: the current layer cut to its pixels, recorded.
void trim_and_record() {
    // Nothing to trim, or no undo step for it: nothing to record either.
    if (query_operation("trim_btn_proc", false)) rec_token(kTrimToken);
}

bool proc_trim(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kTrimToken, "trim", trim_and_record, proc_trim, kLayerNeeds);
}

// The name for false comes first and the name for true second, here and in the other paired
// commands. Swapping them would reverse the meaning of recorded scripts.
bool proc_float_group(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    return paired_command(mode, c, h, text, alt, kGroupToken, "floating_ungroup_items",
                          "floating_group_items", [](bool group) {
        if (group) group_items(false);
        else ungroup_items();
        rec_float_group(group);
        mask_list_reset();
        reset_palette();
    }, proc_float_group, kLayerNeeds);
}

bool proc_float_forward_backward(short mode, session_channel* c, token_header* h, char** text,
                                 bool alt) {
    return paired_command(mode, c, h, text, alt, kForwardBackwardToken, "floating_backward_one",
                          "floating_forward_one", [](bool forward) {
        // The active layer may be null; move_step tests for that itself.
        move_step(active(), forward);
        rec_float_forward_backward(forward);
    }, proc_float_forward_backward, kLayerNeeds);
}

bool proc_float_front_back(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    return paired_command(mode, c, h, text, alt, kFrontBackToken, "floating_send_to_back",
                          "floating_bring_to_front", [](bool front) {
        move_end(active(), front);
        rec_float_front_back(front);
    }, proc_float_front_back, kLayerNeeds);
}

bool proc_float_open_close_group(short mode, session_channel* c, token_header* h, char** text,
                                 bool alt) {
    return paired_command(mode, c, h, text, alt, kOpenCloseGroupToken, "floating_close_group",
                          "floating_open_group", [](bool open) {
        if (cruiser* a = active()) {
            a->group_open = open ? 1 : 0;
            rec_float_open_close_group(open);
        }
        // Opening or closing a group changes which rows are listed, so the channel list and the
        // layers list are both reset, as in do_floater_list_attributes.
        mask_list_reset();
        flo_reset(true);
    }, proc_float_open_close_group, kLayerNeeds);
}

// A parameter rather than a token: its data is a single 2-byte value, which every mode that reads
// it must consume in full.
bool proc_drop_with_mask(short mode, session_channel* c, token_header*, char** text, bool) {
    short value = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("drop_with_mask", proc_drop_with_mask);
            register_parameter_number(kDropWithMaskParameter, proc_drop_with_mask, false);
            return true;
        case kScriptTextToToken:
            return text && input_checkbox(c, *text, kDropWithMaskParameter);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts)) return false;
            output_check_box("drop_with_mask", value);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&value), 2, kElementShorts)) return false;
            store_on_drop_changeproc(0, value != 0);
            // store_on_drop_changeproc updates the flag and the menu but no palette control, so
            // playback sets the control here.
            update_bool_dispatcher(kDropWithMaskControls, value != 0, false);
            return true;
        case kScriptListElements:
            // The offset is taken before the value is skipped, so the list's check box refers to
            // the value's own place in the script.
            add_sl_check_box(kDropWithMaskLabel, get_session_offset(c));
            return !session_get_bytes(c, nullptr, 2, kElementBytes);
        default:
            return true;
    }
}

bool proc_floater_list_attributes(short mode, session_channel* c, token_header* h, char** text,
                                  bool) {
    // Declared ahead of the switch because several cases use it, and C++ does not allow a jump to
    // a case label past its initialization.
    list_attributes a;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floater_list_attributes", proc_floater_list_attributes);
            register_token(kListAttributesToken, proc_floater_list_attributes, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short open = 0, visible = 0;
            long size = 0;
            if (!text || !kw_short_in(text, "open", &open, 0, 1) ||
                !kw_short_in(text, "visible", &visible, 0, 1))
                return false;
            // The size is tested before any path data is read, as it decides how much is taken
            // from the lines that follow.
            if (!kw_long(text, "item_size", &size, 1, 0) ||
                size < 0 || size > kMaxPathSize) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            if (!assure_eol(text) || !read_path_lines(a.path, size)) return false;
            handle_rec_floater_list_attributes(c, a.path, open != 0, visible != 0);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_attributes_token(c, h, a)) return false;
            char line[120];
            // For an open, hidden item with a 6-byte path this gives "floater_list_attributes open
            // 1 visible 0 item_size 6", with the path data on the lines after it.
            std::snprintf(line, sizeof line, "floater_list_attributes open %d visible %d item_size %ld\n",
                          a.open, a.visible, long(a.path.size()));
            script_output(line);
            write_path_lines(a.path);
            return true;
        }
        case kScriptPlay:
            if (!read_attributes_token(c, h, a)) return false;
            // A path that leads to no layer changes nothing, yet the token is recorded again and
            // playback goes on.
            if (cruiser* item = interpret_single_selection_path(a.path))
                do_floater_list_attributes(item, a.open != 0, a.visible != 0);
            handle_rec_floater_list_attributes(nullptr, a.path, a.open != 0, a.visible != 0);
            return true;
        case kScriptListElements:
            return skip_token(c, h);
        default:
            return true;
    }
}

bool proc_floater_move(short mode, session_channel* c, token_header* h, char** text, bool) {
    std::string item, target;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floater_move", proc_floater_move);
            register_token(kFloaterMoveToken, proc_floater_move, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long size = 0, to_size = 0;
            // Holds the second line of the command while p walks through it, so it has to live as
            // long as p is in use.
            char line[258];
            char* p = nullptr;
            if (!text || !kw_long(text, "item_size", &size, 1, 0) ||
                size < 0 || size > kMaxPathSize) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            if (!assure_eol(text) || !read_path_lines(item, size)) return false;
            // The text form has two lines, each followed by its own path data. The second line can
            // be read only after the first path has been taken in full.
            if (!continuation_line(&p, line, "floater_move2")) return false;
            if (!kw_long(&p, "to_size", &to_size, 1, 0) || to_size < 0 ||
                to_size > kMaxPathSize) {
                set_script_text_error(kTextBadValue);
                return false;
            }
            if (!assure_eol(&p) || !read_path_lines(target, to_size)) return false;
            handle_rec_floater_move(c, item, target);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_move_token(c, h, item, target)) return false;
            char line[80];
            std::snprintf(line, sizeof line, "floater_move item_size %ld\n", long(item.size()));
            script_output(line);
            write_path_lines(item);
            std::snprintf(line, sizeof line, "  floater_move2 to_size %ld\n", long(target.size()));
            script_output(line);
            write_path_lines(target);
            return true;
        }
        case kScriptPlay: {
            if (!read_move_token(c, h, item, target)) return false;
            // Both paths are resolved before the move, because relinking changes the positions
            // that a path may describe.
            cruiser* moved = interpret_single_selection_path(item);
            cruiser* to = interpret_single_selection_path(target);
            if (moved && to) do_floater_move(moved, to);
            handle_rec_floater_move(nullptr, item, target);
            return true;
        }
        case kScriptListElements:
            return skip_token(c, h);
        default:
            return true;
    }
}

void install_layer_stacking_scripts() {
    // Static, so the array outlives this call. The count follows from the array, so a new handler
    // needs just its entry here.
    static const script_handler handlers[] = {
        proc_drop,          proc_drop_with_mask,         proc_floatwin_dropall,
        proc_collapse,      proc_trim,                   proc_floatwin_restore_frisket,
        proc_float_group,   proc_float_open_close_group,
        proc_float_forward_backward, proc_float_front_back, proc_floater_move,
        proc_floater_list_attributes};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}

void install_layer_stacking_operations() {
    // Operations are found by these strings, so renaming a function here does not rename its
    // operation, and a changed string has to be changed at each caller too.
    install_operation("drop_btn_proc", drop_btn_proc);
    install_operation("drop_all_btn_proc", drop_all_btn_proc);
    install_operation("store_on_drop_changeproc", store_on_drop_changeproc);
    install_operation("rec_drop", rec_drop);
    // The plus sign turns the lambda into a plain function pointer. The flag is read at each call,
    // so callers see its present value.
    install_operation("drop_store_mask", +[] { return drop_store_mask; });
    install_operation("toggle_drop_with_mask", toggle_drop_with_mask);
    install_operation("collapse_btn_proc", collapse_btn_proc);
    install_operation("trim_and_record", trim_and_record);
    install_operation("group_btn_proc", group_btn_proc);
    install_operation("ungroup_btn_proc", ungroup_btn_proc);
    install_operation("forwards_btn_proc", forwards_btn_proc);
    install_operation("backwards_btn_proc", backwards_btn_proc);
    install_operation("front_btn_proc", front_btn_proc);
    install_operation("back_btn_proc", back_btn_proc);
    install_operation("toggle_cruiser_visibility", toggle_cruiser_visibility);
    install_operation("delete_btn_proc", delete_btn_proc);
}
