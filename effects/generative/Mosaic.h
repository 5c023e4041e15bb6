// The mosaic tool's state that the rest of the program consults.
#pragma once

#include <cstddef>

// True while the mosaic tool is active.
extern bool doing_mosaic;

constexpr std::size_t kMosaicTileCount = 60000;
// Allocates the mosaic tile table; false when it cannot.
bool init_mosaic_allocation();
void free_mosaic_allocation();
