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

// An undo copy may save a tile a block at a time, as a stroke first reaches each block: 8 x 8
// blocks of 30 x 30 elements, one bit each, row by row.
constexpr int kUndoBlock = 30;
constexpr int kUndoBlocksPerSide = kTileSize / kUndoBlock;
constexpr UInt64 kAllUndoBlocks = ~UInt64(0);

// The blocks meeting rows top..bottom-1 and columns left..right-1 of a tile (tile
// coordinates, clamped to the tile); none when the part is empty.
inline UInt64 UndoBlocksOf(int top, int left, int bottom, int right) {
    top = top < 0 ? 0 : top;
    left = left < 0 ? 0 : left;
    bottom = bottom > kTileSize ? kTileSize : bottom;
    right = right > kTileSize ? kTileSize : right;
    if (bottom <= top || right <= left) return 0;
    const int c0 = left / kUndoBlock, c1 = (right - 1) / kUndoBlock;
    const int r0 = top / kUndoBlock, r1 = (bottom - 1) / kUndoBlock;
    const UInt64 across = ((UInt64(2) << c1) - (UInt64(1) << c0)) & 0xFF;
    UInt64 blocks = 0;
    for (int r = r0; r <= r1; ++r) blocks |= across << (kUndoBlocksPerSide * r);
    return blocks;
}
