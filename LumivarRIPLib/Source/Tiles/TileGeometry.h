// Tile geometry shared by the picture databases, the pool and the paging file.
#pragma once

#include "platform/core/MacTypes.h"

constexpr int kTileSize = 240;                        // elements across and rows down
constexpr int kTileElements = kTileSize * kTileSize;  // 57,600
constexpr int kTileBytes = kTileElements * 4;         // 230,400
constexpr int kTileMemoryUnit = 230432;               // data plus the tile record
constexpr int kMaskTileWidth = kTileSize * 4;         // mask pixels across a mask tile
// The most tiles one side of a database may have: 240 times this still starts inside 16 bits.
constexpr int kMaxTilesPerSide = (32767 + kTileSize - 1) / kTileSize;  // 137

inline Rect TileRect(int col, int row) {
    return Rect{short(row * kTileSize), short(col * kTileSize), short(row * kTileSize + kTileSize),
                short(col * kTileSize + kTileSize)};
}

// An undo copy may save a tile a block at a time, as a stroke first reaches each block: 15 x 15
// blocks of 16 x 16 elements, each row of a block one aligned cache line. A set of blocks keeps
// 16 bits a block row (15 used), four block rows a word.
constexpr int kUndoBlock = 16;
constexpr int kUndoBlocksPerSide = kTileSize / kUndoBlock;

struct UndoBlocks {
    static constexpr UInt64 kFourRows = 0x7FFF7FFF7FFF7FFFull;
    static constexpr UInt64 kThreeRows = 0x00007FFF7FFF7FFFull;
    UInt64 w[4] = {0, 0, 0, 0};

    static UndoBlocks All() { return UndoBlocks{{kFourRows, kFourRows, kFourRows, kThreeRows}}; }
    bool Any() const { return (w[0] | w[1] | w[2] | w[3]) != 0; }
    bool IsAll() const {
        return w[0] == kFourRows && w[1] == kFourRows && w[2] == kFourRows && w[3] == kThreeRows;
    }
    bool Has(int blockRow, int blockCol) const {
        return (w[blockRow >> 2] >> (16 * (blockRow & 3) + blockCol)) & 1;
    }
    // The blocks of this set that other lacks.
    UndoBlocks Without(const UndoBlocks& other) const {
        return UndoBlocks{
            {w[0] & ~other.w[0], w[1] & ~other.w[1], w[2] & ~other.w[2], w[3] & ~other.w[3]}};
    }
    UndoBlocks With(const UndoBlocks& other) const {
        return UndoBlocks{
            {w[0] | other.w[0], w[1] | other.w[1], w[2] | other.w[2], w[3] | other.w[3]}};
    }
    int Count() const {
        return __builtin_popcountll(w[0]) + __builtin_popcountll(w[1]) +
               __builtin_popcountll(w[2]) + __builtin_popcountll(w[3]);
    }
    // Calls f(blockRow, blockCol) for each block of the set.
    template <typename F>
    void ForEach(F f) const {
        for (int k = 0; k < 4; ++k)
            for (UInt64 bits = w[k]; bits; bits &= bits - 1) {
                const int b = __builtin_ctzll(bits);
                f(4 * k + b / 16, b % 16);
            }
    }
};

// The blocks meeting rows top..bottom-1 and columns left..right-1 of a tile (tile
// coordinates, clamped to the tile); none when the part is empty.
inline UndoBlocks UndoBlocksOf(int top, int left, int bottom, int right) {
    top = top < 0 ? 0 : top;
    left = left < 0 ? 0 : left;
    bottom = bottom > kTileSize ? kTileSize : bottom;
    right = right > kTileSize ? kTileSize : right;
    UndoBlocks blocks;
    if (bottom <= top || right <= left) return blocks;
    const int c0 = left / kUndoBlock, c1 = (right - 1) / kUndoBlock;
    const int r0 = top / kUndoBlock, r1 = (bottom - 1) / kUndoBlock;
    const UInt64 across = (UInt64(2) << c1) - (UInt64(1) << c0);
    for (int r = r0; r <= r1; ++r) blocks.w[r >> 2] |= across << (16 * (r & 3));
    return blocks;
}
