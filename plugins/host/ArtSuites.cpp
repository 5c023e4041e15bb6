/*
 * Answers plug-in calls on art, groups, layers, paths and path styles by working directly on the
 * tree of the document in canvas::main_buffer. An art handle is a cruiser pointer cast back
 * without a lookup; a layer handle is either the kDummyLayer number or a top entry of the
 * document, searched for before use. The Init functions at the end build each suite's function
 * table on first request, and plug-ins call through those tables. A cache of placing references
 * and the hole-walking state live between calls, so what sibling answers depends on earlier calls.
 * Coordinates cross as 16.16 fixed numbers with the vertical axis flipped.
 */
#include "plugins/host/ArtSuites.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerNames.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/shapes/ShapeWalker.h"
#include "platform/core/MacMemory.h"
#include "plugins/host/HostState.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"

namespace art_suites_state {
// The last references locate_reference found in the tree, oldest first. They may be of any kind,
// not only groups, and are compared by address alone, which is why dispose_art empties the cache.
cruiser* g_group_cache[3] = {};
// Filled slots of the cache, 0 to 3; slots from this index on are not searched.
int16_t g_group_count = 0;
// One entry for each compound path being walked: the path and the hole last answered. Entries 0 to
// g_hole_depth - 1 are live, the innermost at g_hole_depth - 1.
hole_level g_hole_stack[kHoleLevels] = {};
// Slot d + 1 holds the compound path that sibling was last asked about at depth d; a second
// question about the same path then enters its holes. Slot 0 stays unused, because the depth does
// not go below 0.
shape* g_hole_pending[kHoleLevels] = {};
int16_t g_hole_depth = 0;
}  // namespace art_suites_state
using namespace art_suites_state;

namespace {

// 792 units in 16.16 fixed point, the height from which vertical positions are subtracted.
// art_bounds and flip must use the same value, or bounds and path points would no longer agree.
constexpr Fixed kPageHeight = 792 << 16;

canvas* doc() { return canvas::main_buffer; }
// No check is made here: the handle must be null or point to a living cruiser, as the callers read
// its fields straight away.
cruiser* art_of(AIArtHandle a) { return static_cast<cruiser*>(a); }
bool is_root(const cruiser* c) { return c && c == doc(); }
// The document counts as a group, so callers that must not touch it (naming, flags, measuring)
// test is_root as well.
bool is_group(const cruiser* c) { return c && (c->kind == kCruiserGroup || is_root(c)); }
bool is_shape(const cruiser* c) { return c && !is_root(c) && c->kind == kCruiserShape; }
shape* shape_of(cruiser* c) { return static_cast<shape*>(c); }
cruiser_group* group_of(cruiser* c) { return static_cast<cruiser_group*>(c); }
// A path's holes are entries of its own members list, not children of a group, so walk does not
// reach them.
bool has_holes(cruiser* c) { return is_shape(c) && !emptyqueue(&shape_of(c)->members); }

AIErr not_implemented(const char* operation) { return plugin_not_implemented(operation); }

void note(const char* text) {
    if (plugin_services().note_alert) plugin_services().note_alert(kNoErr, text);
}

// The entry after c in its list, or null at the list's end (head is the list's head).
cruiser* next_in(queue* head, cruiser* c) {
    queue* n = cruiser::LinkOf(c)->next;
    return n == head || !n ? nullptr : cruiser::FromLink(n);
}

// The group whose child list holds art: the document for its top level; null for art that is
// not in the tree (a hole).
cruiser_group* parent_of(cruiser* art) {
    // When the search answers art itself, the document is taken as the parent.
    canvas* c = doc();
    if (!c || is_root(art)) return nullptr;
    cruiser_group* g = find_tightest_enclosing_group(c, art);
    return static_cast<cruiser*>(g) == art ? c : g;
}

// Every layer object of the tree in depth-first order from the back.
void walk(cruiser_group* g, std::vector<cruiser*>& out) {
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        out.push_back(c);
        if (c->kind == kCruiserGroup) walk(group_of(c), out);
    }
}

// ---- Art suite

bool locate_reference(cruiser* reference) {
    // A hit saves the walk over the whole tree, which pays when a plug-in places many pieces
    // against the same reference. The search runs from the newest entry back.
    for (int i = g_group_count - 1; i >= 0; --i)
        if (g_group_cache[i] == reference) {
            ++cacheHits;
            return true;
        }
    ++cacheMisses;
    std::vector<cruiser*> all;
    if (doc()) walk(doc(), all);
    // walk lists neither the document nor holes, so a reference to either counts as not found, and
    // reorder_art then appends to the document.
    if (std::find(all.rbegin(), all.rend(), reference) == all.rend()) return false;
    if (g_group_count < 3) {
        g_group_cache[g_group_count++] = reference;
    } else {
        // The cache is full: the oldest entry drops out. With A, B, C held and D found, it becomes
        // B, C, D.
        g_group_cache[0] = g_group_cache[1];
        g_group_cache[1] = g_group_cache[2];
        g_group_cache[2] = reference;
    }
    return true;
}

// Null links mean that the cruiser is in no list; remqueue must not run on such an entry, since it
// has no neighbours to join.
bool is_linked(cruiser* c) { return c->link.next && c->link.previous; }
void unlink(cruiser* c) {
    if (is_linked(c)) remqueue(&c->link);
    // Cleared so that is_linked answers false until the art is inserted again.
    c->link = queue{nullptr, nullptr};
}

// Takes art out of its present list and puts it where order and the reference say. Without a
// reference found in the tree it is appended to the document and the call still succeeds; only
// null art, the document itself or a missing document is refused.
AIErr reorder_art(AIArtHandle a, int16_t order, AIArtHandle r) {
    cruiser* art = art_of(a);
    cruiser* reference = art_of(r);
    if (!art || !doc() || is_root(art)) return kBadParameterErr;
    if (!reference || !locate_reference(reference)) {
        unlink(art);
        doc()->AppendChild(art);
        return kNoErr;
    }
    // Removal comes before any neighbour of the reference is read, so a position taken from the
    // list below cannot be art's own old link when art stood beside the reference.
    unlink(art);
    const bool group_ref = reference->kind == kCruiserGroup;
    // In a compound group the first shape is the outline and later shapes become its holes.
    // Placing P, Q and R into an empty one makes P the child and puts Q and R into P's members
    // list, whether the order says top or bottom. Groups skip this branch and are placed like in
    // any other group.
    if (group_ref && (reference->flags & kGroupCompound) && (order == kPlaceInsideOnTop || order == kPlaceInsideOnBottom) &&
        art->kind != kCruiserGroup) {
        cruiser_group* g = group_of(reference);
        if (emptyqueue(&g->children)) {
            g->AppendChild(art);
        } else {
            cruiser* first = cruiser::FromLink(g->children.next);
            if (first->kind == kCruiserShape && art->kind == kCruiserShape) {
                queue* holes = &shape_of(first)->members;
                insqueue(emptyqueue(holes) ? holes : holes->next, &art->link);
            } else {
                insqueue(&first->link, &art->link);
            }
        }
        return kNoErr;
    }
    if (group_ref && order == kPlaceInsideOnTop) {
        group_of(reference)->AppendChild(art);
    } else if (group_ref && order == kPlaceInsideOnBottom) {
        cruiser_group* g = group_of(reference);
        // An empty list has no first entry to insert at, so its head serves as the position
        // instead.
        insqueue(emptyqueue(&g->children) ? &g->children : g->children.next, &art->link);
    } else if (order == kPlaceBelow) {
        cruiser_group* parent = parent_of(reference);
        queue* head = parent ? &parent->children : nullptr;
        // Null when the reference is the last entry; the list head then gives the position.
        cruiser* after = head ? next_in(head, reference) : nullptr;
        if (after) insqueue(&after->link, &art->link);
        else if (head) insqueue(head, &art->link);
        else insqueue(reference->link.previous, &art->link);
    } else {
        insqueue(reference->link.previous, &art->link);
    }
    return kNoErr;
}

// Makes an empty path or group and hands it to reorder_art, or appends it to the document when no
// reference is given. The type is tested before the document, so an unsupported type answers
// kNotImplementedErr even with no document open.
AIErr new_art(int16_t type, int16_t order, AIArtHandle reference, AIArtHandle* out) {
    canvas* c = doc();
    if (type != kGroupArt && type != kPathArt && type != kCompoundPathArt) return kNotImplementedErr;
    if (!c) return kNoDocumentErr;
    cruiser* made = nullptr;
    if (type == kPathArt) {
        const Rect none{0, 0, 0, 0};
        shape* s = make_shape(c, &none, kShapeDrawn, 0, -1);
        if (!s) return kOutOfMemoryErr;
        // A new path begins open, filled and without points; the plug-in adds them through the
        // path suite and closes it with set_closed.
        s->flags = kShapeOpen | kShapeFilled;
        s->count = 0;
        made = s;
    } else {
        TKVStringUTF8 name;
        const std::string base = plugin_index_string(type == kGroupArt ? 1 : 27, type == kGroupArt ? 248 : 9);
        // The string is a pattern with a number in it; "Group %d" stands in when the string list
        // gives nothing.
        set_cruiser_name_to_highest_number(c, TKVStringUTF8(base.empty() ? "Group %d" : base.c_str()), name);
        cruiser_group* g = make_empty_cruiser_group(nullptr, name);
        if (!g) return kOutOfMemoryErr;
        g->selected = 0;
        g->group_open = 0;
        // This flag is what makes reorder_art turn later shapes into holes, and what keeps
        // clippable from accepting the group.
        if (type == kCompoundPathArt) g->flags |= kGroupCompound;
        made = g;
    }
    if (reference) reorder_art(made, order, reference);
    else c->AppendChild(made);
    if (out) *out = made;
    return kNoErr;
}

// Removes art from the tree and frees it; the handle must not be used afterwards. Null is an
// error, while the document itself is left alone and reported as success.
AIErr dispose_art(AIArtHandle a) {
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    canvas* c = doc();
    if (!c || is_root(art)) return kNoErr;
    // Touched art is settled while it still exists: a group takes the paths inside it along.
    if (is_shape(art)) plugin_touched_art(shape_of(art), true, true, false, true);
    plugin_touched_art(nullptr, false, false, true, false);
    // A freed address can be given to a new cruiser, and an entry left in the cache would then
    // match it without any look at the tree. All entries go, because disposing of a group also
    // ends the references inside it.
    g_group_count = 0;
    std::fill(std::begin(g_group_cache), std::end(g_group_cache), nullptr);
    // Undo is held off only while the art leaves the list, and the former value is put back rather
    // than 0, so a caller that had already turned it off finds it unchanged.
    const UInt8 undo_was = c->undo_off;
    c->undo_off = 1;
    // The document must not keep the freed art as its current layer, which current_layer reads.
    if (c->floating_picture == art) c->floating_picture = nullptr;
    if (is_linked(art)) remqueue(&art->link);
    c->undo_off = undo_was;
    dispose_cruiser(art);
    return kNoErr;
}

AIErr duplicate_art(AIArtHandle a, int16_t, AIArtHandle, AIArtHandle* out) {
    cruiser* art = art_of(a);
    if (!art || is_root(art)) return kBadParameterErr;
    if (!doc()) return kNoDocumentErr;
    cruiser* copy = duplicate_cruiser(art, nullptr);
    if (!copy) return kOutOfMemoryErr;
    // The copy belongs to no list yet, so its links are emptied before AppendChild sets them.
    copy->link = queue{nullptr, nullptr};
    doc()->AppendChild(copy);
    if (is_shape(copy)) plugin_touched_art(shape_of(copy), true, true, false, true);
    if (out) *out = copy;
    return kNoErr;
}

// ---- Layers: the document layer stands for the whole document; every entry of the document's
// own list (a layer, a group of layers, a shape) is a layer of its own, front-most first.

AILayerHandle document_layer() { return reinterpret_cast<AILayerHandle>(kDummyLayer); }
bool is_document_layer(AILayerHandle layer) {
    return reinterpret_cast<uintptr_t>(layer) == kDummyLayer;
}

// The document's entries from the front; a handle is looked up here before it is read, so one
// that is not (or no longer) a layer of the document is never followed.
std::vector<cruiser*> top_layers() {
    std::vector<cruiser*> out;
    canvas* c = doc();
    if (!c) return out;
    // Following previous from the head gives the front-most entry first, the reverse of walk's
    // order.
    for (queue* q = c->children.previous; q && q != &c->children; q = q->previous)
        out.push_back(cruiser::FromLink(q));
    return out;
}

// Null for a null handle, for the document layer and for anything not in the document's own list,
// including art nested in a group. Callers that accept the document layer must test for it
// separately.
cruiser* real_layer(AILayerHandle layer) {
    if (!layer || is_document_layer(layer)) return nullptr;
    const std::vector<cruiser*> all = top_layers();
    auto* c = reinterpret_cast<cruiser*>(layer);
    return std::find(all.begin(), all.end(), c) != all.end() ? c : nullptr;
}

// The document's entry that holds art, or null for the document itself and art outside it.
cruiser* layer_holding(cruiser* art) {
    canvas* c = doc();
    if (!c || !art || is_root(art)) return nullptr;
    for (cruiser* top : top_layers()) {
        if (top == art) return top;
        if (top->kind != kCruiserGroup) continue;
        // Each top group's subtree is listed in full until one contains art, so art nested at any
        // depth is traced to its top entry. Holes are not listed and so have no holder.
        std::vector<cruiser*> inside;
        walk(group_of(top), inside);
        if (std::find(inside.begin(), inside.end(), art) != inside.end()) return top;
    }
    return nullptr;
}

// A layer is its own first art, and the document layer answers the document. An unknown handle
// raises a note and then also gets the document, with kNoErr; a null handle gets it without the
// note.
AIErr first_art_of_layer(AILayerHandle layer, AIArtHandle* out) {
    cruiser* real = real_layer(layer);
    if (layer && !is_document_layer(layer) && !real)
        note(" zvtGetFirstArtOfLayer sees layer != dummyLayer");
    if (out) *out = real ? real : static_cast<cruiser*>(doc());
    return kNoErr;
}

AIErr layer_of_art(AIArtHandle a, AILayerHandle* out) {
    cruiser* holder = layer_holding(art_of(a));
    if (out) *out = holder ? reinterpret_cast<AILayerHandle>(holder) : document_layer();
    return kNoErr;
}

AIErr art_type(AIArtHandle a, int16_t* out) {
    if (out) *out = kOtherArt;
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    if (!out) return kBadParameterErr;
    if (is_group(art)) *out = kGroupArt;
    else if (is_shape(art)) *out = has_holes(art) ? kCompoundPathArt : kPathArt;
    return kNoErr;
}

// Reports only the attributes named in mask: art that is both locked and hidden, asked with
// kArtLocked alone, answers kArtLocked. Null art or a null out succeeds and writes nothing.
AIErr get_user_attr(AIArtHandle a, int32_t mask, int32_t* out) {
    cruiser* art = art_of(a);
    if (!art || !out) return kNoErr;
    int32_t value = 0;
    if ((mask & kArtSelected) && art->selected) value |= kArtSelected;
    if ((mask & kArtLocked) && (art->flags & kCruiserLocked)) value |= kArtLocked;
    if ((mask & kArtHidden) && (art->flags & kCruiserHidden)) value |= kArtHidden;
    *out = value;
    return kNoErr;
}

AIErr set_user_attr(AIArtHandle a, int32_t mask, int32_t value) {
    cruiser* art = art_of(a);
    if (!art) return kNoErr;
    if ((mask & kArtSelected) && (value & kArtSelected) && doc() && !is_root(art))
        select_floater(doc(), art, false, false, true);
    // mask chooses which attributes change and value gives their new state. With mask kArtLocked |
    // kArtHidden and value kArtHidden the art is unlocked and hidden; a bit missing from mask
    // leaves that attribute as it was.
    if (mask & kArtLocked) {
        if (value & kArtLocked) art->flags |= kCruiserLocked;
        else art->flags &= ~UInt32(kCruiserLocked);
    }
    if (mask & kArtHidden) {
        if (value & kArtHidden) art->flags |= kCruiserHidden;
        else art->flags &= ~UInt32(kCruiserHidden);
    }
    return kNoErr;
}

AIErr art_parent(AIArtHandle a, AIArtHandle* out) {
    if (out) *out = nullptr;
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    if (out) *out = parent_of(art);
    return kNoErr;
}

AIErr first_child(AIArtHandle a, AIArtHandle* out) {
    if (out) *out = nullptr;
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    if (!out) return kBadParameterErr;
    // A path with holes is its own first child: the outline comes first, and further calls to
    // sibling lead on to the holes.
    if (has_holes(art)) {
        *out = art;
    } else if (is_group(art)) {
        cruiser_group* g = group_of(art);
        for (queue* q = g->children.next; q && q != &g->children; q = q->next) {
            cruiser* c = cruiser::FromLink(q);
            // Children of other kinds are passed over, so a group holding nothing but those
            // answers null, like an empty one.
            if (c->kind == kCruiserGroup || c->kind == kCruiserShape) {
                *out = c;
                break;
            }
        }
    }
    return kNoErr;
}

// The next entry of the art's parent list; null at the end or for art outside the tree.
cruiser* ordinary_sibling(cruiser* art) {
    cruiser_group* parent = parent_of(art);
    return parent ? next_in(&parent->children, art) : nullptr;
}

// Steps to the next entry, and walks the holes of compound paths by remembering earlier questions.
// Take path A with holes h1 and h2, followed by B. The first call on A answers B and marks A as
// pending; the second enters A and answers h1. Asking for h1 gives h2, and asking for h2 gives
// null and leaves A again.
AIErr sibling(AIArtHandle a, AIArtHandle* out) {
    if (out) *out = nullptr;
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    const int d = g_hole_depth;
    AIArtHandle answer = nullptr;
    // The test d + 1 < kHoleLevels keeps the index inside both arrays; compound paths nested
    // deeper are treated as ordinary art.
    if (has_holes(art) && d + 1 < kHoleLevels && g_hole_pending[d + 1] == art) {
        // Entering the holes of the compound path whose sibling was asked for before.
        shape* s = shape_of(art);
        g_hole_pending[d + 1] = nullptr;
        g_hole_stack[d] = hole_level{s, s->members.next};
        answer = member_shape(s->members.next);
        g_hole_depth = int16_t(d + 1);
    } else if (d > 0 && g_hole_stack[d - 1].hole && member_shape(g_hole_stack[d - 1].hole) == art) {
        hole_level& level = g_hole_stack[d - 1];
        queue* next = level.hole->next;
        // The members list is circular, so coming back to its head means that the last hole has
        // been answered.
        if (next != &level.compound->members) {
            level.hole = next;
            answer = member_shape(next);
        } else {
            // The level is cleared before the depth drops, so no finished path or hole stays on
            // the stack.
            g_hole_stack[d - 1] = hole_level{nullptr, nullptr};
            g_hole_depth = int16_t(d - 1);
        }
    } else {
        answer = ordinary_sibling(art);
        // The mark goes one level above the current depth, where the next call on the same path
        // looks for it.
        if (has_holes(art) && d < kHoleLevels - 1) g_hole_pending[d + 1] = shape_of(art);
    }
    if (out) *out = answer;
    return kNoErr;
}

AIErr prior_sibling(AIArtHandle a, AIArtHandle* out) {
    if (out) *out = nullptr;
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    if (out) *out = ordinary_sibling(art);
    return kNoErr;
}

AIErr art_bounds(AIArtHandle a, AIFixedRect* out) {
    cruiser* art = art_of(a);
    if (!art || !out) return kBadParameterErr;
    // Groups and shapes are measured again first, since their stored bounds may be behind the
    // content; the document's are used as they stand.
    if (is_group(art) && !is_root(art)) compute_group_rect(art);
    else if (is_shape(art)) shape_bounds(shape_of(art));
    // Whole numbers become 16.16 and the vertical ones are flipped: a top of 100 answers 692.0
    // (792 - 100), so the answer's top is numerically larger than its bottom.
    const Rect& b = art->bounds;
    *out = AIFixedRect{Fixed(b.left) << 16, kPageHeight - (Fixed(b.top) << 16), Fixed(b.right) << 16,
                       kPageHeight - (Fixed(b.bottom) << 16)};
    return kNoErr;
}

// A flag of cruiser flags set or cleared.
void set_flag(cruiser* c, UInt32 flag, bool on) {
    if (on)
        c->flags |= flag;
    else
        c->flags &= ~flag;
}

// The centre-point mark of groups and paths; the document has none to show.
AIErr get_center_visible(AIArtHandle a, uint8_t* out) {
    cruiser* art = art_of(a);
    if (!art || !out) return kBadParameterErr;
    *out = !is_root(art) && (art->flags & kCruiserCentreShown) ? 1 : 0;
    return kNoErr;
}
AIErr set_center_visible(AIArtHandle a, uint8_t visible) {
    cruiser* art = art_of(a);
    if (!art) return kBadParameterErr;
    if (!is_root(art)) set_flag(art, kCruiserCentreShown, visible != 0);
    return kNoErr;
}

// ---- Group, Layer and Matching Art suites

// Clipping belongs to groups (not compound paths nor the document), kept in the group's flags.
bool clippable(cruiser* c) {
    return c && !is_root(c) && c->kind == kCruiserGroup && !(c->flags & kGroupCompound);
}

AIErr get_clipped(AIArtHandle a, uint8_t* out) {
    // Art that cannot be clipped answers 0 here, and set_clipped ignores it; neither call reports
    // an error.
    if (out) *out = clippable(art_of(a)) && (art_of(a)->flags & kGroupClipped) ? 1 : 0;
    return kNoErr;
}
AIErr set_clipped(AIArtHandle a, uint8_t clipped) {
    if (cruiser* g = art_of(a); clippable(g)) set_flag(g, kGroupClipped, clipped != 0);
    return kNoErr;
}

AIErr count_layers(int32_t* out) {
    if (!out) return kBadParameterErr;
    *out = int32_t(top_layers().size());
    return kNoErr;
}
AIErr nth_layer(int32_t n, AILayerHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    // Layers count from 0 at the front-most. The list is built anew on each call, so an index
    // holds only until the layers change.
    const std::vector<cruiser*> all = top_layers();
    if (n < 0 || size_t(n) >= all.size()) return kBadParameterErr;
    *out = reinterpret_cast<AILayerHandle>(all[size_t(n)]);
    return kNoErr;
}
// The layer that holds the document's current layer, the document layer when none does.
AIErr current_layer(AILayerHandle* out) {
    if (!out) return kBadParameterErr;
    // The current layer may lie deep inside a group; the answer is the top entry that holds it.
    cruiser* holder = doc() ? layer_holding(doc()->floating_picture) : nullptr;
    *out = holder ? reinterpret_cast<AILayerHandle>(holder) : document_layer();
    return kNoErr;
}
AIErr set_current_layer(AILayerHandle layer) {
    if (is_document_layer(layer)) return kNoErr;
    cruiser* real = real_layer(layer);
    if (!real) return kBadParameterErr;
    select_floater(doc(), real, false, false, true);
    return kNoErr;
}
// The front-most layer; the document layer for a document of no layers.
AIErr first_layer(AILayerHandle* out) {
    if (!out) return kBadParameterErr;
    const std::vector<cruiser*> all = top_layers();
    *out = all.empty() ? document_layer() : reinterpret_cast<AILayerHandle>(all.front());
    return kNoErr;
}
// The layer behind, null after the back-most and after the document layer.
AIErr next_layer(AILayerHandle layer, AILayerHandle* out) {
    if (!out) return kBadParameterErr;
    *out = nullptr;
    // An unknown handle gets the same answer as the document layer: null with kNoErr, which ends a
    // plug-in's loop.
    cruiser* real = real_layer(layer);
    if (!real) return kNoErr;
    const std::vector<cruiser*> all = top_layers();
    auto at = std::find(all.begin(), all.end(), real);
    // The search above cannot fail, since real_layer has just found the handle in the same list,
    // so only the back-most entry needs the test.
    if (at + 1 != all.end()) *out = reinterpret_cast<AILayerHandle>(*(at + 1));
    return kNoErr;
}
AIErr insert_layer(AILayerHandle, int16_t, AILayerHandle* out) {
    if (out) *out = nullptr;
    return kNoErr;
}
AIErr delete_layer(AILayerHandle) { return not_implemented("zvtDeleteLayer"); }

// Title, visibility and editability of a layer; the document layer's title is the document's
// name, and it is always shown and editable.
AIErr layer_title(AILayerHandle layer, unsigned char* out) {
    if (!out) return kBadParameterErr;
    cruiser* real = real_layer(layer);
    if (!real && !is_document_layer(layer)) return kBadParameterErr;
    const std::string name = real    ? std::string(real->name)
                             : doc() ? std::string(doc()->name)
                                     : std::string();
    // A Pascal string: a length byte, then at most 255 bytes and no terminator, so out needs room
    // for 256. The name "Ink" becomes 3, I, n, k.
    const size_t n = std::min<size_t>(name.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, name.data(), n);
    return kNoErr;
}
AIErr set_layer_title(AILayerHandle layer, const unsigned char* title) {
    cruiser* real = real_layer(layer);
    // The document layer is refused here, as in the visibility and editability setters, because
    // real_layer answers null for it.
    if (!real || !title) return kBadParameterErr;
    real->name =
        TKVStringUTF8(std::string(reinterpret_cast<const char*>(title + 1), title[0]).c_str());
    return kNoErr;
}
AIErr layer_visible(AILayerHandle layer, uint8_t* out) {
    if (!out) return kBadParameterErr;
    cruiser* real = real_layer(layer);
    if (!real && !is_document_layer(layer)) return kBadParameterErr;
    *out = real && real->IsHidden() ? 0 : 1;
    return kNoErr;
}
AIErr set_layer_visible(AILayerHandle layer, uint8_t visible) {
    cruiser* real = real_layer(layer);
    if (!real) return kBadParameterErr;
    set_flag(real, kCruiserHidden, !visible);
    return kNoErr;
}
AIErr layer_editable(AILayerHandle layer, uint8_t* out) {
    if (out) *out = 0;
    cruiser* real = real_layer(layer);
    if (layer && !is_document_layer(layer) && !real)
        note(" zvtGetLayerTouchable sees layr != dummyLayer");
    // Only a real layer with the locked flag answers 0; an unknown handle is noted and still
    // answers 1.
    if (out) *out = real && (real->flags & kCruiserLocked) ? 0 : 1;
    return kNoErr;
}
AIErr set_layer_editable(AILayerHandle layer, uint8_t editable) {
    cruiser* real = real_layer(layer);
    if (!real) return kBadParameterErr;
    set_flag(real, kCruiserLocked, !editable);
    return kNoErr;
}
// Each use defines a function that takes any arguments, shows its own name in the alert and writes
// no results. Its name therefore doubles as the text the user sees.
#define LAYER_NOTICE(name) \
    AIErr name(...) { return not_implemented(#name); }
LAYER_NOTICE(zvtGetLayerColor)
LAYER_NOTICE(zvtSetLayerColor)
LAYER_NOTICE(zvtGetLayerPreview)
LAYER_NOTICE(zvtSetLayerPreview)
LAYER_NOTICE(zvtGetLayerPrinted)
LAYER_NOTICE(zvtSetLayerPrinted)
LAYER_NOTICE(zvtGetLayerDimPlacedImages)
LAYER_NOTICE(zvtSetLayerDimPlacedImages)
#undef LAYER_NOTICE

// The shapes of the document (only the selected ones when asked) in a new memory handle.
AIErr shapes_handle(bool selected_only, void** handle, int32_t* count) {
    if (handle) *handle = nullptr;
    if (count) *count = 0;
    if (!doc() || !handle || !count) return kNoErr;
    std::vector<cruiser*> all, found;
    walk(doc(), all);
    for (cruiser* c : all)
        if (c->kind == kCruiserShape && (!selected_only || c->selected)) found.push_back(c);
    if (found.empty()) return kNoErr;
    Handle h = NewHandle(Size(found.size() * sizeof(AIArtHandle)));
    if (!h || !*h) return kUserStopErr;
    // The block is filled straight after it is made, with no call between that could move it.
    std::memcpy(*h, found.data(), found.size() * sizeof(AIArtHandle));
    *handle = h;
    *count = int32_t(found.size());
    return kNoErr;
}
AIErr selected_art(void** handle, int32_t* count) { return shapes_handle(true, handle, count); }
AIErr matching_art(const void*, int16_t, void** handle, int32_t* count) { return shapes_handle(false, handle, count); }

// ---- Path suite

// Path and style operations take path art only (groups too, for the style).
shape* path_art(AIArtHandle a) {
    cruiser* art = art_of(a);
    return is_shape(art) ? shape_of(art) : nullptr;
}

Fixed flip(Fixed v) { return kPageHeight - v; }

AIErr segment_count(AIArtHandle a, int16_t* out) {
    shape* s = path_art(a);
    if (!s || !out) return kBadParameterErr;
    *out = s->count;
    return kNoErr;
}

AIErr set_segment_count(AIArtHandle a, int16_t n) {
    shape* s = path_art(a);
    if (!s) return kBadParameterErr;
    // 8190 is the largest count accepted here.
    if (n < 0 || n >= 8191) return kSegmentRangeErr;
    const short old = s->count;
    // Memory is asked for only when the path grows or has no points yet; shrinking just lowers the
    // count and leaves the records in place.
    if (n > old || !s->points) {
        if (resize_shape_points(s, n) != 0) return kOutOfMemoryErr;
    }
    s->count = n;
    if (n < old) plugin_touched_art(s, true, true, false, true);
    return kNoErr;
}

// Record i holds its anchor, its out-handle c1 and, in c2, the in-handle of the point after it,
// while a plug-in's segment carries its own in-handle. Each in-handle is therefore fetched from
// the record before.
AIErr get_segments(AIArtHandle a, int16_t first, int16_t count, AIPathSegment* out) {
    shape* s = path_art(a);
    if (!s) return kBadParameterErr;
    // Range first to first + count must lie within the path: of 4 points, first 2 with count 2
    // passes, and count 3 is refused.
    if (first < 0 || count < 0 || int32_t(first) + count > s->count) return kSegmentRangeErr;
    if (count == 0) return kNoErr;
    if (!out) return kBadParameterErr;
    control_point* p = shape_points(s);
    if (!p) return kSegmentRangeErr;
    const bool locked = lock_shape(s);
    const bool closed = !(s->flags & kShapeOpen);
    for (int i = first; i < first + count; ++i) {
        AIPathSegment& seg = out[i - first];
        seg.corner = (p[i].flags & kCPCorner) ? 1 : 0;
        seg.pad = 0;
        seg.h = p[i].anchor.x;
        seg.v = flip(p[i].anchor.y);
        seg.out_h = p[i].c1.x;
        seg.out_v = flip(p[i].c1.y);
        // The first point has no record before it. In a closed path of 3 points its in-handle is
        // p[2].c2; in an open path its own anchor stands in, a handle of no length.
        const BPoint in = i > 0 ? p[i - 1].c2 : closed ? p[s->count - 1].c2 : p[i].anchor;
        seg.in_h = in.x;
        seg.in_v = flip(in.y);
    }
    unlock_shape(s, locked);
    return kNoErr;
}

// Writes segments over existing points or past the end, growing the path as needed. The conversion
// is that of get_segments reversed, so every in-handle goes into the record before its point.
AIErr set_segments(AIArtHandle a, int16_t first, int16_t count, const AIPathSegment* in) {
    shape* s = path_art(a);
    if (!s) return kBadParameterErr;
    const int32_t end = int32_t(first) + count;
    if (end > 8191) return kSegmentRangeErr;
    if (first < 0 || count < 0) return kBadParameterErr;
    if (count == 0) return kNoErr;
    if (!in) return kBadParameterErr;
    const short old = s->count;
    const bool grew = end > old;
    if (grew || !s->points) {
        // New records between the old end and the first written one stay zero. The plug-in gets
        // the Memory Manager's own error.
        if (resize_shape_points(s, short(std::max<int32_t>(end, old))) != 0)
            return MemError() != noErr ? AIErr(MemError()) : kOutOfMemoryErr;
    }
    control_point* p = shape_points(s);
    if (!p) return kOutOfMemoryErr;
    const bool locked = lock_shape(s);
    // The last point of the whole path, not of the span written; the closing in-handle belongs
    // there.
    const int last = s->count - 1;
    for (int i = first; i < end; ++i) {
        const AIPathSegment& seg = in[i - first];
        if (seg.corner) p[i].flags |= kCPCorner;
        else p[i].flags &= ~kCPCorner;
        p[i].anchor = BPoint{seg.h, flip(seg.v)};
        p[i].c1 = BPoint{seg.out_h, flip(seg.out_v)};
        // A new point's own in-handle until the next segment written gives it one.
        if (grew) p[i].c2 = p[i].c1;
        // This reaches one record before the span: writing only segment 2 sets the anchor and c1
        // of p[2], but also c2 of p[1].
        if (i > 0) p[i - 1].c2 = BPoint{seg.in_h, flip(seg.in_v)};
        p[i].flags = (p[i].flags & ~kCPSegmentKind) | kCPCurve;
    }
    // The first segment's in-handle closes the path from its last point; set after the loop so
    // that writing the last point in the same call cannot overwrite it.
    if (first == 0 && last > 0) p[last].c2 = BPoint{in[0].in_h, flip(in[0].in_v)};
    // Runs after all points and handles are written and before the lock is given up.
    refresh_closing_record(s);
    unlock_shape(s, locked);
    plugin_touched_art(s, true, true, false, true);
    return kNoErr;
}

AIErr get_closed(AIArtHandle a, uint8_t* out) {
    shape* s = path_art(a);
    if (!s || !out) return kBadParameterErr;
    *out = (s->flags & kShapeOpen) ? 0 : 1;
    return kNoErr;
}

AIErr set_closed(AIArtHandle a, uint8_t closed) {
    shape* s = path_art(a);
    if (!s) return kBadParameterErr;
    const bool locked = lock_shape(s);
    control_point* p = shape_points(s);
    if (closed) {
        s->flags &= ~UInt32(kShapeOpen);
        // The record after the last point is the one changed here, so the point storage must reach
        // one past count.
        if (p) p[s->count].flags &= ~kCPSegmentKind;
    } else {
        s->flags |= kShapeOpen;
        // An open path has no segment leaving its last point, so that point's segment kind is
        // cleared. A path of one point is left as it is, and an empty one has no last point.
        if (p && s->count != 1 && s->count > 0) p[s->count - 1].flags &= ~kCPSegmentKind;
    }
    unlock_shape(s, locked);
    return kNoErr;
}

AIErr get_guide(AIArtHandle a, uint8_t* out) {
    shape* s = path_art(a);
    if (!s || !out) return kBadParameterErr;
    *out = (s->flags & kShapeGuide) ? 1 : 0;
    return kNoErr;
}
AIErr set_guide(AIArtHandle a, uint8_t guide) {
    shape* s = path_art(a);
    if (!s) return kBadParameterErr;
    set_flag(s, kShapeGuide, guide != 0);
    return kNoErr;
}
AIErr segment_selected(AIArtHandle, int16_t, int16_t*) { return not_implemented("zvtGetPathSegmentSelected"); }
AIErr reverse_segments(AIArtHandle) { return not_implemented("zvtReversePathSegments"); }

// ---- Path Style suite

AIPathStyle* g_default_style = nullptr;

void initialize_path_style(AIPathStyle* s) {
    // Everything not set below is zero, so the default has a fill and no stroke.
    std::memset(s, 0, sizeof *s);
    s->fill_paint = 1;
    s->fill.kind = 1;
    s->stroke.kind = 1;
    // 0x10000 is 1.0. Four full inks come out of AIColor_to_Pixel as black, since each ink plus
    // black is held at 255 and leaves 0 for red, green and blue.
    for (int i = 0; i < 4; ++i) s->fill.c[i] = s->stroke.c[i] = 0x10000;
    s->stroke_width = 0x10000;
    s->stroke_limit = 4 << 16;
    s->value176 = 300 << 16;
}

// The groups and paths a style belongs to.
bool styled(cruiser* c) { return c && !is_root(c) && (c->kind == kCruiserGroup || c->kind == kCruiserShape); }

// Starts from the default style and overwrites what the art defines. A group gives only its name,
// and a path without fill or stroke keeps the default's colour there with the paint flag at 0.
AIErr get_style(AIArtHandle a, AIPathStyle* style) {
    cruiser* art = art_of(a);
    if (!styled(art) || !style) return kBadParameterErr;
    if (AIErr e = zvtGetDefaultPathStyle(style)) return e;
    const std::string name = art->name;
    const size_t n = std::min<size_t>(name.size(), 255);
    style->name[0] = UInt8(n);
    std::memcpy(style->name + 1, name.data(), n);
    if (art->kind == kCruiserGroup) return kNoErr;
    shape* s = shape_of(art);
    style->fill_paint = (s->flags & kShapeFilled) ? 1 : 0;
    if (style->fill_paint) {
        style->fill_option = 0;
        Pixel_to_AIColor(s->fill_color, &style->fill);
    }
    style->stroke_paint = (s->flags & kShapeStroked) ? 1 : 0;
    if (style->stroke_paint) {
        style->stroke_option = 0;
        Pixel_to_AIColor(s->stroke_color, &style->stroke);
        style->stroke_width = s->stroke_width;
        style->stroke_limit = s->miter_limit;
    }
    style->byte174 = 0;
    style->value176 = 300 << 16;
    return kNoErr;
}

AIErr set_style(AIArtHandle a, const AIPathStyle* style) {
    cruiser* art = art_of(a);
    if (!styled(art) || !style) return kBadParameterErr;
    // A group takes only the name from the style, and a path only the paint.
    if (art->kind == kCruiserGroup) {
        art->name = std::string(reinterpret_cast<const char*>(style->name + 1), style->name[0]);
        return kNoErr;
    }
    shape* s = shape_of(art);
    if (style->fill_paint) {
        s->flags |= kShapeFilled;
        s->fill_color = AIColor_to_Pixel(style->fill);
    } else {
        // Only the flag goes; the shape's stored fill colour stays.
        s->flags &= ~UInt32(kShapeFilled);
    }
    if (style->stroke_paint) {
        s->flags |= kShapeStroked;
        s->stroke_width = style->stroke_width;
        s->miter_limit = style->stroke_limit;
        s->stroke_color = AIColor_to_Pixel(style->stroke);
    } else {
        s->flags &= ~UInt32(kShapeStroked);
    }
    plugin_touched_art(s, false, true, false, false);
    return kNoErr;
}

AIErr current_style(AIPathStyle* style) {
    zvtGetDefaultPathStyle(style);
    return kNoErr;
}

// Black is added to each ink before the sum is clamped and inverted. Inks 255, 0, 0 with no black
// give 0x00FFFF; black 128 alone gives 0x7F7F7F. The top byte stays 0.
UInt32 make_RGB_pixel_from_CMYK(int c, int m, int y, int k) {
    k = std::clamp(k, 0, 255);
    const int r = 255 - std::clamp(c + k, 0, 255), g = 255 - std::clamp(m + k, 0, 255),
              b = 255 - std::clamp(y + k, 0, 255);
    return UInt32(r) * 65536u + UInt32(g) * 256u + UInt32(b);
}

// Scales 16.16 values from 0 to 1.0 onto 0 to 255, the added 0x8000 rounding to the nearest:
// 0x8000 (0.5) is 127.5 and becomes 128. Values out of range are not held back here but by the
// clamps in make_RGB_pixel_from_CMYK.
int eight_bit(int32_t c) { return int((int64_t(double(c) * 16711680.0 / 65536.0) + 0x8000) >> 16); }

// Each table is made by its Init function below and kept, so a plug-in may hold the pointer
// between calls.
AIArtSuite* g_art = nullptr;
AIGroupSuite* g_group = nullptr;
AILayerSuite* g_layer = nullptr;
AIMatchingArtSuite* g_matching = nullptr;
AIPathSuite* g_path = nullptr;
AIPathStyleSuite* g_path_style = nullptr;

}  // namespace

// Tells the user which operation is not there. The alert receives kNotImplementedErr, but the
// function answers kNoErr, so the plug-in carries on as if the call had succeeded.
AIErr plugin_not_implemented(const char* operation) {
    std::string format = plugin_index_string(27, 3);
    if (format.empty()) format = "%s";
    char text[512];
    // A format without %s would lose the operation's name, so plain "%s" replaces it. Text beyond
    // 511 characters is cut.
    std::snprintf(text, sizeof text, format.find("%s") == std::string::npos ? "%s" : format.c_str(), operation);
    if (plugin_services().note_alert) plugin_services().note_alert(kNotImplementedErr, text);
    return kNoErr;
}

uint32_t AIColor_to_Pixel(const AIColor& colour) {
    if (colour.kind == 1)
        return make_RGB_pixel_from_CMYK(eight_bit(colour.c[0]), eight_bit(colour.c[1]), eight_bit(colour.c[2]),
                                        eight_bit(colour.c[3]));
    if (colour.kind == 0) {
        // Kind 0 carries one value, used as an equal amount of all three inks: 0 gives white and
        // 1.0 gives black.
        const int g = eight_bit(colour.c[0]);
        return make_RGB_pixel_from_CMYK(g, g, g, 0);
    }
    note(" AIColor_to_Pixel() unimplemented case");
    return 0;
}

// The answer is of kind 1 with the black ink at 0, each other ink being 1.0 minus its part of the
// pixel. A red of 128 gives 32639, which eight_bit turns into 127 and AIColor_to_Pixel back into
// 128. The pixel's top byte is dropped.
void Pixel_to_AIColor(uint32_t pixel, AIColor* colour) {
    std::memset(colour, 0, sizeof *colour);
    colour->kind = 1;
    const uint32_t parts[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
    for (int i = 0; i < 3; ++i)
        colour->c[i] = int32_t((16711680.0 - double(parts[i]) * 65536.0) / 16711680.0 * 65536.0);
    colour->c[3] = 0;
}

AIErr zvtGetDefaultPathStyle(AIPathStyle* style) {
    if (!style) return kBadParameterErr;
    // If memory runs out nothing is kept, and the next call tries again.
    if (!g_default_style) {
        g_default_style = new (std::nothrow) AIPathStyle;
        if (!g_default_style) return kOutOfMemoryErr;
        initialize_path_style(g_default_style);
    }
    std::memcpy(style, g_default_style, sizeof *style);
    return kNoErr;
}

int16_t art_hole_depth() { return g_hole_depth; }

// The functions are matched to the suite's members by position alone, so their order must follow
// the structure's. Null when memory runs out; the next call then tries again.
const AIArtSuite* zvtArtInit() {
    if (!g_art)
        g_art = new (std::nothrow) AIArtSuite{new_art,       dispose_art,    reorder_art,     duplicate_art,
                                              first_art_of_layer, layer_of_art, art_type,    get_user_attr,
                                              set_user_attr, art_parent,     first_child,     sibling,
                                              prior_sibling, art_bounds,     get_center_visible, set_center_visible};
    return g_art;
}

const AIGroupSuite* zvtGroupInit() {
    if (!g_group) g_group = new (std::nothrow) AIGroupSuite{get_clipped, set_clipped};
    return g_group;
}

// Visibility and editability stand between the notice functions; moving one entry would send
// plug-ins to the wrong operation.
const AILayerSuite* zvtLayerInit() {
    if (!g_layer)
        g_layer = new (std::nothrow) AILayerSuite{count_layers,
                                                  nth_layer,
                                                  current_layer,
                                                  set_current_layer,
                                                  first_layer,
                                                  next_layer,
                                                  insert_layer,
                                                  delete_layer,
                                                  layer_title,
                                                  set_layer_title,
                                                  zvtGetLayerColor,
                                                  zvtSetLayerColor,
                                                  layer_visible,
                                                  set_layer_visible,
                                                  zvtGetLayerPreview,
                                                  zvtSetLayerPreview,
                                                  layer_editable,
                                                  set_layer_editable,
                                                  zvtGetLayerPrinted,
                                                  zvtSetLayerPrinted,
                                                  zvtGetLayerDimPlacedImages,
                                                  zvtSetLayerDimPlacedImages};
    return g_layer;
}

const AIMatchingArtSuite* zvtMatchingArtInit() {
    if (!g_matching) g_matching = new (std::nothrow) AIMatchingArtSuite{selected_art, matching_art};
    return g_matching;
}

const AIPathSuite* zvtPathInit() {
    if (!g_path)
        g_path = new (std::nothrow) AIPathSuite{segment_count, set_segment_count, get_segments,     set_segments,
                                                get_closed,    set_closed,        get_guide,        set_guide,
                                                segment_selected, reverse_segments};
    return g_path;
}

const AIPathStyleSuite* zvtPathStyleInit() {
    if (!g_path_style) g_path_style = new (std::nothrow) AIPathStyleSuite{get_style, set_style, current_style};
    return g_path_style;
}
