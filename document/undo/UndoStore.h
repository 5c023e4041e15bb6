// The undo store as far as memory pressure needs it: saved steps in the undo queue, each
// holding the databases it saved, of which the oldest can be given up when the paging file is
// full.
#pragma once

#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "core/Queue.h"

class cruiser;

struct undo_entry {
    queue link;  // first: the queue's links are the entry's
    UInt32 time_stamp = 0;
    bool holds_data = false;
    bool may_dispose = true;
    bool in_queue = false;
    picture_database image;
    picture_database mask;
    cruiser* layer = nullptr;  // the layer object the saved pixels belong to
};

struct undo_store {
    static constexpr int kMaxEntries = 32;
    queue head;
    undo_entry entries[kMaxEntries];
};

// The application's undo store; null until one is made.
extern undo_store* gUndoStore;

// Gives up the oldest step that holds saved data and may be disposed, freeing its databases'
// paging slots; false when there is none (also without a store). Installed as the processor's
// free-memory request callback.
bool dispose_oldest_undo();

// Disposes every step of a document's undo or redo list, returning the entries to the pool.
void dispose_undo_queue(queue* head);
