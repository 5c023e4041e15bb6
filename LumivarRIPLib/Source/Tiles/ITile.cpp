/*
 * Builds, resets and dumps a tile whose pixel block comes from TileMemory and goes back there. The
 * process-wide counts of reset and constant tiles must follow each change here, since the pool
 * trusts them instead of searching.
 */
#include "LumivarRIPLib/Source/Tiles/ITile.h"

#include <cstdio>

#include "LumivarRIPLib/Source/PicDB/ITileControl.h"
#include "LumivarRIPLib/Source/Tiles/TileMemory.h"

std::atomic<UInt64> ITile::LRU{1};
std::atomic<SInt64> ITile::resetInPool{0};
std::atomic<SInt64> ITile::constantTiles{0};

ITile::ITile() {
    init_tile();
    data_ = TileMemory::Take();
}

ITile::~ITile() {
    // Takes a constant tile out of constantTiles before it disappears.
    SetFlags(0);
    TileMemory::Give(data_);
}

void ITile::init_tile() {
    SetFlags(kFree);
    entry_ = nullptr;
    // The exchange lets only the change from a used stamp to 0 count, so resetting a tile twice
    // adds one, not two.
    if (lru_.exchange(0, std::memory_order_relaxed) != 0 && counted_)
        resetInPool.fetch_add(1, std::memory_order_relaxed);
    pdb_ = nullptr;
    rect_ = Rect{0, 0, 0, 0};
}

std::string ITile::GetDataAsText(int cols, int rows, bool checksum) {
    if (!entry_) return "No Tile Control!";
    char buf[64];
    if (entry_->IsConstant()) {
        std::snprintf(buf, sizeof buf, "Const tile, const value = %x\n", unsigned(constValue_));
        return buf;
    }
    if (!data_) return "No Data!";
    if (cols > kTileSize) cols = kTileSize;
    if (rows > kTileSize) rows = kTileSize;
    std::string out;
    UInt32 sum = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            UInt32 v = data_[r * kTileSize + c];
            if (checksum) {
                // Mixing in the index makes the sum depend on position: a zero element at index 5
                // adds 5.
                sum += UInt32(r * kTileSize + c) ^ v;
                continue;
            }
            std::snprintf(buf, sizeof buf, "%x ", unsigned(v));
            out += buf;
            if ((c + 1) % 30 == 0) out += '\n';
        }
        if (!checksum) out += '\n';
    }
    if (checksum) {
        std::snprintf(buf, sizeof buf, "%x\n", unsigned(sum));
        out += buf;
    }
    return out;
}
