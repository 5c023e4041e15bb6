// One 240 x 240 tile of 32-bit elements, owned by the tile pool and lent to a database entry.
#pragma once

#include <atomic>
#include <string>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacTypes.h"

class ITileControl;
class IPictureDatabase;

class ITile {
public:
    enum : UInt32 {
        kFree = 0x1,
        kLocked = 0x4,
        kDirty = 0x8,
        kGrabbed = 0x40,
        kScratch = 0x80,
        kConstant = 0x8000,
        kLost = 0x80000,
    };

    ITile();
    ~ITile();
    ITile(const ITile&) = delete;
    ITile& operator=(const ITile&) = delete;

    // Back to the unassigned state; the data and the constant value are kept.
    void init_tile();

    void Lock() { RLock(); }
    void RLock() { SetFlag(kLocked); }
    void Unlock() { RUnlock(); }
    void RUnlock() { ClearFlag(kLocked); }
    // A flag already as asked is left alone: a locked change costs every dab its lock and
    // unlock of the same tile.
    void SetFlag(UInt32 mask) {
        if ((GetFlags() & mask) == mask) return;
        const UInt32 was = flags_.fetch_or(mask, std::memory_order_relaxed);
        if (mask & kConstant) count_constant(was, was | mask);
    }
    void ClearFlag(UInt32 mask) {
        if ((GetFlags() & mask) == 0) return;
        const UInt32 was = flags_.fetch_and(~mask, std::memory_order_relaxed);
        if (mask & kConstant) count_constant(was, was & ~mask);
    }
    bool GetFlag(UInt32 mask) const { return (GetFlags() & mask) != 0; }
    UInt32 GetFlags() const { return flags_.load(std::memory_order_relaxed); }
    void SetFlags(UInt32 f) { count_constant(flags_.exchange(f, std::memory_order_relaxed), f); }
    // Whether any tile of the process may be flagged constant: while none is, the pool knows
    // without looking that it holds no tile of a constant value.
    static bool AnyConstant() { return constantTiles.load(std::memory_order_relaxed) > 0; }

    UInt32* GetData() { return RGetData(); }
    UInt32* RGetData() { return data_; }
    ITileControl* GetControl() const { return entry_; }
    void SetControl(ITileControl* e) { entry_ = e; }
    IPictureDatabase* GetPdb() const { return pdb_; }
    void SetPdb(IPictureDatabase* db) { pdb_ = db; }
    Rect GetRect() const { return rect_; }
    void SetRect(const Rect& r) { rect_ = r; }
    UInt32 GetConstValue() const { return constValue_; }
    void SetConstantValue(UInt32 v) { constValue_ = v; }
    UInt64 GetLRU() const { return lru_.load(std::memory_order_relaxed); }
    // Stamps the tile as the most recently used one.
    void UpdateLRUTime() {
        // The newest tile stays the newest without a new stamp.
        const UInt64 own = lru_.load(std::memory_order_relaxed);
        if (own != 0 && own + 1 == LRU.load(std::memory_order_relaxed)) return;
        const UInt64 stamp = LRU.fetch_add(1, std::memory_order_relaxed);
        // Only a reset tile needs the exchange; a reset racing the plain store leaves the count
        // of reset tiles too high, which costs the pool no more than one search.
        if (lru_.load(std::memory_order_relaxed) != 0)
            lru_.store(stamp, std::memory_order_relaxed);
        else if (lru_.exchange(stamp, std::memory_order_relaxed) == 0 && stamp != 0)
            Unreset();
    }
    bool IsDiskFull() const { return GetFlag(kLost); }

    // A pinned tile is being copied by a span operation: the pool neither takes nor writes
    // it. Pins are taken inside tilesPool (IPictureDatabase::pin_tile) and dropped freely.
    void Pin() { pins_.fetch_add(1, std::memory_order_relaxed); }
    void Unpin() { pins_.fetch_sub(1, std::memory_order_release); }
    bool IsPinned() const { return pins_.load(std::memory_order_acquire) > 0; }

    static bool TileNeedLoad(const ITile* t) { return t == nullptr; }

    // Diagnostic dump of the first cols elements of the first rows rows.
    std::string GetDataAsText(int cols, int rows, bool checksum);

    // The process-wide use counter. 64 bits, so stamps never wrap in a session.
    static std::atomic<UInt64> LRU;

private:
    friend class ITileManager;

    // Pool tiles with stamp 0 outside the grabbed set: while there are none, the pool knows
    // without looking that it has no reset tile to hand out.
    static std::atomic<SInt64> resetInPool;
    // Tiles whose flags hold kConstant, kept by every change of the flags.
    static std::atomic<SInt64> constantTiles;
    static void count_constant(UInt32 was, UInt32 now) {
        if ((was ^ now) & kConstant)
            constantTiles.fetch_add(now & kConstant ? 1 : -1, std::memory_order_relaxed);
    }
    void Unreset() {
        if (counted_) resetInPool.fetch_sub(1, std::memory_order_relaxed);
    }

    ITileControl* entry_ = nullptr;
    std::atomic<UInt32> flags_{0};
    std::atomic<UInt64> lru_{0};
    IPictureDatabase* pdb_ = nullptr;
    Rect rect_ = {0, 0, 0, 0};
    UInt32 constValue_ = 0;
    UInt32* data_ = nullptr;
    std::atomic<int> pins_{0};
    // In the pool's count of reset tiles: set while the tile is in the pool and not grabbed.
    bool counted_ = false;
    // The pool's list, in reuse order.
    ITile* prev_ = nullptr;
    ITile* next_ = nullptr;
};
