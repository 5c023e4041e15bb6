// Questions about the members of a layer group. Each gives false for a layer that is not a
// group. The group_has questions search the members at any depth; the is_group_of_all ones
// judge member groups by the same question, and an empty group answers true. Inline: the
// document model's own walks ask them too.
#pragma once

#include "document/layers/Cruiser.h"

namespace group_queries {

template <typename Match>
bool has(cruiser* c, Match match) {
    if (!c || c->kind != kCruiserGroup) return false;
    queue* head = &static_cast<cruiser_group*>(c)->children;
    for (queue* q = head->next; q && q != head; q = q->next) {
        cruiser* m = cruiser::FromLink(q);
        if (m->kind == kCruiserGroup ? has(m, match) : match(m)) return true;
    }
    return false;
}

inline bool all_of_kind(cruiser* c, short kind) {
    if (!c || c->kind != kCruiserGroup) return false;
    queue* head = &static_cast<cruiser_group*>(c)->children;
    for (queue* q = head->next; q && q != head; q = q->next) {
        cruiser* m = cruiser::FromLink(q);
        if (m->kind == kCruiserGroup ? !all_of_kind(m, kind) : m->kind != kind) return false;
    }
    return true;
}

}  // namespace group_queries

inline bool group_has_lock(cruiser* c) {
    return group_queries::has(c, [](cruiser* m) { return (m->flags & kCruiserLocked) != 0; });
}
inline bool group_has_pfloaters(cruiser* c) {
    return group_queries::has(c, [](cruiser* m) { return m->kind == kCruiserPlugin; });
}
inline bool group_has_shapes(cruiser* c) {
    return group_queries::has(c, [](cruiser* m) { return m->kind == kCruiserShape; });
}
inline bool group_has_real_pictures(cruiser* c) {
    return group_queries::has(c, [](cruiser* m) { return m->kind == kCruiserPicture; });
}
inline bool is_group_of_all_pfloaters(cruiser* c) {
    return group_queries::all_of_kind(c, kCruiserPlugin);
}
inline bool is_group_of_all_real_pictures(cruiser* c) {
    return group_queries::all_of_kind(c, kCruiserPicture);
}
inline bool is_group_of_all_shapes(cruiser* c) { return group_queries::all_of_kind(c, kCruiserShape); }
