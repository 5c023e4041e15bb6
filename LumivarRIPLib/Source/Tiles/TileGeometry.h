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
