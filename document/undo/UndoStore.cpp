#include "document/undo/UndoStore.h"

undo_store* gUndoStore = nullptr;

namespace {

void dispose_undo_entry(undo_entry* e) {
    e->image.dispose();
    e->mask.dispose();
    e->image.release();
    e->mask.release();
    e->holds_data = false;
}

}  // namespace

bool dispose_oldest_undo() {
    if (!gUndoStore) return false;
    undo_entry* oldest = nullptr;
    for (undo_entry& e : gUndoStore->entries) {
        if (!e.in_queue || !e.holds_data || !e.may_dispose) continue;
        if (!oldest || e.time_stamp < oldest->time_stamp) oldest = &e;
    }
    if (!oldest) return false;
    remqueue(&oldest->link);
    oldest->in_queue = false;
    dispose_undo_entry(oldest);
    return true;
}

void dispose_undo_queue(queue* head) {
    while (!emptyqueue(head)) {
        auto* e = reinterpret_cast<undo_entry*>(head->next);
        remqueue(&e->link);
        e->in_queue = false;
        e->layer = nullptr;
        dispose_undo_entry(e);
    }
}
