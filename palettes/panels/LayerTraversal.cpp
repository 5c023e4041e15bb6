/*
 * Walks a document's layer tree from the top layer down and builds the palette's questions and
 * actions on that walk: finding and counting layers, turning layers into list rows and back,
 * selecting, grouping and scrolling. Walks leave their results in one shared state, so an
 * operation takes an OwnWalk, resets the state, runs a visitor and reads the index, containing
 * group or stop flag before it returns. Selection is a mark on each layer plus the document's
 * active layer; functions that change it finish with flo_reset, which loads the active layer's
 * settings into the shared control values and sends them to the palettes. The install functions at
 * the end offer these bodies to other code by operation name or through the document services.
 */
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/LayersPanel.h"

#include <algorithm>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/DocumentServices.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerPaths.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeWalker.h"
#include "editing/text/CText.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/ShapeAttributes.h"
#include "palettes/panels/Thumbnails.h"
#include "tools/selector/ToolSelector.h"

using Vexlo::Lumivar::Framework::DataSource;

// This and the values below mirror what the layer controls show; flo_reset loads them from the
// active layer or puts defaults back when there is none.
short algorithm = 0;
short depth_algorithm = 0;
short composite_method = 0;
SInt32 floater_feather = 0;
SInt32 old_feather = 0;
SInt32 local_lineWidth = 0;
bool local_item_protect = false;
bool local_item_inverted = false;
// protect_mode's result plus one: 1 when the layer's own mask is unused, 2 when it is used and
// inverted, 3 when it is used as it stands.
short local_item_mode = 1;
// While this is 0, flo_accomodate never scrolls and refresh_flo_list takes the number of
// displayable rows as the page size.
short gnFloListHeight = 0;
// A list row is this plus 6 high, so 38 with the initial 32.
short gFloListThumbSize = 32;
DataSource<bool> sLayerSelected("layer-selected", false, false);

namespace {

// Update categories of the layers palette's controls.
constexpr short kPreserveTransparency = 279;
constexpr short kPickUpUnderlyingColor = 274;
constexpr short kFloaterCompositeDepth = 185;
constexpr short kFloaterCompositeMethod = 186;
constexpr short kFloaterFeather = 188;
constexpr short kFloaterList = 192;
constexpr short kFloaterMaskViewMode = 193;
constexpr short kFloaterOpacity = 195;
constexpr short kShapeFillCategory = 302;
constexpr short kShapeStrokeWidth = 304;
constexpr short kToggleFloaterLock = 389;
// Tools that change what the layer controls may do.
constexpr short kTransformTool = 3;
constexpr short kLayerAdjusterTool = 2;
// The tool options palette and its page of the layer adjuster's options.
constexpr short kToolOptionsPalette = 3, kLayerOptionsPage = 7;
// The distance in window pixels within which a point hits a shape, before the shape
// preferences give theirs.
constexpr long kShapeHitDistance = 3;

// Holds two separate sets of results. The first four fields belong to flo_list_traverse and its
// deep form; index2 and aborted2 belong to flo_list_trav_2, which records no groups.
struct WalkState {
    short index = 0;
    bool aborted = false;
    cruiser_group* containing = nullptr;
    cruiser* outermost = nullptr;
    short index2 = 0;
    bool aborted2 = false;
};
WalkState walk;
int visitor_depth = 0;  // visitors running now

// Every operation that starts a walk keeps the state of a walk whose visitor called it.
class OwnWalk {
public:
    // A visitor may call an operation that walks as well, as get_lowest_selected_floater does
    // through get_floating_picture_index. The inner reset would zero the index the outer walk is
    // still counting with, so the destructor puts the state back. Outside a visitor nothing is
    // restored, and the results stay readable.
    OwnWalk() : saved_(walk), nested_(visitor_depth > 0) {}
    ~OwnWalk() {
        if (nested_) walk = saved_;
    }

private:
    WalkState saved_;
    bool nested_;
};

// A picture can hold layers of its own. The kind is tested first because only then is the cast to
// a group valid.
bool holds_layers(cruiser* c) { return c->kind == kCruiserPicture && static_cast<cruiser_group*>(c)->HasChildren(); }
cruiser_group* as_group(cruiser* c) { return static_cast<cruiser_group*>(c); }

// The one walk behind all three traversals. The index and stop flag come in by reference, so the
// recursion numbers the tree in one sequence, parents before members. With a closed group A of two
// members above a layer B, the shallow walk numbers A 0 and B 1; the deep walk gives the members 1
// and 2, and B 3.
template <typename Visit>
void walk_list(cruiser_group* group, short level, bool deep, short& index, bool& aborted,
               bool results, Visit visit) {
    if (!group) return;
    queue* head = &group->children;
    // The children form a ring through the group's own link. Its previous end is the top layer, so
    // going by previous visits layers from top to bottom, and meeting the head again ends the
    // list.
    for (queue* q = head->previous; q && q != head;) {
        queue* previous = q->previous;  // before the visitor can move the item
        cruiser* item = cruiser::FromLink(q);
        // Each walk also refreshes the nesting level stored in the items it reaches, before the
        // visitor sees them.
        item->nest_level = level;
        ++visitor_depth;
        // A visitor returns 0 to stop the walk and anything else to go on. It may move the item to
        // another list but must not free it, since the item's kind and open state are read again
        // below.
        const short go = visit(group, item, index, level);
        --visitor_depth;
        if (go == 0) {
            // Returning before the increment leaves the index at the item that stopped the walk,
            // which is how callers learn its position.
            aborted = true;
            if (results) walk.containing = group;
            return;
        }
        ++index;
        // The shallow walk enters only open groups, so its indexes match the rows in the list.
        // Pictures that hold layers are entered by both kinds of walk.
        const bool into = (item->kind == kCruiserGroup && (deep || item->group_open)) || holds_layers(item);
        if (into) {
            walk_list(as_group(item), short(level + 1), deep, index, aborted, results, visit);
            if (aborted) {
                // Set while the recursion unwinds, at level 1 only: the top-level item whose
                // subtree held the stop. When the walk stops on a top-level item itself, this
                // stays null.
                if (results && level == 1) walk.outermost = item;
                return;
            }
        }
        q = previous;
    }
}

canvas* current() { return canvas::main_buffer; }

// Does nothing until the document services have been given their enabling function.
void dispatch_enable(bool enable, short category) {
    if (document_services().enable_disable_objects_in_updt_cat)
        document_services().enable_disable_objects_in_updt_cat(enable, category, false);
}

short current_tool() { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); }

}  // namespace

// Visits the items that have rows: members of closed groups are left out. Call
// flo_list_traverse_init first, because the index continues from its last value and a stop flag
// left set would end the walk after the first container entered. A null visitor just counts.
void flo_list_traverse(cruiser_group* group, FloListVisitor visitor, short level, void* data) {
    walk_list(group, level, false, walk.index, walk.aborted, true,
              [&](cruiser_group* g, cruiser* c, short i, short l) -> short {
                  return visitor ? visitor(g, c, i, l, data) : 1;
              });
}

// Like flo_list_traverse but enters closed groups too, so its indexes are not row numbers as soon
// as a closed group has members.
void flo_list_traverse_deep(cruiser_group* group, FloListVisitor visitor, short level, void* data) {
    walk_list(group, level, true, walk.index, walk.aborted, true,
              [&](cruiser_group* g, cruiser* c, short i, short l) -> short {
                  return visitor ? visitor(g, c, i, l, data) : 1;
              });
}

// A deep walk on the second index and stop flag, which leaves the results of a first-set walk
// untouched. Needs flo_list_trav_2_init before it.
void flo_list_trav_2(cruiser_group* group, FloListVisitor2 visitor, short level) {
    walk_list(group, level, true, walk.index2, walk.aborted2, false,
              [&](cruiser_group* g, cruiser* c, short i, short l) -> short {
                  return visitor ? visitor(g, c, i, l) : 1;
              });
}

void flo_list_traverse_init() {
    walk.index = 0;
    walk.aborted = false;
    walk.containing = nullptr;
    walk.outermost = nullptr;
}
void flo_list_trav_2_init() {
    walk.index2 = 0;
    walk.aborted2 = false;
}
// After a stop this is the index of the item stopped at; after a full walk it is the number of
// items visited. The index alone can't tell "not found" from a position, so callers that care test
// the stop flag.
short flo_list_traverse_term() { return walk.index; }
short flo_list_trav_2_term() { return walk.index2; }
cruiser_group* flo_list_traverse_containing_pic() { return walk.containing; }
cruiser* flo_list_traverse_outermost_pic() { return walk.outermost; }

// The area to redraw for an item. Shapes, and pictures with a nonzero ref_kind, get 5 more on each
// side: bounds of top 10, left 20, bottom 30, right 40 give 5, 15, 35, 45.
Rect cruiser_inval_rect(cruiser* c) {
    Rect r = c->bounds;
    auto* l = dynamic_cast<layer*>(c);
    if (c->kind == kCruiserShape || (l && l->kind == kCruiserPicture && l->ref_kind != 0)) {
        r.top = short(r.top - 5);
        r.left = short(r.left - 5);
        r.bottom = short(r.bottom + 5);
        r.right = short(r.right + 5);
    }
    return r;
}

// The item's row in the current document, 0 for the top one. An item that is not found, such as a
// member of a closed group, gives the number of rows, which get_indexed_floating_picture maps to
// the document itself.
short get_floating_picture_index(cruiser* item) {
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(current(), [](cruiser_group*, cruiser* c, short, short, void* sought) -> short {
        return c == sought ? 0 : 1;
    }, 1, item);
    return flo_list_traverse_term();
}

namespace {

// What find_layer looks for, and the match its visitor leaves in item.
struct Found {
    cruiser* item = nullptr;
    const long* point = nullptr;
    short kind = 0;
};

// Whether the point lies within the shape preferences' hit distance of the shape's outline, in
// window pixels of the current view; the preferences' switch lets hidden shapes be hit too.
bool shape_hit(cruiser* s, const long* point) {
    if (s->kind != kCruiserShape) return false;
    const BPoint p{SInt32(point[0]), SInt32(point[1])};
    // The distance is 16.16 fixed point, so the 3 pixels are passed as 3 << 16, or 196608.
    const Fixed distance = query_operation("shape_hit_distance", Fixed(kShapeHitDistance << 16));
    const bool hidden = query_operation("shape_hit_switch", false);
    return IsShapeInDistance(static_cast<shape*>(s), &p, distance, hidden);
}

short fl_kind_proc(cruiser_group*, cruiser* c, short, short, void* data) {
    auto* f = static_cast<Found*>(data);
    if (c->kind != f->kind) return 1;
    f->item = c;
    return 0;
}

// Without a point the first shape met, the topmost, matches. With one, the shape's own outline is
// tried before its members, and a member that is hit is returned itself, not the compound around
// it.
short fl_path_proc(cruiser_group*, cruiser* c, short, short, void* data) {
    auto* f = static_cast<Found*>(data);
    if (c->kind != kCruiserShape) return 1;
    if (!f->point || shape_hit(c, f->point)) {
        f->item = c;
        return 0;
    }
    // A null next means the member list was never set up; without this test the loop would follow
    // a null link.
    queue* members = &static_cast<shape*>(c)->members;
    if (members->next)
        for (queue* q = members->next; q != members; q = q->next)
            if (shape_hit(cruiser::FromLink(q), f->point)) {
                f->item = cruiser::FromLink(q);
                return 0;
            }
    return 1;
}


// The first rectangle replaces the running one. Uniting it with the initial 0, 0, 0, 0 would
// stretch the result to the origin.
void unite(Rect& into, const Rect& r, bool first) {
    if (first) {
        into = r;
        return;
    }
    into.top = std::min(into.top, r.top);
    into.left = std::min(into.left, r.left);
    into.bottom = std::max(into.bottom, r.bottom);
    into.right = std::max(into.right, r.right);
}

// What the members of a group are, at any depth.
struct Members {
    bool shapes = false, pictures = false, plugins = false, others = false, locked = false;
};
// Adds to what m already holds, so one Members collects the whole subtree. A nested group adds no
// kind of its own, only its lock and its members; watercolor and liquid ink layers count as
// pictures.
void gather_members(cruiser_group* g, Members& m) {
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->flags & kCruiserLocked) m.locked = true;
        switch (c->kind) {
            case kCruiserShape: m.shapes = true; break;
            case kCruiserPicture:
            case kCruiserWatercolor:
            case kCruiserLiquidInk: m.pictures = true; break;
            case kCruiserPlugin: m.plugins = true; break;
            case kCruiserGroup: break;
            default: m.others = true; break;
        }
        if (is_cruiser_container(c)) gather_members(as_group(c), m);
    }
}

// Adds one selected item to the totals. The "only" flags are never set here, just cleared by the
// first item that does not fit, so they rely on SelectionStats' starting values. The walk is deep,
// so a selected member of a selected group is also counted in its own right.
short sel_contains_proc(cruiser_group*, cruiser* c, short, short, void* data) {
    auto* s = static_cast<SelectionStats*>(data);
    if (!c->selected) return 1;
    ++s->selected;
    switch (c->kind) {
        case kCruiserPicture:
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            ++s->pictures;
            s->has_pictures = true;
            s->shapes_only = s->plugins_only = false;
            break;
        case kCruiserGroup: {
            ++s->groups;
            // A group is judged by its contents at any depth. One holding a shape and a picture
            // clears all three "only" flags, and so does an empty group. A locked member makes the
            // selection not writable even when the group itself is unlocked.
            Members m;
            gather_members(as_group(c), m);
            s->has_shapes |= m.shapes;
            s->has_pictures |= m.pictures;
            s->has_plugins |= m.plugins;
            const bool only_shapes = m.shapes && !m.pictures && !m.plugins && !m.others;
            const bool only_pictures = m.pictures && !m.shapes && !m.plugins && !m.others;
            const bool only_plugins = m.plugins && !m.shapes && !m.pictures && !m.others;
            if (!(only_shapes && s->has_shapes)) s->shapes_only = false;
            if (!(only_pictures && s->has_pictures)) s->pictures_only = false;
            if (!(only_plugins && s->has_plugins)) s->plugins_only = false;
            if (m.locked) s->all_writable = false;
            if (c->group_open) s->has_open_group = true;
            break;
        }
        case kCruiserShape:
            ++s->shapes;
            s->has_shapes = true;
            s->pictures_only = s->plugins_only = false;
            if (const queue& m = static_cast<shape*>(c)->members; m.next && m.next != &m)
                ++s->compounds;
            break;
        case kCruiserPlugin:
            s->has_plugins = true;
            s->pictures_only = s->shapes_only = false;
            break;
        case kCruiserText: ++s->texts; break;
        default: break;
    }
    // The count was raised above, so 1 marks the first selected item, whose rectangle starts the
    // union.
    unite(s->rect, cruiser_inval_rect(c), s->selected == 1);
    if (c->flags & kCruiserLocked) s->all_writable = false;
    return 1;
}

}  // namespace

// Returns the topmost layer of the kind, or null. Members of closed groups are not searched. The
// point matters for shapes only, and kinds other than shapes and the three raster kinds give null
// at once.
cruiser* find_layer(canvas* document, short kind, const long* point) {
    Found f;
    f.kind = kind;
    FloListVisitor visitor = nullptr;
    switch (kind) {
        case kCruiserPicture:
        case kCruiserWatercolor:
        case kCruiserLiquidInk: visitor = fl_kind_proc; break;
        case kCruiserShape:
            visitor = fl_path_proc;
            f.point = point;
            break;
        default: return nullptr;
    }
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(document, visitor, 1, &f);
    return f.item;
}

// Fills out for the current document and tells whether anything is selected. Without a document
// out is left alone.
bool floating_selection_stats(SelectionStats* out) {
    canvas* doc = current();
    if (!doc || !out) return false;
    SelectionStats s;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse_deep(doc, sel_contains_proc, 1, &s);
    // With nothing selected the caller keeps the rectangle it passed in, while the other fields
    // are still overwritten.
    const Rect kept = out->rect;
    *out = s;
    if (s.selected == 0) out->rect = kept;
    return s.selected > 0;
}

// A selection of a single raster layer is answered with current_layer, without a second walk.
// Otherwise the selected item with the highest row index is the lowest, since rows are numbered
// from the top.
cruiser* get_lowest_selected_floater(cruiser_group* picture, cruiser* current_layer) {
    SelectionStats s;
    floating_selection_stats(&s);
    if (s.pictures == 1 && s.groups == 0 && s.shapes == 0 && !s.has_plugins) return current_layer;
    short highest = 0;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse_deep(picture, [](cruiser_group*, cruiser* c, short, short, void* data) -> short {
        if (c->selected) {
            short& h = *static_cast<short*>(data);
            // The visitor's own index comes from the deep walk and counts members of closed
            // groups. get_indexed_floating_picture counts rows, so the row index is looked up here
            // instead.
            h = std::max(h, get_floating_picture_index(c));
        }
        return 1;
    }, 1, &highest);
    return get_indexed_floating_picture(highest);
}

// True without a document or layers; a single locked layer at any depth, in a closed group or not,
// makes it false.
bool GetAllLayersUnlocked() {
    canvas* doc = current();
    if (!doc) return true;
    bool all_writable = true;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse_deep(doc, [](cruiser_group*, cruiser* c, short, short, void* data) -> short {
        bool& w = *static_cast<bool*>(data);
        if (c->flags & kCruiserLocked) w = false;
        if (c->kind == kCruiserGroup) {
            Members m;
            gather_members(as_group(c), m);
            if (m.locked) w = false;
        }
        return 1;
    }, 1, &all_writable);
    return all_writable;
}

// The inverse of get_floating_picture_index. An index past the last row gives the document itself,
// which stands for the canvas row under the layers.
cruiser* get_indexed_floating_picture(short index) {
    canvas* doc = current();
    if (!doc) return nullptr;
    struct Sought {
        short index;
        cruiser* item = nullptr;
    } sought{index};
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(doc, [](cruiser_group*, cruiser* c, short i, short, void* data) -> short {
        auto* s = static_cast<Sought*>(data);
        if (i != s->index) return 1;
        s->item = c;
        return 0;
    }, 1, &sought);
    return sought.item ? sought.item : doc;
}

// Counts rows, not all layers: a closed group adds one, an open group one plus its rows inside.
short number_of_floating_pictures(cruiser_group* picture) {
    if (!picture) return 0;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(picture, nullptr, 1, nullptr);
    return flo_list_traverse_term();
}

short number_of_private_floating_pictures(canvas* c) {
    if (!c) return 0;
    short privates = 0;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(c, [](cruiser_group*, cruiser* item, short, short, void* data) -> short {
        auto* l = dynamic_cast<layer*>(item);
        if (l && l->isPrivateLayer()) ++*static_cast<short*>(data);
        return 1;
    }, 1, &privates);
    return privates;
}

// The rows the list displays: those of the layers that are not private, plus one for the canvas.
// Five rows of which two are private give 4.
short number_of_displayable_elements(canvas* c) {
    if (!c) return 0;
    return short(number_of_floating_pictures(c) - number_of_private_floating_pictures(c) + 1);
}

// Turns a row index that counts private layers into the displayed position. With rows 1 and 2
// private, index 4 becomes 2, while index 1 gives -1 because that layer is not displayed. An index
// just past the last layer loses every private one and becomes the canvas row's position.
short layer_palette_position_by_index(canvas* c, short index) {
    if (!c) return index;
    struct Count {
        short index;
        short privates = 0;
        bool is_private = false;
    } count{index};
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(c, [](cruiser_group*, cruiser* item, short i, short, void* data) -> short {
        auto* k = static_cast<Count*>(data);
        auto* l = dynamic_cast<layer*>(item);
        const bool priv = l && l->isPrivateLayer();
        if (i == k->index) {
            k->is_private = priv;
            return 0;
        }
        if (priv) ++k->privates;
        return 1;
    }, 1, &count);
    return count.is_private ? short(-1) : short(index - count.privates);
}

// The group directly around c, found inside closed groups too. Null when c is at the top level,
// where the containing list is the document's own, or is not in the document.
cruiser* containing_group_of(cruiser* c) {
    canvas* doc = current();
    if (!doc || !c) return nullptr;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse_deep(doc, [](cruiser_group*, cruiser* item, short, short, void* sought) -> short {
        return item == sought ? 0 : 1;
    }, 1, c);
    cruiser_group* g = walk.aborted ? flo_list_traverse_containing_pic() : nullptr;
    return g == doc ? nullptr : g;
}

// The top-level item whose subtree holds c, however deep. Null when c is itself at the top level
// or is not found.
cruiser* outermost_enclosing_group(cruiser* c) {
    canvas* doc = current();
    if (!doc || !c) return nullptr;
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse_deep(doc, [](cruiser_group*, cruiser* item, short, short, void* sought) -> short {
        return item == sought ? 0 : 1;
    }, 1, c);
    return walk.aborted ? flo_list_traverse_outermost_pic() : nullptr;
}

// Returns the first layer mask in the canvas's mask list, or null. An unset next link counts as an
// empty list, and the cast relies on the queue link lying at the start of each mask_entry.
mask_entry* get_floater_layer_mask(canvas* c) {
    if (!c || !c->mask_list.next) return nullptr;
    for (queue* q = c->mask_list.next; q != &c->mask_list; q = q->next) {
        auto* m = reinterpret_cast<mask_entry*>(q);
        if (m->kind == kMaskLayerMask) return m;
    }
    return nullptr;
}

// Any of the three results may be null. count and first are written even with nothing selected, as
// 0 and null, but bounds is then left unchanged. first is the topmost selected layer, also when it
// lies in a closed group.
bool floating_picture_selection(Rect* bounds, short* count, cruiser** first) {
    struct Sel {
        short count = 0;
        cruiser* first = nullptr;
        Rect rect{0, 0, 0, 0};
    } sel;
    canvas* doc = current();
    if (doc) {
        OwnWalk own;
        flo_list_traverse_init();
        flo_list_traverse_deep(doc, [](cruiser_group*, cruiser* c, short, short, void* data) -> short {
            auto* s = static_cast<Sel*>(data);
            if (!c->selected) return 1;
            if (!s->first) s->first = c;
            ++s->count;
            unite(s->rect, cruiser_inval_rect(c), s->count == 1);
            return 1;
        }, 1, &sel);
    }
    if (count) *count = sel.count;
    if (first) *first = sel.first;
    if (sel.count > 0 && bounds) *bounds = sel.rect;
    return sel.count > 0;
}

void set_lock_proc(cruiser* c) {
    if (c) c->flags |= kCruiserLocked;
}
void set_unlock_proc(cruiser* c) {
    if (c) c->flags &= ~kCruiserLocked;
}

namespace {

void rebuild_channel_list() { mask_list_reset(); }

// Makes c the document's active layer, null for none. The program-wide active cruiser follows only
// when doc is the current document, and with no layer it becomes the canvas itself.
void make_active(canvas* doc, cruiser* c) {
    set_floating_picture(doc, c);
    if (canvas::main_buffer == doc) set_active_cruiser(c ? c : doc);
}

}  // namespace

void show_adjuster_layer_page() {
    if (palette* options = CPaletteMgr::GetAt(kToolOptionsPalette);
        options && current_tool() == kLayerAdjusterTool)
        change_palette_state(options, kLayerOptionsPage, false);
}

// Marks every layer that has a row; members of closed groups stay as they are. The topmost
// selected layer then becomes active, before the scrolling and flo_reset that depend on the active
// layer.
void select_all_floating_selections() {
    canvas* doc = current();
    if (!doc) return;
    {
        OwnWalk own;
        flo_list_traverse_init();
        flo_list_traverse(doc, [](cruiser_group*, cruiser* c, short, short, void* d) -> short {
            // Layers already selected are skipped, so their control points are not selected again
            // and they are not redrawn.
            if (c->selected) return 1;
            c->selected = 1;
            select_all_control_points_in(c);
            inval_floating_selection(static_cast<canvas*>(d), c);
            return 1;
        }, 1, doc);
    }
    cruiser* first = nullptr;
    Rect r{};
    short n = 0;
    if (floating_picture_selection(&r, &n, &first)) {
        make_active(doc, first);
        menu_update();
        show_adjuster_layer_page();
        // A script selects the same layers by their places.
        rec_item_selection_path(true);
        flo_accomodate(doc);
        rebuild_channel_list();
        flo_reset(true);
    } else {
        make_active(doc, nullptr);
        menu_update();
    }
}

void deselect_all_floating_selections(canvas* document) {
    // The document becomes the current one during the walks, and the former one returns at the
    // end, also when document is null.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = document;
    if (document) {
        OwnWalk own;
        flo_list_traverse_init();
        // A deselected layer's control points go with it.
        flo_list_traverse(document, [](cruiser_group*, cruiser* c, short, short, void*) -> short {
            if (c->selected) {
                c->selected = 0;
                deselect_all_control_points_in(c);
            }
            return 1;
        }, 1, nullptr);
        // Members of closed groups have no rows, but lose their marks too.
        flo_list_trav_2_init();
        flo_list_trav_2(document, [](cruiser_group*, cruiser* c, short, short) -> short {
            if (c->selected) {
                c->selected = 0;
                deselect_all_control_points_in(c);
            }
            return 1;
        }, 1);
    }
    canvas::main_buffer = saved;
}

namespace {
// Clears marks in one list and in the unselected open groups and layer-holding pictures below it.
// Returns whether any mark was cleared, so the caller can skip the refresh.
bool deselect_in(cruiser_group* g) {
    bool changed = false;
    for (queue* q = g->children.next; q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->selected) {
            c->selected = 0;
            changed = true;
        } else if ((c->kind == kCruiserGroup && c->group_open) || holds_layers(c)) {
            changed |= deselect_in(as_group(c));
        }
    }
    return changed;
}
}  // namespace

void deselect_all_items() {
    canvas* doc = current();
    if (!doc) return;
    bool changed = false;
    // The active layer is cleared by itself first, because it may lie where deselect_in does not
    // go, such as inside a closed group.
    if (doc->floating_picture) {
        doc->floating_picture->selected = 0;
        make_active(doc, nullptr);
        changed = true;
    }
    // The |= calls deselect_in even when changed is already true; a short-circuiting || would skip
    // it and leave the other marks set.
    changed |= deselect_in(doc);
    if (changed) {
        rebuild_channel_list();
        flo_reset(true);
    }
}

void flo_deselect(canvas* document) {
    // A text layer left empty goes rather than stay behind unselected.
    delete_empty_text_floater(document);
    deselect_all_floating_selections(document);
    rebuild_channel_list();
    flo_reset(false);
}

// Derives the active layer again from the selection marks: the topmost marked layer, or none. That
// comes first because flo_accomodate scrolls to the active layer and flo_reset loads the controls
// from it.
void redo_floating_picture() {
    canvas* doc = current();
    if (!doc) return;
    cruiser* first = nullptr;
    short n = 0;
    Rect r{};
    if (floating_picture_selection(&r, &n, &first)) {
        make_active(doc, first);
        flo_accomodate(doc);
    } else {
        make_active(doc, nullptr);
    }
    rebuild_channel_list();
    flo_reset(true);
    menu_update();
}

// Moves the selected items of the current document into new_group, keeping their order and
// clearing their marks. Returns the item that was directly above the topmost one moved, so the
// caller can tell where the selection began. Null means that item was the top of its list, nothing
// was selected, or there was no document or group. With A, B, C from the top and B and C selected,
// A is returned.
cruiser* group_selected_floating_pictures(cruiser_group* new_group, Rect* rect) {
    canvas* doc = current();
    if (!doc || !new_group) return nullptr;
    struct Grouping {
        cruiser_group* group;
        bool any = false;
        cruiser* above = nullptr;
        Rect rect{0, 0, 0, 0};
    } grouping{new_group};
    {
        OwnWalk own;
        flo_list_traverse_init();
        flo_list_traverse(doc, [](cruiser_group* from, cruiser* c, short, short, void* data) -> short {
            auto* g = static_cast<Grouping*>(data);
            // new_group may already be in the document and selected; moving it into its own list
            // would corrupt the links.
            if (!c->selected || c == g->group) return 1;
            unite(g->rect, cruiser_inval_rect(c), !g->any);
            if (!g->any) {
                // Next leads towards the top of the list. The neighbour must be read now, because
                // remqueue takes the item out of this list.
                queue* next = c->link.next;
                g->above = next == &from->children ? nullptr : cruiser::FromLink(next);
            }
            g->any = true;
            // The walk has taken the previous member already, so the item may move now; each
            // later item lands below the earlier ones.
            remqueue(&c->link);
            insqueue(&g->group->children, &c->link);
            c->selected = 0;
            return 1;
        }, 1, &grouping);
    }
    // rect is written only if something moved.
    if (grouping.any && rect) *rect = grouping.rect;
    return grouping.above;
}

// 0 when the mask is not used; otherwise 1 with the flag set and 2 without it.
short protect_mode(bool on, bool flag) { return !on ? 0 : flag ? 1 : 2; }

namespace {

// Keeps the feather shown until now in old_feather before the new one replaces it.
void show_feather(SInt32 feather) {
    old_feather = floater_feather;
    floater_feather = feather;
    update_fixed_dispatcher(kFloaterFeather, floater_feather, false);
}

// Either rebuilds the list or, if that service is installed, just refreshes the layer information
// in its corner.
void refresh_list(bool redo_list) {
    if (redo_list) {
        redo_flo_list();
    } else if (document_services().update_layer_corner_info) {
        document_services().update_layer_corner_info(false);
    }
}

// Loads the controls from a layer with compositing settings of its own. With own_mask false, as
// for plugin layers, the three mask values keep what they held.
void load_raster(layer* l, bool own_mask) {
    algorithm = l->composite_method;
    // A method above 25 is kept in algorithm but not sent to the control, which goes on showing
    // the previous one. The depth below is treated the same way above 3.
    if (algorithm <= 25) update_short_dispatcher(kFloaterCompositeMethod, algorithm, false);
    depth_algorithm = l->composite_depth;
    if (depth_algorithm <= 3) update_short_dispatcher(kFloaterCompositeDepth, depth_algorithm, false);
    floater_opacity = l->opacity;
    update_fixed_dispatcher(kFloaterOpacity, long(floater_opacity), false);
    show_feather(l->feather);
    if (own_mask) {
        local_item_protect = l->layer_flags[kLayerOwnMaskUsed] != 0;
        local_item_inverted = l->layer_flags[kLayerOwnMaskInverted] != 0;
        local_item_mode = short(protect_mode(local_item_protect, local_item_inverted) + 1);
    }
}

// For groups and shapes, which here have no depth method, feather or mask of their own: those
// values go to their defaults, and just the method and opacity vary.
void load_plain(short method, long opacity) {
    algorithm = method;
    update_short_dispatcher(kFloaterCompositeMethod, algorithm, false);
    depth_algorithm = 0;
    update_short_dispatcher(kFloaterCompositeDepth, 0, false);
    floater_opacity = opacity;
    update_fixed_dispatcher(kFloaterOpacity, long(floater_opacity), false);
    show_feather(0);
    local_item_protect = local_item_inverted = false;
    local_item_mode = 1;
}

}  // namespace

void flo_reset(bool redo_list) {
    // The underpainting and auto-painting panels follow every layer change.
    call_operation("UpdateUnderpaintingControls");
    call_operation("auto_painting_update_ui", true);
    // While this is set, only the two panel updates above take place; the control values and the
    // list stay as they were.
    if (dont_flo_reset) return;
    canvas* doc = current();
    cruiser* active = doc ? doc->floating_picture : nullptr;
    // Having no active layer, a text layer or the transform tool disables the five controls below.
    const bool enable = active && active->kind != kCruiserText && current_tool() != kTransformTool;
    for (short category : {kPreserveTransparency, kPickUpUnderlyingColor, kFloaterCompositeDepth,
                           kFloaterCompositeMethod, kFloaterOpacity})
        dispatch_enable(enable, category);
    sLayerSelected = active != nullptr;
    if (active) {
        update_bool_dispatcher(kToggleFloaterLock, (active->flags & kCruiserLocked) != 0, false);
        switch (active->kind) {
            case kCruiserPicture:
            case kCruiserWatercolor:
            case kCruiserLiquidInk:
                if (auto* l = dynamic_cast<layer*>(active)) load_raster(l, true);
                // Must follow the loop that enabled the whole set: watercolor and liquid ink
                // layers lose just this control again.
                if (active->kind != kCruiserPicture) dispatch_enable(false, kPreserveTransparency);
                break;
            case kCruiserGroup:
                load_plain(0, 0xFFFF);
                local_lineWidth = 0;
                break;
            case kCruiserShape: {
                auto* s = static_cast<shape*>(active);
                // A shape keeps its compositing method in bits 20 to 25 of its flags, so flags of
                // 0x00500000 give method 5.
                composite_method = short((s->flags >> 20) & 0x3F);
                load_plain(composite_method, s->fill_opacity);
                local_lineWidth = s->stroke_width;
                update_bool_dispatcher(kShapeFillCategory, (s->flags & kShapeFilled) != 0, false);
                break;
            }
            case kCruiserPlugin:
                if (auto* l = dynamic_cast<layer*>(active)) load_raster(l, false);
                break;
            case kCruiserText:
                // The text controls show the active text layer's own settings.
                update_text_state(active);
                break;
            default: break;
        }
        update_fixed_dispatcher(kShapeStrokeWidth, local_lineWidth, false);
        // The property bar's shape controls show the active layer's look (off for other kinds).
        UpdateShapePB(active);
        update_short_dispatcher(kFloaterMaskViewMode, get_item_mask_value(), false);
        refresh_list(redo_list);
        // The brush's method may not suit the new layer's compositing.
        call_operation("update_brush_caution_icon");
        return;
    }
    // With no active layer the controls go to their defaults: method and depth 0, full opacity
    // (0xFFFF), and no stroke width or mask.
    algorithm = depth_algorithm = 0;
    floater_opacity = 0xFFFF;
    update_fixed_dispatcher(kFloaterOpacity, long(floater_opacity), false);
    local_lineWidth = 0;
    old_feather = floater_feather = 0;
    local_item_protect = local_item_inverted = false;
    local_item_mode = 1;
    update_fixed_dispatcher(kShapeStrokeWidth, 0, false);
    update_short_dispatcher(kFloaterMaskViewMode, 0, false);
    update_short_dispatcher(kFloaterCompositeMethod, 0, false);
    update_short_dispatcher(kFloaterCompositeDepth, 0, false);
    if (redo_list) redo_flo_list();
    call_operation("update_brush_caution_icon");
    UpdateShapePB(nullptr);
}

// Scrolls the list so that the document's active layer shows, and returns true only if it set a
// new first row. An active layer already on the page leaves the scroll position alone.
bool flo_accomodate(canvas* document) {
    if (!document || !document->floating_picture) return false;
    const short row_height = short(gFloListThumbSize + 6);
    // Whole rows only: a height of 380 with 32-pixel thumbnails gives 380 / 38 = 10, and less than
    // one row ends the function.
    const short rows = short(gnFloListHeight / row_height);
    if (rows <= 0) return false;
    const short n = number_of_displayable_elements(document);
    // get_floating_picture_index searches the current document, so the one being scrolled has to
    // be current during that call.
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = document;
    const short p = layer_palette_position_by_index(document,
                                                    get_floating_picture_index(document->floating_picture));
    canvas::main_buffer = saved;
    const short top = document->first_visible_row;
    if (top <= p && p < top + rows) return false;
    short new_top;
    // Puts the row in the middle of the page, held at either end of the list. With 10 rows shown
    // of 30, position 20 gives first row 15, position 3 gives 0 and position 27 gives 20. With
    // just 8 elements, position 7 would give -2, which the limit below turns into 0.
    if (p < rows / 2)
        new_top = 0;
    else if (p > rows / 2 + n - rows)
        new_top = short(n - rows);
    else
        new_top = short(p - rows / 2);
    // A list shorter than its page starts at its first row.
    document->first_visible_row = std::max<short>(new_top, 0);
    return true;
}

// Pulls the scroll position back when the list has become too short for it, then initializes the
// layers palette, which happens without a document too.
void init_flo_list() {
    canvas* doc = current();
    if (!doc) {
        Layers::getInstance()->Initialize();
        return;
    }
    const short row_height = short(gFloListThumbSize + 6);
    const short rows = short(gnFloListHeight / row_height);
    const short n = short(number_of_floating_pictures(doc) + 1);
    const short top = doc->first_visible_row;
    // With 10 rows on the page, first row 15 and 20 elements, 20 < 25 leaves part of the page
    // empty, so the first row becomes 10.
    if (n < top + rows && top > 0) {
        doc->first_visible_row = std::max<short>(short(n - rows), 0);
        if (doc->first_visible_row != top) update_void_dispatcher(kFloaterList, false);
    }
    Layers::getInstance()->Initialize();
}

// Asks the document's thumbnail cache for each layer on the visible page. The results are dropped,
// so the calls matter only for what they do to the cache.
void refresh_flo_list() {
    canvas* doc = current();
    if (!doc || !doc->thumbnails) return;
    const short row_height = short(gFloListThumbSize + 6);
    const short rows = gnFloListHeight > 0 ? short(gnFloListHeight / row_height)
                                           : number_of_displayable_elements(doc);
    struct Rows {
        short first, last;
        CThumbnails* cache;
    } shown{doc->first_visible_row, short(doc->first_visible_row + rows), doc->thumbnails};
    OwnWalk own;
    flo_list_traverse_init();
    flo_list_traverse(doc, [](cruiser_group*, cruiser* c, short index, short, void* data) -> short {
        auto* r = static_cast<Rows*>(data);
        // last is one past the page. Stopping here spares the rest of a long list, since indexes
        // only grow from here on.
        if (index >= r->last) return 0;
        if (index >= r->first) r->cache->Get(c, gFloListThumbSize);
        return 1;
    }, 1, &shown);
}

// Publishes the bodies under names that other code calls. The + turns each lambda into a plain
// function pointer.
void install_layer_traversal_operations() {
    install_operation("flo_reset", flo_reset);
    install_operation("clear_selected_mark", +[](cruiser* c) {
        if (c) c->selected = 0;
    });
    install_operation("floating_selection_stats", +[](canvas* c, FloatingStats* out) {
        // Only the current document can be asked about, because floating_selection_stats always
        // reads that one. For another canvas out is left as it was.
        if (!out || c != canvas::main_buffer) return;
        SelectionStats s;
        floating_selection_stats(&s);
        out->groups = s.groups;
        out->shapes = s.shapes;
        out->image_layers = s.pictures;
        out->texts = s.texts;
        out->selected = s.selected;
        out->shapes_only = s.shapes_only;
        out->image_layers_only = s.pictures_only;
        out->plugin_layers_only = s.plugins_only;
        out->all_writable = s.all_writable;
        out->has_shapes = s.has_shapes;
        out->has_plugin_layers = s.has_plugins;
        out->has_open_group = s.has_open_group;
    });
    install_operation("GetAllLayersUnlocked", GetAllLayersUnlocked);
}

// Fills in the hooks through which the document code reaches the palette, so that it needs no
// direct calls to these functions.
void install_layer_traversal_document_services(DocumentServices& s) {
    // A pick, move or drop made in the document leaves the layer controls showing the layer
    // now current (flo_reset without its list rebuild, which is what called here).
    s.init_flo_list = [] {
        init_flo_list();
        flo_reset(false);
    };
    // The layer list, its buttons and the info palette follow what the document model changes.
    s.update_void_dispatcher = update_void_dispatcher;
    s.enable_disable_objects_in_updt_cat = enable_disable_objects_in_updt_cat;
    s.layers_reselected = [] {
        mask_list_reset();
        // The true asks for a full rebuild of the list, since a changed selection can affect
        // several rows at once.
        flo_reset(true);
    };
}
