/*
 * Keeps the process's pool of tiles in one circular list and lends them out, growing up to a limit
 * taken from physical memory and then reusing the least recently used tile. A request goes through
 * get_free_tile, which returns a new tile, a reset one, or one whose pixels flush_tile has first
 * written out. Grabbed tiles stay in the list but leave the count of reset tiles. The list, that
 * count and the grabbed set belong together under tilesPool.
 */
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/TileLocks.h"
#include "platform/core/MacMemory.h"
#include "platform/system/Gestalt.h"

using TileLocks::Guard;

namespace {
std::atomic<ITileManager*> gInstance{nullptr};
std::mutex gInstanceLock;
std::atomic<UInt32> gPoolsMade{0};
}  // namespace

ITileManager* ITileManager::instance() {
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the finished pool; the second look under the lock keeps two threads from each making one.
    ITileManager* p = gInstance.load(std::memory_order_acquire);
    if (p) return p;
    std::lock_guard<std::mutex> g(gInstanceLock);
    p = gInstance.load(std::memory_order_relaxed);
    if (!p) {
        p = new ITileManager();
        gPoolsMade.fetch_add(1);
        gInstance.store(p, std::memory_order_release);
    }
    return p;
}

UInt32 ITileManager::pools_made() { return gPoolsMade.load(); }

void ITileManager::finalize() {
    std::lock_guard<std::mutex> g(gInstanceLock);
    // Pointers obtained from instance() earlier dangle after this; the next instance() call makes
    // a new pool.
    delete gInstance.exchange(nullptr);
}

ITileManager::ITileManager() {
    // head_ is a sentinel: an empty list is head_ linked to itself, so linking and unlinking need
    // no null cases.
    head_.prev_ = head_.next_ = &head_;
    head_.SetFlags(ITile::kLocked);
}

ITileManager::~ITileManager() {
    close_temp_file();
    while (head_.next_ != &head_) {
        ITile* t = head_.next_;
        unlink(t);
        // resetInPool is static and outlives this pool, so each tile must be uncounted before it
        // is deleted.
        release(t);
        FreeTile(t);
    }
    DisposePtr(reinterpret_cast<Ptr>(slotMap_));
}

bool ITileManager::init_tiles() {
    SetupMaximumTiles();
    if (!slotMap_) slotMap_ = reinterpret_cast<UInt8*>(NewPtrClear(slotCapacity_));
    return slotMap_ != nullptr;
}

// Always yields 8 to 9319 tiles. The subtraction is signed, so memory below 201326592 bytes, or
// the 0 of a failed query, falls to the 16777216 floor instead of wrapping.
UInt32 ITileManager::ComputeMaximumTiles(UInt64 physicalBytes, UInt32 percent) {
    // The formula was made for memory sizes of 31 bits; larger machines count as that much
    // rather than wrapping to a tiny pool.
    const SInt64 physical = SInt64(std::min<UInt64>(physicalBytes, 0x7FFFFFFF));
    SInt64 usable = physical - 201326592;
    if (usable <= 16777216) usable = 16777216;
    UInt64 tiles = (UInt64(usable) / kTileMemoryUnit) * percent / 100;
    if (tiles >= 9319) return 9319;
    if (tiles <= 8) return 8;
    return UInt32(tiles);
}

void ITileManager::SetupMaximumTiles() {
    long ram = 0;
    if (Gestalt(gestaltPhysicalRAMSize, &ram) != noErr || ram < 0) ram = 0;
    maxTiles_ = ComputeMaximumTiles(UInt64(ram), memoryPercent_);
}

void ITileManager::SetPhysicalMemoryUsage(int percent) {
    memoryPercent_ = percent < 0 ? 0 : UInt32(percent);
    SetupMaximumTiles();
    if (tileCount_ > maxTiles_) free_mem(long(tileCount_ - maxTiles_) * kTileMemoryUnit);
}

UInt64 ITileManager::GetTotalMemForApp() const { return UInt64(maxTiles_) * kTileMemoryUnit; }

UInt64 ITileManager::GetFreeMem() const {
    // The count can pass the limit when get_free_tile grows in an emergency; the unsigned
    // difference would then wrap.
    return tileCount_ >= maxTiles_ ? 0 : UInt64(maxTiles_ - tileCount_) * kTileMemoryUnit;
}

bool ITileManager::memory_prep(UInt64 bytes) {
    if (tileCount_ == 0) return true;
    const UInt64 free = GetFreeMem();
    if (free >= bytes) return true;
    const UInt64 need = std::min<UInt64>(bytes - free, 0x7FFFFFFFFFFFFFFF);
    return UInt64(free_mem(long(need))) >= need;
}

// Returns the bytes really released, which may be fewer than asked: it stops at the last tile or
// when none can be given up.
long ITileManager::free_mem(long bytes) {
    if (bytes < 0) return bytes;
    // Rounds up, so a single byte costs a whole tile.
    long n = bytes / kTileMemoryUnit + (bytes % kTileMemoryUnit != 0);
    long released = 0;
    while (tileCount_ > 1 && n > 0) {
        ITile* t = get_free_tile(kGetExistingTile, 0);
        if (!t) break;
        {
            Guard g(TileLocks::tilesPool);
            unlink(t);
            release(t);
            --tileCount_;
        }
        FreeTile(t);
        released += kTileMemoryUnit;
        --n;
    }
    return released;
}

void ITileManager::unlink(ITile* t) {
    t->prev_->next_ = t->next_;
    t->next_->prev_ = t->prev_;
    t->prev_ = t->next_ = nullptr;
}

// Together with uncount keeps resetInPool equal to the ungrabbed pool tiles with stamp 0; counted_
// tells the tile whether its own stamp changes belong in that number.
void ITileManager::adopt(ITile* t) {
    t->counted_ = true;
    if (t->GetLRU() == 0) ITile::resetInPool.fetch_add(1, std::memory_order_relaxed);
}

void ITileManager::uncount(ITile* t) {
    if (t->counted_ && t->GetLRU() == 0) ITile::resetInPool.fetch_sub(1, std::memory_order_relaxed);
    t->counted_ = false;
}

void ITileManager::release(ITile* t) {
    uncount(t);
    std::erase(grabbed_, t);
}

bool ITileManager::no_reset_tile() const {
    if (ITile::resetInPool.load(std::memory_order_relaxed) != 0) return false;
    // Grabbed tiles are outside the count but still in the list, so one that is unlocked, unpinned
    // and reset could be found by the search.
    for (const ITile* t : grabbed_)
        if (t->GetLRU() == 0 && !t->GetFlag(ITile::kLocked) && !t->IsPinned()) return false;
    return true;
}

void ITileManager::link_back(ITile* t) {
    t->prev_ = head_.prev_;
    t->next_ = &head_;
    head_.prev_->next_ = t;
    head_.prev_ = t;
}

void ITileManager::link_front(ITile* t) {
    t->next_ = head_.next_;
    t->prev_ = &head_;
    head_.next_->prev_ = t;
    head_.next_ = t;
}

void ITileManager::MoveToListFront(ITile* t) {
    // A null next_ means the tile is in no list.
    if (!t || !t->next_) return;
    unlink(t);
    link_front(t);
}

void ITileManager::MoveToListBack(ITile* t) {
    if (!t || !t->next_) return;
    unlink(t);
    link_back(t);
}

ITile* ITileManager::AllocTile() {
    ITile* t = new (std::nothrow) ITile();
    if (t && !t->RGetData()) {
        delete t;
        t = nullptr;
    }
    return t;
}

void ITileManager::FreeTile(ITile* t) { delete t; }

// Does not check the limit; that is left to get_free_tile, which sometimes passes it on purpose.
// The new tile has stamp 0 and so counts as reset.
ITile* ITileManager::grow() {
    ITile* fresh = AllocTile();
    if (!fresh) return nullptr;
    link_back(fresh);
    adopt(fresh);
    ++tileCount_;
    return fresh;
}

// Returns the tile unlocked, so a caller that keeps it must lock it before the next request can
// choose it again.
ITile* ITileManager::get_free_tile(gft_types type, UInt32 value) {
    Guard g(TileLocks::tilesPool);
    const bool any = type == kGetAnyTile || type == kGetAnyTile2;
    // Without a reset tile the search below could only end in a new tile: skip it.
    bool may_grow = any && tileCount_ < maxTiles_;
    if (may_grow && no_reset_tile()) {
        if (ITile* fresh = grow()) return fresh;
        // Memory has run out, so growing is not tried again below and an existing tile has to
        // serve.
        may_grow = false;
    }
    if (type == kGetConstantTile && !ITile::AnyConstant()) return nullptr;
    ITile* best = nullptr;
    UInt64 bestStamp = ~UInt64(0);
    for (ITile* t = head_.next_; t != &head_; t = t->next_) {
        const UInt64 stamp = t->GetLRU();
        // On equal stamps the earlier tile wins, which is why list order decides among reset
        // tiles.
        if (stamp >= bestStamp || t->GetFlag(ITile::kLocked) || t->IsPinned()) continue;
        if (type == kGetConstantTile &&
            !(t->GetFlag(ITile::kConstant) && t->GetConstValue() == value))
            continue;
        best = t;
        bestStamp = stamp;
        // No stamp is lower than 0, so the search can end.
        if (stamp == 0) break;
    }
    // Below the limit a new tile is preferred to evicting one still in use.
    if (may_grow && !(best && bestStamp == 0)) {
        if (ITile* fresh = grow()) return fresh;
    }
    if (!best) return nullptr;
    if (best->GetFlag(ITile::kFree)) {
        // already reset
    } else if (best->GetFlag(ITile::kScratch) || !best->GetControl()) {
        // Scratch tiles and tiles without an entry have nowhere to be paged back from, so their
        // contents are given up without a write.
        best->init_tile();
    } else if (!flush_tile(best, true)) {
        // It could not be paged out and keeps its pixels: a tile over the limit serves instead,
        // rather than the request failing and a stroke losing its tiles.
        return any ? grow() : nullptr;
    }
    // Still at stamp 0, the tile goes last so that other reset tiles are chosen before it.
    MoveToListBack(best);
    return best;
}

bool ITileManager::flush_tile(ITile* t, bool release) {
    if (!t) return false;
    ITileControl* e = t->GetControl();
    if (!e) return false;
    // A failed write leaves the tile with its entry, pixels intact.
    if (t->GetFlag(ITile::kDirty) && !write_tile(t, e)) return false;
    // The host's clean-up during the write may have disposed the tile's database; the tile
    // then came back reset and its entry is gone.
    if (t->GetControl() != e) return true;
    if (release) {
        // The entry must let go first, or it would go on pointing at a tile that is handed to
        // someone else.
        e->RSetTile(nullptr);
        t->init_tile();
    }
    return true;
}

void ITileManager::virtual_reserve_pages(short n) {
    int k = n;
    // A request that would leave fewer than 8 tiles is cut: with 20 tiles and n of 15, 5 would
    // remain, so k becomes 12.
    if (UInt32(int(tileCount_) - n) < 8) k = short(int(tileCount_) - 8);
    if (k > 136) k = 136;
    if (k < 2) return;
    ITile* taken[136];
    int got = 0;
    for (int i = 0; i < k; ++i) {
        ITile* t = get_free_tile(kGetAnyTile, 0);
        if (!t) continue;
        // Without the lock the next round could pick this same reset tile again.
        t->Lock();
        taken[got++] = t;
    }
    for (int i = 0; i < got; ++i) taken[i]->Unlock();
}

bool ITileManager::write_dirty_buffer() {
    if (!tempFileOpen_) return false;
    Guard g(TileLocks::tilesPool);
    ITile* oldest = nullptr;
    for (ITile* t = head_.next_; t != &head_; t = t->next_) {
        if (!t->GetFlag(ITile::kDirty) || !t->GetControl() || t->IsPinned()) continue;
        if (!oldest || t->GetLRU() < oldest->GetLRU()) oldest = t;
    }
    if (!oldest) return false;
    ITileControl* e = oldest->GetControl();
    if (write_tile(oldest, e) && oldest->GetControl() == e) MoveToListBack(oldest);
    // True says a dirty tile was found and tried, not that the write succeeded.
    return true;
}

ITile* ITileManager::grab_tile() {
    ITile* t = get_free_tile(kGetAnyTile, 0);
    if (!t) return t;
    t->SetFlag(ITile::kLocked | ITile::kGrabbed);
    Guard g(TileLocks::tilesPool);
    // A held tile left in the count at stamp 0 would make no_reset_tile fail and send every
    // request through the full search.
    uncount(t);
    grabbed_.push_back(t);
    return t;
}

void ITileManager::ungrab_tile(ITile* t) {
    if (!t) return;
    {
        Guard g(TileLocks::tilesPool);
        // adopt comes before init_tile: it counts a stamp already 0, and otherwise the reset below
        // counts the tile, so it is counted once either way. The erase result keeps a tile that
        // was not grabbed from being counted twice.
        if (std::erase(grabbed_, t) != 0) adopt(t);
    }
    t->init_tile();
    MoveToListFront(t);
}

int ITileManager::locked_tiles() {
    Guard g(TileLocks::tilesPool);
    int n = 0;
    for (ITile* t = head_.next_; t != &head_; t = t->next_)
        n += t->GetFlag(ITile::kLocked | ITile::kGrabbed);
    return n;
}

int ITileManager::free_tiles() {
    Guard g(TileLocks::tilesPool);
    int n = 0;
    for (ITile* t = head_.next_; t != &head_; t = t->next_)
        n += t->GetFlag(ITile::kFree) && !t->GetFlag(ITile::kLocked | ITile::kGrabbed);
    return n;
}

// Unlike free_tiles, includes locked and grabbed tiles that still carry kFree, which grab_tile
// does not clear.
int ITileManager::memory_free_tiles() {
    Guard g(TileLocks::tilesPool);
    int n = 0;
    for (ITile* t = head_.next_; t != &head_; t = t->next_) n += t->GetFlag(ITile::kFree);
    return n;
}
