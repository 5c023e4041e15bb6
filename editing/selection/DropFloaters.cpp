/*
 * Merges objects floating above the canvas into the canvas's own pixels and takes them out of the
 * object stack. drop handles the selected objects and drop_all the whole stack: each notes
 * positions in an undo record, imprints the objects one after another, then hands them to that
 * record or frees them. Imprinting goes by kind: groups recurse into their members, shapes and
 * text are first turned into temporary layers, and layers are combined row by row in
 * imprint_layer. Progress travels through the calls as a 16.16 range from 0 to 0x10000, split
 * among objects, members and rows. The script command at the end takes a simpler path that
 * imprints the current layer and leaves it in the stack.
 */
#include "editing/selection/DropFloaters.h"

#include <algorithm>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeRaster.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

const DocumentServices& dsvc() { return document_services(); }

constexpr short kDropProgressItem = 345, kDropAllProgressItem = 346;
constexpr short kNoUndoAlert = 249, kShapeRasterAlert = 568, kMaskedLabel = 300;
// The length that the writers put in the token header and that read_drop_selection insists on; it
// changes if the single short of data ever does.
constexpr SInt32 kDropSelectionLength = 10;
// The depth gain the compositor passes for a layer's heights taken as they are.
constexpr SInt32 kDepthUnity = 0x78000;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

// A hook that is not installed counts as no, so the canvas's high bytes are then left as the
// combine made them.
bool store_mask() {
    return selection_services().drop_store_mask && selection_services().drop_store_mask();
}

void stop_alert(short n) {
    if (dsvc().stop_alert) dsvc().stop_alert(n);
}

// Holds broadcasting off for a scope, early returns included. It puts back the state it found
// instead of switching broadcasting on, so scopes can nest.
struct Suspended {
    Suspended() : previous(temp_suspend_broadcasting()) {}
    ~Suspended() { temp_resume_broadcasting(previous); }
    bool previous;
};

// Progress display for a scope. The title starts as zeros, so without a string service wk_start
// still gets a valid empty Pascal string.
struct Progress {
    explicit Progress(short item) {
        unsigned char title[256] = {0};
        if (dsvc().get_index_string) dsvc().get_index_string(title, 1, item);
        if (dsvc().wk_start) dsvc().wk_start(title);
    }
    ~Progress() {
        if (dsvc().wk_done) dsvc().wk_done();
    }
};

// Turns a 16.16 position into a fraction for the progress display: 0x8000 becomes 0.5.
void report(Fixed at) {
    if (dsvc().wk_fraction) dsvc().wk_fraction(float(at) / 65536.0f);
}

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Rectangles that do not meet give a reversed result, which empty() recognises: columns 0 to 10
// against 20 to 30 give left 20, right 10. Callers test for that before using the width or height.
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
            std::min(a.right, b.right)};
}

// Plain minimum and maximum, with no special case for an empty rectangle: uniting with {0, 0, 0,
// 0} would stretch the result to the origin. Callers therefore start from their first real
// rectangle.
Rect unite(const Rect& a, const Rect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

bool ensure_memory() {
    if (RIP_memory_prep(UInt64(RIP_GetDesiredFreeMem()))) return true;
    stop_alert(11);
    return false;
}

// The outermost group around o, or null when o lies at the top of the stack.
cruiser* outermost_group(canvas* c, cruiser* o) {
    CruiserIterator it;
    cruiser* g = it.real_find_enclosing_group(c, o);
    return g && g != o && g->kind == kCruiserGroup ? g : nullptr;
}

// A single point leaves no mark. Otherwise a fill is enough, or a stroke at least one pixel wide,
// as 0x10000 is 1.0 in 16.16.
bool paints(shape* s) {
    if (s->count == 1) return false;
    return (s->flags & kShapeFilled) || ((s->flags & kShapeStroked) && s->stroke_width >= 0x10000);
}

// The shape's fill and stroke rasters imprinted over [from, to), each borrowing the shape's
// layer mask; false when they could not be made.
bool imprint_shape(canvas* c, shape* s, Fixed from, Fixed to, bool split) {
    layer* fill = nullptr;
    layer* stroke = nullptr;
    if (!rasterize_shape_into_floaters(s, &fill, &stroke)) return false;
    // With split the fill reports the first half of the progress range and the stroke the second.
    // Without it each of them runs over the whole range. The fill goes first so that the stroke
    // lies on top.
    const Fixed middle = split ? from + (to - from) / 2 : to;
    if (fill) imprint_layer(c, fill, s, from, middle);
    if (stroke) imprint_layer(c, stroke, s, split ? middle : from, to);
    dispose_cruiser(fill);
    dispose_cruiser(stroke);
    return true;
}

// Into the record's removed list, or, without a record, into `gone`: nothing keeps it, and it
// is freed once every object of the pass is out of its list (a group's members go with it).
void add_to_removed(undo_stack_entry* e, cruiser* o, std::vector<cruiser*>& gone) {
    if (!e) {
        if (o->link.next) remqueue(&o->link);
        o->link = {nullptr, nullptr};
        gone.push_back(o);
        return;
    }
    // A null next means the record's list was never set up, so it is initialised on first use.
    // Objects join at the tail and so keep the order in which they were removed.
    if (!e->removed_layers.next) initqueue(&e->removed_layers);
    if (o->link.next) remqueue(&o->link);
    insqueue(e->removed_layers.previous, &o->link);
}

// Notes which element o stood after, for undo. Having no record counts as success, so callers run
// the same loop with and without undo; false means the note could not be allocated.
bool add_position(undo_stack_entry* e, cruiser* o, queue* anchor) {
    if (!e) return true;
    auto* note = new (std::nothrow) move_note{{nullptr, nullptr}, o, anchor};
    if (!note) return false;
    if (!e->layer_moves.next) initqueue(&e->layer_moves);
    insqueue(e->layer_moves.previous, &note->link);
    return true;
}

undo_stack_entry* open_drop_record(canvas* c, short label, Rect r) {
    if (!init_other_undo(c, 10, label, false)) return nullptr;
    undo_stack_entry* e = newest_entry(&c->undo_queue);
    if (!e) return nullptr;
    // The object current at this moment. drop_all deselects before it gets here, so it overwrites
    // this field afterwards.
    e->saved_neighbour = c->floating_picture;
    // Objects wholly outside the canvas change no pixels, so the record then holds only the
    // objects and their positions.
    if (!empty(r)) {
        // The canvas's depth changes with its colour.
        if (c->dd.valid() && !e->has_udd) {
            e->is_protected = 1;
            picture_database::new_database(e->udd, c, c->width, c->height, c->dd);
            e->is_protected = 0;
            e->has_udd = e->udd.valid() ? 1 : 0;
        }
        background_undo_save(c, &r, false);
    }
    return e;
}

Rect canvas_rect(canvas* c) { return {0, 0, c->height, c->width}; }

// The text's body and shadow rasters imprinted over [from, to), the lower first, each
// borrowing the text layer's mask; false when they could not be made.
bool imprint_text(canvas* c, text_cruiser* t, Fixed from, Fixed to) {
    const CompositeServices& cs = composite_services();
    // Having nothing to draw is not a failure: the caller raises an alert only on false.
    if (!t->text || !cs.rasterize_text_into_layers) return true;
    layer* body = nullptr;
    layer* shadow = nullptr;
    bool shadow_below = true;
    const bool made = cs.rasterize_text_into_layers(t->text, &body, &shadow, &shadow_below);
    if (made) {
        layer* first = shadow_below ? shadow : body;
        layer* second = shadow_below ? body : shadow;
        // The range is halved only when both rasters exist: 0 to 0x10000 then splits at 0x8000.
        // With a single raster, whichever it is, that one gets the whole range.
        const Fixed middle = first && second ? from + (to - from) / 2 : from;
        if (first) imprint_layer(c, first, t, from, second ? middle : to);
        if (second) imprint_layer(c, second, t, middle, to);
    }
    // Runs even when rasterizing failed, so a raster made before the failure is still released.
    for (layer* l : {body, shadow})
        if (l) dispose_cruiser(l);
    return made;
}

}  // namespace

// Combines l into the canvas where the two overlap, one row at a time: fetch the layer's row,
// apply the mask of mask_owner if there is one, combine with the canvas row, write back. A layer
// off the canvas or without pixels counts as done; false means only that the row buffers could not
// be allocated.
bool imprint_layer(canvas* c, layer* l, cruiser* mask_owner, Fixed from, Fixed to) {
    const Rect r = intersect(canvas_rect(c), l->bounds);
    if (empty(r) || !l->pd.valid()) return true;
    const short n = short(r.right - r.left), rows = short(r.bottom - r.top);
    std::vector<UInt32> s, d, m;
    std::vector<UInt32> cd, od;
    const bool depth = c->dd.valid() && l->dd.valid();
    // The buffers are sized before the first row is touched, so running out of memory here leaves
    // the canvas unchanged.
    try {
        s.resize(size_t(n));
        d.resize(size_t(n));
        if (depth) {
            cd.resize(size_t(n));
            od.resize(size_t(n));
        }
    } catch (const std::bad_alloc&) {
        stop_alert(11);
        return false;
    }
    // A mask view of the object is a display matter: its pixels drop as they are.
    const UInt8 view = l->mask_shown;
    l->mask_shown = 0;
    float_combine_setup(l, false);
    l->mask_shown = view;
    // Fetched after float_combine_setup, which prepares the combine for this layer; asking earlier
    // could give the routine of a previous one.
    const FloatCombineProc proc = IRIP::GetFloatCombineProc();
    if (depth) Zoziruva::depth_combine_setup(l->composite_depth);
    // Progress per row, rounded to the nearest unit: 0x10000 over 400 rows is (65536 + 200) / 400
    // = 164.
    const Fixed step = rows ? (to - from + rows / 2) / rows : 0;
    const bool keep_mask = store_mask();
    for (short y = r.top; y < r.bottom; ++y) {
        // Canvas coordinates become layer coordinates by subtracting the origin: with origin_v at
        // -20, canvas row 0 reads layer row 20.
        get_wet_combined(static_cast<picture*>(l), short(y - l->origin_v), short(r.left - l->origin_h),
                         n, s.data());
        // The mask is applied in canvas coordinates and before the combine, so both the colour and
        // the depth step below work from the masked row.
        if (mask_owner) apply_layer_mask_row(mask_owner, y, r.left, n, s.data());
        RIP_pb_get(c->pd, y, r.left, n, d.data());
        IRIP::SetCombineCoordinates(r.left, y);
        if (proc) proc(d.data(), s.data(), n);
        // Lowers the canvas's high byte to the layer's where the layer's is smaller, and keeps the
        // combined colour: a layer byte of 0x40 over a canvas byte of 0xFF leaves 0x40, while 0xFF
        // over 0x40 changes nothing.
        if (keep_mask)
            for (short i = 0; i < n; ++i)
                if ((s[size_t(i)] >> 24) < (d[size_t(i)] >> 24))
                    d[size_t(i)] = (d[size_t(i)] & 0x00FFFFFFu) | (s[size_t(i)] & 0xFF000000u);
        RIP_pb_put(c->pd, y, r.left, n, d.data());
        if (depth) {
            RIP_pb_get(c->dd, y, r.left, n, cd.data());
            RIP_pb_get(l->dd, short(y - l->origin_v), short(r.left - l->origin_h), n, od.data());
            Zoziruva::call_depth_combine_proc(cd.data(), od.data(), s.data(), kDepthUnity, n);
            // Heights occupy the low 24 bits and are held to 16 bits' worth, with the high byte
            // kept: 0x80012345 becomes 0x8000FFFF.
            for (UInt32& v : cd) v = (v & 0xFF000000u) | std::min<UInt32>(v & 0x00FFFFFFu, 65535);
            RIP_pb_put(c->dd, y, r.left, n, cd.data());
        }
        report(from);
        from += step;
    }
    return true;
}

// Imprints an object by its kind without unlinking it; removal is the caller's business. An object
// that is not a group, shape, text or layer is passed over silently.
void imprint_item_subroutine(canvas* c, cruiser* o, Fixed from, Fixed to) {
    if (!c || !o) return;
    switch (o->kind) {
        case kCruiserGroup: {
            auto* g = static_cast<cruiser_group*>(o);
            const short count = short(countqueue(&g->children));
            // An empty group leaves here, before the division by its member count.
            if (!count) return;
            // Members get equal, rounded shares whatever their size: three members of 0x10000 get
            // 21845 each. They are drawn from the start of the list, the bottom one first, so
            // upper members cover lower ones.
            const Fixed share = (to - from + count / 2) / count;
            std::vector<cruiser*> members;
            for (queue* q = g->children.next; q != &g->children; q = q->next)
                members.push_back(cruiser::FromLink(q));
            for (cruiser* m : members) {
                imprint_item_subroutine(c, m, from, from + share);
                from += share;
            }
            return;
        }
        case kCruiserShape: {
            auto* s = static_cast<shape*>(o);
            inval_floating_selection(c, o);
            if (!ensure_memory() || !paints(s)) return;
            if (!imprint_shape(c, s, from, to, true)) stop_alert(11);
            return;
        }
        case kCruiserText:
            inval_floating_selection(c, o);
            if (!ensure_memory()) return;
            if (!imprint_text(c, static_cast<text_cruiser*>(o), from, to)) stop_alert(11);
            return;
        default:
            if (auto* l = dynamic_cast<layer*>(o)) imprint_layer(c, l, o, from, to);
            return;
    }
}

// Takes o out of the stack without freeing it. With undo the record keeps the object; without it
// the caller must store or dispose of it, as drop and drop_all do through add_to_removed. An open
// group is left where it is.
void kill_floating_selection(canvas* c, cruiser* o, bool with_undo) {
    if (!c || !o) return;
    if (o->kind == kCruiserGroup && o->group_open) return;
    if (o == main_drawing_picture && selection_services().clear_drawing_buffer)
        selection_services().clear_drawing_buffer();
    // Has to be looked up while o is still linked. The group's rectangle is recomputed further
    // down, once o no longer counts towards it.
    cruiser* outer = outermost_group(c, o);
    bool recorded = false;
    if (with_undo && init_other_undo(c, kUndoLayerRemoved, kFloatKillToken, false)) {
        if (undo_stack_entry* e = newest_entry(&c->undo_queue)) {
            // The neighbour below is read before the unlinking that follows, which clears the
            // link.
            e->saved_neighbour = cruiser::FromLink(o->link.previous);
            e->saved_layer = o;
            recorded = true;
        }
    }
    if (o->link.next) remqueue(&o->link);
    // Null links mark the object as being in no list. add_to_removed tests for this, so the object
    // is not unlinked a second time.
    o->link = {nullptr, nullptr};
    if (outer) compute_group_rect(outer);
    if (c->floating_picture == o) set_floating_picture(c, nullptr);
    c->mask_used = 0;
    c->mask_inverted = 0;
    if (recorded) rec_float_kill();
}

// Imprints o and takes it out of the stack. The removal opens no undo record because the caller's
// record covers the whole drop, and the caller still has to store or free o. The area is
// invalidated while o is still linked.
void drop_floating_selection(canvas* c, cruiser* o, Fixed from, Fixed to) {
    imprint_item_subroutine(c, o, from, to);
    c->changed = true;
    rec_drop_selection(true);
    inval_floating_selection(c, o);
    kill_floating_selection(c, o, false);
    c->changed = true;
}

namespace {

// Collects the selection before anything is dropped, so that unlinking objects cannot disturb the
// walk. The callback captures nothing and reaches the result through a static pointer, so this
// must not be called again from within the walk. The main buffer is switched because the walk
// takes no canvas.
std::vector<cruiser*> selected_floaters(canvas* c) {
    static std::vector<cruiser*>* gathered = nullptr;
    std::vector<cruiser*> out;
    gathered = &out;
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = c;
    for_all_selected_floaters([](cruiser* o) { gathered->push_back(o); });
    canvas::main_buffer = saved;
    gathered = nullptr;
    return out;
}

}  // namespace

// Drops the selected objects into the canvas. drop_floater_on_layer gets the first chance, and if
// it reports the drop handled nothing more is done here. Otherwise the order is: open the undo
// record, imprint and remove each object, close the record, free what no record holds, then
// rebuild lists and selection.
void drop(canvas* c, bool with_undo) {
    if (!c) return;
    if (drop_floater_on_layer(c, nullptr, false)) return;
    bool keep_mask = false;
    // Declared outside the block because the selection is set from it after broadcasting has
    // resumed.
    Rect q{0, 0, 0, 0};
    {
        const Suspended held;
        const std::vector<cruiser*> floaters = selected_floaters(c);
        // Truncated, so the shares cannot add up to more than the whole: three objects get 21845
        // each, 65535 together.
        const Fixed increment = floaters.empty() ? 0 : Fixed(0x10000 / SInt32(floaters.size()));
        Rect all{0, 0, 0, 0};
        bool virgin = true;
        for (cruiser* o : floaters) {
            all = virgin ? o->bounds : unite(all, o->bounds);
            virgin = false;
        }
        q = intersect(all, canvas_rect(c));
        keep_mask = store_mask();
        undo_stack_entry* e = nullptr;
        if (with_undo) {
            e = open_drop_record(c, kDropToken, q);
            // Without the wanted undo record the drop is given up before a pixel or a list has
            // changed.
            if (!e) {
                stop_alert(kNoUndoAlert);
                menu_update();
                return;
            }
        }
        if (keep_mask) {
            // Must come before clear_selection, so that undo gets the rectangle as it was before
            // the clearing.
            if (e) e->saved_mask_rect = c->mask_rect;
            clear_selection(c);
        }
        std::vector<cruiser*> gone;
        {
            const Progress progress(kDropProgressItem);
            Fixed at = 0;
            // Where each stood before any went: undo puts them back bottom first.
            std::vector<queue*> anchors;
            // Collected in a pass of its own because each removal changes the neighbour of the
            // next object. With A directly below B, B's anchor is A; read after A had gone, it
            // would be whatever lay under A.
            for (cruiser* o : floaters) anchors.push_back(o->link.previous);
            for (size_t i = 0; i < floaters.size(); ++i) {
                cruiser* o = floaters[i];
                add_position(e, o, anchors[i]);
                drop_floating_selection(c, o, at, at + increment);
                add_to_removed(e, o, gone);
                at += increment;
            }
        }
        if (e) done_with_undo();
        // With an undo record this list is empty, as the record then keeps the objects.
        for (cruiser* o : gone) dispose_cruiser(o);
        mask_list_reset();
        redo_flo_list();
        {
            canvas* saved = canvas::main_buffer;
            canvas::main_buffer = c;
            fri_reset(true);
            canvas::main_buffer = saved;
        }
        deselect_floater(c, false);
    }
    // What the drop left in the mask becomes the selection, drawn into from inside; the mode
    // is set once broadcasting is back, so that a recording plays it back after the drop.
    if (keep_mask) {
        canvas* saved = canvas::main_buffer;
        canvas::main_buffer = c;
        // Objects entirely outside the canvas leave q empty; the mask is then not marked dirty,
        // and only the mode is set.
        if (!empty(q)) {
            c->selection_flags[kSelMaskWithoutPaths] = 1;
            dirty_selection(&q);
        }
        frisket_draw_select(2);
        canvas::main_buffer = saved;
    }
    menu_update();
}

// Drops every visible object and empties the stack, groups included. Hidden objects are removed
// without leaving pixels, but undo brings them back with the rest.
void drop_all(canvas* c, bool with_undo) {
    if (!c) return;
    {
        const Suspended held;
        // Taken before the deselect, so that undo can make the same object current again.
        cruiser* previous = c->floating_picture;
        deselect_floater(c, false);
        // Every object and where it stands in the whole stack: undo puts them back bottom first,
        // each after the element that stood below it.
        struct Place {
            cruiser* object;
            queue* anchor;
        };
        std::vector<Place> objects, groups;
        Rect all{0, 0, 0, 0};
        bool virgin = true;
        {
            CruiserIterator it(&c->children, true, true);
            for (cruiser* o = it.next_item(); o; o = it.next_item()) {
                // For a member of a group the anchor is its neighbour within that group, not in
                // the outer stack.
                const Place p{o, o->link.previous};
                // Groups draw nothing themselves, so they are set aside and take no share of the
                // progress.
                if (o->kind == kCruiserGroup) {
                    groups.push_back(p);
                    continue;
                }
                objects.push_back(p);
                all = virgin ? o->bounds : unite(all, o->bounds);
                virgin = false;
            }
        }
        const Fixed step = objects.empty() ? 0 : Fixed(0x10000 / SInt32(objects.size()));
        undo_stack_entry* e = nullptr;
        if (with_undo) {
            e = open_drop_record(c, kDropAllToken, intersect(all, canvas_rect(c)));
            if (!e) {
                stop_alert(kNoUndoAlert);
                menu_update();
                return;
            }
            e->saved_neighbour = previous;
        }
        std::vector<cruiser*> gone;
        {
            const Progress progress(kDropAllProgressItem);
            Fixed b = 0;
            for (const Place& p : objects) {
                cruiser* o = p.object;
                // The position is noted before the object is touched: without a note undo could
                // not put it back, so the loop ends here.
                if (!add_position(e, o, p.anchor)) break;
                if (o->IsHidden()) {
                    kill_floating_selection(c, o, false);
                } else if (o->kind == kCruiserShape) {
                    // Shapes do not go through drop_floating_selection: the canvas is marked
                    // changed only if the rasters were made, and failure has its own alert. A
                    // shape that paints nothing is simply removed.
                    auto* s = static_cast<shape*>(o);
                    if (paints(s)) {
                        inval_floating_selection(c, o);
                        if (imprint_shape(c, s, b, b + step, false))
                            c->changed = true;
                        else
                            stop_alert(kShapeRasterAlert);
                    }
                    kill_floating_selection(c, o, false);
                } else {
                    drop_floating_selection(c, o, b, b + step);
                }
                add_to_removed(e, o, gone);
                b += step;
            }
        }
        deselect_floater(c, false);
        // The emptied groups go too, after their members.
        for (const Place& p : groups) {
            cruiser* g = p.object;
            if (!add_position(e, g, p.anchor)) break;
            if (g->link.next) remqueue(&g->link);
            g->link = {nullptr, nullptr};
            add_to_removed(e, g, gone);
        }
        if (c->floating_picture) set_floating_picture(c, nullptr);
        if (e) done_with_undo();
        // Members were unlinked one by one before their groups, so disposing of an emptied group
        // does not reach them a second time.
        for (cruiser* o : gone) dispose_cruiser(o);
        mask_list_reset();
        redo_flo_list();
        inval_floating_selection(c, c);
    }
    menu_update();
}

// ---- the "drop_floating_selection" command

namespace {

// The current floater's rows over its common rectangle with the canvas, each handed to put with
// the canvas row, then written back.
template <typename Put>
void imprint_rows(canvas* c, Put put) {
    // Does nothing when there is no canvas, or when the current object is not a layer with pixels.
    // Rows are read straight from the layer, without the layer mask that imprint_layer applies.
    auto* f = c ? dynamic_cast<layer*>(c->floating_picture) : nullptr;
    if (!f || !f->pd.valid()) return;
    const Rect r = intersect(canvas_rect(c), f->bounds);
    if (empty(r)) return;
    const short n = short(r.right - r.left);
    std::vector<UInt32> s, d;
    try {
        s.resize(size_t(n));
        d.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        stop_alert(11);
        return;
    }
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(f->pd, short(y - f->origin_v), short(r.left - f->origin_h), n, s.data());
        RIP_pb_get(c->pd, y, r.left, n, d.data());
        put(f, r, y, s.data(), d.data(), n);
        RIP_pb_put(c->pd, y, r.left, n, d.data());
    }
}

}  // namespace

// Copies colour only and ignores the layer's high byte: 0x40112233 over 0xFF445566 gives
// 0xFF112233.
void imprint_floating_selection(canvas* c) {
    imprint_rows(c, [](layer*, const Rect&, short, UInt32* s, UInt32* d, short n) {
        for (short i = 0; i < n; ++i) d[i] = (d[i] & 0xFF000000u) | (s[i] & 0x00FFFFFFu);
    });
}

// Goes through the layer's combine routine, so its way of combining counts. The setup must precede
// fetching the routine; without a routine the rows are written back unchanged.
void imprint_floating_selection_mask(canvas* c) {
    auto* f = c ? dynamic_cast<layer*>(c->floating_picture) : nullptr;
    if (!f) return;
    float_combine_setup(f, false);
    const FloatCombineProc proc = IRIP::GetFloatCombineProc();
    imprint_rows(c, [proc](layer*, const Rect& r, short y, UInt32* s, UInt32* d, short n) {
        IRIP::SetCombineCoordinates(r.left, y);
        if (proc) proc(d, s, n);
    });
}

// Saves for undo, imprints the current object and records the command. The object keeps its place
// in the stack; only canvas pixels change.
void imprint_and_move(canvas* c, bool masked) {
    if (!c || !c->floating_picture) return;
    save_for_undo(c, &c->selection_rect, kDropSelectionToken);
    masked ? imprint_floating_selection_mask(c) : imprint_floating_selection(c);
    done_with_undo();
    c->changed = true;
    rec_drop_selection(masked);
}

// Writes a header and one short, 0 or 1. This layout must stay in step with read_drop_selection
// and with the text branch of proc_drop_selection.
void rec_drop_selection(bool masked) {
    const token_writer w{nullptr};
    w.header(kDropSelectionToken, kDropSelectionLength);
    w.s16(masked ? 1 : 0);
}

namespace {

// Exactly one short of 0 or 1.
bool read_drop_selection(session_channel* c, token_header* h, short* masked) {
    if (!h || h->length != kDropSelectionLength) return token_has_data(nullptr, 0);
    // A non-zero result counts as a failed read, so the value is examined only after a complete
    // one.
    if (session_get_bytes(c, reinterpret_cast<char*>(masked), 2, kElementShorts)) return false;
    return *masked == 0 || *masked == 1;
}

}  // namespace

bool proc_drop_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    short masked = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("drop_floating_selection", proc_drop_selection);
            register_token(kDropSelectionToken, proc_drop_selection,
                           kTokenNeedsDocument | kTokenNeedsLayer);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            masked = kw_optional(text, "masked") ? 1 : 0;
            // Anything left on the line refuses the command before a byte of the token is written.
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kDropSelectionToken, kDropSelectionLength);
            w.s16(masked);
            return true;
        }
        case kScriptTokenToText:
            if (!read_drop_selection(c, h, &masked)) return false;
            // Each form can be read back by the text branch above, which takes a missing "masked"
            // as 0.
            script_output(masked ? "drop_floating_selection masked\n" : "drop_floating_selection\n");
            return true;
        case kScriptPlay: {
            if (!read_drop_selection(c, h, &masked)) return false;
            canvas* doc = canvas::main_buffer;
            // With no document open, playing the command is a successful no-op.
            if (!doc) return true;
            imprint_and_move(doc, masked != 0);
            // imprint_and_move changes pixels without asking for a redraw, so it is requested
            // here.
            if (dsvc().inval_back) dsvc().inval_back(doc, nullptr, &doc->selection_rect, true, true);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            // The check box is tied to the data's current offset, so it is added before the two
            // bytes are stepped over.
            add_sl_check_box(kMaskedLabel, get_session_offset(c));
            session_get_bytes(c, nullptr, 2, kElementShorts);
            return true;
        default:
            return true;
    }
}

void install_drop_floaters() {
    static const script_handler handlers[] = {proc_drop_selection};
    // The count must match the array when a handler is added.
    add_script_handlers(handlers, 1);
}
