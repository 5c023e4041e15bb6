/*
 * Inverts the current document's selection mask in place, and searches the layer stack by name, by
 * neighbour or by point. With undo asked for, the old selection is saved first, then the rows are
 * flipped, and the undo step is closed, or played back if the progress callback asks to stop. The
 * name and point searches share one kind of walk over the canvas's children and one test,
 * floater_pickable, so they agree on which layers count. Stepping to a neighbour follows the
 * circular sibling links directly instead.
 */
#include "editing/selection/Housekeeping.h"

#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

const DocumentServices& dsvc() { return document_services(); }
constexpr short kInvertProgressItem = 393, kLastMenuItem = 123;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

}  // namespace

void invert_selection(bool, bool with_undo) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->pd.valid()) return;
    Rect r{0, 0, c->height, c->width};
    if (with_undo) {
        // The old mask must be saved before the first row is written, since a stopped run is
        // restored from it. Once the save has gone through, each later return has to end the undo
        // step, by done_with_undo or undo(true).
        save_selection_undo(c, &r, kInvertSelectionToken);
        if (aborted) {
            aborted = false;
            return;
        }
    }
    std::vector<UInt32> row;
    try {
        // Allocated before the progress display starts and before any row is written, so a failure
        // here leaves the mask untouched.
        row.resize(size_t(c->width));
    } catch (const std::bad_alloc&) {
        if (dsvc().stop_alert) dsvc().stop_alert(11);
        if (with_undo) done_with_undo();
        return;
    }
    if (dsvc().wk_start) {
        unsigned char title[256] = {0};
        if (dsvc().get_index_string) dsvc().get_index_string(title, 1, kInvertProgressItem);
        dsvc().wk_start(title);
    }
    bool stopped = false;
    for (short y = 0; y < c->height && !stopped; ++y) {
        RIP_pb_get(c->pd, y, 0, c->width, row.data());
        // The mask is the top byte, so the colour below it survives: 0x00123456 becomes
        // 0xFF123456, and a partial value of 0x40 becomes 0xBF.
        for (UInt32& v : row) v ^= 0xFF000000u;
        RIP_pb_put(c->pd, y, 0, c->width, row.data());
        if (dsvc().wk_fraction && dsvc().wk_fraction(float(y + 1) / float(c->height))) stopped = true;
    }
    if (dsvc().wk_done) dsvc().wk_done();
    if (stopped) {
        // The rows already inverted come back through the saved selection.
        if (with_undo) undo(true);
        aborted = false;
        return;
    }
    if (with_undo) done_with_undo();
    dirty_selection(nullptr);
    c->selection_state = 0;
    c->changed = true;
    // The paths describe the mask as it was before the inversion, so they are dropped. The null
    // test covers a list head that has not been linked yet.
    if (c->friskets.next && !emptyqueue(&c->friskets)) delete_all_friskets(c);
    inval_picture_rect(c, &r);
    if (with_undo) rec_token(kInvertSelectionToken);
    menu_update();
}

bool proc_invert_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kInvertSelectionToken, "invert_selection",
                        [] { invert_selection(true, true); }, proc_invert_selection,
                        kTokenNeedsDocument);
}

void activate_canvas(canvas* c, bool update_menus) {
    if (!c) return;
    deselect_floater(c, true);
    deselect_all_control_points_in(c);
    set_floating_picture(c, nullptr);
    if (update_menus) menu_update();
    mask_list_reset();
    redo_flo_list();
}

namespace {

bool same_name(const cruiser* o, const unsigned char* name) {
    // The first byte is the length and no terminator is needed, so the string is built from an
    // explicit count. The comparison is exact, case included.
    const std::string want(reinterpret_cast<const char*>(name + 1), name[0]);
    return o->name.StrGet() == want;
}

}  // namespace

cruiser* find_floater_with_name(const unsigned char* name) {
    canvas* c = canvas::main_buffer;
    if (!c || !name) return nullptr;
    CruiserIterator it(&c->children, true, false);
    for (cruiser* o = it.prev_item(); o; o = it.prev_item()) {
        if (!floater_pickable(o, it.find_enclosing_closed_group(nullptr))) continue;
        // The first match in walk order wins; a second layer of the same name further on is not
        // reached.
        if (same_name(o, name)) return o;
    }
    return nullptr;
}

namespace {

bool floating(canvas* c, cruiser* o) {
    auto* p = dynamic_cast<picture*>(o);
    // Objects that are not pictures give a null cast and count as floating; a picture of kind
    // kCruiserPicture needs its is_floating flag.
    return o && o != c && (!p || p->is_floating || o->kind != kCruiserPicture);
}

// The neighbour of the current object: first towards `forward` (the top of the stack), then the
// other way; at the end of its list its outermost group.
cruiser* neighbour(cruiser* o, cruiser* g, bool forward) {
    canvas* c = canvas::main_buffer;
    if (!c || !o || c->floating_picture != o) return nullptr;
    cruiser_group* holder = find_tightest_enclosing_group(c, o);
    queue* head = holder ? &holder->children : &c->children;
    const bool has_group = g && g != c;
    queue* ahead = forward ? o->link.next : o->link.previous;
    queue* behind = forward ? o->link.previous : o->link.next;
    cruiser* found = nullptr;
    // The siblings form a ring through the list head, which is no cruiser itself, so the head must
    // be ruled out before FromLink is applied. At the end of the list the step goes to g, which
    // can lie several levels above the holder.
    if (ahead == head) {
        found = has_group ? g : nullptr;
    } else if (floating(c, cruiser::FromLink(ahead))) {
        found = cruiser::FromLink(ahead);
    } else if (behind == head) {
        found = nullptr;
    } else {
        cruiser* b = cruiser::FromLink(behind);
        found = floating(c, b) ? b : has_group ? g : nullptr;
    }
    return found && found->is_document ? nullptr : found;
}

}  // namespace

cruiser* find_prev_floater(cruiser* o, cruiser* g) { return neighbour(o, g, true); }
cruiser* find_next_floater(cruiser* o, cruiser* g) { return neighbour(o, g, false); }

std::vector<cruiser*> floaters_under_point(canvas* c, Point p, const long fixed[2]) {
    std::vector<cruiser*> out;
    if (!c) return out;
    CruiserIterator it(&c->children, true, false);
    for (cruiser* o = it.prev_item(); o; o = it.prev_item())
        if (floater_pickable(o, it.find_enclosing_closed_group(nullptr)) &&
            floater_shows_at(c, o, p, fixed))
            out.push_back(o);
    return out;
}

void append_menu_with_floaters(canvas* c, Point p, const long fixed[2], MenuRef menu, short first) {
    if (!menu) return;
    (void)first;
    // Items are appended in the order of the vector, so an item's position leads back to its layer
    // through the same call.
    for (cruiser* o : floaters_under_point(c, p, fixed)) {
        unsigned char name[256] = {0};
        o->name.ToPPtr(name);
        AppendMenu(menu, name);
    }
    unsigned char last[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(last, 400, kLastMenuItem);
    if (last[0]) AppendMenu(menu, last);
    InsertMenu(menu, -1);
}

void install_housekeeping() {
    static const script_handler handlers[] = {proc_invert_selection};
    add_script_handlers(handlers, 1);
}
