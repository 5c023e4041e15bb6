/*
 * Changes the state of a tile entry: flags are updated atomically when it is modified or saved in
 * part, and its resident tile and paging slot can be dropped unwritten.
 */
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"

#include <atomic>

#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

void ITileControl::DirtyTile(ITile* t) {
    // Worker threads mark tiles of one database side by side.
    std::atomic_ref<UInt32> flags(flags_);
    // The plain load spares an atomic write when both bits are already clear, as they are on
    // repeated marks.
    if (flags.load(std::memory_order_relaxed) & (kConstant | kAliased))
        flags.fetch_and(~(kConstant | kAliased), std::memory_order_relaxed);
    if (t) {
        t->ClearFlag(ITile::kConstant);
        t->SetFlag(ITile::kDirty);
    }
}

void ITileControl::MarkPending(bool on) {
    std::atomic_ref<UInt32> flags(flags_);
    if (on)
        flags.fetch_or(kPending, std::memory_order_relaxed);
    else if (flags.load(std::memory_order_relaxed) & kPending)
        flags.fetch_and(~UInt32(kPending), std::memory_order_relaxed);
}

void ITileControl::cleanse_undo_tile() {
    ITileManager* pool = ITileManager::instance();
    if (ITile* t = tile_) {
        t->init_tile();
        pool->MoveToListFront(t);
        tile_ = nullptr;
    }
    pool->free_tile_in_temp_file(this);
}
