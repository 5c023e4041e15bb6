// Intrusive circular doubly linked lists. A head is a link of its own; an empty list's head
// points to itself. The lists own nothing.
#pragma once

#include "platform/core/MacTypes.h"

struct queue {
    queue* next;
    queue* previous;
};

queue* initqueue(queue* head);
// Puts item directly after where; returns where.
queue* insqueue(queue* where, queue* item);
queue* insqueue(void* where, void* item);
// Unlinks item, leaving its own links as they were; returns the link before it.
queue* remqueue(queue* item);
queue* remqueue(void* item);
bool emptyqueue(queue* head);
SInt32 countqueue(queue* head);
// Reverses the list in place; returns the new first element.
queue* invertqueue(queue* head);

// The same two links at the start of relocatable blocks, reached through handles.
struct h_queue {
    Handle next;
    Handle previous;
};

Handle h_initqueue(Handle head);
Handle h_insqueue(Handle where, Handle item);  // nothing when either is null
Handle h_remqueue(Handle item);                // nothing for null
bool h_emptyqueue(Handle head);
SInt32 h_countqueue(Handle head);
