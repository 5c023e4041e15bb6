// The guides of a document: each of its guide record's two lists (vertical guides, horizontal
// guides) holds guides at 16.16 positions in ascending order.
#pragma once

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;
struct guide_info_record;

struct guide_entry {
    queue link{nullptr, nullptr};  // first: the list's links are the guide's
    Fixed position = 0;
};

inline guide_entry* guide_of(queue* q) { return reinterpret_cast<guide_entry*>(q); }

// Adds a guide at position to the vertical (true) or horizontal list, keeping it sorted;
// false when the document has no guide record or memory is short.
bool add_guide_direct(canvas* c, Fixed position, bool vertical);
// Frees every guide of both lists.
void free_guides(guide_info_record* g);
