/*
 * Copies selected layers from one document into another and outlines, in the other window, the
 * place where a drag would put them. copy_all_selected_floaters clears the destination's
 * selection, then walks the source's tree and hands each duplicate to take_in_layer, which links,
 * selects and records it. canvas::main_buffer is global state, switched to the destination only
 * while the undo step is made.
 */
#include "window/document/LayerCopy.h"

#include "document/canvas/Canvas.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"

namespace {

// Undo label of a layer copied or dropped in from elsewhere.
constexpr short kCopiedInToken = 39;

// Gives null for a null object as well as for one that is not a group, which deselect_all accepts.
cruiser_group* group_of(cruiser* o) { return o ? dynamic_cast<cruiser_group*>(o) : nullptr; }

void deselect_all(cruiser_group* g) {
    if (!g) return;
    // The children form a ring headed by the group's own link, so the walk ends there. Closed
    // groups are entered too, so a hidden member does not stay selected.
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* o = cruiser::FromLink(q);
        o->selected = 0;
        deselect_all(group_of(o));
    }
}

bool copy_selected_in(cruiser_group* g, canvas* d) {
    for (queue* q = g->children.next; q && q != &g->children;) {
        queue* next = q->next;
        cruiser* o = cruiser::FromLink(q);
        // An open group is entered whether or not it is selected itself, and its selected members
        // are copied one by one; a closed group counts as a single object. A failure deep in the
        // tree ends the whole walk.
        if (o->kind == kCruiserGroup && o->group_open) {
            if (!copy_selected_in(group_of(o), d)) return false;
        } else if (o->selected) {
            cruiser* copy = duplicate_cruiser(o, &o->bounds);
            if (!copy) return false;
            take_in_layer(d, copy);
        }
        q = next;
    }
    return true;
}

}  // namespace

void prepare_to_take_in_layers(canvas* d) {
    if (!d) return;
    deselect_all(d);
    d->mask_used = 0;
    d->mask_inverted = 0;
}

void take_in_layer(canvas* d, cruiser* o) {
    insqueue(d->children.previous, &o->link);
    o->selected = 1;
    set_floating_picture(d, o);
    if (o->kind == kCruiserGroup) compute_group_rect(o);
    // The destination's own undo list takes the step.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = d;
    if (init_other_undo(d, kUndoLayerAdded, kCopiedInToken, false)) {
        // The entry must learn its layer before done_with_undo closes the step.
        if (undo_stack_entry* e = newest_entry(&d->undo_queue)) e->saved_neighbour = o;
        done_with_undo();
    }
    canvas::main_buffer = saved;
    d->changed = true;
}

void copy_all_selected_floaters(cruiser_group* source, canvas* destination) {
    if (!source || !destination || source == destination) return;
    prepare_to_take_in_layers(destination);
    // The result is not needed: copies taken in before a failure stay, and the destination is
    // redrawn either way.
    copy_selected_in(source, destination);
    destination->Invalidate();
}

bool selected_floaters_bounds(cruiser_group* g, Rect* out) {
    if (!g || !out) return false;
    bool any = false;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* o = cruiser::FromLink(q);
        Rect r = o->bounds;
        bool has = false;
        // An open group answers through its members, so its own bounds and selected flag do not
        // count.
        if (o->kind == kCruiserGroup && o->group_open)
            has = selected_floaters_bounds(group_of(o), &r);
        else
            has = o->selected && r.right > r.left && r.bottom > r.top;
        if (!has) continue;
        if (any)
            UnionRect(out, &r, out);
        else
            *out = r;
        any = true;
    }
    return any;
}

namespace {
OtherWindowOutline g_last_outline;
}

const OtherWindowOutline& last_other_window_outline() { return g_last_outline; }

WindowRef xor_other_edit_win_rect(canvas* from, Point* global, const Rect* pictureRect) {
    if (!global || !pictureRect) return nullptr;
    WindowRef w = nullptr;
    if (FindWindow(*global, &w) != inContent || !w) return nullptr;
    LmvrEditArea* area = LmvrEditArea::GetFromWindow(w);
    if (!area || !area->GetCanvas() || area->GetCanvas() == from) return nullptr;
    SavePortHelper port(w);
    // The size as the other window's view shows it.
    Rect shown{0, 0, 0, 0};
    area->picture_rect_to_window_rect(pictureRect, &shown);
    const short wd = short(shown.right - shown.left), ht = short(shown.bottom - shown.top);
    Point at = *global;
    GlobalToLocal(&at);
    // Only the size of the converted rectangle is used. Halves are whole numbers: 101 pixels wide
    // about h = 200 gives 150 to 250.
    const Rect frame{short(at.v - ht / 2), short(at.h - wd / 2), short(at.v + ht / 2),
                     short(at.h + wd / 2)};
    Pattern grey;
    GetQDGlobalsGray(&grey);
    PenNormal();
    PenSize(2, 2);
    PenMode(notPatXor);
    PenPat(&grey);
    FrameRect(&frame);
    PenNormal();
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    g_last_outline.window = w;
    g_last_outline.frame = frame;
    ++g_last_outline.drawn;
    return w;
}
