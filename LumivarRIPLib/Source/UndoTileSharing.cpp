// Saving a layer's tiles into its undo database, by copying or by handing over the layer's
// paging slot until the layer changes the tile, and swapping them back for undo and redo.
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/Tiles/TileCopy.h"
#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"

namespace {

// These two flags travel with a tile's contents when entries trade places in swap_tile_identities.
// The entry's other flags, such as kUndone, kPartial and kPending, describe its place in its own
// database and stay behind.
constexpr UInt32 kSlotAndConstant = ITileControl::kSlot | ITileControl::kConstant;

bool Lost(const ITileControl* e) { return e->GetFlag(ITileControl::kLost); }

// The kSlot flag and the disk address have to move together: free_tile_in_temp_file turns the
// address into a slot number whenever kSlot is set, so a flag parted from its address would
// release another tile's slot. An entry without a slot brings address 0 across.
void SwapSlots(ITileControl* a, ITileControl* b) {
    const UInt32 fa = a->GetFlags(), fb = b->GetFlags();
    a->SetFlags((fa & ~ITileControl::kSlot) | (fb & ITileControl::kSlot));
    b->SetFlags((fb & ~ITileControl::kSlot) | (fa & ITileControl::kSlot));
    const UInt64 addr = a->GetDiskAddr();
    a->SetDiskAddr(b->GetDiskAddr());
    b->SetDiskAddr(addr);
}

bool InGrid(const IPictureDatabase* db, int col, int row) {
    return col >= 0 && row >= 0 && col < db->RGetXTiles() && row < db->RGetYTiles();
}

// Completes a swap of entries from the tile's side, because flush_database and allocate_slot_for
// compare a tile's control with the entry they came from. A null tile means that the entry has no
// pixels in memory, so there is nothing to point back.
void Adopt(ITile* t, ITileControl* e, IPictureDatabase* db, int col, int row) {
    if (!t) return;
    t->SetControl(e);
    t->SetPdb(db);
    t->SetRect(TileRect(col, row));
}

// Clamped before narrowing, so that an edge past the range of a short stays at the limit instead
// of wrapping: 40000 becomes 32767.
short Short(int v) { return short(std::clamp(v, -32767, 32767)); }

// Tiles saved in part are completed by whichever thread first changes them otherwise; one at
// a time, and a completion may load tiles of a database that is itself a layer.
std::recursive_mutex& PartialLock() {
    // Recursive also because complete_pending_tile and complete_partial_tiles call complete_entry,
    // which takes the lock again, while they hold it.
    static std::recursive_mutex m;
    return m;
}

// Copies the blocks of a set from one tile's data to another's, or exchanges them. A block's
// rows are aligned cache lines: a copy kept for undo goes to memory without reading the old
// contents of its lines or evicting what the painting is about to use.
void CopyBlocks(UInt32* to, UInt32* from, const UndoBlocks& blocks, bool swap) {
    blocks.ForEach([&](int blockRow, int blockCol) {
        // Tiles are stored row by row, so block row 2, column 3 starts 2 * kUndoBlock full rows
        // down and 3 * kUndoBlock elements in.
        const int offset = blockRow * kUndoBlock * kTileSize + blockCol * kUndoBlock;
        UInt32* d = to + offset;
        UInt32* s = from + offset;
        for (int y = 0; y < kUndoBlock; ++y, d += kTileSize, s += kTileSize) {
            if (swap) {
                std::swap_ranges(d, d + kUndoBlock, s);
                continue;
            }
#if defined(__SSE2__)
            // The streaming store needs a destination on a 16-byte boundary, while the source may
            // lie anywhere. Each store moves four pixels, so kUndoBlock has to be a multiple of 4.
            // Other destinations take the memcpy below.
            if ((reinterpret_cast<uintptr_t>(d) & 15) == 0) {
                for (int x = 0; x < kUndoBlock; x += 4)
                    _mm_stream_si128(reinterpret_cast<__m128i*>(d + x),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)));
                continue;
            }
#endif
            std::memcpy(d, s, kUndoBlock * sizeof(UInt32));
        }
    });
#if defined(__SSE2__)
    // Streaming stores are weakly ordered. The fence puts them ahead of later writes, such as the
    // flags by which another thread learns that the blocks are saved.
    if (!swap) _mm_sfence();
#endif
}

// Keeps a tile locked across a load that could otherwise hand it out, and leaves its lock as
// it found it (the lock is a flag, and the caller may hold it).
class KeepLocked {
public:
    // The old lock state is read before Lock() sets the flag, otherwise the destructor could never
    // tell that it must unlock. The tile must not be null.
    explicit KeepLocked(ITile* t) : t_(t), was_(t->GetFlag(ITile::kLocked)) { t->Lock(); }
    ~KeepLocked() {
        if (!was_) t_->Unlock();
    }
    KeepLocked(const KeepLocked&) = delete;
    KeepLocked& operator=(const KeepLocked&) = delete;

private:
    ITile* t_;
    bool was_;
};

}  // namespace

// Hands the layer's slot, with the current picture in it, to the undo entry, and the layer takes
// the undo entry's old slot, if it had one. No pixels are copied in memory. A false result comes
// before the slots are swapped, so the caller finds both entries still owning their own.
bool ITileControl::alias_tile_for_undo(ITileControl* layer, ITileControl* undo) {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || Lost(layer) || Lost(undo)) return false;
    if (ITile* t = undo->GetTile(); t && !pool->flush_tile(t, true)) return false;
    // The layer's changes have to reach its slot before the slot changes hands, or the undo entry
    // would receive an outdated picture.
    if (ITile* t = layer->GetTile(); t && t->GetFlag(ITile::kDirty) && !pool->flush_tile(t, false))
        return false;
    if (Lost(layer) || Lost(undo)) return false;
    SwapSlots(layer, undo);
    // Taken after the flushes, since writing a tile of one single value makes its entry constant
    // and frees its slot. The layer keeps its own constant flag and value.
    undo->SetConstantValue(layer->GetConstValue());
    undo->SetFlags((undo->GetFlags() & ~kConstant) | (layer->GetFlags() & kConstant));
    layer->SetFlag(kAliased);
    return true;
}

// The reverse of alias_tile_for_undo: the same exchange run again returns each slot to its first
// owner. Refused unless the layer entry is still marked aliased, because a swap without that mark
// would part the two entries from their own slots.
bool ITileControl::unalias_tile_for_undo(ITileControl* layer, ITileControl* undo) {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || !layer->IsAliased()) return false;
    if (ITile* t = undo->GetTile(); t && !pool->flush_tile(t, true)) return false;
    SwapSlots(layer, undo);
    layer->ClearFlag(kAliased);
    return true;
}

// Saves the tiles of a rectangle, its bottom and right included, into undo. With alias set the
// layer's slots are handed over, otherwise the pixels are copied, on several threads if workers
// allows. A failure stops the work where it is, and tiles saved up to then stay marked as undone.
bool IPictureDatabase::alias_db(bool alias, IPictureDatabase* undo, int top, int left, int bottom,
                                int right, int workers) {
    // One index serves both databases below, so their column counts have to agree. The row counts
    // may differ as long as undo reaches the bottom row.
    if (!undo || !InGrid(this, left, top) || !InGrid(this, right, bottom) ||
        !InGrid(undo, right, bottom) || undo->RGetXTiles() != RGetXTiles())
        return false;
    // Inside a parallel region the work stays on the calling thread. Elsewhere there are no more
    // threads than tiles: 2 rows of 3 tiles with 8 workers use 6.
    workers = omp_in_parallel() ? 1 : std::min(workers, (bottom - top + 1) * (right - left + 1));
    if (!alias && workers > 1) return copy_for_undo(undo, top, left, bottom, right, workers);
    ITileManager* pool = ITileManager::instance();
    if (alias) {
        SetAliasSource(undo);
        // When the rectangle is more than a third of the pool, dirty tiles are written in one
        // sorted pass first, rather than one by one as each is aliased. With a pool of 300, 100
        // tiles do not start it and 101 do.
        if (3 * (bottom - top + 1) * (right - left + 1) > pool->get_n_tiles()) flush_database();
    }
    undo->SetAliasOwner(this);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            const int i = col + row * RGetXTiles();
            ITileControl* mine = RGetTileControl(i);
            ITileControl* saved = undo->RGetTileControl(i);
            // Blocks already saved hold the picture as it was: only the rest is saved now.
            if (saved->IsPartial()) {
                if (!undo->complete_entry(this, col, row)) return false;
                continue;
            }
            if (alias) {
                if (!ITileControl::alias_tile_for_undo(mine, saved)) return false;
            } else {
                ITile* t = load_tile(short(col), short(row), false, false);
                if (!t) return false;
                ITile* u;
                {
                    // Loading the undo tile may make the pool take a tile back, and without the
                    // lock that could be t, whose pixels are about to be copied.
                    KeepLocked keep(t);
                    u = undo->load_tile(short(col), short(row), true, true);
                }
                if (!u || Lost(saved)) return false;
                copy_tile_to_keep(u->RGetData(), t->RGetData());
            }
            saved->SetUndone();
        }
    }
    return true;
}

// Copies the rectangle with one tile to each loop step. Returns false if any tile failed, though
// others may already be saved and marked.
bool IPictureDatabase::copy_for_undo(IPictureDatabase* undo, int top, int left, int bottom,
                                     int right, int workers) {
    undo->SetAliasOwner(this);
    std::atomic<bool> failed{false};
    // Each tile goes to one thread; both tiles are held pinned, as another thread's load may
    // otherwise take one back between its loading and its copy.
    const int across = right - left + 1, tiles = across * (bottom - top + 1);
#pragma omp parallel for num_threads(workers) schedule(dynamic, 4)
    for (int k = 0; k < tiles; ++k) {
        // An OpenMP loop cannot be left early, so after a failure the remaining steps run through
        // without work. With left 4, top 2 and 3 tiles across, step 5 is column 6, row 3.
        if (!failed.load(std::memory_order_relaxed) &&
            !copy_tile_for_undo(undo, left + k % across, top + k / across))
            failed = true;
    }
    return !failed;
}

// Runs on several threads at once, each with a different tile. Both pins are released on every
// path that took them, and the entry is marked as undone only once its pixels are complete.
bool IPictureDatabase::copy_tile_for_undo(IPictureDatabase* undo, int col, int row) {
    ITileControl* saved = undo->entry(col, row);
    // Blocks already saved hold the picture as it was: only the rest is saved now.
    if (saved->IsPartial()) return undo->complete_entry(this, col, row);
    ITile* t = pin_tile(col, row, false);
    ITile* u = t ? undo->pin_tile(col, row, true, true) : nullptr;
    const bool lost = Lost(saved);
    if (t && u && !lost) copy_tile_to_keep(u->RGetData(), t->RGetData());
    if (u) u->Unpin();
    if (t) t->Unpin();
    if (!t || !u || lost) return false;
    saved->SetUndone();
    return true;
}

// Gives the layer the tiles of fresh and moves the layer's old ones to undo without copying whole
// tiles. All checks and completions come in a first pass, so a false result means that no tile has
// changed places.
bool IPictureDatabase::hand_over_for_undo(IPictureDatabase* undo, IPictureDatabase* fresh, int top,
                                          int left, int bottom, int right) {
    if (!undo || !fresh || undo == this || fresh == this || undo == fresh) return false;
    // Tiles change owner as they are, so the three databases must agree in grid and type.
    for (const IPictureDatabase* db : {undo, fresh})
        if (db->xTiles_ != xTiles_ || db->yTiles_ != yTiles_ || db->type_ != type_) return false;
    if (!InGrid(this, left, top) || !InGrid(this, right, bottom) || top > bottom || left > right)
        return false;
    // Slots shared with a paging file go with their entries' flags, which a move would part.
    if (ITileManager::instance()->GetTempFileOpen()) return false;
    // Everything that could fail, before anything moves: a copy holding a tile in part (this
    // undo's, or an older one of the layer's) saves the rest of it as the layer still has it.
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            complete_pending(col, row);
            ITileControl* saved = undo->entry(col, row);
            if (Lost(entry(col, row)) || Lost(saved) || Lost(fresh->entry(col, row))) return false;
            if (saved->IsPartial() && !undo->complete_entry(this, col, row)) return false;
        }
    }
    undo->SetAliasOwner(this);
    for (int row = top; row <= bottom; ++row) {
        for (int col = left; col <= right; ++col) {
            ITileControl* saved = undo->entry(col, row);
            const bool kept = saved->IsUndone();
            // Two exchanges rotate three tiles. With L in the layer, F in fresh and U in undo, the
            // first leaves F in the layer and L in fresh, and the second puts L in undo and U in
            // fresh. For a tile that undo already keeps, the second is skipped and L stays in
            // fresh.
            swap_tile_identities(short(col), short(row), fresh, short(col), short(row));
            // A tile undo holds already keeps the picture as it was before: the layer's goes.
            if (kept) continue;
            fresh->swap_tile_identities(short(col), short(row), undo, short(col), short(row));
            saved->SetUndone();
        }
    }
    return true;
}

// Called on the undo database: gives the layer back the slots of its entries that are still
// aliased and returns how many could not be given back. With no owner, or an owner without an
// alias source, there is nothing to do and the result is 0.
int IPictureDatabase::cleanup_aliased_pdb() {
    IPictureDatabase* layer = GetAliasOwner();
    if (!layer || !layer->GetAliasSource()) return 0;
    // Cleared before the loop, so a second call finds no source and returns at once.
    layer->SetAliasSource(nullptr);
    const int n = std::min(GetEntryCount(), layer->GetEntryCount());
    int failures = 0, unaliased = 0;
    for (int i = 0; i < n; ++i) {
        ITileControl* mine = layer->RGetTileControl(i);
        ITileControl* saved = RGetTileControl(i);
        if (mine->IsAliased()) {
            // The undo entry gives up the picture with its slot, so it no longer counts as saved.
            saved->ClearUndone();
            if (!ITileControl::unalias_tile_for_undo(mine, saved)) ++failures;
        } else {
            ++unaliased;
        }
    }
    if (2 * unaliased > ITileManager::instance()->get_n_tiles()) layer->flush_database();
    return failures;
}

// Writes the dirty tiles in the order of their slots, so that the file is written front to back.
// Does nothing without an open paging file or for a database with fewer entries than the pool has
// tiles.
void IPictureDatabase::flush_database() {
    ITileManager* pool = ITileManager::instance();
    if (!pool->GetTempFileOpen() || GetEntryCount() < pool->get_n_tiles()) return;
    // The entries themselves, not copies: a write can give an entry its slot.
    std::vector<ITileControl*> dirty;
    for (int i = 0; i < GetEntryCount(); ++i) {
        ITileControl* e = RGetTileControl(i);
        ITile* t = e->GetTile();
        if (!t || !t->GetFlag(ITile::kDirty)) continue;
        if (t->GetControl() != e) return;
        dirty.push_back(e);
    }
    // Entries without a slot have address 0 and come first. The stable sort keeps them in grid
    // order, in which allocate_slot_for then gives them the lowest free slots.
    std::stable_sort(dirty.begin(), dirty.end(), [](const ITileControl* a, const ITileControl* b) {
        return a->GetDiskAddr() < b->GetDiskAddr();
    });
    // The tile is asked for again here because an earlier write may have called the host's
    // free-memory callback; write_tile accepts null. A tile whose write fails stays dirty in
    // memory.
    for (ITileControl* e : dirty) pool->write_tile(e->GetTile(), e);
}

// Readies a tile for a change and saves it whole into undo first, unless it is saved already. The
// result concerns the layer's tile: true also comes back when no undo copy could be made.
bool IPictureDatabase::TouchTile(IPictureDatabase* undo, short col, short row) {
    ITile* t = load_tile(col, row, true, false);
    if (!t) return false;
    if (!undo) return true;
    const int i = col + row * undo->RGetXTiles();
    if (i >= undo->GetEntryCount()) return true;
    if (undo->RGetTileControl(i)->IsUndone()) {
        // The change may reach blocks not saved yet, so the rest of the tile is saved before the
        // caller writes.
        if (undo->RGetTileControl(i)->IsPartial()) undo->complete_entry(this, col, row);
        return true;
    }
    ITile* u;
    {
        KeepLocked keep(t);
        u = undo->load_tile(col, row, true, true);
    }
    if (!u || Lost(undo->RGetTileControl(i))) return true;
    undo->RGetTileControl(i)->SetUndone();
    copy_tile_to_keep(u->RGetData(), t->RGetData());
    return true;
}

// Like TouchTile, but saves just the blocks that part, in the tile's own coordinates, meets.
// Databases that differ in grid or type fall back to saving the whole tile. As there, a failed
// save does not stop the change.
bool IPictureDatabase::TouchTileBlocks(IPictureDatabase* undo, short col, short row,
                                       const Rect& part) {
    if (!undo || undo->RGetXTiles() != RGetXTiles() || undo->RGetYTiles() != RGetYTiles() ||
        type_ != undo->type_)
        return TouchTile(undo, col, row);
    // Loaded without announcing a change; every path from here that returns true calls DirtyTile
    // itself.
    ITile* t = load_tile(col, row, false, false);
    if (!t) return false;
    ITileControl* e = entry(col, row);
    const int i = col + row * RGetXTiles();
    if (i >= undo->GetEntryCount()) {
        e->DirtyTile(t);
        return true;
    }
    ITileControl* u = undo->RGetTileControl(i);
    const bool undone = u->IsUndone();
    // The painting path: a tile saved whole, or the blocks this change meets saved already.
    if (undone && !u->IsPartial()) {
        e->DirtyTile(t);
        return true;
    }
    const UndoBlocks saved = undone ? u->GetSavedBlocks() : UndoBlocks{};
    // If part meets block columns 2 to 4 of one block row and column 3 is saved, columns 2 and 4
    // are copied. Saving column 3 again would replace the old picture with pixels already painted
    // over.
    const UndoBlocks need =
        UndoBlocksOf(part.top, part.left, part.bottom, part.right).Without(saved);
    if (!need.Any()) {
        e->DirtyTile(t);
        return true;
    }
    std::lock_guard<std::recursive_mutex> g(PartialLock());
    // complete_pending_tile finds the copy to complete through this link, so it has to stand
    // before the entry is marked pending.
    if (pendingUndo_ != undo) link_pending(undo);
    ITile* ut;
    {
        KeepLocked keep(t);
        // A tile not saved yet needs none of the copy's old contents.
        ut = undo->load_tile(col, row, true, !undone);
        if (ut && !Lost(u)) {
            if (!undone) {
                u->SetFlag(ITileControl::kUndone | ITileControl::kPartial);
                undo->hasPartial_ = true;
            }
            CopyBlocks(ut->RGetData(), t->RGetData(), need, false);
            const UndoBlocks now = saved.With(need);
            u->SetSavedBlocks(now);
            // With its last block saved the tile is an ordinary whole copy, and later changes need
            // not complete it.
            if (now.IsAll()) {
                u->ClearFlag(ITileControl::kPartial);
                e->MarkPending(false);
            } else {
                e->MarkPending(true);
            }
        }
    }
    e->DirtyTile(t);
    return true;
}

// Tells whether part of t can be painted as it stands, with its old pixels already saved. Loads
// and changes nothing; false means that the tile has to go through a touch first.
bool IPictureDatabase::PartSaved(const IPictureDatabase* undo, short col, short row,
                                 const Rect& part, const ITile* t) const {
    if (!t || !undo || !undo->IsValid() || !InGrid(this, col, row) || undo->xTiles_ != xTiles_ ||
        undo->yTiles_ != yTiles_ || undo->type_ != type_)
        return false;
    const int i = col + row * int(xTiles_);
    const ITileControl& e = controls_[i];
    // The tile must still belong to this entry and already be dirty, and neither constant nor
    // aliased, since those states need work before a pixel changes.
    if (e.GetTile() != t || (e.GetFlags() & (ITileControl::kConstant | ITileControl::kAliased)) ||
        (t->GetFlags() & (ITile::kDirty | ITile::kConstant)) != ITile::kDirty)
        return false;
    const ITileControl& u = undo->controls_[i];
    if (!u.IsUndone()) return false;
    if (!u.IsPartial()) return true;
    // The block rows part meets, each checked for its columns' bits.
    const int top = std::max<int>(part.top, 0), left = std::max<int>(part.left, 0);
    const int bottom = std::min<int>(part.bottom, kTileSize),
              right = std::min<int>(part.right, kTileSize);
    if (bottom <= top || right <= left) return true;
    const int c0 = left / kUndoBlock, c1 = (right - 1) / kUndoBlock;
    // Sets bits c0 to c1. For columns 2 to 4 this is 32 - 4 = 28, binary 11100.
    const UInt64 across = (UInt64(2) << c1) - (UInt64(1) << c0);
    const UndoBlocks& saved = u.GetSavedBlocks();
    // Each word holds four block rows of 16 bits, so row 5 is in w[1], shifted down by 16.
    // Inverting leaves a bit set for each unsaved block, and one such bit within across is enough
    // to refuse.
    for (int r = top / kUndoBlock; r <= (bottom - 1) / kUndoBlock; ++r)
        if (~(saved.w[r >> 2] >> (16 * (r & 3))) & across) return false;
    return true;
}

void IPictureDatabase::complete_pending_tile(int col, int row) {
    std::lock_guard<std::recursive_mutex> g(PartialLock());
    ITileControl* e = entry(col, row);
    // Tested under the lock, as another thread may have completed the tile while this one waited.
    if (!e->GetFlag(ITileControl::kPending)) return;
    e->MarkPending(false);
    if (pendingUndo_) pendingUndo_->complete_entry(this, col, row);
}

// Called on the undo copy: fills in the blocks not yet saved from the layer, so it has to run
// before the layer changes them. True also when nothing was missing; after a failure the entry
// stays partial.
bool IPictureDatabase::complete_entry(IPictureDatabase* layer, int col, int row) {
    std::lock_guard<std::recursive_mutex> g(PartialLock());
    if (!layer || !InGrid(this, col, row) || !InGrid(layer, col, row)) return false;
    ITileControl* u = entry(col, row);
    if (!u->IsPartial()) return true;
    ITile* lt = layer->load_tile(short(col), short(row), false, false);
    if (!lt) return false;
    ITile* ut;
    {
        KeepLocked keep(lt);
        // Loaded with its old contents, unlike a fresh copy, because the blocks saved earlier are
        // in it and must survive.
        ut = load_tile(short(col), short(row), true, false);
    }
    if (!ut || Lost(u)) return false;
    CopyBlocks(ut->RGetData(), lt->RGetData(), UndoBlocks::All().Without(u->GetSavedBlocks()),
               false);
    // kUndone stays set, so from here the entry counts as saved whole and its set of blocks is no
    // longer consulted.
    u->ClearFlag(ITileControl::kPartial);
    u->SetSavedBlocks(UndoBlocks{});
    layer->entry(col, row)->MarkPending(false);
    return true;
}

// Completes what is left over the whole grid. If a tile cannot be completed, hasPartial_ stays
// true and a later call tries again.
void IPictureDatabase::complete_partial_tiles() {
    if (!hasPartial_) return;
    std::lock_guard<std::recursive_mutex> g(PartialLock());
    IPictureDatabase* layer = pendingOwner_;
    if (!layer) return;
    bool left = false;
    for (int row = 0; row < RGetYTiles(); ++row)
        for (int col = 0; col < RGetXTiles(); ++col)
            if (entry(col, row)->IsPartial() && !complete_entry(layer, col, row)) left = true;
    hasPartial_ = left;
}

// Keeps the link one to one: a layer has one copy in progress and a copy has one layer, so both
// sides drop their earlier partners first.
void IPictureDatabase::link_pending(IPictureDatabase* undo) {
    unlink_pending();
    if (undo->pendingOwner_) undo->pendingOwner_->unlink_pending();
    pendingUndo_ = undo;
    undo->pendingOwner_ = this;
    // A copy taken up again still holds its partial tiles of this layer.
    const int n = std::min(GetEntryCount(), undo->GetEntryCount());
    for (int i = 0; i < n; ++i)
        if (undo->RGetTileControl(i)->IsPartial()) RGetTileControl(i)->MarkPending(true);
}

void IPictureDatabase::unlink_pending() {
    // A copy's link is undone from its layer's side, which also clears the layer's pending marks.
    if (pendingOwner_) pendingOwner_->unlink_pending();
    if (!pendingUndo_) return;
    for (int i = 0; i < GetEntryCount(); ++i) RGetTileControl(i)->MarkPending(false);
    pendingUndo_->pendingOwner_ = nullptr;
    pendingUndo_ = nullptr;
}

// Settles both roles a database can have, as the layer of a copy and as a copy itself. The
// unlinking comes last because completing needs pendingOwner_ to find the layer.
void IPictureDatabase::settle_partial() {
    if (pendingUndo_) pendingUndo_->complete_partial_tiles();
    complete_partial_tiles();
    unlink_pending();
    hasPartial_ = false;
}

// Exchanges the saved blocks alone and leaves the set as it was, so the same call serves undo and
// then redo. If either tile cannot be loaded, nothing is exchanged.
void IPictureDatabase::swap_saved_blocks(int col, int row, IPictureDatabase* undo) {
    std::lock_guard<std::recursive_mutex> g(PartialLock());
    ITileControl* u = undo->entry(col, row);
    ITile* lt = load_tile(short(col), short(row), false, false);
    if (!lt) return;
    ITile* ut;
    {
        KeepLocked keep(lt);
        ut = undo->load_tile(short(col), short(row), false, false);
        if (ut) {
            KeepLocked keepUndo(ut);
            CopyBlocks(lt->RGetData(), ut->RGetData(), u->GetSavedBlocks(), true);
            // Marked directly: the tiles' other blocks are the same before and after.
            entry(col, row)->DirtyTile(lt);
            u->DirtyTile(ut);
        }
    }
}

namespace {

// Elements within..within+n-1 of row of tile (col, tileRow) of from, without loading a
// constant tile.
void ReadTileSpan(IPictureDatabase* from, int col, int tileRow, int row, int within, int n,
                  UInt32* out) {
    // A place outside the grid, or a tile that cannot be loaded, leaves out as the caller filled
    // it.
    if (!from || !InGrid(from, col, tileRow)) return;
    ITileControl* e = from->RGetTileControl(col + tileRow * from->RGetXTiles());
    if (e->IsConstant()) {
        std::fill(out, out + n, e->GetConstValue());
    } else if (ITile* t = from->GetLoadTile(short(col), short(tileRow), false, nullptr)) {
        std::memcpy(out, t->RGetData() + (row % kTileSize) * kTileSize + within,
                    size_t(n) * sizeof(UInt32));
    }
}

}  // namespace

// Reads part of a row as it was before the edit: saved tiles from this copy, the others from
// current. Positions outside the grid are skipped, not cleared, so the caller has to fill out
// beforehand.
void IPictureDatabase::pb_get_combined(IPictureDatabase* current, short row, short x, short count,
                                       UInt32* out) {
    int pos = x;
    const int stop = int(x) + count;
    while (pos < stop) {
        // Negative positions are handled apart because division rounds towards zero and would
        // place -3 in column 0. With x = -3 and count = 10, the first 3 elements are skipped and
        // the other 7 start at column 0.
        const int col = pos >= 0 ? pos / kTileSize : -1;
        const int within = pos >= 0 ? pos % kTileSize : 0;
        const int n =
            pos >= 0 ? std::min(kTileSize - within, stop - pos) : std::min(-pos, stop - pos);
        const int tileRow = row >= 0 ? row / kTileSize : -1;
        if (col >= 0 && InGrid(this, col, tileRow)) {
            const ITileControl* mine = RGetTileControl(col + tileRow * RGetXTiles());
            // A tile saved in part: block by block, the saved ones from here, the rest as the
            // layer still holds them.
            for (int done = 0; done < n;) {
                int len = n - done;
                IPictureDatabase* from = mine->IsUndone() ? this : current;
                if (mine->IsPartial()) {
                    const int at = within + done;
                    // Stops at the next block edge, since the neighbouring block may come from the
                    // other database.
                    len = std::min(len, kUndoBlock - at % kUndoBlock);
                    if (!mine->GetSavedBlocks().Has((row % kTileSize) / kUndoBlock,
                                                    at / kUndoBlock))
                        from = current;
                }
                ReadTileSpan(from, col, tileRow, row, within + done, len, out + done);
                done += len;
            }
        }
        out += n;
        pos += n;
    }
}

Rect IPictureDatabase::GetUndoneRect() {
    // Starts inside out, so that the first tile sets all four edges. With no saved tile the
    // rectangle comes back this way, and callers must expect it.
    Rect r = {32767, 32767, -32767, -32767};
    for (int row = 0; row < RGetYTiles(); ++row) {
        for (int col = 0; col < RGetXTiles(); ++col) {
            if (!RGetTileControl(col + row * RGetXTiles())->IsUndone()) continue;
            ITile* t = load_tile(short(col), short(row), false, false);
            if (!t) continue;
            const Rect tr = t->GetRect();
            r.top = std::min(r.top, tr.top);
            r.left = std::min(r.left, tr.left);
            r.bottom = std::max(r.bottom, tr.bottom);
            r.right = std::max(r.right, tr.right);
        }
    }
    return r;
}

// Exchanges every saved tile between the layer and its copy; a second call swaps them back.
// changed is only ever widened, so the caller sets its starting value.
void IPictureDatabase::SwapTileArrays(IPictureDatabase* undo, bool isMask, Rect& changed) {
    if (!undo) return;
    const int w = isMask ? kMaskTileWidth : kTileSize;
    const int rows = std::min(RGetYTiles(), undo->RGetYTiles());
    const int cols = std::min(RGetXTiles(), undo->RGetXTiles());
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const ITileControl* u = undo->RGetTileControl(col + row * undo->RGetXTiles());
            if (!u->IsUndone()) continue;
            // A partial copy holds valid pixels in its saved blocks alone, so exchanging whole
            // tiles would bring unsaved blocks into the layer.
            if (u->IsPartial() && !isMask && undo->RGetXTiles() == RGetXTiles())
                swap_saved_blocks(col, row, undo);
            else
                swap_tile_identities(short(col), short(row), undo, short(col), short(row));
            changed.top = std::min(changed.top, Short(kTileSize * row));
            changed.bottom = std::max(changed.bottom, Short(kTileSize * row + kTileSize));
            changed.left = std::min(changed.left, Short(w * col));
            changed.right = std::max(changed.right, Short(w * col + w));
        }
    }
}

// Exchanges what two entries hold (tile in memory, slot, constant value) without moving pixels.
// The undone, partial and pending marks stay with their entries, which is why callers can still
// rely on them after the swap.
void IPictureDatabase::swap_tile_identities(short col, short row, IPictureDatabase* other,
                                            short otherCol, short otherRow) {
    if (!other || !InGrid(this, col, row) || !InGrid(other, otherCol, otherRow)) return;
    ITileControl* a = RGetTileControl(col + row * RGetXTiles());
    ITileControl* b = other->RGetTileControl(otherCol + otherRow * other->RGetXTiles());
    if (a == b) return;
    const UInt64 addr = a->GetDiskAddr();
    a->SetDiskAddr(b->GetDiskAddr());
    b->SetDiskAddr(addr);
    const UInt32 value = a->GetConstValue();
    a->SetConstantValue(b->GetConstValue());
    b->SetConstantValue(value);
    const UInt32 fa = a->GetFlags(), fb = b->GetFlags();
    a->SetFlags((fa & ~kSlotAndConstant) | (fb & kSlotAndConstant));
    b->SetFlags((fb & ~kSlotAndConstant) | (fa & kSlotAndConstant));
    ITile* ta = a->GetTile();
    ITile* tb = b->GetTile();
    a->RSetTile(tb);
    b->RSetTile(ta);
    // Last, the tiles are pointed at their new entries, databases and places; tb now belongs to a,
    // and ta to b.
    Adopt(tb, a, this, col, row);
    Adopt(ta, b, other, otherCol, otherRow);
}
