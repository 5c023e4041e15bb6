#include "document/canvas/Guides.h"

#include <new>

#include "document/canvas/Canvas.h"

bool add_guide_direct(canvas* c, Fixed position, bool vertical) {
    if (!c || !c->guide_info) return false;
    queue* list = vertical ? &c->guide_info->vertical : &c->guide_info->horizontal;
    if (!list->next) initqueue(list);
    auto* g = new (std::nothrow) guide_entry;
    if (!g) return false;
    g->position = position;
    queue* after = list;
    for (queue* q = list->next; q != list && guide_of(q)->position <= position; q = q->next)
        after = q;
    insqueue(after, &g->link);
    return true;
}

void free_guides(guide_info_record* g) {
    if (!g) return;
    for (queue* list : {&g->vertical, &g->horizontal}) {
        if (!list->next) continue;
        while (!emptyqueue(list)) {
            queue* q = list->next;
            remqueue(q);
            delete guide_of(q);
        }
    }
}
