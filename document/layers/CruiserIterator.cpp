/*
 * Walks the tree of layer objects, either step by step through an iterator or through recursive
 * visitors that hand objects to a procedure. The iterator holds one slot per nesting level with
 * the next link to visit, so Start must run first and a walk keeps the direction given there.
 * Entering a container adds a level, and running out of members drops back to the saved state of
 * the level outside. The visitors recurse over the child lists directly and need no such state.
 */
#include "document/layers/CruiserIterator.h"

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/transform/GroupQueries.h"

namespace {

// Classic palette categories that follow the layer list.
constexpr short kLayerListCategory = 192;
constexpr short kAlignToPathCategory = 396;

cruiser_group* as_group(cruiser* c) { return static_cast<cruiser_group*>(c); }

bool is_open_group(cruiser* c) { return c->kind == kCruiserGroup && c->group_open; }

}  // namespace

// An empty group counts, an empty picture does not. Plug-in layers inherit a child list as well,
// but their kind keeps walks from entering it.
bool is_cruiser_container(cruiser* c) {
    return c->kind == kCruiserGroup || (c->kind == kCruiserPicture && as_group(c)->HasChildren());
}

void CruiserIterator::Start(queue* list, bool groups, bool forward) {
    depth = 0;
    heads[0] = list;
    items[0] = list ? (forward ? list->next : list->previous) : nullptr;
    containers[0] = nullptr;
    saved_closed[0] = false;
    current_selected = 0;
    inside_closed = false;
    return_groups = groups;
}

void CruiserIterator::take_selected(cruiser* c, int d) {
    // Inside a closed group current_selected keeps the value in force when the group was entered,
    // so members report that mark and not their own.
    if (inside_closed) return;
    // Inside a picture with layers the picture's own flag stands for its children.
    if (d > 0 && containers[d] && containers[d]->kind == kCruiserPicture) return;
    current_selected = c->selected;
}

bool CruiserIterator::descend(cruiser* c, bool forward) {
    if (depth >= kMaxDepth - 1) return false;
    saved_closed[depth] = inside_closed;
    ++depth;
    queue* head = &as_group(c)->children;
    heads[depth] = head;
    items[depth] = forward ? head->next : head->previous;
    containers[depth] = c;
    if (c->kind == kCruiserGroup && !c->group_open) inside_closed = true;
    return true;
}

void CruiserIterator::skip_members() {
    if (depth == 0) return;
    // next_item has already moved the outer level past the container, so dropping one level is
    // enough to go on after it. After a plain layer this would leave the list around that layer
    // instead.
    --depth;
    inside_closed = saved_closed[depth];
}

cruiser* CruiserIterator::next_item() {
    for (;;) {
        const int d = depth;
        if (exhausted(d)) {
            if (d == 0) return nullptr;
            depth = short(d - 1);
            inside_closed = saved_closed[d - 1];
            continue;
        }
        queue* q = items[d];
        cruiser* c = cruiser::FromLink(q);
        take_selected(c, d);
        // The position moves on before c is handed out, so the caller may unlink a returned plain
        // layer without breaking the walk.
        items[d] = q->next;
        if (is_cruiser_container(c)) {
            if (!descend(c, true)) {
                // At the deepest level a group ends the whole walk, while a picture is still a
                // layer in its own right and is returned without its members.
                if (c->kind == kCruiserGroup) return nullptr;
                c->nest_level = kMaxDepth;
                return c;
            }
            if (!return_groups && c->kind == kCruiserGroup) continue;
            // descend has already raised depth, so this equals the depth + 1 that a plain layer of
            // the same list gets: both are 1 in the root list.
            c->nest_level = depth;
            return c;
        }
        c->nest_level = short(depth + 1);
        return c;
    }
}

cruiser* CruiserIterator::prev_item() {
    for (;;) {
        const int d = depth;
        if (exhausted(d)) {
            if (d == 0) return nullptr;
            cruiser* container = containers[d];
            depth = short(d - 1);
            inside_closed = saved_closed[d - 1];
            // A picture with layers comes after them going down the stack.
            if (container->kind == kCruiserPicture) {
                // d is the level of the finished member list, which is also the picture's own
                // nesting level: 1 for a picture in the root list.
                container->nest_level = short(d);
                return container;
            }
            continue;
        }
        queue* q = items[d];
        cruiser* c = cruiser::FromLink(q);
        take_selected(c, d);
        items[d] = q->previous;
        if (is_cruiser_container(c)) {
            if (!descend(c, false)) {
                if (c->kind == kCruiserGroup) return nullptr;
                c->nest_level = kMaxDepth;
                return c;
            }
            if (!return_groups) continue;
            c->nest_level = depth;
            return c;
        }
        return c;
    }
}

cruiser* CruiserIterator::next_real_picture() {
    cruiser* c;
    while ((c = next_item()) && c->kind != kCruiserPicture) {
    }
    return c;
}

cruiser* CruiserIterator::prev_real_picture() {
    cruiser* c;
    while ((c = prev_item()) && c->kind != kCruiserPicture) {
    }
    return c;
}

cruiser_group* CruiserIterator::find_enclosing_group(cruiser_group* fallback) const {
    return depth > 0 ? as_group(containers[1]) : fallback;
}

cruiser_group* CruiserIterator::find_enclosing_closed_group(cruiser_group* fallback) const {
    for (int d = 1; d <= depth; ++d)
        if (containers[d]->kind == kCruiserGroup && !containers[d]->group_open)
            return as_group(containers[d]);
    return fallback;
}

cruiser* CruiserIterator::real_find_enclosing_group(cruiser_group* root, cruiser* item) {
    // Groups must be returned, or a group given as item would never match. A root container just
    // entered is itself containers[1] and so its own answer; a plain root layer leaves depth at 0
    // and falls back to item.
    Start(&root->children, true, false);
    for (cruiser* c = prev_item(); c; c = prev_item())
        if (c == item) {
            cruiser_group* g = find_enclosing_group(nullptr);
            return g ? static_cast<cruiser*>(g) : item;
        }
    return nullptr;
}

void fafg_group(cruiser_group* group, void (*procedure)(cruiser*), bool include_groups) {
    queue* head = &group->children;
    for (queue *q = head->next, *next; q != head; q = next) {
        next = q->next;  // the procedure may unlink the element
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) {
            if (include_groups) procedure(c);
            // The procedure may already have run on c, so it may unlink a container but must not
            // free it.
            fafg_group(as_group(c), procedure, include_groups);
        } else if (is_cruiser_container(c)) {
            procedure(c);
            fafg_group(as_group(c), procedure, include_groups);
        } else {
            procedure(c);
        }
    }
}

void for_all_floaters_in_group(cruiser_group* group, void (*procedure)(cruiser*)) {
    fafg_group(group, procedure, false);
}

void for_all_floaters_including_group(cruiser_group* group, void (*procedure)(cruiser*)) {
    fafg_group(group, procedure, true);
}

void fasf_group(cruiser_group* group, void (*procedure)(cruiser*), bool all) {
    queue* head = &group->children;
    for (queue *q = head->next, *next; q != head; q = next) {
        next = q->next;
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserGroup) {
            // An open group is looked into and not handed over itself; a closed one goes to the
            // procedure as a single object and its members are not visited.
            if (c->group_open)
                fasf_group(as_group(c), procedure, all);
            else if (c->selected || all)
                procedure(c);
        } else if (is_cruiser_container(c)) {
            if (c->selected) {
                procedure(c);
                // A selected picture takes its layers along: with true, plain layers under it are
                // handed over whatever their own marks.
                fasf_group(as_group(c), procedure, true);
            } else {
                fasf_group(as_group(c), procedure, all);
            }
        } else if (c->selected || all) {
            procedure(c);
        }
    }
}

void for_all_selected_floaters(void (*procedure)(cruiser*)) {
    if (canvas::main_buffer) fasf_group(canvas::main_buffer, procedure, false);
}

// Kind is not checked: the procedure also gets selected rasters, text and closed groups.
void for_all_selected_shapes(void (*procedure)(cruiser*)) {
    if (canvas::main_buffer) fasf_group(canvas::main_buffer, procedure, false);
}

void for_all_floaters(void (*procedure)(cruiser*)) {
    if (canvas::main_buffer) fasf_group(canvas::main_buffer, procedure, true);
}

short count_visible_floaters(canvas* c) {
    if (!c) return 0;
    short n = 0;
    CruiserIterator it(&c->children, false, true);
    while (cruiser* item = it.next_item())
        if (!item->IsHidden()) ++n;
    return n;
}

short count_selected_floaters(cruiser_group* group) {
    short n = 0;
    queue* head = &group->children;
    for (queue* q = head->next; q != head; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        // A selected open group counts along with its selected members: with two of them it adds
        // 3, while the same group closed adds 1.
        if (c->selected) ++n;
        if (is_open_group(c) || (c->kind == kCruiserPicture && as_group(c)->HasChildren()))
            n = short(n + count_selected_floaters(as_group(c)));
    }
    return n;
}

bool asf_are_real_pictures(cruiser_group* group) {
    queue* head = &group->children;
    for (queue* q = head->next; q != head; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (is_open_group(c)) return asf_are_real_pictures(as_group(c));
        if (!c->selected) continue;
        if (c->kind == kCruiserGroup) {
            if (!is_group_of_all_real_pictures(c)) return false;
        } else if (c->kind >= kCruiserShape && c->kind <= kCruiserText) {
            return false;
        }
    }
    // Also reached with nothing selected, so true does not mean that there is a selection.
    return true;
}

bool document_contains_shapes(cruiser_group* group) {
    queue* head = &group->children;
    for (queue* q = head->next; q != head; q = q->next) {
        cruiser* c = cruiser::FromLink(q);
        if (c->kind == kCruiserShape) return true;
        // Closed groups and layered pictures are searched too, and the iterator's 16-level limit
        // does not apply here.
        if (is_cruiser_container(c) && document_contains_shapes(as_group(c))) return true;
    }
    return false;
}

void redo_flo_list() {
    const DocumentServices& s = document_services();
    if (s.init_flo_list) s.init_flo_list();
    if (s.update_void_dispatcher) s.update_void_dispatcher(kLayerListCategory, false);
    if (s.update_layer_corner_info) s.update_layer_corner_info(false);
    if (s.enable_disable_objects_in_updt_cat)
        s.enable_disable_objects_in_updt_cat(s.can_align_to_path && s.can_align_to_path(),
                                             kAlignToPathCategory, false);
}
