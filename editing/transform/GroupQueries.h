// Questions about the members of a layer group.
#pragma once

#include "document/layers/Cruiser.h"

// True when every direct member of the group is an image layer.
inline bool is_group_of_all_real_pictures(cruiser* c) {
    if (!c || c->kind != kCruiserGroup) return false;
    queue* head = &static_cast<cruiser_group*>(c)->children;
    for (queue* q = head->next; q != head; q = q->next)
        if (cruiser::FromLink(q)->kind != kCruiserPicture) return false;
    return true;
}
