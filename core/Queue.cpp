#include "core/Queue.h"

queue* initqueue(queue* head) {
    head->next = head->previous = head;
    return head;
}

queue* insqueue(queue* where, queue* item) {
    queue* after = where->next;
    item->next = after;
    item->previous = where;
    where->next = item;
    after->previous = item;
    return where;
}

queue* insqueue(void* where, void* item) {
    return insqueue(static_cast<queue*>(where), static_cast<queue*>(item));
}

queue* remqueue(queue* item) {
    queue* before = item->previous;
    before->next = item->next;
    item->next->previous = before;
    return before;
}

queue* remqueue(void* item) { return remqueue(static_cast<queue*>(item)); }

bool emptyqueue(queue* head) { return !head || head->next == head; }

SInt32 countqueue(queue* head) {
    SInt32 n = 0;
    for (queue* q = head->next; q != head; q = q->next) ++n;
    return n;
}

queue* invertqueue(queue* head) {
    queue* q = head;
    do {
        queue* next = q->next;
        q->next = q->previous;
        q->previous = next;
        q = next;
    } while (q != head);
    return head->next;
}

namespace {
inline h_queue* link(Handle h) { return reinterpret_cast<h_queue*>(*h); }
}  // namespace

Handle h_initqueue(Handle head) {
    link(head)->next = link(head)->previous = head;
    return head;
}

Handle h_insqueue(Handle where, Handle item) {
    if (!where || !item) return where;
    Handle after = link(where)->next;
    link(item)->next = after;
    link(item)->previous = where;
    link(where)->next = item;
    link(after)->previous = item;
    return where;
}

Handle h_remqueue(Handle item) {
    if (!item) return nullptr;
    Handle before = link(item)->previous;
    link(before)->next = link(item)->next;
    link(link(item)->next)->previous = before;
    return before;
}

bool h_emptyqueue(Handle head) { return !head || link(head)->next == head; }

SInt32 h_countqueue(Handle head) {
    SInt32 n = 0;
    for (Handle q = link(head)->next; q != head; q = link(q)->next) ++n;
    return n;
}
